// File "Print List..." and "Print Labels...": their dialogs driven through the
// real widgets of the main window, the Print dialog, the preview, and the
// pages they print, read back from PDF.
#include "FormFixture.h"
#include "LabelSheet.h"
#include "ListPages.h"
#include "PageSetPrinting.h"
#include "PrintLabelsDlg.h"
#include "PrintListDlg.h"
#include "Printing.h"

#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QMenu>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTimer>

#include <functional>

// Triggers the two File menu actions and works their dialogs as a user would, then checks the
// status bar, the preview or the text read back from a PDF. An action does not return until its
// dialogs have closed, so a test first registers an answer for each dialog with WhenShown and only
// then triggers it. The pages go through the program's one SharedPrinter, which PrintToPdf points
// at a file in m_dir beforehand. AddPeople supplies four persons chosen to differ in group,
// address and city. Since printer and waiting timers outlast a test, cleanup resets the output
// name and deletes the timers.
class PrintListLabelsTest : public FormFixture {
    Q_OBJECT

    QTemporaryDir m_dir;
    // Timers made by WhenShown in the current test. One whose dialog never came is still polling
    // when the test ends, as in the row "Cancel in Print List", where the Print dialog is not
    // reached.
    std::vector<QTimer*> m_waiting;

    // Acts on the modal dialog of class Dialog as soon as one shows, at most once.
    template <typename Dialog> void WhenShown(std::function<void(Dialog*)> act) {
        // The timer is also the context of the connection, so deleting it in cleanup drops the
        // lambda and everything act refers to.
        auto* timer = new QTimer(qApp);
        m_waiting.push_back(timer);
        connect(timer, &QTimer::timeout, timer, [timer, act] {
            // Only a dialog of the wanted class counts, so handlers for successive dialogs can
            // wait side by side and each picks out its own.
            if (auto* dialog = qobject_cast<Dialog*>(QApplication::activeModalWidget())) {
                // Stopped before act runs: act may open a further modal dialog with its own event
                // loop, in which a running timer would fire again and repeat the action.
                timer->stop();
                act(dialog);
            }
        });
        timer->start(10);
    }

    static void Click(QWidget* button) { QTest::mouseClick(button, Qt::LeftButton); }
    // The space key flips the box from whatever state it has, so the result depends on the
    // dialog's defaults. The key also avoids aiming: a mouse click goes to the widget's centre,
    // which can lie beside the box and its label.
    static void Toggle(QWidget* checkBox) {
        checkBox->setFocus();
        QTest::keyClick(checkBox, Qt::Key_Space);
    }

    // The text of a PDF, line by line, without empty lines.
    static QStringList PdfLines(const QString& pdf) {
        QProcess extract;
        // With -layout the cells of one table row stay on one text line; "-" sends the text to
        // standard output.
        extract.start(QStandardPaths::findExecutable("pdftotext"), {"-layout", pdf, "-"});
        // A marker line instead of an empty list makes a failed extraction visible in the
        // comparison that follows.
        if (!extract.waitForFinished() || extract.exitCode() != 0)
            return {"<pdftotext failed>"};
        QStringList lines;
        // simplified() reduces the wide gaps between columns to one blank, so the expected rows do
        // not depend on column widths. The form feed after each page is white space too and
        // disappears here.
        for (const QString& line : QString::fromUtf8(extract.readAllStandardOutput()).split('\n'))
            if (!line.trimmed().isEmpty())
                lines << line.simplified();
        return lines;
    }

    // The top left corner, in points, of each of the words Ann, Bob, Cat and Dan.
    static QMap<QString, QPointF> WordPositions(const QString& pdf) {
        QProcess extract;
        extract.start(QStandardPaths::findExecutable("pdftotext"), {"-bbox", pdf, "-"});
        QMap<QString, QPointF> at;
        // An empty map makes the caller's comparison of the keys fail.
        if (!extract.waitForFinished() || extract.exitCode() != 0)
            return at;
        // Captures 1 and 2 are the left and top edges, 3 is the name. Bob is in the pattern
        // although he gets no label: if one were printed for him, his name would turn up among the
        // keys.
        const QRegularExpression word(
            R"re(<word xMin="([\d.]+)" yMin="([\d.]+)"[^>]*>(Ann|Bob|Cat|Dan)</word>)re");
        const QString text = QString::fromUtf8(extract.readAllStandardOutput());
        for (const QRegularExpressionMatch& m : word.globalMatch(text))
            at[m.captured(3)] = QPointF(m.captured(1).toDouble(), m.captured(2).toDouble());
        return at;
    }

