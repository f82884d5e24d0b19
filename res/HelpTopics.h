#pragma once
// The program's help: the folder of its pages, the index and "Using Help"
// pages, and the page of each help context number. Plain data.
#include <span>

struct HelpTopic {
    unsigned context;
    const char* page;
};

struct HelpBook {
    const char* folder;
    const char* indexPage;
    const char* usingPage;
    std::span<const HelpTopic> topics;
};

namespace res {
// The pages are registered by InitHelpPages (Images.h).
const HelpBook& Help();
} // namespace res
