#pragma once
// The heap of a program that holds a whole document at once.

// Grows the heap now by one large step that the kernel may back with huge
// pages, and keeps large blocks on it: a document's many small allocations
// then take a fraction of the page faults. Memory is committed only as it is
// touched.
void PrepareLargeHeap();
