#pragma once
// What start-up takes from the command line: whether the splash screen may
// show, and the one path that the text after the program's name names.
#include "Strings.h"

#include <vector>

class CCommandLineInfo {
public:
    // arguments: the program's arguments after its own name, as the system
    // passed them.
    explicit CCommandLineInfo(const std::vector<CString>& arguments);

    // False when an argument is one of the framework's switches that keep the
    // splash screen away ("/nologo", "-Embedding", ..., in any case).
    bool m_bShowSplash = true;
    // The arguments joined with single blanks, without the double quotes
    // around the whole; empty means a new document.
    CString m_strFileName;
};
