#pragma once
// Writes contact cards as vCard 3.0 or 4.0: UTF-8, CR LF line ends, lines
// folded at 75 octets on a character boundary, text values escaped.
#include "ContactCard.h"

#include <QByteArray>

namespace vcard {

enum class Version { V3, V4 };

// Appends one card to out.
void Write(const CContactCard& card, Version version, QByteArray& out);

} // namespace vcard
