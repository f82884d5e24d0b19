#pragma once
// The printed page: the form's eight fields as plain lines of 14-point
// Courier New, one inch down and half an inch in, without labels.
#include "DC.h"
#include "Person.h"

// The page's font.
CDC::FontSpec PrintPageFont();

// Draws the page of fields (only the eight texts are used). Empty items are
// left out; a multi-line field prints one line per piece between CR LF pairs,
// empty pieces included, each cut to 100 characters.
void PrintPersonPage(CDC& dc, const CPerson& fields);
