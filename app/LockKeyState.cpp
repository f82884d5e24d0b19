/*
 * Asks the X keyboard extension for three indicators by name; built without X11, Read reports them
 * as unknown.
 */
#include "LockKeyState.h"

#include <QGuiApplication>

#if ZANDREL_HAVE_X11
// Xlib's macros clash with Qt's names: it comes last.
#include <X11/XKBlib.h>

namespace {
std::optional<bool> NamedIndicator(Display* display, const char* name) {
    const Atom atom = XInternAtom(display, name, False);
    Bool on = False;
    // Nothing is returned when the name or the indicator lookup fails, so the caller can tell
    // "off" from "unknown".
    if (atom == 0 || !XkbGetNamedIndicator(display, atom, nullptr, &on, nullptr, nullptr))
        return std::nullopt;
    return on != False;
}
} // namespace

CLockKeyState CLockKeyState::Read() {
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    Display* display = x11 ? x11->display() : nullptr;
    if (!display)
        return {};
    // The order must match the members of CLockKeyState.
    return {NamedIndicator(display, "Caps Lock"), NamedIndicator(display, "Num Lock"),
            NamedIndicator(display, "Scroll Lock")};
}
#else
CLockKeyState CLockKeyState::Read() {
    return {};
}
#endif
