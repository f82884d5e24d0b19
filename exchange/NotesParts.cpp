/*
 * Splits notes into lines and sorts these by the label prefix they start with, keeping their order
 * within each part.
 */
#include "NotesParts.h"

#include "PersonLabels.h"

#include <string_view>

namespace notesparts {

namespace {
constexpr std::string_view kLineBreak = "\r\n";
}

std::vector<std::string> LinesOf(const std::string& text) {
    std::vector<std::string> lines;
    if (text.empty())
        return lines;
    std::size_t start = 0;
    for (;;) {
        // Only the pair CR LF splits, so a lone line feed stays inside its line. Text ending in CR
        // LF gives a last empty line, which lets Joined restore the text exactly.
        const std::size_t end = text.find(kLineBreak, start);
        lines.push_back(text.substr(start, end == std::string::npos ? end : end - start));
        if (end == std::string::npos)
            return lines;
        start = end + kLineBreak.size();
    }
}

std::string Joined(const std::vector<std::string>& lines) {
    std::string text;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i > 0)
            text += kLineBreak;
        text += lines[i];
    }
    return text;
}

std::vector<std::vector<std::string>> Split(const std::string& notes) {
    std::vector<std::vector<std::string>> parts(1 + personlabels::kLabels.size());
    for (std::string& line : LinesOf(notes)) {
        // Part 0 takes lines without a label, hence i + 1 below. If several prefixes fit, the last
        // one in kLabels decides.
        std::size_t part = 0;
        for (std::size_t i = 0; i < personlabels::kLabels.size(); ++i)
            if (line.starts_with(personlabels::kLabels[i].prefix))
                part = i + 1;
        parts[part].push_back(std::move(line));
    }
    return parts;
}

} // namespace notesparts