    // Prints nothing itself. It has to be called before the action is triggered, so that the job
    // goes to the file and not to a real printer.
    QString PrintToPdf(const QString& name) {
        const QString pdf = m_dir.filePath(name);
        SharedPrinter().setOutputFormat(QPrinter::PdfFormat);
        SharedPrinter().setOutputFileName(pdf);
        return pdf;
    }

    // Each person covers a case: Ann has a two-line address and a full place, Bob has neither
    // address nor city and is left off the labels, Cat is outside the group Work, and Dan has a
    // city without state or ZIP.
    void AddPeople() {
        CPerson* ann = Add("Ann Work", "Dayton", {"Work"});
        ann->m_strAddress = "1 Elm St\r\nApt 4";
        ann->m_strState = "OH";
        ann->m_strZip = "45402";
        ann->m_strPhone = "555-0101";
        CPerson* bob = Add("Bob Work", "", {"Work"});
        bob->m_strPhone = "555-0102"; // no address, no city
        CPerson* cat = Add("Cat Home", "Austin", {});
        cat->m_strAddress = "3 Oak St";
        CPerson* dan = Add("Dan Work", "Boston", {"Work"});
        dan->m_strAddress = "4 Pine St";
        m_doc->m_groupList = {"Work"};
    }

private slots:
    // m_dir lives as long as the test object, so PDFs of earlier tests and rows are still there.
    // Tests that check for a missing file need a name of their own.
    void init() {
        QVERIFY(m_dir.isValid());
        SetUpForm();
    }
    void cleanup() {
        // Done before the form is torn down, so no leftover handler can answer a dialog of the
        // next test.
        for (QTimer* timer : m_waiting)
            delete timer;
        m_waiting.clear();
        TearDownForm();
        SharedPrinter().setOutputFileName({});
    }

    void the_file_menu_has_the_items_after_the_formatted_report() {
        const QMenu* file = nullptr;
        // An action can be attached to other widgets than a menu, so the objects are filtered by
        // type.
        for (QObject* object : m_frame->Action(ID_FILE_FORMATTEDREPORT)->associatedObjects())
            if (auto* menu = qobject_cast<QMenu*>(object))
                file = menu;
        QVERIFY(file);
        const QList<QAction*> actions = file->actions();
        // The new items are looked up relative to the report's item, so entries added above it do
        // not matter.
        const auto report = actions.indexOf(m_frame->Action(ID_FILE_FORMATTEDREPORT));
        QCOMPARE(actions.at(report + 1)->text(), QString("Print &List..."));
        QCOMPARE(actions.at(report + 2)->text(), QString("Print La&bels..."));
        QVERIFY(actions.at(report + 1)->isEnabled() && actions.at(report + 2)->isEnabled());
    }

