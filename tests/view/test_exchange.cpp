// File Import and Export through the real main window: files chosen in the
// scripted dialogs, the summary in the scripted message box.
#include "FileDialogService.h"
#include "FormFixture.h"
#include "SafeFile.h"

#include <QFile>

namespace {

// EXCHANGE_DATA has to expand to a string literal, because it is joined to "/" at compile time.
// The name is read as Latin-1, so a fixture whose file name needs other characters would not be
// found.
QString DataFile(const char* name) {
    return QStringLiteral(EXCHANGE_DATA "/") + QLatin1String(name);
}

} // namespace

// Each test starts from a document holding one person, "Pat Example" in group "Work", with the
// modified flag cleared. It queues an answer with ChooseFiles, fires the menu action with Trigger,
// then checks the document, the lists and LastMessage. Nothing waits for a user: the file dialog
// and the message box are both scripted, so an answer must be queued before the action that asks
// for it.
class ExchangeWindowTest : public FormFixture {
    Q_OBJECT

    CScriptedFileDialogs* m_files = nullptr;
    // Holds the files a test writes. It is made anew in init and removed with its contents in
    // cleanup, so one test's exports cannot be seen by the next.
    std::unique_ptr<QTemporaryDir> m_dir;

    void Trigger(unsigned id) { m_frame->Action(id)->trigger(); }
    // The scripted dialog takes one string, so several paths travel joined by line feeds, as a
    // multiple selection. The filter counts from 0, which for export means vCard 3.0, vCard 4.0
    // and CSV in that order.
    void ChooseFiles(const QStringList& paths, std::size_t filter = 0) {
        m_files->setNextFileName(FromQStringPath(paths.join('\n')));
        m_files->setNextFilter(filter);
    }
    // Gives an empty string when no box was shown, since back() on an empty vector is undefined.
    QString LastMessage() const {
        return m_prompts->Texts().empty() ? QString() : ToQString(m_prompts->Texts().back());
    }

private slots:
    void init() {
        SetUpForm();
        m_files = new CScriptedFileDialogs;
        // Ownership passes to the service here, and m_files stays as a borrowed pointer for
        // scripting and inspection. Don't use it once cleanup has installed another service.
        CFileDialogService::Install(std::unique_ptr<CFileDialogService>(m_files));
        m_dir = std::make_unique<QTemporaryDir>();
        Add("Pat Example", "Dayton", {"Work"});
        m_doc->m_groupList = {"Work"};
        Show();
        // Must come after the setup above, so that IsModified later tells only what the tested
        // command did.
        m_doc->SetModifiedFlag(false);
    }
    void cleanup() {
        CFileDialogService::Install(std::make_unique<CQtFileDialogs>());
        m_dir.reset();
        TearDownForm();
    }

    void importAddsThePersonsOfSeveralFilesAndShowsTheSummary() {
        ChooseFiles({DataFile("outlook.csv"), DataFile("labelled-lines.vcf"),
                     DataFile("transliterated.vcf")});
        Trigger(ID_FILE_IMPORT);
        QVERIFY(m_files->LastRequest().bOpen);
        QVERIFY(m_files->LastRequest().bMultipleFiles);
        // Pat Example was there already, so three imported persons make 4.
        QCOMPARE(m_doc->m_personList.GetCount(), std::size_t(4));
        QVERIFY(m_doc->IsModified());
        // The ó stays as it is because Windows-1252 has that letter; only characters it lacks are
        // replaced.
        QCOMPARE(People(),
                 (QStringList{"Dr. Mary Major", "Lou Labels", "Lukasz Wójcik", "Pat Example"}));
        // The two special rows come first, then the groups sorted without regard to case, which
        // puts "friends" between "Board" and "Science". "Work" was there before, which leaves the
        // 3 new groups of the summary.
        QCOMPARE(Entries(m_view->m_lbGroups),
                 (QStringList{"***All Groups***", "***Not Categorized***", "Board", "friends",
                              "Science", "Work"}));
        QCOMPARE(Label(IDC_PEOPLETOTAL), QString("4"));
        QCOMPARE(LastMessage(), QString("3 persons and 3 groups added.\n3 fields were "
                                        "transliterated: Windows-1252 lacks some of their "
                                        "characters."));
        ClickPerson(1);
        QCOMPARE(Text(IDC_NAME), QString("Lou Labels"));
        QCOMPARE(Text(IDC_CITY), QString("Worktown"));
    }

