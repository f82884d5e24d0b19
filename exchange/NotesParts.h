#pragma once

#include <string>
#include <vector>

// A person's notes taken apart: the free text (index 0), then the lines of
// each label of personlabels::kLabels, in that order. Lines split at CR LF.
namespace notesparts {

std::vector<std::vector<std::string>> Split(const std::string& notes);
std::vector<std::string> LinesOf(const std::string& text);
std::string Joined(const std::vector<std::string>& lines);

} // namespace notesparts
