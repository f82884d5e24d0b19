#include "QorApp.h"

int main(int argc, char* argv[]) {
    return CQorApp::Main(argc, argv);
}
