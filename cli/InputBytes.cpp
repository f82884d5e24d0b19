#include "InputBytes.h"

#include "Commands.h"
#include "SafeFile.h"

#include <fcntl.h>
#include <iostream>
#include <sstream>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The regular, non-empty file's pages mapped for reading, or nothing.
void* Map(const std::string& path, std::size_t& size) {
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return nullptr;
    struct stat st {};
    void* mapped = nullptr;
    if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0) {
        size = static_cast<std::size_t>(st.st_size);
        mapped = mmap(nullptr, size, PROT_READ, MAP_PRIVATE | MAP_POPULATE, fd, 0);
    }
    close(fd);
    return mapped == MAP_FAILED ? nullptr : mapped;
}

} // namespace

CInputBytes::CInputBytes(const std::string& path) {
    if (path == "-") {
        std::ostringstream text;
        text << std::cin.rdbuf();
        m_read = text.str();
        return;
    }
    std::size_t size = 0;
    m_mapped = Map(path, size);
    if (m_mapped) {
        m_mappedView = std::string_view(static_cast<const char*>(m_mapped), size);
        return;
    }
    try {
        m_read = ReadWholeFile(path);
    } catch (const CFileException& e) {
        throw CUsageError("cannot read \"" + path + "\": " + e.what());
    }
}

CInputBytes::~CInputBytes() {
    if (m_mapped)
        munmap(m_mapped, m_mappedView.size());
}
