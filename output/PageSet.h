#pragma once
// Pages drawn on a device context: laid out once for the device's page when
// a job begins, then drawn one at a time, as often as asked.
#include "DC.h"

class CPageSet {
public:
    virtual ~CPageSet() = default;
    // Lays the pages out on the device context (twips are set); the number of pages.
    virtual int Paginate(CDC& dc) = 0;
    // Draws page 1..count of the last layout, the twips mapping set.
    virtual void DrawPage(CDC& dc, int page) = 0;
};
