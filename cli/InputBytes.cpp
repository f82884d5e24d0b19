/*
 * Holds the whole input in one string; a file's CFileException is rethrown as a CUsageError, while
 * "-" returns before that path.
 */
#include "InputBytes.h"

#include "Commands.h"
#include "SafeFile.h"

#include <iostream>
#include <sstream>

CInputBytes::CInputBytes(const std::string& path) {
    if (path == "-") {
        std::ostringstream text;
        text << std::cin.rdbuf();
        m_bytes = text.str();
        return;
    }
    try {
        m_bytes = ReadWholeFile(path);
    } catch (const CFileException& e) {
        throw CUsageError("cannot read \"" + path + "\": " + e.what());
    }
}
