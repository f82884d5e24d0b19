/*
 * Prepares the heap before CQorApp::Main runs and returns its exit code.
 */
#include "LargeHeap.h"
#include "QorApp.h"

int main(int argc, char* argv[]) {
    PrepareLargeHeap();
    return CQorApp::Main(argc, argv);
}