    // The row's tag also names its PDF, which keeps the files of the three endings apart.
    void the_list_prints_the_listed_people_with_the_chosen_columns_data() {
        QTest::addColumn<QString>("ending");
        QTest::newRow("Print") << "print";
        QTest::newRow("Cancel in Print List") << "cancel list";
        QTest::newRow("Cancel in Print") << "cancel print";
    }
    void the_list_prints_the_listed_people_with_the_chosen_columns() {
        QFETCH(QString, ending);
        if (QStandardPaths::findExecutable("pdftotext").isEmpty())
            QSKIP("pdftotext is not installed");
        AddPeople();
        Show();
        ClickGroup("Work"); // the group filter chooses who is printed
        QCOMPARE(People(), QStringList({"Ann Work", "Bob Work", "Dan Work"}));
        const QString pdf = PrintToPdf(QTest::currentDataTag() + QString(".pdf"));

        bool printDialogShown = false;
        WhenShown<CPrintListDlg>([&](CPrintListDlg* dialog) {
            // The name's box is disabled: that column cannot be left out.
            QVERIFY(!dialog->GetDlgItem(IDC_PL_NAME)->isEnabled());
            Toggle(dialog->GetDlgItem(IDC_PL_ADDRESS));
            Toggle(dialog->GetDlgItem(IDC_PL_PHONE)); // off
            Click(dialog->GetDlgItem(ending == "cancel list" ? IDCANCEL : IDOK));
        });
        WhenShown<QPrintDialog>([&](QPrintDialog* dialog) {
            printDialogShown = true;
            if (ending == "print")
                dialog->accept();
            else
                dialog->reject();
        });
        m_frame->Action(ID_FILE_PRINTLIST)->trigger();

        // Cancelling the first dialog must keep the second from opening; the other two endings
        // both reach it.
        QCOMPARE(printDialogShown, ending != "cancel list");
        if (ending != "print") {
            QVERIFY(!QFile::exists(pdf));
            return;
        }
        const QStringList lines = PdfLines(pdf);
        // Only the start of the heading is compared, because the date after the title changes from
        // day to day.
        QVERIFY2(!lines.isEmpty() && lines[0].startsWith("Untitled "), qPrintable(lines.join('|')));
        // The second address line stands alone because the other cells of Ann's row have one line
        // only. Bob keeps a row with just his name, as the phone column was switched off.
        QCOMPARE(lines.mid(1),
                 QStringList({"Name Address City/State/ZIP", "Ann Work 1 Elm St Dayton, OH 45402",
                              "Apt 4", "Bob Work", "Dan Work 4 Pine St Boston", "Page 1 of 1"}));
    }

    void the_preview_shows_the_pages_the_printer_prints() {
        // 150 rows of two lines each carry the list past two pages. The number is padded to three
        // digits, 7 giving "Person 007", so text order equals number order.
        for (int n = 0; n < 150; ++n) {
            CPerson* p = Add(qPrintable(QString("Person %1").arg(n, 3, 10, QChar('0'))), "Dayton");
            p->m_strAddress = "1 Elm St\r\nApt 4";
        }
        Show();
        int previewPages = 0;
        WhenShown<CPrintListDlg>([](CPrintListDlg* dialog) {
            Toggle(dialog->GetDlgItem(IDC_PL_ADDRESS));
            Click(dialog->GetDlgItem(IDC_PRINT_PREVIEW));
        });
        WhenShown<QPrintPreviewDialog>([&](QPrintPreviewDialog* preview) {
            // Read while the dialog is open, since the widget belongs to it.
            previewPages = preview->findChild<QPrintPreviewWidget*>()->pageCount();
            preview->reject();
        });
        m_frame->Action(ID_FILE_PRINTLIST)->trigger();

        // A second printer repeats the job for comparison. It takes over the shared printer's page
        // layout, because paper size and margins decide how many lines a page holds.
        QPrinter pdf(QPrinter::HighResolution);
        pdf.setOutputFormat(QPrinter::PdfFormat);
        pdf.setOutputFileName(m_dir.filePath("same.pdf"));
        pdf.setPageLayout(SharedPrinter().pageLayout());
        // These columns must match the dialog's state above: phone and place are on by default,
        // address was toggled on.
        CListPages pages(m_view->ListedPeople(),
                         {ListColumn::phone, ListColumn::address, ListColumn::place}, "Untitled",
                         PrintedDate());
        CPrintInfo info;
        QVERIFY(DrawPages(pdf, info, PageSetPainter(pages), PageSetStarter(pages)));
        // Also fails if the preview never opened, as the count would still be 0.
        QVERIFY(previewPages > 2);
        QCOMPARE(previewPages, info.m_nMaxPage);
    }

