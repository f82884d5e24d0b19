// Printing the form: one page, the fields as typed, the Print dialog, the
// preview and Print Setup over the program's one printer, and a real page
// printed to PDF.
#include "ExamplePerson.h"
#include "FormFixture.h"
#include "PrintInfo.h"
#include "Printing.h"
#include "RecordingDC.h"
#include "SafeFile.h"
#include "Text.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPageSetupDialog>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QProcess>
#include <QRadioButton>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>

#include <functional>
#include <sys/resource.h>

namespace {

// The person from Pat() as pdftotext returns it. The place line is drawn with a trailing blank,
// which PdfLines trims, so it is missing here.
const QStringList kExampleLines{"Pat Example", "12 Elm St", "Apt 4",       "Dayton, OH 45402",
                                "555-0100",    "Likes tea", "Call after 6"};

// Runs act on the dialog of class Dialog that the next call opens, inside
// its loop. Any other modal dialog is cancelled.
template <typename Dialog> void WhenModal(std::function<void(Dialog*)> act) {
    // A zero timer fires in the next event loop that runs, normally that of the dialog. Call this
    // directly before the code that opens the dialog: if events were processed in between, the
    // shot would be spent with nothing to answer and the dialog would stay open.
    QTimer::singleShot(0, qApp, [act] {
        QWidget* modal = QApplication::activeModalWidget();
        // An unexpected dialog would block the test for good; rejecting it lets the test run on to
        // its checks.
        if (auto* dialog = qobject_cast<Dialog*>(modal))
            act(dialog);
        else if (auto* other = qobject_cast<QDialog*>(modal))
            other->reject();
    });
}

} // namespace

// Tests the form's printing from the view's handlers down to the PDF. Tests that need only texts
// and positions call OnPrint with a recording device context; the others go through the dialogs
// and SharedPrinter. That printer is shared by the whole program, so what one test sets would
// reach the next; cleanup therefore clears the output name and returns to portrait. Messages shown
// to the user are collected in m_prompts.
class PrintingTest : public FormFixture {
    Q_OBJECT

    QTemporaryDir m_dir;

    // Overwrites a blank new person with the example and returns the pointer to the added record,
    // so a test can later compare what is stored with what is on screen.
    CPerson* AddPat() {
        CPerson* p = Add("");
        *p = Pat();
        return p;
    }

    // The text of a PDF, line by line, without empty lines.
    static QStringList PdfLines(const QString& pdf) {
        // Unlike a list, this page has a single column, so plain extraction without -layout keeps
        // its lines in order.
        QProcess extract;
        extract.start(QStandardPaths::findExecutable("pdftotext"), {pdf, "-"});
        if (!extract.waitForFinished() || extract.exitCode() != 0)
            return {"<pdftotext failed>"};
        QStringList lines;
        // Trimming also drops the form feed that ends a page.
        for (const QString& line : QString::fromUtf8(extract.readAllStandardOutput()).split('\n'))
            if (!line.trimmed().isEmpty())
                lines << line.trimmed();
        return lines;
    }

private slots:
    void init() {
        QVERIFY(m_dir.isValid());
        SetUpForm();
    }
    void cleanup() {
        TearDownForm();
        SharedPrinter().setOutputFileName({});
        SharedPrinter().setPageOrientation(QPageLayout::Portrait);
    }

    void a_job_has_one_page() {
        Show();
        CPrintInfo info;
        // Prepared as a preview job, for which no Print dialog has to be answered here.
        info.m_bPreview = true;
        QVERIFY(m_view->OnPreparePrinting(&info));
        QCOMPARE(info.m_nMinPage, 1);
        QCOMPARE(info.m_nMaxPage, 1);
    }

