// pnx-export's export, on the standard library alone.
#include "Commands.h"
#include "ExportCommand.h"

int RunExport(const std::vector<std::string>& args) {
    return RunExportWriting(args, nullptr);
}