    void aRefusedFileAddsNothingFromAnyFile_data() {
        QTest::addColumn<QString>("bad");
        QTest::addColumn<QString>("message");
        QTest::newRow("unknown columns")
            << DataFile("unknown-columns.csv")
            << "Its columns (Foo, Bar, Baz) are none of the known kinds";
        QTest::newRow("binary") << DataFile("binary.vcf") << "neither a vCard nor a CSV file";
        QTest::newRow("missing") << DataFile("missing.vcf") << "Cannot import";
    }
    void aRefusedFileAddsNothingFromAnyFile() {
        QFETCH(QString, bad);
        QFETCH(QString, message);
        // The good file goes first on purpose. An import that stored file by file would have added
        // its persons before reaching the bad one, and the count below would no longer be 1.
        ChooseFiles({DataFile("outlook.csv"), bad});
        Trigger(ID_FILE_IMPORT);
        QVERIFY2(LastMessage().contains(message), qPrintable(LastMessage()));
        QCOMPARE(m_doc->m_personList.GetCount(), std::size_t(1));
        QCOMPARE(m_doc->m_groupList, CStringList{"Work"});
        QVERIFY(!m_doc->IsModified());
        QCOMPARE(People(), QStringList{"Pat Example"});
    }

    void importOfNothingUsableSaysWhy() {
        ChooseFiles({DataFile("never-ends.vcf")});
        // With no usable card in the only file chosen, the box still lists the reason for each
        // card left out, and the document stays unmodified.
        Trigger(ID_FILE_IMPORT);
        QVERIFY2(LastMessage().startsWith("There is nobody to import."), qPrintable(LastMessage()));
        QVERIFY(LastMessage().contains("card 1: it never ends"));
        QVERIFY(!m_doc->IsModified());
    }

    void cancelledDialogsChangeNothing() {
        m_files->setNextFileName("");
        Trigger(ID_FILE_IMPORT);
        m_files->setNextFileName("");
        Trigger(ID_FILE_EXPORT);
        // Two runs prove that both dialogs were really opened. Without this check the test would
        // also pass if the actions did nothing at all.
        QCOMPARE(m_files->RunCount(), 2);
        QVERIFY(m_prompts->Texts().empty());
        QVERIFY(!m_doc->IsModified());
        QVERIFY(QDir(m_dir->path()).isEmpty());
    }

