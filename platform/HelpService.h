#pragma once
// Requests for the application's help at a context number. The help window
// installs itself as the service; tests install a recording one.
#include "Service.h"

#include <vector>

enum HelpCommand { HELP_CONTEXT, HELP_INDEX, HELP_HELPONHELP };

class CHelpService : public CService<CHelpService> {
public:
    virtual ~CHelpService() = default;
    virtual void WinHelp(unsigned context, HelpCommand command) = 0;
};
template <> std::unique_ptr<CHelpService> CService<CHelpService>::MakeDefault();

// Records every request; the default until a help window is installed.
class CRecordingHelp : public CHelpService {
public:
    struct Request {
        unsigned context;
        HelpCommand command;
    };
    void WinHelp(unsigned context, HelpCommand command) override {
        m_requests.push_back({context, command});
    }
    const std::vector<Request>& Requests() const { return m_requests; }

private:
    std::vector<Request> m_requests;
};

void AfxWinHelp(unsigned context, HelpCommand command = HELP_CONTEXT);
