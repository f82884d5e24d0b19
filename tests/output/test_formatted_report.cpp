// The formatted report through the real form: the options dialog answered
// through its widgets, the Save dialog scripted, the file on disk, and the
// viewer a small script that records the arguments it was started with.
#include "Dialog.h"
#include "ExamplePerson.h"
#include "FileDialogService.h"
#include "FormFixture.h"
#include "PrintInfoDlg.h"
#include "SafeFile.h"
#include "SettingsFile.h"

#include <QCheckBox>
#include <QFile>
#include <QRadioButton>
#include <QSettings>
#include <QTemporaryDir>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <sys/resource.h>
#include <unistd.h>

namespace {

// The empty country gives no line. Line breaks inside a field stay CR LF, while the report's own
// are a bare LF, and a line holding one blank closes each person.
const QByteArray kLineBreakExample = "Pat Example\n"
                                     "12 Elm St\r\nApt 4\n"
                                     "Dayton, OH 45402\n"
                                     "555-0100\n"
                                     "Likes tea\r\nCall after 6\n"
                                     " \n";
// Here each CR LF inside a field becomes two blanks, so a person stays on one row. The empty
// country still takes its column, hence the two tabs after the ZIP, and a blank ends the row.
const QByteArray kTabExample = "Name\tAddress\tCity\tState\tZIP\tCountry\tPhone\tNotes\n"
                               "Pat Example\t12 Elm St  Apt 4\tDayton\tOH\t45402\t\t555-0100\t"
                               "Likes tea  Call after 6 \n";

// How the options dialog is answered: the format chosen, the check boxes
// clicked (all start checked), and the key or button that closes it.
struct Answer {
    // 0 is line breaks, the dialog's initial choice; 1 is tab stops.
    int format = 0;
    QList<int> clicked;
    enum Close { clickOK, pressEnter, clickCancel, pressEscape } close = clickOK;
};

// The marker tells a file that cannot be opened from one that is empty, which some tests expect.
QByteArray ReadFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// A failed check returns from this helper alone: the failure is recorded, but the calling test
// runs on.
void WriteFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(bytes), bytes.size());
}

CString Path(const QString& path) {
    return FromQStringPath(path);
}

} // namespace

// Needed for Answer and Answer::Close to serve as test data columns; the macro has to stand
// outside any namespace.
Q_DECLARE_METATYPE(Answer)
Q_DECLARE_METATYPE(Answer::Close)

class FormattedReportTest : public FormFixture {
    Q_OBJECT

    QTemporaryDir* m_dir = nullptr;
    // Points into the service held by m_scriptedFiles, so it is valid just between init and
    // cleanup.
    CScriptedFileDialogs* m_files = nullptr;
    std::optional<CScopedService<CFileDialogService, CScriptedFileDialogs>> m_scriptedFiles;
    // Path of the file to which the viewer script appends its arguments.
    QString m_record;

    QString File(const QString& name) const { return m_dir->filePath(name); }

    // The whole record is overwritten after it has been added, so the empty name given to Add does
    // not last.
    CPerson* AddPat() {
        CPerson* p = Add("");
        *p = Pat();
        return p;
    }

    // Runs the report command, answering the options dialog with answer and
    // the Save dialog with path (empty: Cancel).
    void Report(const Answer& answer, const QString& path) {
        // The driver has to be in place before the command runs, since the command opens the
        // dialog itself. It holds its own copy of the answer.
        CDialog::SetModalDriver([answer](CDialog& dialog) {
            // Keys go where the focus is, or to the dialog itself.
            auto focus = [&dialog]() -> QWidget* {
                // Looked up when the key is sent, because the clicks before it can move the focus.
                return dialog.focusWidget() ? dialog.focusWidget() : &dialog;
            };
            if (answer.format == 1)
                QTest::mouseClick(dialog.GetDlgItem(IDC_PI_TABSTOPS), Qt::LeftButton);
            // Every box starts checked, so a click on an item leaves it out of the report.
            for (int id : answer.clicked)
                QTest::mouseClick(dialog.GetDlgItem(id), Qt::LeftButton);
            switch (answer.close) {
            case Answer::clickOK:
                QTest::mouseClick(dialog.GetDlgItem(IDOK), Qt::LeftButton);
                break;
            case Answer::pressEnter:
                QTest::keyClick(focus(), Qt::Key_Return);
                break;
            case Answer::clickCancel:
                QTest::mouseClick(dialog.GetDlgItem(IDCANCEL), Qt::LeftButton);
                break;
            case Answer::pressEscape:
                QTest::keyClick(focus(), Qt::Key_Escape);
                break;
            }
        });
        // The answer is queued before the command starts; an empty name stands for Cancel.
        m_files->setNextFileName(path.isEmpty() ? CString() : Path(path));
        m_view->OnFormattedReport();
        // Removed so that a dialog opened later is not answered with this test's choices.
        CDialog::SetModalDriver({});
    }

