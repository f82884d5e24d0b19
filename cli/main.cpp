// pnx: the command-line companion for .PNX contact files.
#include "CommandIo.h"
#include "Commands.h"
#include "LargeHeap.h"

#include <iostream>

namespace {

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
    "  duplicates FILE [--json]\n"
    "                         list the persons that are likely the same, in clusters\n"
    "                         numbered from 1: each person by its position in the file\n"
    "                         (from 0) and name, and the reasons (name, phone, similar\n"
    "                         name); --json prints {\"clusters\": [{\"persons\": [0, 5],\n"
    "                         \"reasons\": [\"name\"]}, ...]}\n"
    "  merge FILE -o OUT [--cluster N]...\n"
    "                         merge the clusters numbered N (all when none is named),\n"
    "                         keeping the longest value of each field, every line of\n"
    "                         the notes and all groups, and write the document to OUT\n"
#ifdef PNX_PRINT
    "  print FILE (--list [--columns COLUMNS] | --labels SHEET [--start N]) -o OUT\n"
    "                         draw the persons the program lists as the program prints\n"
    "                         them, to the PDF file OUT, without a display: the list,\n"
    "                         with COLUMNS from phone,address,place,country,groups,notes\n"
    "                         besides the name (default: phone,place); or mailing labels\n"
    "                         on SHEET (5160, 5163, L7160 or L7163), the first at label\n"
    "                         position N of the first sheet (default 1)\n"
#endif
    "  --help                 show this text\n"
    "\n"
    "Texts are Windows-1252 in the file and UTF-8 in JSON. Exit codes: 0 success,\n"
    "1 a damaged document or output that cannot be written, 2 bad arguments, bad\n"
    "JSON, or an input file that is missing, unreadable or not a regular file.\n";

struct Command {
    const char* name;
    int (*run)(const std::vector<std::string>&);
};

const Command kCommands[] = {
    {"dump", RunDump},     {"build", RunBuild},           {"check", RunCheck},
    {"report", RunReport}, {"duplicates", RunDuplicates}, {"merge", RunMerge},
    {"export", RunExport}, {"import", RunImport},
#ifdef PNX_PRINT
    {"print", RunPrint},
#endif
};

// Runs a command; a failure is one line on standard error and its exit code.
int Run(const std::string& name, const Command& command, const std::vector<std::string>& args) {
    const auto fail = [&name](const std::exception& e, int code) {
        std::cerr << "pnx " << name << ": " << e.what() << "\n";
        return code;
    };
    try {
        return command.run(args);
    } catch (const CUsageError& e) {
        return fail(e, 2);
    } catch (const CDamagedDocument& e) {
        return fail(e, 1);
    } catch (const CWriteError& e) {
        return fail(e, 1);
    }
}

int RunHelp(const std::vector<std::string>&) {
    CCommandOutput out;
    out.Write(kUsage);
    out.Commit();
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    IgnoreFileSizeSignal();
    PrepareLargeHeap();
    if (argc < 2) {
        std::cerr << "pnx: no command given; try 'pnx --help'\n";
        return 2;
    }
    const std::string name = argv[1];
    const std::vector<std::string> args(argv + 2, argv + argc);
    if (name == "--help" || name == "-h" || name == "help")
        return Run(name, Command{"help", RunHelp}, args);
    for (const Command& command : kCommands) {
        if (name == command.name)
            return Run(name, command, args);
    }
    std::cerr << "pnx: unknown command '" << name << "'; try 'pnx --help'\n";
    return 2;
}
