#pragma once
// X11 keys in the key codes and names the hotkey system stores: each keysym
// of the table gets the code the Windows client's default mode stores for
// that key (A 65, left Ctrl 162, keypad 9 105, ...), so stored profiles
// keep working across systems. The keysym is the one at level 0 of group 0,
// so Num Lock, Shift and the layout group change nothing. That holds in both
// hotkey systems: the Windows client's keyboard hook reports a keypad key
// as Num Lock makes it (keypad 9 is Page Up, 33, with Num Lock off), which
// here would stop a keypad hotkey when Num Lock is switched and fire it on
// the separate Page Up key instead.
//
// Names: a key that types a character is named by that character as the
// layout puts it on the key (the layout's own label). The other keys get
// fixed English names: X has no key-name service in the layout's language;
// its keymap only carries keysyms, whose names are English identifiers
// ("Control_L", "Prior"), and four-letter XKB key names ("LCTL", "PGUP").
//
// Remapped keys: X has no scan-code map beside the keymap. A remap (an XKB
// option such as ctrl:nocaps, or xmodmap) puts the new keysym on the key
// itself, so the lookup already gives a remapped key the code and name of
// the key it acts as. The Windows client instead names such a key after its
// target but keeps the bare code 17 for a key remapped to Ctrl; copied, a
// Caps Lock that acts as left Ctrl would match no hotkey stored for left or
// right Ctrl (162/163), so that step has no counterpart here.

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
// A key with no name at all (no keysym) is named by its code in both
// systems; the hook's empty name would show the hotkey as a blank cell.
//
// In both hotkey systems: the Windows client's keyboard hook reports every
// key without a virtual key as the one code 255 ("Dead Key"), but here the
// keys without an entry are many more (the dead keys of European layouts,
// every letter of a layout whose group 0 is not Latin, most XF86 keys).
// Collapsed to 255 they would all be one key: a hotkey on the circumflex
// dead key would fire on the acute one, and on a Cyrillic layout every
// letter would be the same hotkey. So code 255 never arises, and a code of
// the unlisted form is no sign of one hotkey system (the Hotkeys page does
// not mark it "(Default only)").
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
