// The floor of finding duplicates in a file: its persons read with a plain
// loop and grouped by their case-folded names in a hash map. Prints how many
// names more than one person shares.
#include "BenchDocument.h"

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <string>
#include <unordered_map>
#include <vector>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: bench_namehash FILE\n");
        return 2;
    }
    const bench::PlainDocument doc = bench::PlainRead(bench::PlainReadFile(argv[1]));
    std::unordered_map<std::string, std::vector<std::uint32_t>> byName;
    byName.reserve(doc.persons.size());
    for (std::uint32_t i = 0; i < doc.persons.size(); ++i) {
        std::string key = doc.persons[i].fields[0];
        for (char& c : key)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        byName[key].push_back(i);
    }
    std::size_t shared = 0;
    for (const auto& [name, persons] : byName)
        shared += persons.size() > 1;
    std::printf("%zu names shared\n", shared);
    return 0;
}
