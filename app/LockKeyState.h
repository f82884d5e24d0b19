#pragma once
// The state of the Caps Lock, Num Lock and Scroll Lock keys, where the
// windowing system tells it (X11 with its keyboard extension); a key whose
// state cannot be read, as on Wayland or offscreen, has none.
#include <optional>

struct CLockKeyState {
    std::optional<bool> m_bCapsLock;
    std::optional<bool> m_bNumLock;
    std::optional<bool> m_bScrollLock;

    static CLockKeyState Read();
};
