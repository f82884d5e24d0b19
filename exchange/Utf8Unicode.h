#pragma once
// The UTF-8 text of contact files' values as Qt's Unicode text: case and
// white space by the full tables, for the readers.
#include "Utf8Text.h"

#include <QByteArrayView>
#include <QString>

#include <string>
#include <string_view>

namespace utf8text {

// White space trimmed, and each run of it inside made one blank.
std::string Simplified(std::string_view text);

// The text in lower case.
std::string Lower(std::string_view text);

QString ToUnicode(std::string_view text);

inline std::string_view View(QByteArrayView bytes) {
    return {bytes.data(), static_cast<std::size_t>(bytes.size())};
}

} // namespace utf8text