    // What the viewer script was started with: the count, then each argument.
    QByteArray Viewed() const {
        // No file yet reads as empty, so callers can poll until the script has written its lines.
        QFile file(m_record);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    QStringList Messages() const {
        QStringList texts;
        for (const CString& text : m_prompts->Texts())
            texts << ToQString(text);
        return texts;
    }
    // With the count in front, a path split at its blanks would show as more than one argument.
    static QByteArray StartedWith(const QString& path) { return "1\n" + path.toUtf8() + "\n"; }

    // The viewer has not been started so far: a report now starts it, and
    // only that start is recorded.
    void VerifyViewerNotStarted() {
        // Waiting cannot prove that nothing will start. The script appends, so an earlier start
        // would leave its lines beside those of the probe and the exact comparison would fail.
        const QString probe = File("probe.txt");
        Report({}, probe);
        // Polls because the viewer is a process of its own and may write after the report command
        // has returned.
        QTRY_COMPARE(Viewed(), StartedWith(probe));
    }

private slots:
    // The form runs without the program's start-up, which makes a write past
    // the file size limit fail instead of ending the process.
    void initTestCase() { IgnoreFileSizeSignal(); }
    void init() {
        m_dir = new QTemporaryDir;
        QVERIFY(m_dir->isValid());
        // Set before the settings path is asked for, so that configuration found through this
        // variable stays in the temporary folder.
        qputenv("XDG_CONFIG_HOME", File("config").toUtf8());
        m_record = File("viewed");
        const QString script = File("viewer.sh");
        // "$@" in quotes keeps each argument whole, blanks included, and >> adds to the record
        // instead of replacing it.
        WriteFile(script,
                  "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$@\" >> '" + m_record.toUtf8() + "'\n");
        // Comes after the writing, since these permissions let the owner read and run the script
        // but no longer change it.
        QVERIFY(QFile::setPermissions(script, QFile::ReadOwner | QFile::ExeOwner));
        // The temporary QSettings object writes its file when it is destroyed at the end of this
        // statement, so the viewer is on disk before the form is set up.
        QSettings(SettingsFilePath(), QSettings::IniFormat)
            .setValue("Settings/ReportViewer", script);

        // The scripted dialogs take the place of the real service before the form exists, and
        // cleanup takes the form down before it removes them.
        m_files = m_scriptedFiles.emplace().get();
        SetUpForm();
    }
    void cleanup() {
        CDialog::SetModalDriver({});
        TearDownForm();
        m_scriptedFiles.reset();
        m_files = nullptr;
        // Deleting the object also removes the folder, with the script, the settings and the
        // reports in it.
        delete m_dir;
    }

    void the_options_dialog_starts_with_every_item_and_the_viewer_on() {
        Show();
        QString caption;
        QList<int> unchecked;
        bool lineBreaks = false, okIsDefault = false;
        // The driver just gathers values and the checks follow after the dialog has closed: a
        // failing QVERIFY in here would return from the lambda and not from the test.
        CDialog::SetModalDriver([&](CDialog& dialog) {
            caption = dialog.windowTitle();
            for (int id : {IDC_PI_ADDRESS, IDC_PI_CITY, IDC_PI_STATE, IDC_PI_ZIP, IDC_PI_COUNTRY,
                           IDC_PI_PHONE, IDC_PI_NOTES, IDC_PI_SHOWINVIEWER})
                if (!qobject_cast<QCheckBox*>(dialog.GetDlgItem(id))->isChecked())
                    unchecked << id;
            lineBreaks =
                qobject_cast<QRadioButton*>(dialog.GetDlgItem(IDC_PI_LINEBREAKS))->isChecked() &&
                !qobject_cast<QRadioButton*>(dialog.GetDlgItem(IDC_PI_TABSTOPS))->isChecked();
            okIsDefault = qobject_cast<QPushButton*>(dialog.GetDlgItem(IDOK))->isDefault();
            QTest::mouseClick(dialog.GetDlgItem(IDCANCEL), Qt::LeftButton);
        });
        // The Save dialog runs even when the options dialog is cancelled, so it needs an answer
        // too.
        m_files->setNextFileName({});
        m_view->OnFormattedReport();
        QCOMPARE(caption, QString("Printing a Formatted Report"));
        // Comparing the list of unchecked ids, not a single flag, lets a failure tell which box
        // was off.
        QCOMPARE(unchecked, QList<int>());
        QVERIFY(lineBreaks);
        QVERIFY(okIsDefault);
    }

    void the_options_dialog_stores_the_flags_on_OK_only_data() {
        QTest::addColumn<Answer::Close>("close");
        QTest::addColumn<int>("result");
        QTest::newRow("OK") << Answer::clickOK << int(IDOK);
        QTest::newRow("Cancel") << Answer::clickCancel << int(IDCANCEL);
    }
    void the_options_dialog_stores_the_flags_on_OK_only() {
        QFETCH(Answer::Close, close);
        QFETCH(int, result);
        Show();
        // Both rows click the same five controls and differ in the closing button alone, so any
        // difference in the flags comes from OK or Cancel.
        CDialog::SetModalDriver([close](CDialog& dialog) {
            for (int id :
                 {IDC_PI_TABSTOPS, IDC_PI_ADDRESS, IDC_PI_STATE, IDC_PI_NOTES, IDC_PI_SHOWINVIEWER})
                QTest::mouseClick(dialog.GetDlgItem(id), Qt::LeftButton);
            QTest::mouseClick(dialog.GetDlgItem(close == Answer::clickOK ? IDOK : IDCANCEL),
                              Qt::LeftButton);
        });
        CPrintInfoDlg dialog;
        QCOMPARE(dialog.DoModal(), result);
        const QList<int> flags{dialog.m_bAddress, dialog.m_bCity,   dialog.m_bCountry,
                               dialog.m_bNotes,   dialog.m_bPhone,  dialog.m_bState,
                               dialog.m_bZip,     dialog.m_nFormat, dialog.m_bShowInViewer};
        // In the order of flags above: address, notes, state and the viewer go from 1 to 0, and
        // the format goes from 0 to 1. City, country, phone and ZIP were not clicked and stay 1.
        const QList<int> stored{0, 1, 1, 0, 1, 0, 1, 1, 0};
        const QList<int> initial{1, 1, 1, 1, 1, 1, 1, 0, 1};
        QCOMPARE(flags, result == IDOK ? stored : initial);
        QCOMPARE(dialog.m_btnOK.Widget(), dialog.GetDlgItem(IDOK));
    }

    void the_save_dialog_offers_export_txt() {
        Show();
        // The Save dialog is cancelled, yet its request is kept and can be examined.
        Report({}, {});
        QCOMPARE(m_files->RunCount(), 1);
        const CFileDialogRequest& request = m_files->LastRequest();
        QVERIFY(!request.bOpen);
        QCOMPARE(request.strInitialName, CString("export.txt"));
        QCOMPARE(request.strFilterName, CString("Text Files"));
        QCOMPARE(request.strFilterPattern, CString("*.txt"));
        QCOMPARE(request.strDefaultExt, CString("txt"));
        QVERIFY(request.bOverwritePrompt);
    }

    void the_example_person_replaces_the_file_s_old_content_data() {
        QTest::addColumn<Answer>("answer");
        QTest::addColumn<QByteArray>("expected");
        // These are the items to switch off, so City and ZIP are what remains beside the name.
        const QList<int> allButCityAndZip{IDC_PI_ADDRESS, IDC_PI_STATE, IDC_PI_COUNTRY,
                                          IDC_PI_PHONE, IDC_PI_NOTES};
        QList<int> every = allButCityAndZip;
        every << IDC_PI_CITY << IDC_PI_ZIP;

        QTest::newRow("line breaks, every item, OK clicked")
            << Answer{0, {}, Answer::clickOK} << kLineBreakExample;
        QTest::newRow("tab stops, every item, Enter pressed")
            << Answer{1, {}, Answer::pressEnter} << kTabExample;
        // Without the state the comma goes as well: "Dayton, OH 45402" becomes "Dayton 45402".
        QTest::newRow("line breaks, City and ZIP only")
            << Answer{0, allButCityAndZip} << QByteArray("Pat Example\nDayton 45402\n \n");
        // With Notes off, a tab follows the last column in the header and in the row; the full tab
        // example has none there.
        QTest::newRow("tab stops, City and ZIP only")
            << Answer{1, allButCityAndZip}
            << QByteArray("Name\tCity\tZIP\t\nPat Example\tDayton\t45402\t \n");
        // The name has no check box and is written even when every item is off.
        QTest::newRow("line breaks, every item off")
            << Answer{0, every} << QByteArray("Pat Example\n \n");
        QTest::newRow("tab stops, every item off")
            << Answer{1, every} << QByteArray("Name\t\nPat Example\t \n");
    }
    void the_example_person_replaces_the_file_s_old_content() {
        QFETCH(Answer, answer);
        QFETCH(QByteArray, expected);
        AddPat();
        Show();
        const QString path = File("export.txt");
        // Longer than any of the expected reports, so old bytes left behind the new content would
        // show.
        WriteFile(path, QByteArray(4096, 'x'));
        Report(answer, path);
        QCOMPARE(ReadFile(path), expected);
        QCOMPARE(Messages(), QStringList());
        QTRY_COMPARE(Viewed(), StartedWith(path));
    }

    void the_listed_people_in_list_order() {
        m_doc->m_groupList = {"Work"};
        Add("bob");
        // Carl has a group and so is missing from the uncategorized list shown below, and from the
        // report.
        Add("Carl", "", {"Work"});
        Add("Alice");
        Show();
        ClickGroup(CQorView::kNotCategorized);
        // Bob was added first but Alice is listed first, so the report can be seen to follow the
        // list and not the document.
        QCOMPARE(People(), QStringList({"Alice", "bob"}));
        const QString path = File("export.txt");
        // Address is the one item left on. It is empty here, which gives the name, a tab, the
        // empty column, a tab and the closing blank.
        Report({1,
                {IDC_PI_CITY, IDC_PI_STATE, IDC_PI_ZIP, IDC_PI_COUNTRY, IDC_PI_PHONE, IDC_PI_NOTES,
                 IDC_PI_SHOWINVIEWER}},
               path);
        QCOMPARE(ReadFile(path), QByteArray("Name\tAddress\t\nAlice\t\t \nbob\t\t \n"));
    }

    void fields_are_written_and_kept_trimmed_without_marking_the_document() {
        CPerson* pat = AddPat();
        // The fields are padded with blanks, tabs, vertical tabs, form feeds and line breaks. Just
        // the ends are trimmed: the break between "12 Elm St" and "Apt 4" has to stay.
        pat->m_strName = "Pat Example \t";
        pat->m_strAddress = " 12 Elm St\r\nApt 4\r\n";
        pat->m_strCity = "\vDayton ";
        pat->m_strState = "OH\f";
        pat->m_strZip = "\t45402";
        // Nothing but white space, so trimming leaves it empty and the report has no country line.
        pat->m_strCountry = " \r\n ";
        pat->m_strPhone = "555-0100\r\n";
        pat->m_strNotes = "\r\nLikes tea\r\nCall after 6\r\n\r\n";
        Show();
        const QString path = File("export.txt");
        Report({}, path);
        QCOMPARE(ReadFile(path), kLineBreakExample);
        QVERIFY(*pat == Pat()); // trimmed in place
        // Although the report changed the stored fields, the document must not count as modified.
        QVERIFY(!m_doc->IsModified());
    }

    void an_empty_list_gives_an_empty_file_and_still_starts_the_viewer_data() {
        QTest::addColumn<int>("format");
        QTest::newRow("line breaks") << 0;
        QTest::newRow("tab stops") << 1;
    }
    void an_empty_list_gives_an_empty_file_and_still_starts_the_viewer() {
        QFETCH(int, format);
        Show();
        const QString path = File("export.txt");
        Report({format, {}}, path);
        // Even the tab format, which otherwise starts with a header row, writes nothing when
        // nobody is listed.
        QCOMPARE(ReadFile(path), QByteArray());
        QTRY_COMPARE(Viewed(), StartedWith(path));
    }

    void a_path_with_blanks_and_quotes_reaches_the_viewer_whole() {
        AddPat();
        Show();
        // A shell would split this name at its blanks and semicolon and expand $HOME and the star;
        // the viewer has to get it as one unchanged argument.
        const QString path = File("my report \"final\" it's $HOME; *.txt");
        Report({}, path);
        QCOMPARE(ReadFile(path), kLineBreakExample);
        QTRY_COMPARE(Viewed(), StartedWith(path));
    }

    void cancel_in_either_dialog_writes_nothing_data() {
        QTest::addColumn<Answer>("answer");
        QTest::addColumn<bool>("saveAnswered");
        QTest::newRow("options: Cancel clicked") << Answer{1, {}, Answer::clickCancel} << true;
        QTest::newRow("options: Esc pressed") << Answer{0, {}, Answer::pressEscape} << true;
        QTest::newRow("Save dialog cancelled") << Answer{} << false;
        QTest::newRow("both cancelled") << Answer{0, {}, Answer::clickCancel} << false;
    }
    void cancel_in_either_dialog_writes_nothing() {
        QFETCH(Answer, answer);
        QFETCH(bool, saveAnswered);
        CPerson* pat = AddPat();
        // The trailing blank shows whether the fields were trimmed; a cancelled report must leave
        // it in place.
        pat->m_strCity = "Dayton ";
        Show();
        const QString path = File("export.txt");
        Report(answer, saveAnswered ? path : QString());
        // One run in every row, including those that cancel the options dialog.
        QCOMPARE(m_files->RunCount(), 1);
        QVERIFY(!QFile::exists(path));
        QCOMPARE(pat->m_strCity, CString("Dayton "));
        QCOMPARE(Messages(), QStringList());
        // Has to come last: it runs a full report, which would trim the city and open the Save
        // dialog a second time.
        VerifyViewerNotStarted();
    }

    void a_viewer_path_with_commas_and_semicolons_is_taken_whole() {
        QVERIFY(QDir(m_dir->path()).mkdir("a, b; c"));
        const QString script = File("a, b; c/viewer.sh");
        WriteFile(script,
                  "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$@\" >> '" + m_record.toUtf8() + "'\n");
        QVERIFY(QFile::setPermissions(script, QFile::ReadOwner | QFile::ExeOwner));
        // Written as plain text over the file from init, so the value stands without quotes.
        // QSettings reads an unquoted value with commas as a list of strings, which has to end up
        // as the one path again.
        WriteFile(SettingsFilePath(), "[Settings]\nReportViewer=" + script.toUtf8() + "\n");
        AddPat();
        Show();
        const QString path = File("report.txt");
        Report({}, path);
        QTRY_COMPARE(Viewed(), StartedWith(path));
    }

    void a_failed_write_is_reported_and_leaves_no_file_data() {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<int>("error");
        QTest::addColumn<long>("sizeLimit");
        // A size limit of -1 leaves the process limit alone.
        QTest::newRow("a path in a missing folder") << "missing" << ENOENT << -1L;
        QTest::newRow("a folder the user cannot write") << "read-only" << EACCES << -1L;
        // 16 bytes is less than the report needs, so the write fails partway, after the file could
        // be created.
        QTest::newRow("a write cut short by the file size limit") << "" << EFBIG << 16L;
    }
    void a_failed_write_is_reported_and_leaves_no_file() {
        QFETCH(QString, folder);
        QFETCH(int, error);
        QFETCH(long, sizeLimit);
        AddPat();
        Show();
        QString path = File(folder.isEmpty() ? "export.txt" : folder + "/export.txt");
        if (folder == "read-only") {
            // Permissions do not stop the superuser; nobody creates files in sysfs.
            if (geteuid() == 0) {
                path = "/sys/export.txt";
            } else {
                QVERIFY(QDir(m_dir->path()).mkdir(folder));
                // The folder can be read and entered, but no file can be created in it.
                QVERIFY(QFile::setPermissions(File(folder), QFile::ReadOwner | QFile::ExeOwner));
            }
        }
        const QByteArray old = "old report";
        // Written before the limit is lowered; just this row starts with a file whose content has
        // to survive.
        if (sizeLimit > 0)
            WriteFile(path, old);

        rlimit saved{};
        getrlimit(RLIMIT_FSIZE, &saved);
        if (sizeLimit > 0) {
            rlimit limit = saved;
            // Just the soft limit is lowered. The hard limit stays as it was, so the process may
            // raise the soft one again.
            limit.rlim_cur = static_cast<rlim_t>(sizeLimit);
            setrlimit(RLIMIT_FSIZE, &limit);
        }
        Report({}, path);
        // Restored before the first check, because a failing check returns from the test and would
        // leave the limit on every later write.
        setrlimit(RLIMIT_FSIZE, &saved);

        // Exactly one message is expected, with the system's text for the error that stopped the
        // write.
        QCOMPARE(Messages(),
                 QStringList("Cannot write \"" + path + "\": " + std::strerror(error) + "."));
        QCOMPARE(ReadFile(path), sizeLimit > 0 ? old : QByteArray("<missing>"));
        // Hidden files are listed too, so a partly written temporary file with "export" in its
        // name would be noticed.
        QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files | QDir::Hidden).filter("export"),
                 QStringList(sizeLimit > 0 ? QStringList{"export.txt"} : QStringList{}));
        // The probe report is longer than 16 bytes, so it can be written just because the limit is
        // back.
        VerifyViewerNotStarted();
    }
};

QTEST_MAIN(FormattedReportTest)
#include "test_formatted_report.moc"
