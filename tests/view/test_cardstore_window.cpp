// The cards kept beside a document, through the real main window: exported
// UIDs kept, the store opened and reported in the status bar, a damaged one
// reported once and left alone, Save As, Delete and a merge of duplicates.
#include "CardStore.h"
#include "DuplicatesDlg.h"
#include "FileDialogService.h"
#include "FormFixture.h"
#include "SafeFile.h"

#include <QFile>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QStatusBar>

// Each test starts from a shown form with three persons, already saved as doc.pnx in a temporary
// folder, so the store has a document to sit beside. File dialogs are answered by script: Choose
// sets the answer, then Trigger or a template call opens the dialog that takes it. Tests compare
// the UIDs read back from real exports before and after saving, reopening, deleting and copying,
// which shows whether they survived on disk and not just in memory.
class CardStoreWindowTest : public FormFixture {
    Q_OBJECT

    CScriptedFileDialogs* m_files = nullptr;
    std::unique_ptr<QTemporaryDir> m_dir;

    void Trigger(unsigned id) { m_frame->Action(id)->trigger(); }
    // Has to come before the command that opens the dialog, as it sets the answer for the next
    // one.
    void Choose(const QString& path) {
        m_files->setNextFileName(FromQStringPath(path));
        m_files->setNextFilter(0);
    }
    QString Path(const char* name) const { return m_dir->filePath(name); }
    // The suffix is added after the whole name: doc.pnx has its store in doc.pnx.cards.
    static QString StoreOf(const QString& path) { return path + ".cards"; }
    // The UIDs of an export through the window, in order.
    QStringList ExportedUids() {
        const QString out = Path("out.vcf");
        Choose(out);
        Trigger(ID_FILE_EXPORT);
        QFile file(out);
        // An unreadable export gives an empty list, which then fails the caller's comparison with
        // the expected UIDs.
        if (!file.open(QIODevice::ReadOnly))
            return {};
        // Matches a UID that fills a line of its own with CRLF on both sides:
        // "\r\nUID:kim-phone\r\n" yields "kim-phone".
        static const QRegularExpression uid(QStringLiteral("\r\nUID:([^\r]*)\r\n"));
        QStringList uids;
        for (auto it = uid.globalMatch(QString::fromUtf8(file.readAll())); it.hasNext();)
            uids << it.next().captured(1);
        return uids;
    }
    QString Status() const { return m_frame->statusBar()->currentMessage(); }

private slots:
    void init() {
        SetUpForm();
        m_files = new CScriptedFileDialogs;
        // Install takes ownership; m_files stays as a plain pointer for setting answers and must
        // not be deleted here.
        CFileDialogService::Install(std::unique_ptr<CFileDialogService>(m_files));
        m_dir = std::make_unique<QTemporaryDir>();
        Add("Pat Example", "Dayton");
        Add("Pat Example", "Toledo");
        Add("Lee Other", "Akron");
        Show();
        Choose(Path("doc.pnx"));
        // Gives the document its path. Tests can then call OnFileSave without a dialog and reopen
        // doc.pnx.
        QVERIFY(m_template->OnFileSaveAs());
    }
    void cleanup() {
        CFileDialogService::Install(std::make_unique<CQtFileDialogs>());
        m_dir.reset();
        TearDownForm();
    }

    void aSavedDocumentWithoutExportsHasNoStore() {
        // Row 0 is Lee Other, because the list is sorted by name while the document keeps the
        // order of adding.
        ClickPerson(0);
        TypeInto(IDC_CITY, "Kent");
        ClickButton(m_view->m_btnUpdate);
        QVERIFY(m_template->OnFileSave());
        // Editing and saving alone must not create a store; in these tests one appears after an
        // export or import.
        QVERIFY(!QFile::exists(StoreOf(Path("doc.pnx"))));
        QVERIFY(m_template->OpenDocumentFile(FromQStringPath(Path("doc.pnx"))));
        QVERIFY(!Status().contains("kept"));
    }

    void exportedUidsAreKeptAcrossOpens() {
        const QStringList first = ExportedUids();
        QCOMPARE(first.size(), 3);
        QVERIFY(QFile::exists(StoreOf(Path("doc.pnx"))));
        // A second export must reuse the UIDs handed out by the first instead of making new ones.
        QCOMPARE(ExportedUids(), first);
        QVERIFY(m_template->OpenDocumentFile(FromQStringPath(Path("doc.pnx"))));
        // The document was not saved after the export, so the UIDs come back from the store.
        // Persons that merely got a UID on export are not counted as carrying a kept card, hence
        // 0.
        QCOMPARE(Status(), QString("0 persons carry kept cards."));
        QCOMPARE(ExportedUids(), first);
        QVERIFY(m_prompts->Texts().empty());
    }

