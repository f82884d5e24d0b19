/*
 * Forwards global help requests to the service instance, which by default only records them.
 */
#include "HelpService.h"

template <> std::unique_ptr<CHelpService> CService<CHelpService>::MakeDefault() {
    return std::make_unique<CRecordingHelp>();
}

void AfxWinHelp(unsigned context, HelpCommand command) {
    CHelpService::Instance().WinHelp(context, command);
}
