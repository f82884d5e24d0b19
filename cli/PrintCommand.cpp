// pnx print: the printed list or a sheet of labels as a PDF, drawn as the
// program prints them, without a display.
#include "Arguments.h"
#include "CommandIo.h"
#include "Commands.h"
#include "Cp1252.h"
#include "KeptUntilExit.h"
#include "LabelPages.h"
#include "ListPages.h"
#include "ListedPeople.h"
#include "PageSetPrinting.h"
#include "SafePdfFile.h"
#include "Text.h"

#include <QGuiApplication>
#include <QPrinter>

#include <charconv>
#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>
#include <sstream>

namespace {

// What the command line asks for. A null sheet means that --labels was not given, and
// ParseArguments lets through exactly one of list and sheet.
struct PrintRequest {
    std::string path;
    std::string out;
    bool list = false;
    std::vector<ListColumn> columns = DefaultListColumns();
    const CLabelSheet* sheet = nullptr;
    int start = 1;
    PrintOrder order = PrintOrder::listed;
};

PrintOrder ParseOrder(const std::string& name) {
    if (name == "listed")
        return PrintOrder::listed;
    if (name == "city")
        return PrintOrder::city;
    if (name == "zip")
        return PrintOrder::zip;
    throw CUsageError("unknown order '" + name + "' for --order; orders are listed, city, zip");
}

// Keeps the typed order and any repeats. Empty pieces are skipped, so "a,,b," asks for the two
// keys a and b.
std::vector<ListColumn> ParseColumns(const std::string& text) {
    std::vector<ListColumn> columns;
    std::istringstream in(text);
    for (std::string key; std::getline(in, key, ',');) {
        if (key.empty())
            continue;
        const CListColumnInfo* info = FindListColumn(key);
        if (!info) {
            // Built from the same table that is searched, so the message follows when a column is
            // added.
            std::string keys;
            for (const CListColumnInfo& column : ListColumns())
                keys += (keys.empty() ? "" : ",") + std::string(column.key);
            throw CUsageError("unknown column '" + key + "' for --columns; columns are " + keys);
        }
        columns.push_back(info->column);
    }
    return columns;
}

const CLabelSheet& ParseSheet(const std::string& name) {
    if (const CLabelSheet* sheet = FindLabelSheet(name))
        return *sheet;
    std::string names;
    for (const CLabelSheet& sheet : LabelSheets())
        names += (names.empty() ? "" : ", ") + std::string(sheet.name);
    throw CUsageError("unknown label sheet '" + name + "'; sheets are " + names);
}

PrintRequest ParseArguments(const std::vector<std::string>& args) {
    PrintRequest request;
    // The request starts with default columns and a default order, so its values cannot tell a
    // given option from an absent one; these flags can.
    bool columns = false;
    bool order = false;
    // Kept as text until the loop ends: the upper limit comes from the sheet, and --labels may
    // follow --start.
    std::optional<std::string> start;
    auto value = [&](std::size_t& i, const char* option) -> const std::string& {
        return OptionValue(args, i, std::string(option) + " needs a value");
    };
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg == "--list") {
            request.list = true;
        } else if (arg == "--columns") {
            if (columns)
                throw CUsageError("--columns given twice");
            columns = true;
            request.columns = ParseColumns(value(i, "--columns"));
        } else if (arg == "--labels") {
            if (request.sheet)
                throw CUsageError("--labels given twice");
            request.sheet = &ParseSheet(value(i, "--labels"));
        } else if (arg == "--start") {
            if (start)
                throw CUsageError("--start given twice");
            start = value(i, "--start");
        } else if (arg == "--order") {
            if (order)
                throw CUsageError("--order given twice");
            order = true;
            request.order = ParseOrder(value(i, "--order"));
        } else if (arg == "-o") {
            if (!request.out.empty())
                throw CUsageError("-o given twice");
            request.out = value(i, "-o");
        } else {
            FileArgument(arg, request.path);
        }
    }
    RequireFile(request.path);
    // Equal sides mean neither option (false and false) or both (true and true), so one test
    // refuses the two cases.
    if (request.list == (request.sheet != nullptr))
        throw CUsageError("expects either --list or --labels SHEET");
    if (columns && !request.list)
        throw CUsageError("--columns belongs to --list");
    if (start && !request.sheet)
        throw CUsageError("--start belongs to --labels");
    // The sheet is not null here, as the check above refuses --start without --labels.
    if (start) {
        const int last = request.sheet->LabelsPerSheet();
        const auto [end, error] =
            std::from_chars(start->data(), start->data() + start->size(), request.start);
        // The number must use up the whole text, so "3x" fails because end stops at the x, and a
        // number too large for int fails through error. On a sheet of 24 labels, 1 and 24 pass, 0
        // and 25 do not.
        if (error != std::errc() || end != start->data() + start->size() || request.start < 1 ||
            request.start > last)
            throw CUsageError("--start needs a label position from 1 to " + std::to_string(last));
    }
    if (request.out.empty())
        throw CUsageError("-o OUT.pdf is required");
    return request;
}

