#pragma once
// A card or row as a reader hands it on. Its values are read as plain text
// (PlainText.h) while they are plain; one that is not has the reader make a
// contact card of it, the Unicode text its values decode to.
#include "ContactCard.h"
#include "PlainCard.h"

class CCardRead {
public:
    virtual ~CCardRead() = default;

    // The values as the person's bytes; null when one is not plain.
    const CPlainCard* Plain() const { return m_plain ? &m_plainCard : nullptr; }
    // The values as Unicode text, made again on each call.
    virtual const CContactCard& Card() = 0;

protected:
    bool m_plain = true;
    CPlainCard m_plainCard;
};
