#pragma once
// The bytes of an input file, read once into memory with read(): a file
// that shrinks or changes meanwhile is reported, never a fault. Standard
// input ("-") is read to its end.
#include <string>
#include <string_view>

class CInputBytes {
public:
    // Throws CUsageError, naming the path, when it cannot be read.
    explicit CInputBytes(const std::string& path);

    std::string_view View() const { return m_bytes; }

private:
    std::string m_bytes;
};
