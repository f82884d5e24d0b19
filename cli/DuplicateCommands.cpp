// pnx duplicates and merge.
#include "Arguments.h"
#include "CommandIo.h"
#include "Commands.h"
#include "Cp1252.h"
#include "DocumentCards.h"
#include "DuplicateFinder.h"
#include "KeptPairs.h"
#include "KeptUntilExit.h"
#include "PersonFields.h"
#include "PersonMerge.h"
#include "PhoneModuleLoader.h"
#include "QorDoc.h"
#include "RegionPhones.h"
#include "Sha256.h"

#include <nlohmann/json.hpp>

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <set>
#include <sstream>
#include <unordered_map>

namespace {

// Keeps the document's order, so an index into the result is the position that duplicates prints
// and --persons takes.
std::vector<const CPerson*> Persons(const CQorDoc& doc) {
    return {doc.m_personList.begin(), doc.m_personList.end()};
}

// The "Phone region" the program's Duplicates dialog keeps in its settings
// file, [Duplicates] PhoneRegion=XX; empty when none was chosen.
std::string RegionSetting() {
    std::string folder;
    // XDG_CONFIG_HOME counts when it is an absolute path; a relative or empty value falls through
    // to HOME.
    if (const char* config = std::getenv("XDG_CONFIG_HOME"); config && *config == '/')
        folder = config;
    else if (const char* home = std::getenv("HOME"); home && *home)
        folder = std::string(home) + "/.config";
    std::error_code error;
    const std::string path = folder + "/Zandrel.ini";
    // Without the folder test, an unset environment would look for the file in the root directory.
    // The overload taking an error code does not throw, so a path that cannot be examined reads as
    // no setting.
    if (folder.empty() || !std::filesystem::is_regular_file(path, error))
        return {};
    std::ifstream file(path);
    std::string line;
    bool inSection = false;
    while (std::getline(file, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        // Each header line switches the flag on or off, so a PhoneRegion key in another section is
        // ignored. The first match wins, and 12 is the length of "PhoneRegion=": the line
        // "PhoneRegion=DE" gives "DE".
        if (!line.empty() && line[0] == '[')
            inSection = line == "[Duplicates]";
        else if (inSection && line.rfind("PhoneRegion=", 0) == 0)
            return line.substr(12);
    }
    return {};
}

// --region XX, else the program's setting, else the locale's region.
std::string Region(const std::string& option) {
    // An option and a setting fail differently. "--region de" becomes "DE" and is used if the
    // phone module knows it, otherwise it throws; an unknown region in the settings file is passed
    // over in favour of the locale's.
    std::string region = option.empty() ? RegionSetting() : option;
    // toupper is undefined for negative values other than EOF, so each char goes through unsigned
    // char first.
    for (char& c : region)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    const CPhoneModule& phones = CPhoneModuleLoader::Module();
    if (!region.empty() && phones.IsRegion(region))
        return region;
    if (!option.empty())
        throw CUsageError("--region needs a two-letter region such as US or DE, not '" + option +
                          "'");
    return phones.RegionFromLocale();
}

// The digest of the document's bytes as they are on disk.
std::string DigestOf(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(file), {}};
    return CSha256::HexOf(bytes);
}

// The pairs a sync kept both of, by position; none when the store cannot be read.
std::vector<std::pair<std::size_t, std::size_t>> KeptPairsOf(const CQorDoc& doc,
                                                             const std::string& path) {
    CDocumentCards cards;
    std::vector<std::pair<std::size_t, std::size_t>> pairs;
    // AfterOpen returns the text of a problem, or an empty string when the store was read. The
    // text is dropped here, because the listing can do without the kept pairs.
    if (!std::filesystem::exists(CCardStore::PathFor(path)) || !cards.AfterOpen(doc, path).empty())
        return pairs;
    std::unordered_map<const CPerson*, std::size_t> positions;
    // The size is taken before the insertion, so the persons get 0, 1, 2 and so on in document
    // order.
    for (const CPerson* person : doc.m_personList)
        positions.emplace(person, positions.size());
    for (const auto& [first, second] : cards.KeptBoth())
        pairs.emplace_back(positions.at(first), positions.at(second));
    return pairs;
}

// What duplicates and merge share: the document, its digest (when asked
// for), the region its phones are read in and its clusters.
struct Listing {
    // Not owned: the document was handed to KeepUntilExit, and the clusters refer to its persons
    // by position.
    CQorDoc* doc = nullptr;
    std::string digest;
    std::unique_ptr<CRegionPhones> phones;
    std::vector<DuplicateCluster> clusters;
};

// Merge rebuilds the clusters with these same steps instead of reading a saved list, so a cluster
// number refers to the file, region and kept pairs of the current run. Change a step here and both
// commands change together.
Listing List(const std::string& path, const std::string& regionOption, bool withDigest) {
    Listing listing;
    listing.doc = &KeepUntilExit(std::make_unique<CQorDoc>());
    LoadDocument(path, *listing.doc);
    if (withDigest)
        listing.digest = DigestOf(path);
    // A region given is checked at once; the setting's or the locale's when a phone is read.
    if (!regionOption.empty())
        Region(regionOption);
    // The option is captured by value because the resolver lives on in the returned Listing,
    // beyond this call's reference to the caller's string.
    listing.phones =
        std::make_unique<CRegionPhones>([regionOption] { return Region(regionOption); });
    listing.clusters = FindDuplicates(Persons(*listing.doc), listing.phones.get());
    AddKeptPairs(listing.clusters, KeptPairsOf(*listing.doc, path));
    return listing;
}

nlohmann::json Reasons(const std::vector<DuplicateSign>& signs) {
    auto reasons = nlohmann::json::array();
    for (const DuplicateSign sign : signs)
        reasons.push_back(DuplicateSignText(sign));
    return reasons;
}

nlohmann::json ListingToJson(const Listing& listing) {
    // Starting from an explicit array makes a document without duplicates print [] and not null.
    auto array = nlohmann::json::array();
    for (const DuplicateCluster& cluster : listing.clusters) {
        auto pairs = nlohmann::json::array();
        for (const DuplicatePair& pair : cluster.pairs)
            pairs.push_back(
                {{"persons", {pair.first, pair.second}}, {"reasons", Reasons(pair.signs)}});
        array.push_back({{"persons", cluster.persons}, {"pairs", pairs}});
    }
    return {{"digest", listing.digest}, {"region", listing.phones->Region()}, {"clusters", array}};
}

std::string ListingAsText(const Listing& listing) {
    const auto persons = Persons(*listing.doc);
    std::ostringstream text;
    for (std::size_t i = 0; i < listing.clusters.size(); ++i) {
        const DuplicateCluster& cluster = listing.clusters[i];
        // Clusters are numbered from 1 and persons from 0. The first cluster prints as "cluster 1"
        // although its index is 0, while the first person of the document prints as 0.
        text << "cluster " << i + 1 << ":\n";
        for (const std::size_t position : cluster.persons)
            text << "  " << position << "  " << cp1252::ToUtf8(persons[position]->m_strName)
                 << "\n";
        for (const DuplicatePair& pair : cluster.pairs)
            text << "    " << pair.first << " and " << pair.second << ": "
                 << DuplicateSignsText(pair.signs) << "\n";
    }
    return text.str();
}

// Reads a whole decimal number of at least lowest, or throws with the text of what was expected.
std::size_t Number(const std::string& text, const std::string& what, std::size_t lowest) {
    std::size_t used = 0;
    unsigned long number = 0;
    try {
        number = std::stoul(text, &used);
    } catch (const std::exception&) {
        used = 0;
    }
    // stoul skips leading spaces and accepts a sign, so "-1" would wrap to a huge number; the
    // digit test refuses both. Comparing used with the length refuses trailing text such as "3x".
    // Text that is no number, or one too large, arrives with used at 0, which also keeps text[0]
    // from being looked at when the text is empty.
    if (used == 0 || used != text.size() || number < lowest || !std::isdigit(text[0]))
        throw CUsageError(what + ", not '" + text + "'");
    return number;
}

std::vector<std::size_t> PositionList(const std::string& text) {
    std::vector<std::size_t> positions;
    std::size_t start = 0;
    // The bound includes text.size() so that a trailing comma yields an empty last piece, which
    // Number refuses. "3,7" is cut at 0 and 2, and start then becomes 4, past the length of 3. For
    // "3," start becomes 2, equal to the length, and the empty piece throws.
    while (start <= text.size()) {
        std::size_t end = text.find(',', start);
        if (end == std::string::npos)
            end = text.size();
        positions.push_back(Number(text.substr(start, end - start),
                                   "--persons needs positions from 0 as 'pnx duplicates' "
                                   "lists them, separated by commas",
                                   0));
        start = end + 1;
    }
    return positions;
}

// Builds the preview of one merged person: a line for each field that has a value, then the groups
// joined by commas. Empty fields and an empty group list leave no line.
std::string PersonAsText(const CPerson& person) {
    std::string text;
    for (const PersonField& field : kPersonFields) {
        std::string value = cp1252::ToUtf8(person.*field.member);
        // Continuation lines are indented under their label. The search resumes at the
        // replacement, which holds no CR LF itself, so the loop moves forward.
        for (std::size_t at = 0; (at = value.find("\r\n", at)) != std::string::npos;)
            value.replace(at, 2, "\n    ");
        if (!value.empty())
            text += std::string("  ") + field.label + ": " + value + "\n";
    }
    std::string groups;
    for (const CString& group : person.m_groups)
        groups += (groups.empty() ? "" : ", ") + cp1252::ToUtf8(group);
    if (!groups.empty())
        text += "  Groups: " + groups + "\n";
    return text;
}

bool SameFile(const std::string& a, const std::string& b) {
    std::error_code error;
    // equivalent recognises one existing file under two names, including links, and yields false
    // on an error. Comparing the resolved paths covers files that do not exist yet.
    return std::filesystem::equivalent(a, b, error) ||
           std::filesystem::weakly_canonical(a, error) ==
               std::filesystem::weakly_canonical(b, error);
}

} // namespace

