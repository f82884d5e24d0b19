// A build step: writes the desktop entry and the MIME package that the
// installed program ships into DATA-FOLDER, for `zandrel` found on PATH.
#include "ShellRegistration.h"

#include <cstdio>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fputs("usage: write-shell-files DATA-FOLDER\n", stderr);
        return 2;
    }
    if (!CShellRegistration::WriteShellFiles(QString::fromLocal8Bit(argv[1]),
                                             QStringLiteral("zandrel"))) {
        std::fprintf(stderr, "write-shell-files: cannot write below %s\n", argv[1]);
        return 1;
    }
    return 0;
}
