#pragma once
// The bytes of an input file, read once: a regular file is mapped, so its
// pages come from the page cache without a copy; standard input ("-") and a
// file that cannot be mapped are read whole.
#include <string>
#include <string_view>

class CInputBytes {
public:
    // Throws CUsageError, naming the path, when it cannot be read.
    explicit CInputBytes(const std::string& path);
    ~CInputBytes();
    CInputBytes(const CInputBytes&) = delete;
    CInputBytes& operator=(const CInputBytes&) = delete;

    std::string_view View() const { return m_mapped ? m_mappedView : std::string_view(m_read); }

private:
    void* m_mapped = nullptr;
    std::string_view m_mappedView;
    std::string m_read;
};