    void the_page_shows_the_fields_as_typed_not_as_stored() {
        CPerson* pat = AddPat();
        Show();
        // Added behind the existing text, giving "Pat Example Jr".
        TypeInto(IDC_NAME, " Jr");
        ClearInto(IDC_STATE);
        // An empty line after the address's first line.
        QWidget* address = Item(IDC_ADDRESS);
        address->setFocus();
        // Ctrl+Home and End put the cursor behind "12 Elm St" whatever its position was; Return
        // then makes three lines of the address, the second one empty.
        QTest::keyClick(address, Qt::Key_Home, Qt::ControlModifier);
        QTest::keyClick(address, Qt::Key_End);
        QTest::keyClick(address, Qt::Key_Return);
        // An enabled Update button shows that the edits are pending and not yet stored, which is
        // the state this test is about.
        QVERIFY(m_view->m_btnUpdate.IsWindowEnabled());

        // A line takes 300 + 20 = 320 units. The first top is one inch and one line down, -(1440 +
        // 320) = -1760, and the next is -2080.
        CRecordingDC dc(CDC::TextMetrics{300, 20});
        CPrintInfo info;
        m_view->OnPrint(&dc, &info);
        QStringList drawn;
        QList<int> tops;
        for (const CRecordingDC::Call& call : dc.TextOuts()) {
            drawn << ToQString(call.text);
            tops << call.y;
        }
        // Without a state the comma goes as well. The blank after the ZIP is seen here because
        // recorded texts are not trimmed.
        QCOMPARE(drawn, QStringList({"Pat Example Jr", "12 Elm St", "Apt 4", "Dayton 45402 ",
                                     "555-0100", "Likes tea", "Call after 6"}));
        // The empty third line advances but draws nothing.
        QCOMPARE(tops, QList<int>({-1760, -2080, -2720, -3040, -3360, -3680, -4000}));
        // Printing must not store the edits: the record still holds the old values.
        QCOMPARE(pat->m_strName, CString("Pat Example"));
        QCOMPARE(pat->m_strState, CString("OH"));
        QCOMPARE(pat->m_strAddress, CString("12 Elm St\r\nApt 4"));
    }

    void the_print_dialog_offers_page_1_to_1_and_prints_to_pdf_data() {
        QTest::addColumn<bool>("accepted");
        QTest::newRow("Print") << true;
        QTest::newRow("Cancel") << false;
    }
    void the_print_dialog_offers_page_1_to_1_and_prints_to_pdf() {
        QFETCH(bool, accepted);
        if (QStandardPaths::findExecutable("pdftotext").isEmpty())
            QSKIP("pdftotext is not installed");
        AddPat();
        Show();
        // One file name per row, so that the check for no file after Cancel cannot meet the PDF of
        // the accepted row.
        const QString pdf = m_dir.filePath(QTest::currentDataTag() + QString(".pdf"));
        SharedPrinter().setOutputFormat(QPrinter::PdfFormat);
        SharedPrinter().setOutputFileName(pdf);

        // Starting at 0, the limits fail the comparison below if the dialog never opens.
        int minPage = 0, maxPage = 0;
        WhenModal<QPrintDialog>([&](QPrintDialog* dialog) {
            minPage = dialog->minPage();
            maxPage = dialog->maxPage();
            if (accepted)
                dialog->accept();
            else
                dialog->reject();
        });
        // Returns only after the dialog is closed and, if accepted, the page is printed.
        m_view->OnFilePrint();
        QCOMPARE(minPage, 1);
        QCOMPARE(maxPage, 1);
        if (accepted)
            QCOMPARE(PdfLines(pdf), kExampleLines);
        else
            QVERIFY(!QFile::exists(pdf));
        QCOMPARE(m_prompts->Texts().size(), std::size_t(0));
    }

    void a_printer_that_cannot_start_is_reported() {
        Show();
        // A printer of its own, since this test calls PrintPages directly with no dialog.
        QPrinter printer;
        printer.setOutputFormat(QPrinter::PdfFormat);
        // The directory "missing" does not exist, so the output file cannot be created.
        const QString pdf = m_dir.filePath("missing/page.pdf");
        printer.setOutputFileName(pdf);
        CPrintInfo info;
        info.SetMaxPage(1);
        int pages = 0;
        QVERIFY(!PrintPages(printer, info, [&pages](CDC&, CPrintInfo&) { ++pages; }));
        // The job must fail before the page callback runs, even though one page was asked for.
        QCOMPARE(pages, 0);
        QCOMPARE(m_prompts->Texts().size(), std::size_t(1));
        QCOMPARE(ToQString(m_prompts->Texts()[0]), "Cannot print to \"" + pdf + "\".");
    }

