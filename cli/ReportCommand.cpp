// pnx report: the formatted report of the persons that the form lists.
#include "Arguments.h"
#include "CommandIo.h"
#include "Commands.h"
#include "KeptUntilExit.h"
#include "ListedPeople.h"
#include "PersonFields.h"
#include "ReportComposer.h"

#include <iterator>
#include <sstream>

namespace {

// Turns every item off, then on again those named in a comma-separated list.
void OnlyItems(const std::string& list, CReportOptions& options) {
    // Collects the fields that have an item option while turning them off, so the message below
    // names exactly what --only accepts.
    std::string items;
    for (const PersonField& field : kPersonFields) {
        if (const auto option = ItemOption(field.member)) {
            options.*option = false;
            items += (items.empty() ? "" : ",") + std::string(field.jsonName);
        }
    }
    std::istringstream in(list);
    for (std::string name; std::getline(in, name, ',');) {
        // An empty piece, as in "a,,b", passes as known and turns nothing on. An empty list does
        // not enter the loop at all, which leaves every one of these items off.
        bool known = name.empty();
        for (const PersonField& field : kPersonFields) {
            const auto option = ItemOption(field.member);
            if (option && name == field.jsonName) {
                options.*option = true;
                known = true;
            }
        }
        if (!known)
            throw CUsageError("unknown item '" + name + "' for --only; items are " + items);
    }
}

} // namespace

int RunReport(const std::vector<std::string>& args) {
    std::string path;
    std::string out;
    bool only = false;
    CReportOptions options;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg == "--tabs") {
            options.m_nFormat = CReportOptions::tabStops;
        } else if (arg == "--only") {
            const std::string& list =
                OptionValue(args, i, "--only needs a list of items", /*emptyAllowed=*/true);
            // Told by a flag and not by the list, since an empty list is a valid value.
            if (only)
                throw CUsageError("--only given twice");
            only = true;
            OnlyItems(list, options);
        } else if (arg == "-o") {
            OutputOption(args, i, out);
        } else {
            FileArgument(arg, path);
        }
    }
    RequireFile(path);

    CQorDoc& doc = KeepUntilExit(std::make_unique<CQorDoc>());
    LoadDocument(path, doc);
    // Made after the document is loaded, so a load that throws ends the command before there is an
    // output.
    CCommandOutput output(out);
    WriteReport(ListedPersons(doc), options, output);
    // Comes last: an exception from WriteReport leaves the function without a commit.
    output.Commit();
    return 0;
}
