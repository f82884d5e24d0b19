// The bare programs the process-level rows are measured against, each what a
// plain program would do with no code of ours:
//   bench_bare window FILE  reads the file, sorts the names by keys computed once
//                           and shows them in a QListView until it is closed;
//   bench_bare check FILE   reads the file and copies every field into a string.
#include "BenchDocument.h"

#include <QApplication>
#include <QListView>
#include <QStringListModel>
#include <cctype>
#include <cstdio>
#include <fstream>
#include <sstream>

namespace {

std::string ReadFile(const char* path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: bench_bare window|check FILE\n");
        return 2;
    }
    const std::string mode = argv[1];
    if (mode == "check") {
        const bench::PlainDocument doc = bench::PlainRead(ReadFile(argv[2]));
        std::printf("%zu groups, %zu persons\n", doc.groups.size(), doc.persons.size());
        return 0;
    }
    QApplication app(argc, argv);
    const bench::PlainDocument doc = bench::PlainRead(ReadFile(argv[2]));
    std::vector<std::pair<std::string, const std::string*>> keyed;
    keyed.reserve(doc.persons.size());
    for (const auto& person : doc.persons) {
        std::string key = person.fields[0];
        for (char& c : key)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        keyed.emplace_back(std::move(key), &person.fields[0]);
    }
    std::sort(keyed.begin(), keyed.end());
    QStringList names;
    names.reserve(static_cast<qsizetype>(keyed.size()));
    for (const auto& entry : keyed)
        names << QString::fromLatin1(entry.second->data(),
                                     static_cast<qsizetype>(entry.second->size()));
    QStringListModel model(names);
    QListView view;
    view.setUniformItemSizes(true);
    view.setModel(&model);
    view.setWindowTitle("Bare list");
    view.resize(600, 400);
    view.show();
    return app.exec();
}
