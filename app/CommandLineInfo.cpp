/*
 * Scans the arguments once, clearing the splash flag on a matching switch and joining the pieces
 * into one path.
 */
#include "CommandLineInfo.h"

#include "AsciiCase.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace {

bool SuppressesSplash(std::string_view argument) {
    // The size test also guards front() against an empty argument.
    if (argument.size() < 2 || (argument.front() != '/' && argument.front() != '-'))
        return false;
    constexpr std::array kSwitches{"nologo", "Embedding", "Automation"};
    argument.remove_prefix(1);
    return std::any_of(kSwitches.begin(), kSwitches.end(), [argument](const char* name) {
        return EqualsIgnoringAsciiCase(argument, name);
    });
}

} // namespace

CCommandLineInfo::CCommandLineInfo(const std::vector<CString>& arguments) {
    for (const CString& argument : arguments) {
        if (SuppressesSplash(argument))
            m_bShowSplash = false;
        // Compares addresses, not texts, so a later argument equal to the first still gets its
        // blank: "a", "a" gives "a a".
        if (&argument != &arguments.front())
            m_strFileName += ' ';
        m_strFileName += argument;
    }
    // A lone quote is both front and back; the size test keeps it whole.
    if (m_strFileName.size() >= 2 && m_strFileName.front() == '"' && m_strFileName.back() == '"')
        m_strFileName = m_strFileName.substr(1, m_strFileName.size() - 2);
}
