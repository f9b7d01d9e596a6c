#pragma once
// X11 keys in the key codes and names the hotkey system stores: each keysym
// of the table gets the code the Windows client's default mode stores for
// that key (A 65, left Ctrl 162, keypad 9 105, ...), so stored profiles
// keep working across systems. The keysym is the one at level 0 of group 0,
// so Num Lock, Shift and the layout group change nothing.

#include <QString>

#include <cstdint>

struct X11Key {
    std::uint32_t code = 0;
    QString name;
};

namespace X11KeyTable {

// Key code and name for `keysym` found on X key code `keycode`. A keysym
// without an entry keeps its key apart by the X key code:
// (keycode - 8) * 256 + 255, named after its character or keysym name.
X11Key lookup(unsigned long keysym, unsigned int keycode);

// The X key code counterpart of the unlisted form.
inline std::uint32_t unlistedCode(unsigned int keycode) {
    return (static_cast<std::uint32_t>(keycode) - 8u) * 256u + 255u;
}

// Whether a code above 255 has the unlisted form: the listed keys all have
// codes below 256, so such a code stands for an X key code.
inline bool isUnlistedCode(long long code) {
    return code > 255 && code % 256 == 255;
}

}  // namespace X11KeyTable
