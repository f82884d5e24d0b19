#pragma once
// pnx export, shared by pnx-export and pnx-exchange.
#include "PersonsExport.h"

#include <string>
#include <vector>

// Runs pnx export. With converting, kept cards in another version than the
// one asked are written through it; without, such a document is handed over
// to pnx-exchange (this returns only if that fails).
int RunExportWriting(const std::vector<std::string>& args,
                     const personsexport::KeptCardWriting* converting);
