#include "input/x11keytable.h"

#include <QHash>

#include <X11/XF86keysym.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>

namespace {

struct Entry {
    std::uint32_t code;
    const char* name;  // null: named after the character
};

const QHash<unsigned long, Entry>& table() {
    static const QHash<unsigned long, Entry> t = [] {
        QHash<unsigned long, Entry> h;
        for (unsigned long k = XK_a; k <= XK_z; ++k) h.insert(k, {static_cast<std::uint32_t>(65 + (k - XK_a)), nullptr});
        for (unsigned long k = XK_A; k <= XK_Z; ++k) h.insert(k, {static_cast<std::uint32_t>(65 + (k - XK_A)), nullptr});
        for (unsigned long k = XK_0; k <= XK_9; ++k) h.insert(k, {static_cast<std::uint32_t>(48 + (k - XK_0)), nullptr});
        for (unsigned long k = XK_F1; k <= XK_F24; ++k) {
            h.insert(k, {static_cast<std::uint32_t>(112 + (k - XK_F1)), nullptr});
        }
        const struct {
            unsigned long keysym;
            Entry entry;
        } fixed[] = {
            {XK_BackSpace, {8, "Backspace"}},
            {XK_Tab, {9, "Tab"}},
            {XK_ISO_Left_Tab, {9, "Tab"}},
            {XK_Return, {13, "Enter"}},
            {XK_KP_Enter, {13, "Num Enter"}},
            {XK_Pause, {19, "Pause"}},
            {XK_Caps_Lock, {20, "Caps Lock"}},
            {XK_Escape, {27, "Esc"}},
            {XK_space, {32, "Space"}},
            {XK_Prior, {33, "Page Up"}},
            {XK_Next, {34, "Page Down"}},
            {XK_End, {35, "End"}},
            {XK_Home, {36, "Home"}},
            {XK_Left, {37, "Left"}},
            {XK_Up, {38, "Up"}},
            {XK_Right, {39, "Right"}},
            {XK_Down, {40, "Down"}},
            {XK_Print, {44, "Print Screen"}},
            {XK_Insert, {45, "Insert"}},
            {XK_Delete, {46, "Delete"}},
            {XK_Super_L, {91, "Left Windows"}},
            {XK_Super_R, {92, "Right Windows"}},
            {XK_Menu, {93, "Application"}},
            // The keypad at level 0, and its digits where a layout puts
            // them there: one code per key whatever the Num Lock state.
            {XK_KP_Insert, {96, "Num 0"}},
            {XK_KP_0, {96, "Num 0"}},
            {XK_KP_End, {97, "Num 1"}},
            {XK_KP_1, {97, "Num 1"}},
            {XK_KP_Down, {98, "Num 2"}},
            {XK_KP_2, {98, "Num 2"}},
            {XK_KP_Next, {99, "Num 3"}},
            {XK_KP_3, {99, "Num 3"}},
            {XK_KP_Left, {100, "Num 4"}},
            {XK_KP_4, {100, "Num 4"}},
            {XK_KP_Begin, {101, "Num 5"}},
            {XK_KP_5, {101, "Num 5"}},
            {XK_KP_Right, {102, "Num 6"}},
            {XK_KP_6, {102, "Num 6"}},
            {XK_KP_Home, {103, "Num 7"}},
            {XK_KP_7, {103, "Num 7"}},
            {XK_KP_Up, {104, "Num 8"}},
            {XK_KP_8, {104, "Num 8"}},
            {XK_KP_Prior, {105, "Num 9"}},
            {XK_KP_9, {105, "Num 9"}},
            {XK_KP_Multiply, {106, "Num *"}},
            {XK_KP_Add, {107, "Num +"}},
            {XK_KP_Subtract, {109, "Num -"}},
            {XK_KP_Delete, {110, "Num Del"}},
            {XK_KP_Decimal, {110, "Num Del"}},
            {XK_KP_Divide, {111, "Num /"}},
            {XK_Num_Lock, {144, "Num Lock"}},
            {XK_Scroll_Lock, {145, "Scroll Lock"}},
            {XK_Shift_L, {160, "Shift"}},
            {XK_Shift_R, {161, "Right Shift"}},
            {XK_Control_L, {162, "Ctrl"}},
            {XK_Control_R, {163, "Right Ctrl"}},
            {XK_Alt_L, {164, "Alt"}},
            {XK_Alt_R, {165, "Right Alt"}},
            {XK_ISO_Level3_Shift, {165, "Right Alt"}},
            {XF86XK_AudioMute, {173, "Mute"}},
            {XF86XK_AudioLowerVolume, {174, "Volume Down"}},
            {XF86XK_AudioRaiseVolume, {175, "Volume Up"}},
            {XF86XK_AudioNext, {176, "Next Track"}},
            {XF86XK_AudioPrev, {177, "Previous Track"}},
            {XF86XK_AudioStop, {178, "Stop Media"}},
            {XF86XK_AudioPlay, {179, "Play/Pause Media"}},
            {XK_semicolon, {186, nullptr}},
            {XK_equal, {187, nullptr}},
            {XK_comma, {188, nullptr}},
            {XK_minus, {189, nullptr}},
            {XK_period, {190, nullptr}},
            {XK_slash, {191, nullptr}},
            {XK_grave, {192, nullptr}},
            {XK_bracketleft, {219, nullptr}},
            {XK_backslash, {220, nullptr}},
            {XK_bracketright, {221, nullptr}},
            {XK_apostrophe, {222, nullptr}},
            {XK_less, {226, nullptr}},
        };
        for (const auto& f : fixed) h.insert(f.keysym, f.entry);
        return h;
    }();
    return t;
}

// The character a keysym types, or 0: Latin-1 keysyms are their code
// point, Unicode keysyms carry it above 0x01000000.
char32_t printableCharacter(unsigned long keysym) {
    if ((keysym >= 0x21 && keysym <= 0x7e) || (keysym >= 0xa1 && keysym <= 0xff)) return static_cast<char32_t>(keysym);
    if ((keysym & 0xff000000ul) == 0x01000000ul) {
        const char32_t cp = static_cast<char32_t>(keysym & 0x00fffffful);
        if (cp > 0x20 && cp != 0x7f && cp <= 0x10ffff) return cp;
    }
    return 0;
}

QString characterName(unsigned long keysym) {
    if (const char32_t c = printableCharacter(keysym)) return QString::fromUcs4(&c, 1).toUpper();
    if (const char* s = XKeysymToString(keysym)) return QString::fromLatin1(s);
    return QString();
}

}  // namespace

namespace X11KeyTable {

X11Key lookup(unsigned long keysym, unsigned int keycode) {
    X11Key key;
    auto it = table().constFind(keysym);
    if (it != table().constEnd()) {
        key.code = it->code;
        key.name = it->name ? QString::fromLatin1(it->name) : characterName(keysym);
    } else {
        key.code = unlistedCode(keycode);
        key.name = characterName(keysym);
    }
    if (key.name.isEmpty()) key.name = QString::number(key.code);
    return key;
}

}  // namespace X11KeyTable
