#pragma once
// A card or row as a reader hands it on: the contact card it describes, and
// its text as the reader read it.
#include "ContactCard.h"

#include <QByteArrayView>

class CCardRead {
public:
    // Valid until the reader reads the next card or row.
    const CContactCard& Card() const { return m_card; }
    // The card's lines, BEGIN to END, or the row's, line ends included: a
    // view into the text the reader reads.
    QByteArrayView Source() const { return m_source; }

protected:
    CContactCard m_card;
    QByteArrayView m_source;
};
