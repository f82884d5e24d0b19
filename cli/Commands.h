#pragma once
// The subcommands of pnx. Each takes the arguments after its name and returns
// the exit code, 0 on success; a failure is thrown: CUsageError (exit 2), or
// CDamagedDocument or CWriteError (exit 1).
#include <stdexcept>
#include <string>
#include <vector>

int RunDump(const std::vector<std::string>& args);
int RunBuild(const std::vector<std::string>& args);
int RunCheck(const std::vector<std::string>& args);
int RunReport(const std::vector<std::string>& args);
int RunExport(const std::vector<std::string>& args);
int RunImport(const std::vector<std::string>& args);
int RunDuplicates(const std::vector<std::string>& args);
int RunMerge(const std::vector<std::string>& args);
int RunSync(const std::vector<std::string>& args);
// Only where pnx is built with the Qt program (PNX_PRINT).
int RunPrint(const std::vector<std::string>& args);

// A usage or input error: reported in one line, exit code 2.
class CUsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};
