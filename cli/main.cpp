// pnx: the command-line companion for .PNX contact files.
// The commands that need the model alone run here; the others are handed to
// a helper program beside it, so that each loads only its own libraries.
#include "CommandIo.h"
#include "CommandRunner.h"
#include "Commands.h"
#include "HelperCommands.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <unistd.h>

namespace {

// Dispatches one pnx command line. main first looks for argv[1] among the helper commands and, on
// a match, replaces the process with that helper program; next it answers the help words itself;
// whatever remains goes to RunCommandLine with the table of commands that run in this process. The
// order matters, since a helper must take over before any output has been written here. The usage
// text is a single literal joined from adjacent strings, and its print section exists only in
// builds that define PNX_PRINT, so text and commands have to be kept in step by hand.
const char* const kUsage =
    "usage: pnx COMMAND [ARGS]\n"
    "\n"
    "Commands:\n"
    "  dump FILE              print the document as JSON: {\"groups\": [...], \"persons\":\n"
    "                         [{\"name\", \"address\", \"city\", \"state\", \"zip\", \"country\",\n"
    "                         \"phone\", \"notes\", \"groups\": [...]}]} in file order\n"
    "  build [-o OUT] [JSON]  write the document that JSON (a file, or standard input)\n"
    "                         describes, to OUT or to standard output\n"
    "  check FILE             print \"N groups, M persons\", or the reason and byte offset\n"
    "                         where the file is damaged (exit 1)\n"
    "  report FILE [--tabs] [--only ITEMS] [-o OUT]\n"
    "                         write the formatted report of the persons the program\n"
    "                         lists, sorted by name, to OUT or to standard output: one\n"
    "                         field per line, or with --tabs a header row and one\n"
    "                         tab-separated row per person; ITEMS, comma-separated from\n"
    "                         address,city,state,zip,country,phone,notes, are the items\n"
    "                         printed besides the name (default: all)\n"
    "  export FILE [--format vcard3|vcard4|csv] [-o OUT]\n"
    "                         write the persons as vCard 3.0 (default), vCard 4.0 or\n"
    "                         CSV, to OUT or to standard output; a person without a\n"
    "                         name, or with a value longer than 64 MB, is left out\n"
    "                         and counted\n"
    "  import INPUT... (-o NEW | --into DOC) [--strict] [--keep-going]\n"
    "                         add the persons of vCard or CSV files to a new document\n"
    "                         NEW or to the document DOC; when more than 10 entries,\n"
    "                         or more than 1% of them, are left out, nothing is\n"
    "                         written (exit 1) unless --keep-going is given; with\n"
    "                         --strict an entry left out or mended, or a text that\n"
    "                         Windows-1252 cannot hold, is an error\n"
    "  duplicates FILE [--json] [--region XX]\n"
    "                         list the persons that are likely the same, in clusters\n"
    "                         numbered from 1: each person by its position in the file\n"
    "                         (from 0) and name, and each suggested pair with its\n"
    "                         reasons (\"same e-mail\", \"same name, same city\", ...);\n"
    "                         phone numbers without a country code are read in region\n"
    "                         XX (default: the program's Phone region, else the\n"
    "                         locale's); --json prints {\"digest\": D, \"region\": XX,\n"
    "                         \"clusters\": [{\"persons\": [0, 5], \"pairs\": [{\"persons\":\n"
    "                         [0, 5], \"reasons\": [\"same name\"]}]}, ...]}, D being the\n"
    "                         SHA-256 of the file\n"
    "  merge FILE (-o OUT | --dry-run) (--cluster N... | --persons P,Q,... | --all)\n"
    "        [--digest D] [--region XX]\n"
    "                         merge the clusters numbered N, the persons at positions\n"
    "                         P,Q,... (the first stays in place), or with --all every\n"
    "                         cluster; without one of them, list the clusters (exit 2).\n"
    "                         Nothing is lost: the longest name and the fullest address\n"
    "                         are kept, every phone and notes line, all groups, and the\n"
    "                         other names and addresses as \"Also: ...\" notes lines.\n"
    "                         --dry-run prints the merged persons and writes nothing;\n"
    "                         --digest D refuses a file whose digest is not D, as\n"
    "                         'duplicates --json' printed it (needed when OUT is FILE)\n"
#ifdef PNX_PRINT
    "  print FILE (--list [--columns COLUMNS] | --labels SHEET [--start N])\n"
    "        [--order listed|city|zip] -o OUT\n"
    "                         draw the persons the program lists as the program prints\n"
    "                         them, to the PDF file OUT, without a display: the list,\n"
    "                         with COLUMNS from phone,address,place,country,groups,notes\n"
    "                         besides the name (default: phone,place); or mailing labels\n"
    "                         on SHEET (5160, 5163, L7160 or L7163), the first at label\n"
    "                         position N of the first sheet (default 1); in the order\n"
    "                         listed (by name, the default), by city or by ZIP code;\n"
    "                         persons whose label lines were cut are named on standard\n"
    "                         error\n"
#endif
    "  sync FILE [--url URL] [--user NAME] [--conflict both|mine|theirs] [--dry-run]\n"
    "       [--json] [--password-file F] [--allow-http] [--trust-fingerprint SHA256]\n"
    "       [--allow-mass-delete]\n"
    "                         keep the document in step with a CardDAV address book,\n"
    "                         both ways: URL names the book, or a server with one book\n"
    "                         (remembered beside the document with the user after the\n"
    "                         first sync); the password from F, else PNX_PASSWORD, else\n"
    "                         asked without echo; a field changed on both sides follows\n"
    "                         --conflict (both: keep the server's card and add this\n"
    "                         side's version as a person, the default); the summary on\n"
    "                         standard error, with --json also {\"here\": {\"added\",\n"
    "                         \"updated\", \"deleted\"}, \"server\": {...}, \"conflicts\"}\n"
    "                         on standard output; exit 1 when part of it failed\n"
    "  --help                 show this text\n"
    "\n"
    "Texts are Windows-1252 in the file and UTF-8 in JSON. Exit codes: 0 success,\n"
    "1 a damaged document or output that cannot be written, 2 bad arguments, bad\n"
    "JSON, or an input file that is missing, unreadable or not a regular file.\n";

// Pairs a command's name with the function that runs it. main tries the helper commands and the
// help words before this table, so an entry that shares a name with either would not be reached.
const CCommand kCommands[] = {
    {"dump", RunDump},
    {"build", RunBuild},
    {"check", RunCheck},
    {"report", RunReport},
};

// The path of the helper that holds a command: the real folder of this
// program, then the helpers' folder relative to it.
std::string HelperPath(const char* program) {
    // Passing an error_code selects the overload that reports a failed read here instead of
    // throwing filesystem_error.
    std::error_code error;
    // Linux keeps this link to the running executable. Unlike argv[0], it does not depend on how
    // the caller spelled the command, on PATH, or on a symbolic link through which pnx was
    // started.
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    // lexically_normal folds ".." by text alone, without touching the disk. If self were
    // /usr/bin/pnx, kHelperFolder "../lib" and program "x", the result would be /usr/lib/x.
    return (self.parent_path() / kHelperFolder / program).lexically_normal().string();
}

// Hands the whole command line over to the helper; returns only on failure.
int RunHelper(const CHelperCommand& command, char** argv) {
    // Held in a named string because execv borrows its characters and the message below prints it.
    // execv does not search PATH, so this exact file is run. It gets argv unchanged, with the
    // command name still at argv[1], and its exit status becomes that of pnx.
    const std::string path = HelperPath(command.program);
    ::execv(path.c_str(), argv);
    // A successful execv never returns, so reaching this line already means failure and no result
    // needs testing.
    std::cerr << "pnx " << command.name << ": cannot run \"" << path
              << "\": " << SystemErrorText(errno) << "\n";
    // The usage text reserves 2 for bad arguments and bad input; a helper that cannot be started
    // is neither.
    return 1;
}

// The unnamed parameter gives this the same signature as the other command functions. Words after
// the help command are accepted and ignored.
int RunHelp(const std::vector<std::string>&) {
    CCommandOutput out;
    out.Write(kUsage);
    // Commit has to follow the last Write. The 0 below is returned only if neither call throws.
    out.Commit();
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    // Guards argv[1]. A bare "pnx" skips both lookups and leaves the missing command to
    // RunCommandLine.
    if (argc >= 2) {
        // The match is exact and case-sensitive, and looks at argv[1] alone. "pnx sync --help"
        // therefore goes to the sync helper whole, and the help branch below does not see it.
        for (const CHelperCommand& command : kHelperCommands) {
            if (std::strcmp(argv[1], command.name) == 0)
                return RunHelper(command, argv);
        }
        const std::string name = argv[1];
        if (name == "--help" || name == "-h" || name == "help") {
            // Help is not in kCommands, so a one-off entry is built to run it through RunCommand
            // like an ordinary command. The name passed along is the spelling the user typed, such
            // as "-h".
            const CCommand help{"help", RunHelp};
            // The arguments start after the command name. With argc 2 both pointers are equal and
            // the vector is empty; "pnx help dump" has argc 3 and yields {"dump"}.
            return RunCommand(name, help, std::vector<std::string>(argv + 2, argv + argc));
        }
    }
    // Takes the commands of the table, but also a missing or unknown name, so its result is the
    // exit code in those cases too.
    return RunCommandLine(argc, argv, kCommands);
}
