#include "HelpService.h"

namespace {
std::unique_ptr<CHelpService>& Current() {
    static std::unique_ptr<CHelpService> service = std::make_unique<CRecordingHelp>();
    return service;
}
} // namespace

CHelpService& CHelpService::Instance() {
    return *Current();
}

std::unique_ptr<CHelpService> CHelpService::Install(std::unique_ptr<CHelpService> service) {
    std::swap(Current(), service);
    return service;
}

void AfxWinHelp(unsigned context, HelpCommand command) {
    CHelpService::Instance().WinHelp(context, command);
}