    void aDeletedPersonLosesItsUidAndTheOthersKeepTheirs() {
        const QStringList first = ExportedUids();
        ClickPerson(0); // Lee Other
        m_prompts->setNextAnswer(IDYES);
        ClickButton(m_view->m_btnDelete);
        QCOMPARE(People(), (QStringList{"Pat Example", "Pat Example"}));
        QVERIFY(m_template->OnFileSave());
        QVERIFY(m_template->OpenDocumentFile(FromQStringPath(Path("doc.pnx"))));
        // The export follows document order, Pat, Pat, Lee, so deleting Lee drops first[2] and
        // leaves first[0] and first[1] unchanged.
        QCOMPARE(ExportedUids(), (QStringList{first[0], first[1]}));
        CCardStore store;
        QVERIFY(store.Open(StoreOf(Path("doc.pnx")).toStdString()));
        int deleted = 0;
        // The store does not forget the deleted person: exactly one entry must remain with Lee's
        // UID, marked Deleted. Each match adds 1 to the sum.
        for (const CCardEntry& entry : store.ReadEntries())
            deleted += entry.state == CardState::Deleted && entry.uid == first[2].toStdString();
        QCOMPARE(deleted, 1);
    }

    void saveAsTakesTheCardsAlong() {
        const QStringList first = ExportedUids();
        Choose(Path("copy.pnx"));
        QVERIFY(m_template->OnFileSaveAs());
        QVERIFY(QFile::exists(StoreOf(Path("copy.pnx"))));
        // Opens the copy from disk, so the UIDs exported next come from copy.pnx.cards and not
        // from what was in memory before.
        QVERIFY(m_template->OpenDocumentFile(FromQStringPath(Path("copy.pnx"))));
        QCOMPARE(ExportedUids(), first);
    }

    void importKeepsTheCardsAndSaysSoInTheStatusBar() {
        const QString vcf = Path("in.vcf");
        // The card brings its own UID and an ANNIVERSARY; the UID must come out of the later
        // export exactly as written here.
        WriteFileSafely(vcf.toStdString(),
                        "BEGIN:VCARD\r\nVERSION:4.0\r\nFN:Kim Card\r\nUID:urn:uuid:k1\r\n"
                        "ANNIVERSARY:20090808\r\nEND:VCARD\r\n");
        Choose(vcf);
        Trigger(ID_FILE_IMPORT);
        QCOMPARE(Status(), QString("1 person carries a kept card."));
        QVERIFY(m_template->OnFileSave());
        QVERIFY(m_template->OpenDocumentFile(FromQStringPath(Path("doc.pnx"))));
        // The same count after saving and reopening shows that the card reached the store and was
        // matched to its person again.
        QCOMPARE(Status(), QString("1 person carries a kept card."));
        QVERIFY(ExportedUids().contains("urn:uuid:k1"));
    }

