#pragma once
// Running one pnx command: the table a program holds, and the one way every
// failure becomes a line on standard error and an exit code.
#include <span>
#include <string>
#include <vector>

struct CCommand {
    const char* name;
    int (*run)(const std::vector<std::string>& args);
};

// Runs the command with the arguments after its name. CUsageError exits 2,
// CDamagedDocument and CWriteError exit 1, each as "pnx NAME: reason".
int RunCommand(const std::string& name, const CCommand& command,
               const std::vector<std::string>& args);

// The main of a program holding some of pnx's commands: argv[1] names the
// command, the rest are its arguments, as pnx hands them over.
int RunCommandLine(int argc, char** argv, std::span<const CCommand> commands);

// The answer to a command that nobody holds (exit 2).
int UnknownCommand(const std::string& name);
