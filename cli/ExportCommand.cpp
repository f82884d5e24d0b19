// pnx export: persons as vCard and CSV, on the standard library alone. A
// document whose store keeps cards (imported or synced ones, group cards) is
// handed over to pnx-exchange, whose export writes them, with Qt.
#include "Arguments.h"
#include "CommandIo.h"
#include "Commands.h"
#include "DocumentCards.h"
#include "KeptUntilExit.h"
#include "PersonsExport.h"
#include "SafeFile.h"
#include "ValueLimits.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <iostream>

namespace {

std::string Value(const std::vector<std::string>& args, std::size_t& i) {
    return OptionValue(args, i, args[i] + " needs a value");
}

personsexport::Format ParseFormat(const std::string& name) {
    if (name == "vcard3")
        return personsexport::Format::VCard3;
    if (name == "vcard4")
        return personsexport::Format::VCard4;
    if (name == "csv")
        return personsexport::Format::Csv;
    throw CUsageError("unknown format '" + name + "'; use vcard3, vcard4 or csv");
}

// Whether a vCard export of the document writes cards kept beside it.
bool WritesKeptCards(CDocumentCards& cards, const CQorDoc& doc) {
    if (cards.PersonsWithCards() > 0)
        return true;
    const auto groups = cards.GroupCards();
    return std::any_of(groups.begin(), groups.end(), [&doc](const auto& group) {
        return std::find(doc.m_groupList.begin(), doc.m_groupList.end(), group.first) !=
               doc.m_groupList.end();
    });
}

// Runs the export of pnx-exchange, beside this program, with the same
// arguments; returns only on failure.
int HandOver(const std::vector<std::string>& args) {
    std::error_code error;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    const std::string path = (self.parent_path() / "pnx-exchange").string();
    std::vector<std::string> line{"pnx", "export"};
    line.insert(line.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& arg : line)
        argv.push_back(arg.data());
    argv.push_back(nullptr);
    ::execv(path.c_str(), argv.data());
    std::cerr << "pnx export: cannot run \"" << path << "\": " << SystemErrorText(errno) << "\n";
    return 1;
}

} // namespace

int RunExport(const std::vector<std::string>& args) {
    std::string path;
    std::string out;
    personsexport::Format format = personsexport::Format::VCard3;
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--format")
            format = ParseFormat(Value(args, i));
        else if (args[i] == "-o")
            out = Value(args, i);
        else
            FileArgument(args[i], path);
    }
    RequireFile(path);
    CQorDoc& doc = KeepUntilExit(std::make_unique<CQorDoc>());
    CDocumentCards cards;
    cards.ReadAhead(path);
    LoadDocument(path, doc);
    ReportCards("export", cards.AfterOpen(doc, path));
    if (format != personsexport::Format::Csv && WritesKeptCards(cards, doc))
        return HandOver(args);
    CCommandOutput output(out);
    const personsexport::Result result = *personsexport::Export(
        doc.m_personList, format,
        [&output](std::string_view piece) { output.Write(piece.data(), piece.size()); }, {},
        [&cards](const CPerson& person) { return cards.UidFor(person); });
    output.Commit();
    ReportCards("export", cards.AfterExport(doc, path));
    std::cerr << "pnx export: " << result.exported << " persons exported";
    if (result.leftOut > 0)
        std::cerr << "; " << result.leftOut << " with empty names left out";
    if (result.overlong > 0)
        std::cerr << "; " << result.overlong << " with a value longer than "
                  << valuelimits::MaxValueText() << " left out, as no import could read them back";
    std::cerr << "\n";
    return 0;
}