    void exportWritesTheFormatTheFilterNames_data() {
        QTest::addColumn<int>("filter");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("start");
        QTest::newRow("vCard 3.0") << 0 << "out" << QByteArray("BEGIN:VCARD\r\nVERSION:3.0\r\n");
        QTest::newRow("vCard 4.0")
            << 1 << "out.vcf" << QByteArray("BEGIN:VCARD\r\nVERSION:4.0\r\n");
        // A CSV file opens with the UTF-8 byte order mark, ahead of the header row.
        QTest::newRow("CSV") << 2 << "out" << QByteArray("\xEF\xBB\xBFName,Address,City");
    }
    void exportWritesTheFormatTheFilterNames() {
        QFETCH(int, filter);
        QFETCH(QString, name);
        QFETCH(QByteArray, start);
        ChooseFiles({m_dir->filePath(name)}, static_cast<std::size_t>(filter));
        Trigger(ID_FILE_EXPORT);
        const CFileDialogRequest& request = m_files->LastRequest();
        QVERIFY(!request.bOpen);
        // The request holds its first filter in strFilterName and the others in moreFilters, so
        // filter 0 is this one and filters 1 and 2 are the two counted below.
        QCOMPARE(request.strFilterName, CString("vCard 3.0"));
        QCOMPARE(request.moreFilters.size(), std::size_t(2));
        // A name without an extension gets the one of its format: "out" becomes "out.vcf" with
        // filter 0 and "out.csv" with filter 2. "out.vcf" has its own and is kept.
        const QString written = m_dir->filePath(name.contains('.') ? name
                                                : filter == 2      ? name + ".csv"
                                                                   : name + ".vcf");
        QFile file(written);
        QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(written));
        QVERIFY(file.readAll().startsWith(start));
        // An export that leaves nobody out shows no box, and writing a copy elsewhere does not
        // mark the document as changed.
        QVERIFY(m_prompts->Texts().empty());
        QVERIFY(!m_doc->IsModified());
    }

    void exportCountsPersonsWithEmptyNames() {
        // Pat Example and this nameless person make two, of whom one is written and one is counted
        // as left out.
        Add("");
        ChooseFiles({m_dir->filePath("out.vcf")});
        Trigger(ID_FILE_EXPORT);
        QVERIFY2(LastMessage().contains("1 persons exported to") &&
                     LastMessage().contains("1 person with an empty name left out."),
                 qPrintable(LastMessage()));
    }

    void failedExportSaysWhyAndKeepsTheFile() {
        // The folder does not exist, so the file cannot be created. The message must say so, and
        // nothing may appear at the target path.
        const QString target = m_dir->filePath("missing-folder/out.vcf");
        ChooseFiles({target});
        Trigger(ID_FILE_EXPORT);
        QVERIFY2(LastMessage().startsWith("Cannot write \""), qPrintable(LastMessage()));
        QVERIFY(!QFile::exists(target));
    }

    void exportThenImportIntoANewDocumentGivesTheSamePersons() {
        m_doc->m_personList.RemoveAll();
        auto* jo = Add("Jo Smith", "Springfield", {"Work"});
        // Both texts look like structure: a label in brackets, an "E-mail:" line, line breaks.
        // They must come back as plain field text, byte for byte.
        jo->m_strPhone = "555-0100 (home)\r\n555-0101";
        jo->m_strNotes = "Line one\r\nE-mail: jo@example.com";
        ChooseFiles({m_dir->filePath("round.vcf")});
        Trigger(ID_FILE_EXPORT);
        // The persons are copied by value, because the pointers in the list belong to a document
        // that OnFileNew is about to empty.
        std::vector<CPerson> before;
        for (const CPerson* person : m_doc->m_personList)
            before.push_back(*person);
        m_template->OnFileNew();
        ChooseFiles({m_dir->filePath("round.vcf")});
        Trigger(ID_FILE_IMPORT);
        std::vector<CPerson> after;
        for (const CPerson* person : m_doc->m_personList)
            after.push_back(*person);
        QVERIFY(after == before);
        // The new document started without groups, so "Work" can only have come from the exported
        // card.
        QCOMPARE(m_doc->m_groupList, CStringList{"Work"});
    }

    void importThatLeavesOutManyEntriesWarns() {
        QFile file(m_dir->filePath("damaged.vcf"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        // The second card is opened and never closed, so one of two entries is lost. That share is
        // enough to put the warning line ahead of the usual summary.
        file.write("BEGIN:VCARD\r\nFN:Ok\r\nEND:VCARD\r\nBEGIN:VCARD\r\nFN:Open\r\n");
        file.close();
        ChooseFiles({file.fileName()});
        Trigger(ID_FILE_IMPORT);
        QCOMPARE(m_doc->m_personList.GetCount(), std::size_t(2));
        QVERIFY2(LastMessage().startsWith("1 of 2 entries was left out.\n\n1 person and 0 "
                                          "groups added.\n1 entry left out:\n  card 2: it never "
                                          "ends"),
                 qPrintable(LastMessage()));
        QCOMPARE(m_prompts->Buttons().back(), MB_OK | MB_ICONWARNING);

        // This file loses no entry, so the same command must go back to a box without the warning
        // icon.
        ChooseFiles({DataFile("outlook.csv")});
        Trigger(ID_FILE_IMPORT);
        QCOMPARE(m_prompts->Buttons().back(), MB_OK);
    }

    void theSummaryNamesWhatNoFieldTookAndTheFileOfEachEntryLeftOut() {
        QFile file(m_dir->filePath("nameless.vcf"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("BEGIN:VCARD\r\nFN:Ok\r\nEND:VCARD\r\nBEGIN:VCARD\r\nNOTE:n\r\nEND:VCARD\r\n");
        file.close();
        ChooseFiles({DataFile("iphone-extras.vcf"), file.fileName()});
        Trigger(ID_FILE_IMPORT);
        // Four persons imported and Pat Example make 5. The 5 in the message is another sum: four
        // cards taken and one left out.
        QCOMPARE(m_doc->m_personList.GetCount(), std::size_t(5));
        // With several files chosen, a left-out entry is named by file and card, where a single
        // file gives only "card 2". Properties without a field are listed by falling count, and
        // equal counts by name.
        QCOMPARE(LastMessage(), QString("1 of 5 entries was left out.\n\n4 persons and 0 groups "
                                        "added.\n1 entry left out:\n"
                                        "  nameless.vcf, card 2: it has no name\n"
                                        "Kept beside the document, in no field: 3 "
                                        "X-SOCIALPROFILE, 2 PHOTO, 1 IMPP, 1 X-ABADR, 1 "
                                        "X-ABDATE, 1 X-ABRELATEDNAMES."));
    }

    void aGroupCardShowsAsAGroupOfItsMembers() {
        ChooseFiles({DataFile("apple-groups.vcf")});
        Trigger(ID_FILE_IMPORT);
        QCOMPARE(People(),
                 (QStringList{"Anna Haro", "John Appleseed", "Kate Bell", "Pat Example"}));
        // A group card adds a row here and no row among the people. The member it names that
        // matches no card is counted in the summary instead of being made up as a person.
        QCOMPARE(Entries(m_view->m_lbGroups),
                 (QStringList{"***All Groups***", "***Not Categorized***", "Book Club",
                              "Neighbours", "Work"}));
        QVERIFY2(LastMessage().startsWith("3 persons and 2 groups added.\n1 member named by group "
                                          "cards was not among the cards read."),
                 qPrintable(LastMessage()));
    }

    // A file this large is read in pieces on several threads, the progress
    // dialog fed on the window's own.
    void importOfALargeFileAddsEveryPerson() {
        QFile fixture(DataFile("twelve-exported.vcf"));
        QVERIFY(fixture.open(QIODevice::ReadOnly));
        const QByteArray cards = fixture.readAll().repeated(1000);
        // Guards the premise of the test: `<<` binds tighter than `>`, so the size is compared
        // with 4 MiB. A smaller fixture would fail here rather than quietly take another path.
        QVERIFY(cards.size() > 4 << 20);
        QFile large(m_dir->filePath("large.vcf"));
        QVERIFY(large.open(QIODevice::WriteOnly));
        QCOMPARE(large.write(cards), cards.size());
        large.close();
        ChooseFiles({large.fileName()});
        Trigger(ID_FILE_IMPORT);
        // Twelve cards repeated 1000 times give 12,000 persons, plus Pat Example. The copies are
        // identical, so this also shows that equal persons are not merged.
        QCOMPARE(m_doc->m_personList.GetCount(), std::size_t(1 + 12 * 1000));
        QVERIFY2(LastMessage().startsWith("12,000 persons and "), qPrintable(LastMessage()));
    }
};

QTEST_MAIN(ExchangeWindowTest)
#include "test_exchange.moc"
