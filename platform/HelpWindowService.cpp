/*
 * Maps each help command to the help window's matching entry point; the context number matters
 * only for HELP_CONTEXT.
 */
#include "HelpWindowService.h"

#include "HelpWindow.h"

void CHelpWindowService::WinHelp(unsigned context, HelpCommand command) {
    switch (command) {
    case HELP_CONTEXT:
        CHelpWindow::ShowContext(context);
        break;
    case HELP_HELPONHELP:
        CHelpWindow::ShowUsingHelp();
        break;
    case HELP_INDEX:
        CHelpWindow::ShowIndex();
        break;
    }
}
