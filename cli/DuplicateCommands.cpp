// pnx duplicates and merge.
#include "Arguments.h"
#include "CommandIo.h"
#include "Commands.h"
#include "Cp1252.h"
#include "DuplicateFinder.h"
#include "KeptUntilExit.h"
#include "PersonMerge.h"
#include "QorDoc.h"

#include <nlohmann/json.hpp>

#include <set>
#include <sstream>

namespace {

std::vector<const CPerson*> Persons(const CQorDoc& doc) {
    return {doc.m_personList.begin(), doc.m_personList.end()};
}

std::string ReasonList(const DuplicateCluster& cluster) {
    std::string text;
    for (const DuplicateReason reason : cluster.reasons)
        text += (text.empty() ? "" : ", ") + std::string(DuplicateReasonName(reason));
    return text;
}

nlohmann::json ClustersToJson(const std::vector<DuplicateCluster>& clusters) {
    auto array = nlohmann::json::array();
    for (const DuplicateCluster& cluster : clusters) {
        auto reasons = nlohmann::json::array();
        for (const DuplicateReason reason : cluster.reasons)
            reasons.push_back(DuplicateReasonName(reason));
        array.push_back({{"persons", cluster.persons}, {"reasons", reasons}});
    }
    return {{"clusters", array}};
}

std::string ClustersAsText(const std::vector<DuplicateCluster>& clusters,
                           const std::vector<const CPerson*>& persons) {
    std::ostringstream text;
    for (std::size_t i = 0; i < clusters.size(); ++i) {
        text << "cluster " << i + 1 << " (" << ReasonList(clusters[i]) << "):\n";
        for (const std::size_t position : clusters[i].persons)
            text << "  " << position << "  " << cp1252::ToUtf8(persons[position]->m_strName)
                 << "\n";
    }
    return text.str();
}

std::size_t ClusterNumber(const std::string& text) {
    std::size_t used = 0;
    unsigned long number = 0;
    try {
        number = std::stoul(text, &used);
    } catch (const std::exception&) {
        used = 0;
    }
    if (used != text.size() || number == 0 || text[0] == '-' || text[0] == '+')
        throw CUsageError("--cluster needs a cluster number from 1, as 'pnx duplicates' lists "
                          "them, not '" +
                          text + "'");
    return number;
}

} // namespace

int RunDuplicates(const std::vector<std::string>& args) {
    std::string path;
    bool json = false;
    for (const std::string& arg : args) {
        if (arg == "--json")
            json = true;
        else
            FileArgument(arg, path);
    }
    RequireFile(path);
    CQorDoc& doc = KeepUntilExit(std::make_unique<CQorDoc>());
    LoadDocument(path, doc);
    const auto persons = Persons(doc);
    const auto clusters = FindDuplicates(persons);
    CCommandOutput output;
    output.Write(json ? ClustersToJson(clusters).dump(2) + "\n"
                      : ClustersAsText(clusters, persons));
    output.Commit();
    return 0;
}

int RunMerge(const std::vector<std::string>& args) {
    std::string path;
    std::string out;
    std::set<std::size_t> chosen;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg == "-o")
            OutputOption(args, i, out);
        else if (arg == "--cluster")
            chosen.insert(ClusterNumber(OptionValue(args, i, "--cluster needs a cluster number",
                                                    /*emptyAllowed=*/true)));
        else
            FileArgument(arg, path);
    }
    RequireFile(path);
    if (out.empty())
        throw CUsageError("needs -o OUT, the file to write");

    // Merging in place is a read-modify-write of OUT.
    const CDocumentLock lock = LockDocument(out);
    CQorDoc& doc = KeepUntilExit(std::make_unique<CQorDoc>());
    LoadDocument(path, doc);
    const auto clusters = FindDuplicates(Persons(doc));
    if (!chosen.empty() && *chosen.rbegin() > clusters.size())
        throw CUsageError("there is no cluster " + std::to_string(*chosen.rbegin()) + "; \"" +
                          path + "\" has " + std::to_string(clusters.size()));
    // Positions refer to the file as read: take every person before removing any.
    std::vector<CPerson*> byPosition(doc.m_personList.begin(), doc.m_personList.end());
    std::size_t merged = 0, removed = 0;
    for (std::size_t i = 0; i < clusters.size(); ++i) {
        if (!chosen.empty() && chosen.count(i + 1) == 0)
            continue;
        std::vector<CPerson*> cluster;
        for (const std::size_t position : clusters[i].persons)
            cluster.push_back(byPosition[position]);
        const CPerson values = DefaultMerge({cluster.begin(), cluster.end()});
        MergePersons(doc, cluster, values);
        ++merged;
        removed += cluster.size() - 1;
    }
    CCommandOutput file(out);
    CArchive ar(file);
    doc.Serialize(ar);
    ar.Flush();
    file.Commit();
    CCommandOutput summary;
    summary.Write(std::to_string(merged) + (merged == 1 ? " cluster" : " clusters") + " merged, " +
                  std::to_string(removed) + (removed == 1 ? " person" : " persons") + " removed, " +
                  std::to_string(doc.m_personList.GetCount()) + " left\n");
    summary.Commit();
    return 0;
}
