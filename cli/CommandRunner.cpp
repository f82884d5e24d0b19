/*
 * Looks up argv[1] in a table of commands and runs the match, turning exceptions into one line on
 * standard error and an exit code. The process-wide set-up in RunCommandLine comes before any
 * command runs. A missing or unlisted name gives exit code 2.
 */
#include "CommandRunner.h"

#include "CommandIo.h"
#include "Commands.h"
#include "LargeHeap.h"

#include <iostream>

int RunCommand(const std::string& name, const CCommand& command,
               const std::vector<std::string>& args) {
    const auto fail = [&name](const std::exception& e, int code) {
        std::cerr << "pnx " << name << ": " << e.what() << "\n";
        return code;
    };
    // CUsageError, CDamagedDocument and CWriteError derive from std::runtime_error, so their
    // handlers must stand before the general one. Behind it, a usage error would exit with 1
    // instead of 2.
    try {
        return command.run(args);
    } catch (const CUsageError& e) {
        return fail(e, 2);
    } catch (const CDamagedDocument& e) {
        return fail(e, 1);
    } catch (const CWriteError& e) {
        return fail(e, 1);
    } catch (const std::bad_alloc&) {
        std::cerr << "pnx " << name << ": not enough memory\n";
        return 1;
    } catch (const std::runtime_error& e) { // a part of the program that cannot be loaded
        return fail(e, 1);
    }
}

int UnknownCommand(const std::string& name) {
    std::cerr << "pnx: unknown command '" << name << "'; try 'pnx --help'\n";
    return 2;
}

int RunCommandLine(int argc, char** argv, std::span<const CCommand> commands) {
    IgnoreFileSizeSignal();
    RemoveTemporaryFileOnSignals();
    PrepareLargeHeap();
    if (argc < 2) {
        std::cerr << "pnx: no command given; try 'pnx --help'\n";
        return 2;
    }
    const std::string name = argv[1];
    const std::vector<std::string> args(argv + 2, argv + argc);
    for (const CCommand& command : commands) {
        if (name == command.name)
            return RunCommand(name, command, args);
    }
    return UnknownCommand(name);
}
