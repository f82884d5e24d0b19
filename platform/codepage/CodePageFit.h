#pragma once
// Fitting Unicode text into the Windows-1252 code page the documents store.
#include <QString>

namespace codepage {

// True when Windows-1252 has a byte for every character of the text.
bool Holds(const QString& text);

// The text with each run of characters Windows-1252 lacks transliterated to
// Latin (ICU's "Any-Latin; Latin-ASCII"); characters it has are kept as they
// are, so "Łódź" gives "Lódz". What even that leaves outside becomes '?'.
QString Fit(const QString& text);

} // namespace codepage
