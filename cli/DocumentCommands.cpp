// pnx dump, build and check.
#include "Commands.h"
#include "JsonDocument.h"
#include "SafeFile.h"

#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>

namespace {

std::string OneFileArgument(const std::vector<std::string>& args) {
    if (args.size() != 1 || args[0].empty() || args[0][0] == '-')
        throw CUsageError("expects exactly one FILE");
    return args[0];
}

std::string ReadInput(const std::string& path) {
    if (path.empty()) {
        std::ostringstream text;
        text << std::cin.rdbuf();
        return text.str();
    }
    try {
        return ReadWholeFile(path);
    } catch (const CFileException& e) {
        throw CUsageError("cannot read \"" + path + "\": " + e.what());
    }
}

// Loads a document; a file that cannot be read is a usage error, a damaged
// one returns false with the reason in error.
bool LoadDocument(const std::string& path, CQorDoc& doc, std::string& error) {
    const std::string bytes = ReadInput(path);
    try {
        CArchive ar(bytes);
        doc.Serialize(ar);
        return true;
    } catch (const CArchiveException& e) {
        error = "\"" + path + "\": " + e.what();
        return false;
    }
}

} // namespace

int RunDump(const std::vector<std::string>& args) {
    const std::string path = OneFileArgument(args);
    CQorDoc doc;
    std::string error;
    if (!LoadDocument(path, doc, error)) {
        std::cerr << "pnx dump: " << error << "\n";
        return 1;
    }
    WriteDocumentJson(doc, std::cout);
    return std::cout.flush() ? 0 : 1;
}

int RunBuild(const std::vector<std::string>& args) {
    std::string out;
    std::string in;
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "-o") {
            if (i + 1 >= args.size() || args[i + 1].empty())
                throw CUsageError("-o needs a file name");
            out = args[++i];
        } else if (!args[i].empty() && args[i][0] == '-' && args[i] != "-") {
            throw CUsageError("unknown option '" + args[i] + "'");
        } else if (in.empty()) {
            in = args[i];
        } else {
            throw CUsageError("expects at most one JSON file");
        }
    }
    nlohmann::json json;
    try {
        json = nlohmann::json::parse(ReadInput(in == "-" ? std::string() : in));
    } catch (const nlohmann::json::parse_error& e) {
        throw CUsageError(std::string("bad JSON: ") + e.what());
    }
    CQorDoc doc;
    JsonToDocument(json, doc);
    CMemorySink bytes;
    try {
        CArchive ar(bytes);
        doc.Serialize(ar);
        ar.Flush();
    } catch (const CArchiveException& e) {
        throw CUsageError(e.what());
    }
    if (out.empty()) {
        std::cout.write(bytes.Bytes().data(), static_cast<std::streamsize>(bytes.Bytes().size()));
        return std::cout.good() ? 0 : 1;
    }
    try {
        WriteFileSafely(out, bytes.Bytes());
    } catch (const CFileException& e) {
        std::cerr << "pnx build: cannot write \"" << out << "\": " << e.what() << "\n";
        return 1;
    }
    return 0;
}

int RunCheck(const std::vector<std::string>& args) {
    const std::string path = OneFileArgument(args);
    CQorDoc doc;
    std::string error;
    if (!LoadDocument(path, doc, error)) {
        std::cout << error << "\n";
        return 1;
    }
    std::cout << doc.m_groupList.size() << " groups, " << doc.m_personList.GetCount()
              << " persons\n";
    return 0;
}
