// pnx export: persons as vCard and CSV, with the cards kept beside the
// document, on the standard library alone. Without a way to convert kept
// cards, a document with a kept card in another vCard version than the one
// asked is handed over to pnx-exchange, whose export converts it, with Qt.
#include "ExportCommand.h"

#include "Arguments.h"
#include "CardLines.h"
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

// Whether a kept card of the export is in another version than the one asked.
bool ConvertsKeptCards(const CQorDoc& doc, const personsexport::KeptCards& kept,
                       const personsexport::KeptGroupCards& groups, personsexport::Format format) {
    const std::string_view asked = format == personsexport::Format::VCard4 ? "4.0" : "3.0";
    const auto converts = [asked](const std::string& card) {
        const std::string version = cardlines::VersionOf(card);
        return (version == "2.1" || version == "3.0" || version == "4.0") && version != asked;
    };
    for (const CPerson* person : doc.m_personList)
        if (const std::optional<personsexport::KeptCard> card = kept(*person);
            card && converts(card->card))
            return true;
    return std::any_of(
        groups.begin(), groups.end(),
        [&](const personsexport::KeptGroupCard& group) { return converts(group.card); });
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

int RunExportWriting(const std::vector<std::string>& args,
                     const personsexport::KeptCardWriting* converting) {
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
    const std::string problem = cards.AfterOpen(doc, path);
    const personsexport::KeptCards kept = personsexport::KeptCardsIn(cards);
    personsexport::KeptGroupCards groups;
    if (format != personsexport::Format::Csv) {
        groups = personsexport::GroupCardsIn(cards, doc);
        // pnx-exchange reports what it finds of the store itself.
        if (!converting && (cards.PersonsWithCards() > 0 || !groups.empty()) &&
            ConvertsKeptCards(doc, kept, groups, format))
            return HandOver(args);
    }
    ReportCards("export", problem);
    CCommandOutput output(out);
    const personsexport::Result result = *personsexport::Export(
        doc.m_personList, format,
        [&output](std::string_view piece) { output.Write(piece.data(), piece.size()); }, {},
        personsexport::UidsIn(cards), kept, groups,
        converting ? *converting : personsexport::InTheirVersion());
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