    // A file size limit stands in for a full disk: the write fails part way.
    void a_pdf_file_that_cannot_be_written_whole_is_reported_and_the_old_one_kept() {
        AddPat();
        Show();
        // A directory of its own, so that the listing below can show any file left behind; m_dir
        // itself holds the PDFs of other tests.
        QVERIFY(QDir(m_dir.path()).mkpath("full"));
        const QString pdf = m_dir.filePath("full/kept.pdf");
        WriteFileSafely(FromQStringPath(pdf), "the older output");
        SharedPrinter().setOutputFormat(QPrinter::PdfFormat);
        SharedPrinter().setOutputFileName(pdf);
        WhenModal<QPrintDialog>([](QPrintDialog* dialog) { dialog->accept(); });
        // Writing past the limit raises SIGXFSZ, which by default ends the process. With the
        // signal ignored the write returns an error instead, the one reported below as "File too
        // large".
        IgnoreFileSizeSignal();
        rlimit before{};
        QCOMPARE(getrlimit(RLIMIT_FSIZE, &before), 0);
        // Only the soft limit is lowered. An unprivileged process may raise it again up to the
        // hard limit but could not raise a lowered hard limit.
        rlimit small = before;
        // 2048 bytes must be less than the PDF needs, or the job would succeed.
        small.rlim_cur = 2048;
        QCOMPARE(setrlimit(RLIMIT_FSIZE, &small), 0);
        m_view->OnFilePrint();
        // Put back right after the job, because the limit holds for every file this process
        // writes.
        QCOMPARE(setrlimit(RLIMIT_FSIZE, &before), 0);

        QCOMPARE(ReadWholeFile(FromQStringPath(pdf)), std::string("the older output"));
        // Hidden files are listed too, so a temporary file with a leading dot would also be
        // noticed.
        QCOMPARE(QDir(m_dir.filePath("full"))
                     .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList("kept.pdf"));
        QCOMPARE(m_prompts->Texts().size(), std::size_t(1));
        QCOMPARE(ToQString(m_prompts->Texts()[0]), "Cannot write \"" + pdf + "\": File too large.");
    }

    void the_preview_shows_the_one_page_on_the_shared_printer() {
        AddPat();
        Show();
        bool sharedPrinter = false;
        int pageCount = 0;
        WhenModal<QPrintPreviewDialog>([&](QPrintPreviewDialog* preview) {
            // Compares addresses: the preview must use the very same printer object, or choices
            // made in Print Setup would not show in it.
            sharedPrinter = preview->printer() == &SharedPrinter();
            pageCount = preview->findChild<QPrintPreviewWidget*>()->pageCount();
            preview->reject();
        });
        m_view->OnFilePrintPreview();
        QVERIFY(sharedPrinter);
        QCOMPARE(pageCount, 1);
    }

    void print_setup_choices_carry_over_to_printing() {
        if (QStandardPaths::findExecutable("pdfinfo").isEmpty())
            QSKIP("pdfinfo is not installed");
        AddPat();
        Show();
        SharedPrinter().setOutputFormat(QPrinter::PdfFormat);
        // The button is found by its object name inside Qt's own dialog. If there is none, the
        // dialog is accepted unchanged and the orientation check fails.
        WhenModal<QPageSetupDialog>([](QPageSetupDialog* setup) {
            // Clicked on its round indicator.
            if (auto* landscape = setup->findChild<QRadioButton*>("landscape"))
                QTest::mouseClick(landscape, Qt::LeftButton, {},
                                  QPoint(landscape->height() / 2, landscape->height() / 2));
            setup->accept();
        });
        RunPrintSetup();
        QCOMPARE(SharedPrinter().pageLayout().orientation(), QPageLayout::Landscape);

        const QString pdf = m_dir.filePath("landscape.pdf");
        SharedPrinter().setOutputFileName(pdf);
        // Queued only now, after the setup dialog has closed: each call answers one dialog, and an
        // earlier shot would have fired in the wrong one.
        WhenModal<QPrintDialog>([](QPrintDialog* dialog) { dialog->accept(); });
        m_view->OnFilePrint();
        QProcess info;
        info.start(QStandardPaths::findExecutable("pdfinfo"), {pdf});
        QVERIFY(info.waitForFinished());
        const QString text = QString::fromUtf8(info.readAllStandardOutput());
        // Captures width and height, for example 842 and 595 from "Page size: 842 x 595 pts".
        const QRegularExpression size(R"(Page size:\s+([\d.]+) x ([\d.]+))");
        const QRegularExpressionMatch match = size.match(text);
        QVERIFY2(match.hasMatch(), qPrintable(text));
        QVERIFY2(match.captured(1).toDouble() > match.captured(2).toDouble(), qPrintable(text));
    }
};

QTEST_MAIN(PrintingTest)
#include "test_printing.moc"
