#pragma once
// The help requests of the program (AfxWinHelp) answered by the help window.
// The application installs it once at start-up:
//     CHelpService::Install(std::make_unique<CHelpWindowService>());
#include "HelpService.h"

class CHelpWindowService : public CHelpService {
public:
    void WinHelp(unsigned context, HelpCommand command) override;
};
