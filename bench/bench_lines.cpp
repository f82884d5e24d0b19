// The floor of reading a contact file: its bytes read whole and cut into
// lines, nothing else. Prints the number of lines.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: bench_lines FILE\n");
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    if (!in) {
        std::perror(argv[1]);
        return 1;
    }
    std::ostringstream read;
    read << in.rdbuf();
    const std::string bytes = std::move(read).str();
    std::vector<std::string_view> lines;
    const char* at = bytes.data();
    const char* const end = at + bytes.size();
    while (at < end) {
        const void* found = std::memchr(at, '\n', static_cast<std::size_t>(end - at));
        const char* next = found ? static_cast<const char*>(found) : end;
        lines.emplace_back(at, static_cast<std::size_t>(next - at));
        at = next + 1;
    }
    std::printf("%zu\n", lines.size());
    return 0;
}