    // Two cards of one person, merged in the Duplicates dialog: the preview
    // shows the person as stored, and the export writes one card with every
    // phone and e-mail, the first card's photo and UID; the first card's own
    // phone and e-mail keep their lines.
    void mergedDuplicatesExportOneCardWithEverything() {
        const QString vcf = Path("kim.vcf");
        WriteFileSafely(vcf.toStdString(),
                        "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Kim Card\r\nUID:kim-phone\r\n"
                        "TEL;TYPE=CELL:+1 555 0100\r\nEMAIL:kim@example.org\r\n"
                        "PHOTO;ENCODING=b;TYPE=JPEG:/9j/4AAQ\r\nEND:VCARD\r\n"
                        "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Kim Card\r\nUID:kim-mail\r\n"
                        "TEL;TYPE=HOME:+1 555 0177\r\nEMAIL:kim@example.org\r\n"
                        "EMAIL:kim@work.example\r\nURL:https://kim.example\r\n"
                        "PHOTO;ENCODING=b;TYPE=PNG:iVBORw0KGgo=\r\nEND:VCARD\r\n");
        Choose(vcf);
        Trigger(ID_FILE_IMPORT);
        QCOMPARE(Status(), QString("2 persons carry kept cards."));
        QString preview;
        bool ran = false;
        CDialog::SetModalDriver([&](CDialog& dialog) {
            ran = true;
            // Alt+M is a shortcut and works in the active window, so the dialog must be active
            // before the key is sent.
            dialog.windowHandle()->requestActivate();
            QVERIFY(QTest::qWaitFor([&] { return QApplication::activeWindow() == &dialog; }));
            preview =
                qobject_cast<QPlainTextEdit*>(dialog.GetDlgItem(IDC_DUP_PREVIEW))->toPlainText();
            QTest::keyClick(&dialog, Qt::Key_M, Qt::AltModifier);
            // Ends the modal dialog, since the Trigger call that opened it returns after it
            // closes.
            dialog.EndDialog(IDCANCEL);
        });
        Trigger(ID_TOOLS_FINDDUPLICATES);
        CDialog::SetModalDriver({});
        QVERIFY(ran);
        QCOMPARE(preview, QString("Name: Kim Card\n"
                                  "Phone: +1 555 0100 (mobile)\n    +1 555 0177 (home)\n"
                                  "Notes: E-mail: kim@example.org\n    E-mail: kim@work.example\n"
                                  "    Web page: https://kim.example\n"));
        QCOMPARE(People(), (QStringList{"Kim Card", "Lee Other", "Pat Example", "Pat Example"}));
        // Saving and reopening before the export makes the merged card come from disk.
        QVERIFY(m_template->OnFileSave());
        QVERIFY(m_template->OpenDocumentFile(FromQStringPath(Path("doc.pnx"))));

        const QString out = Path("out.vcf");
        Choose(out);
        Trigger(ID_FILE_EXPORT);
        QFile file(out);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QString cards = QString::fromUtf8(file.readAll());
        QCOMPARE(cards.count("FN:Kim Card"), 1);
        const qsizetype begin = cards.indexOf("FN:Kim Card");
        // Cuts out Kim's card from FN up to END:VCARD, so the checks below can't be met by lines
        // of another person. The CRLF before END:VCARD stays in, so the last property can still
        // match.
        const QString kim = cards.mid(begin, cards.indexOf("END:VCARD", begin) - begin);
        // The first card's phone keeps its line as imported, TYPE=CELL in capitals. The phone
        // taken over from the second card is written anew, so its type reads "home" where the
        // import had HOME.
        for (const char* line :
             {"\r\nTEL;TYPE=CELL:+1 555 0100\r\n", "\r\nTEL;TYPE=home:+1 555 0177\r\n",
              "\r\nEMAIL:kim@example.org\r\n", "\r\nEMAIL:kim@work.example\r\n",
              "\r\nURL:https://kim.example\r\n", "\r\nUID:kim-phone\r\n",
              "\r\nPHOTO;ENCODING=b;TYPE=JPEG:/9j/4AAQ\r\n"})
            QVERIFY2(kim.contains(line), qPrintable(line + kim));
        QCOMPARE(kim.count("PHOTO"), 1);
        // Together with the count of plain "TEL" below, 2 and 2, this shows that no phone was
        // written without a parameter. EMAIL is also 2, though three such lines were imported,
        // because the shared address is written once.
        QCOMPARE(kim.count("TEL;"), 2);
        QCOMPARE(kim.count("EMAIL"), 2);
        QCOMPARE(kim.count("TEL"), 2);
    }

    void aDamagedStoreIsReportedOnceAndLeftAlone() {
        ExportedUids();
        const QString store = StoreOf(Path("doc.pnx"));
        // Overwrites the valid store left by the export with 2048 bytes that are no database; the
        // last check expects the same bytes back.
        WriteFileSafely(store.toStdString(), std::string(2048, 'x'));
        QVERIFY(m_template->OpenDocumentFile(FromQStringPath(Path("doc.pnx"))));
        QCOMPARE(m_prompts->Texts().size(), std::size_t(1));
        const QString message = ToQString(m_prompts->Texts().front());
        QVERIFY2(message.contains("\"" + store + "\"") && message.contains("not a database"),
                 qPrintable(message));
        QCOMPARE(People().size(), 3);
        // Exporting, editing and saving must go on working without the store and raise no second
        // message.
        ExportedUids();
        ClickPerson(1);
        TypeInto(IDC_CITY, "Kent");
        ClickButton(m_view->m_btnUpdate);
        QVERIFY(m_template->OnFileSave());
        QCOMPARE(m_prompts->Texts().size(), std::size_t(1));
        QVERIFY(ReadWholeFile(store.toStdString()) == std::string(2048, 'x'));
    }
};

// The class with Q_OBJECT is defined in this source file, so its moc output has to be included at
// the end.
QTEST_MAIN(CardStoreWindowTest)
#include "test_cardstore_window.moc"
