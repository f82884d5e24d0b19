#include "Images.h"

#include <QtGlobal>

// Q_INIT_RESOURCE declares a function of the global namespace, so it stays out of res.
static void InitZandrelResources() {
    Q_INIT_RESOURCE(zandrel);
}

static void InitHelpResources() {
    Q_INIT_RESOURCE(help);
}

namespace res {

void InitImages() {
    InitZandrelResources();
}

void InitHelpPages() {
    InitHelpResources();
}

} // namespace res