// Qt's notes about the session it runs in (no XDG_RUNTIME_DIR without a
// desktop login) mean nothing to a command without a display.
QtMessageHandler g_qtMessages = nullptr;

// Drops messages by their prefix and passes the others to the handler that was installed before,
// or writes them to std::cerr when there is none.
void PassQtMessage(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    if (text.startsWith(QLatin1String("QStandardPaths: ")))
        return;
    if (g_qtMessages)
        g_qtMessages(type, context, text);
    else
        std::cerr << qFormatLogMessage(type, context, text).toLocal8Bit().constData() << "\n";
}

} // namespace

// Arguments, document and order are settled before Qt starts, so a mistake in them is reported
// without starting it. Returns 1 if the pages cannot be drawn; a file that cannot be written is
// thrown as CWriteError.
int RunPrint(const std::vector<std::string>& args) {
    const PrintRequest request = ParseArguments(args);

    CQorDoc& doc = KeepUntilExit(std::make_unique<CQorDoc>());
    LoadDocument(request.path, doc);
    // These pointers borrow the persons of doc, which is kept until exit and so outlasts the pages
    // drawn from them.
    std::vector<const CPerson*> persons;
    for (CPerson* person : ListedPersons(doc))
        persons.push_back(person);
    persons = Ordered(std::move(persons), request.order);

    // Fonts and the PDF printer need a GUI application, never a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Installed before the application is made, so that messages from its start pass through the
    // filter too.
    g_qtMessages = qInstallMessageHandler(PassQtMessage);
    // QGuiApplication keeps references to argc and argv, so both must live as long as app does.
    int argc = 1;
    char name[] = "pnx";
    char* argv[] = {name, nullptr};
    // Made before the printer and, as a local declared earlier, destroyed after it.
    QGuiApplication app(argc, argv);

    // The printer holds the settings; the PDF goes to OUT by the safe writer's rules.
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    const CString title = std::filesystem::path(request.path).filename().string();
    printer.setDocName(ToQStringPath(title));

    std::unique_ptr<CPageSet> pages;
    // Points to the object that pages owns when labels are printed, and is null for a list. The
    // reports at the end need the CLabelPages type, which pages no longer shows.
    const CLabelPages* labels = nullptr;
    // Declared outside the branch so that it lives on through the drawing; a list leaves it empty.
    std::optional<CSheetPaper> paper;
    if (request.list) {
        pages = std::make_unique<CListPages>(persons, request.columns, FromSystemText(title),
                                             PrintedDate());
    } else {
        paper.emplace(printer, *request.sheet);
        auto sheetPages = std::make_unique<CLabelPages>(persons, *request.sheet, request.start);
        labels = sheetPages.get();
        pages = std::move(sheetPages);
    }
    // The writer lives just inside this block, so its destructor has run before the reports below.
    try {
        CSafePdfFile pdf(request.out, printer);
        if (!DrawPageSetToPdf(pdf, printer, *pages)) {
            std::cerr << "pnx print: cannot make the PDF\n";
            return 1;
        }
    } catch (const CFileException& e) {
        throw CWriteError("cannot write \"" + request.out + "\": " + e.what());
    }
    // Persons left out and texts that do not fit are only reported: the PDF is made all the same
    // and the exit code stays 0.
    if (labels && labels->LeftOutCount() > 0)
        std::cerr << "pnx print: " << labels->LeftOutCount()
                  << " persons without an address or city left out\n";
    if (labels && !labels->NotFitting().empty())
        std::cerr << "pnx print: " << cp1252::ToUtf8(labels->NotFittingText()) << "\n";
    return 0;
}