int RunDuplicates(const std::vector<std::string>& args) {
    std::string path, region;
    bool json = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--json")
            json = true;
        else if (args[i] == "--region")
            region = OptionValue(args, i, "--region needs a two-letter region such as US");
        else
            FileArgument(args[i], path);
    }
    RequireFile(path);
    // The digest is computed for --json alone, since the text listing does not show it.
    const Listing listing = List(path, region, json);
    CCommandOutput output;
    output.Write(json ? ListingToJson(listing).dump(2) + "\n" : ListingAsText(listing));
    output.Commit();
    return 0;
}

int RunMerge(const std::vector<std::string>& args) {
    std::string path, out, region, digest;
    // A set, so naming a cluster twice counts once, and its last element is the highest number
    // asked for.
    std::set<std::size_t> chosen;
    // The persons of the chosen clusters are appended here later, so both ways of choosing pass
    // the same checks and the same merge loop.
    std::vector<std::vector<std::size_t>> groups; // --persons, each as given
    bool all = false, dryRun = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg == "-o")
            OutputOption(args, i, out);
        else if (arg == "--cluster")
            chosen.insert(Number(OptionValue(args, i, "--cluster needs a cluster number", true),
                                 "--cluster needs a cluster number from 1, as 'pnx duplicates' "
                                 "lists them",
                                 1));
        else if (arg == "--persons")
            groups.push_back(PositionList(OptionValue(args, i, "--persons needs positions")));
        else if (arg == "--all")
            all = true;
        else if (arg == "--dry-run")
            dryRun = true;
        else if (arg == "--digest")
            digest =
                OptionValue(args, i, "--digest needs the digest 'pnx duplicates --json' printed");
        else if (arg == "--region")
            region = OptionValue(args, i, "--region needs a two-letter region such as US");
        else
            FileArgument(arg, path);
    }
    RequireFile(path);
    if (out.empty() && !dryRun)
        throw CUsageError("needs -o OUT, the file to write, or --dry-run");
    // Positions and cluster numbers hold for one state of the file. Overwriting the input
    // therefore demands proof, by digest, that it is still the state that was listed.
    if (!out.empty() && SameFile(out, path) && digest.empty())
        throw CUsageError("merging into \"" + path +
                          "\" itself needs --digest D, the digest "
                          "'pnx duplicates --json' printed for it");
    if (all && (!chosen.empty() || !groups.empty()))
        throw CUsageError("--all merges every cluster: name no --cluster or --persons with it");

    // Merging in place is a read-modify-write of OUT.
    const CDocumentLock lock = LockDocument(out.empty() ? path : out);
    // When OUT is the input, the lock is already held for this read, so the digest compared below
    // belongs to the state that will be replaced.
    const Listing listing = List(path, region, true);
    if (!digest.empty() && digest != listing.digest)
        throw CUsageError("\"" + path + "\" has changed since it was listed: its digest is " +
                          listing.digest + ", not " + digest + "; list it again");
    // With nothing chosen, the listing is printed and committed first, so the numbers to choose
    // from are on standard output when the usage error follows.
    if (!all && chosen.empty() && groups.empty()) {
        CCommandOutput list;
        list.Write(ListingAsText(listing));
        list.Commit();
        throw CUsageError("name the clusters to merge with --cluster N or --persons P,Q, or "
                          "merge them all with --all");
    }
    CDocumentCards cards;
    // A dry run leaves these cards alone throughout: opening, merging and saving them are each
    // skipped.
    if (!dryRun)
        ReportCards("merge", cards.AfterOpen(*listing.doc, path));
    // Testing the highest number covers the whole set, and Number has already refused 0.
    if (!chosen.empty() && *chosen.rbegin() > listing.clusters.size())
        throw CUsageError("there is no cluster " + std::to_string(*chosen.rbegin()) + "; \"" +
                          path + "\" has " + std::to_string(listing.clusters.size()));
    CQorDoc& doc = *listing.doc;
    const std::size_t count = doc.m_personList.GetCount();
    for (std::size_t c = 0; c < listing.clusters.size(); ++c)
        if (all || chosen.count(c + 1))
            groups.push_back(listing.clusters[c].persons);
    // Every group is checked before the first merge, so a bad position in a later group cannot
    // leave earlier ones merged. The set spans all groups: "--persons 2,5" together with a chosen
    // cluster that holds person 5 is refused, because 5 would already be gone after the first
    // merge.
    std::set<std::size_t> used;
    for (const auto& group : groups) {
        if (group.size() < 2)
            throw CUsageError("--persons needs at least two positions");
        for (const std::size_t position : group) {
            if (position >= count)
                throw CUsageError("there is no person " + std::to_string(position) + "; \"" + path +
                                  "\" has " + std::to_string(count));
            if (!used.insert(position).second)
                throw CUsageError("person " + std::to_string(position) +
                                  " is named twice; each person merges once");
        }
    }

    // Positions refer to the file as read: take every person before removing any.
    std::vector<CPerson*> byPosition(doc.m_personList.begin(), doc.m_personList.end());
    std::size_t removed = 0;
    std::string preview;
    for (const auto& group : groups) {
        std::vector<CPerson*> persons;
        for (const std::size_t position : group)
            persons.push_back(byPosition[position]);
        const std::vector<const CPerson*> inputs(persons.begin(), persons.end());
        // The merged person is built as a separate object while all its inputs are still in the
        // document, so a dry run can show it without changing anything.
        const CPerson merged = MergedPerson(inputs, DefaultMergeChoice(inputs));
        preview +=
            "merged from " + std::to_string(group.size()) + " persons:\n" + PersonAsText(merged);
        if (!dryRun) {
            // The cards are merged before the document, while these pointers still refer to
            // persons in it; MergePersons then takes persons out.
            cards.Merge(persons);
            MergePersons(doc, persons, merged);
        }
        // One person of each group remains, so a group of three adds 2.
        removed += persons.size() - 1;
    }
    if (!dryRun) {
        CCommandOutput file(out);
        CArchive ar(file);
        doc.Serialize(ar);
        // What the archive still holds has to reach the output before Commit makes the file count
        // as written.
        ar.Flush();
        // A failed Commit throws, so AfterSave below does not update the card store for a document
        // that was not written.
        file.Commit();
        if (out != "-")
            ReportCards("merge", cards.AfterSave(doc, out));
    }
    CCommandOutput summary;
    // With 10 persons and groups of 3 and 2, removed is 3 and the line reads "2 merges, 3 persons
    // removed, 7 left". A dry run puts the previews in front and says "would remove".
    const std::string merges =
        std::to_string(groups.size()) + (groups.size() == 1 ? " merge" : " merges");
    const std::string persons = std::to_string(removed) + (removed == 1 ? " person" : " persons");
    const std::string left = std::to_string(count - removed) + " left\n";
    summary.Write(dryRun ? preview + merges + " would remove " + persons + ", " + left
                         : merges + ", " + persons + " removed, " + left);
    summary.Commit();
    return 0;
}