    void labels_go_on_the_chosen_sheet_from_the_chosen_position() {
        if (QStandardPaths::findExecutable("pdftotext").isEmpty())
            QSKIP("pdftotext is not installed");
        AddPeople();
        Show();
        const QString pdf = PrintToPdf("labels.pdf");
        // Kept to check that the label sheet's paper is used for this job only and the shared
        // printer gets its own size back.
        const QPageLayout before = SharedPrinter().pageLayout();
        int positionsOn5160 = 0, positionsOnL7163 = 0;
        WhenShown<CPrintLabelsDlg>([&](CPrintLabelsDlg* dialog) {
            auto* sheet = qobject_cast<QComboBox*>(dialog->GetDlgItem(IDC_LB_SHEET));
            auto* start = qobject_cast<QComboBox*>(dialog->GetDlgItem(IDC_LB_START));
            // Must be read before the sheet changes, because the positions are listed anew for
            // each sheet: 30 here, 14 afterwards.
            positionsOn5160 = start->count();
            start->setFocus();
            QTest::keyClick(start, Qt::Key_Down);
            QTest::keyClick(start, Qt::Key_Down); // 3 (row 1, column 3)
            sheet->setFocus();
            for (int i = 0; i < 3; ++i)
                QTest::keyClick(sheet, Qt::Key_Down); // Avery L7163
            // Position 3 stays selected through the change but is described anew: with two columns
            // instead of three it moves from row 1, column 3 to row 2, column 1.
            positionsOnL7163 = start->count();
            QCOMPARE(start->currentText(), QString("3 (row 2, column 1)"));
            Click(dialog->GetDlgItem(IDOK));
        });
        WhenShown<QPrintDialog>([](QPrintDialog* dialog) { dialog->accept(); });
        m_frame->Action(ID_FILE_PRINTLABELS)->trigger();

        QCOMPARE(positionsOn5160, 30);
        QCOMPARE(positionsOnL7163, 14);
        // No group is clicked, so all four persons are listed: Ann, Cat and Dan get labels, Bob is
        // left out.
        QCOMPARE(m_frame->statusBar()->currentMessage(),
                 QString("3 labels; 1 persons without an address or city left out"));
        QCOMPARE(SharedPrinter().pageLayout().pageSize().id(), before.pageSize().id());
        QCOMPARE(SharedPrinter().fullPage(), false);

        QProcess info;
        info.start(QStandardPaths::findExecutable("pdfinfo"), {pdf});
        QVERIFY(info.waitForFinished());
        // pdfinfo adds the paper's name in brackets to the page size it recognizes.
        QVERIFY(QString::fromUtf8(info.readAllStandardOutput()).contains("(A4)"));
        // Row 2: the third label on the left, the fourth beside it; row 3: the fifth.
        const double mm = 72 / 25.4, top = 15.15 * mm, pitch = 38.1 * mm, middle = 105 * mm;
        // In points, a row is 108 high and the first starts at 42.9, so row 2 spans 150.9 to 258.9
        // and row 3 reaches 366.9. The middle of the A4 width is at 297.6.
        const QMap<QString, QPointF> at = WordPositions(pdf);
        QCOMPARE(at.keys(), QStringList({"Ann", "Cat", "Dan"}));
        QVERIFY(at["Ann"].x() < middle && at["Ann"].y() > top + pitch &&
                at["Ann"].y() < top + 2 * pitch);
        QVERIFY(at["Cat"].x() > middle && at["Cat"].y() > top + pitch &&
                at["Cat"].y() < top + 2 * pitch);
        // Position 5 on two columns: (5 - 1) / 2 = 2 full rows above it and remainder 0, hence the
        // left label of row 3.
        QVERIFY(at["Dan"].x() < middle && at["Dan"].y() > top + 2 * pitch &&
                at["Dan"].y() < top + 3 * pitch);
    }

    void a_label_cut_at_its_edge_is_counted_in_the_status_bar() {
        AddPeople();
        // She has a city and an address, so she is not left out; the address is one line too wide
        // for a label even in the smallest font.
        CPerson* wide = Add("Eve Wide", "Dayton", {});
        wide->m_strAddress = "Hohenzollern-Sigmaringen-Hohenzollern-Sigmaringen-Strasse 12";
        Show();
        PrintToPdf("cut.pdf");
        WhenShown<CPrintLabelsDlg>(
            [](CPrintLabelsDlg* dialog) { Click(dialog->GetDlgItem(IDOK)); });
        WhenShown<QPrintDialog>([](QPrintDialog* dialog) { dialog->accept(); });
        m_frame->Action(ID_FILE_PRINTLABELS)->trigger();
        // A cut label still counts as a label: Ann, Cat, Dan and Eve make 4. The three parts are
        // independent counts joined by semicolons.
        QCOMPARE(m_frame->statusBar()->currentMessage(),
                 QString("4 labels; 1 persons without an address or city left out; 1 person did "
                         "not fit their labels: \"Eve Wide\""));
    }
};

// The widgets need a full application object, so the guiless main of the layout tests would not
// do.
QTEST_MAIN(PrintListLabelsTest)
#include "test_print_list_labels.moc"
