// pnx dump, build and check.
#include "Arguments.h"
#include "CommandIo.h"
#include "Commands.h"
#include "JsonDocument.h"
#include "KeptUntilExit.h"

#include <cerrno>
#include <fstream>
#include <iostream>
#include <optional>

namespace {

// Far deeper than a document's JSON goes, and refused before it costs memory.
constexpr int kMaxJsonDepth = 64;

// Anything starting with '-' is refused, so a lone "-" does not mean standard input here as it
// does for build.
std::string OneFileArgument(const std::vector<std::string>& args) {
    if (args.size() != 1 || args[0].empty() || args[0][0] == '-')
        throw CUsageError("expects exactly one FILE");
    return args[0];
}

nlohmann::json ParseJson(std::istream& in) {
    // The parser calls this at every event, with depth counting the containers already open. The
    // outermost one opens at depth 0, so 64 levels pass and the 65th, opening at depth 64, is
    // refused.
    const auto limitDepth = [](int depth, nlohmann::json::parse_event_t event, nlohmann::json&) {
        const bool opens = event == nlohmann::json::parse_event_t::object_start ||
                           event == nlohmann::json::parse_event_t::array_start;
        if (opens && depth >= kMaxJsonDepth)
            throw CUsageError("bad JSON: nested deeper than " + std::to_string(kMaxJsonDepth) +
                              " levels");
        return true;
    };
    // The CUsageError thrown by the depth limit is no nlohmann exception, so it passes this
    // handler with its own text.
    try {
        return nlohmann::json::parse(in, limitDepth);
    } catch (const nlohmann::json::exception& e) {
        throw CUsageError(std::string("bad JSON: ") + e.what());
    }
}

// The JSON of a file, or of standard input for an empty path or "-".
nlohmann::json ReadJson(const std::string& path) {
    if (path.empty() || path == "-")
        return ParseJson(std::cin);
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw CUsageError("cannot read \"" + path + "\": " + SystemErrorText(errno));
    return ParseJson(in);
}

} // namespace

int RunDump(const std::vector<std::string>& args) {
    const std::string path = OneFileArgument(args);
    CQorDoc& doc = KeepUntilExit(std::make_unique<CQorDoc>());
    LoadDocument(path, doc);
    CCommandOutput out;
    WriteDocumentJson(doc, out);
    out.Commit();
    return 0;
}

int RunBuild(const std::vector<std::string>& args) {
    std::string outPath;
    std::string in;
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "-o") {
            // OptionValue leaves i on the value, so the loop's ++i steps past it. When -o is
            // repeated, the last one counts.
            outPath = OptionValue(args, i, "-o needs a file name");
        } else if (!args[i].empty() && args[i][0] == '-' && args[i] != "-") {
            throw CUsageError("unknown option '" + args[i] + "'");
        } else if (in.empty()) {
            in = args[i];
        } else {
            throw CUsageError("expects at most one JSON file");
        }
    }
    CQorDoc& doc = KeepUntilExit(std::make_unique<CQorDoc>());
    JsonToDocument(ReadJson(in), doc);
    // The whole document is serialized into memory before the lock is taken and OUT is opened, so
    // a failure up to here leaves OUT as it was.
    CMemorySink bytes;
    try {
        CArchive ar(bytes);
        doc.Serialize(ar);
        ar.Flush();
    } catch (const CArchiveException& e) {
        throw CUsageError(e.what());
    }
    // Standard output needs no lock, hence the optional. Declared outside the if and before the
    // output, the lock is still held when Commit runs.
    std::optional<CDocumentLock> lock;
    if (!outPath.empty())
        lock.emplace(LockDocument(outPath));
    CCommandOutput out(outPath);
    out.Write(bytes.Bytes());
    out.Commit();
    return 0;
}

int RunCheck(const std::vector<std::string>& args) {
    const std::string path = OneFileArgument(args);
    CQorDoc& doc = KeepUntilExit(std::make_unique<CQorDoc>());
    CCommandOutput out;
    try {
        LoadDocument(path, doc);
    } catch (const CDamagedDocument& e) {
        // Damage is the answer check was asked for, so it goes to standard output with exit code 1
        // instead of being thrown on. A file that cannot be read is still a CUsageError and leaves
        // through the runner with 2.
        out.Write(std::string(e.what()) + "\n");
        out.Commit();
        return 1;
    }
    out.Write(std::to_string(doc.m_groupList.size()) + " groups, " +
              std::to_string(doc.m_personList.GetCount()) + " persons\n");
    out.Commit();
    return 0;
}
