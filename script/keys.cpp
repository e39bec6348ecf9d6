// The key table: names, scan code set 1 bytes and SDL scancodes, and the
// US layout's characters for `type`.
#include "script/keys.h"

#include <SDL_scancode.h>

namespace {

template <typename... B>
constexpr ScanBytes sc(B... bytes)
{
    static_assert(sizeof...(bytes) <= 6);
    return ScanBytes{uint8_t(sizeof...(bytes)), {uint8_t(bytes)...}};
}

// Extended keys send E0h before their code, on press and on release, as an
// AT keyboard in set 1 does; the fake shifts it adds around them with Num
// Lock on are left out, as no program here looks at them.
constexpr Key KEYS[] = {
    {"esc", sc(0x01), sc(0x81), SDL_SCANCODE_ESCAPE},
    {"1", sc(0x02), sc(0x82), SDL_SCANCODE_1},
    {"2", sc(0x03), sc(0x83), SDL_SCANCODE_2},
    {"3", sc(0x04), sc(0x84), SDL_SCANCODE_3},
    {"4", sc(0x05), sc(0x85), SDL_SCANCODE_4},
    {"5", sc(0x06), sc(0x86), SDL_SCANCODE_5},
    {"6", sc(0x07), sc(0x87), SDL_SCANCODE_6},
    {"7", sc(0x08), sc(0x88), SDL_SCANCODE_7},
    {"8", sc(0x09), sc(0x89), SDL_SCANCODE_8},
    {"9", sc(0x0A), sc(0x8A), SDL_SCANCODE_9},
    {"0", sc(0x0B), sc(0x8B), SDL_SCANCODE_0},
    {"minus", sc(0x0C), sc(0x8C), SDL_SCANCODE_MINUS},
    {"equals", sc(0x0D), sc(0x8D), SDL_SCANCODE_EQUALS},
    {"backspace", sc(0x0E), sc(0x8E), SDL_SCANCODE_BACKSPACE},
    {"tab", sc(0x0F), sc(0x8F), SDL_SCANCODE_TAB},
    {"q", sc(0x10), sc(0x90), SDL_SCANCODE_Q},
    {"w", sc(0x11), sc(0x91), SDL_SCANCODE_W},
    {"e", sc(0x12), sc(0x92), SDL_SCANCODE_E},
    {"r", sc(0x13), sc(0x93), SDL_SCANCODE_R},
    {"t", sc(0x14), sc(0x94), SDL_SCANCODE_T},
    {"y", sc(0x15), sc(0x95), SDL_SCANCODE_Y},
    {"u", sc(0x16), sc(0x96), SDL_SCANCODE_U},
    {"i", sc(0x17), sc(0x97), SDL_SCANCODE_I},
    {"o", sc(0x18), sc(0x98), SDL_SCANCODE_O},
    {"p", sc(0x19), sc(0x99), SDL_SCANCODE_P},
    {"lbracket", sc(0x1A), sc(0x9A), SDL_SCANCODE_LEFTBRACKET},
    {"rbracket", sc(0x1B), sc(0x9B), SDL_SCANCODE_RIGHTBRACKET},
    {"enter", sc(0x1C), sc(0x9C), SDL_SCANCODE_RETURN},
    {"lctrl", sc(0x1D), sc(0x9D), SDL_SCANCODE_LCTRL},
    {"a", sc(0x1E), sc(0x9E), SDL_SCANCODE_A},
    {"s", sc(0x1F), sc(0x9F), SDL_SCANCODE_S},
    {"d", sc(0x20), sc(0xA0), SDL_SCANCODE_D},
    {"f", sc(0x21), sc(0xA1), SDL_SCANCODE_F},
    {"g", sc(0x22), sc(0xA2), SDL_SCANCODE_G},
    {"h", sc(0x23), sc(0xA3), SDL_SCANCODE_H},
    {"j", sc(0x24), sc(0xA4), SDL_SCANCODE_J},
    {"k", sc(0x25), sc(0xA5), SDL_SCANCODE_K},
    {"l", sc(0x26), sc(0xA6), SDL_SCANCODE_L},
    {"semicolon", sc(0x27), sc(0xA7), SDL_SCANCODE_SEMICOLON},
    {"quote", sc(0x28), sc(0xA8), SDL_SCANCODE_APOSTROPHE},
    {"grave", sc(0x29), sc(0xA9), SDL_SCANCODE_GRAVE},
    {"lshift", sc(0x2A), sc(0xAA), SDL_SCANCODE_LSHIFT},
    {"backslash", sc(0x2B), sc(0xAB), SDL_SCANCODE_BACKSLASH},
    {"z", sc(0x2C), sc(0xAC), SDL_SCANCODE_Z},
    {"x", sc(0x2D), sc(0xAD), SDL_SCANCODE_X},
    {"c", sc(0x2E), sc(0xAE), SDL_SCANCODE_C},
    {"v", sc(0x2F), sc(0xAF), SDL_SCANCODE_V},
    {"b", sc(0x30), sc(0xB0), SDL_SCANCODE_B},
    {"n", sc(0x31), sc(0xB1), SDL_SCANCODE_N},
    {"m", sc(0x32), sc(0xB2), SDL_SCANCODE_M},
    {"comma", sc(0x33), sc(0xB3), SDL_SCANCODE_COMMA},
    {"period", sc(0x34), sc(0xB4), SDL_SCANCODE_PERIOD},
    {"slash", sc(0x35), sc(0xB5), SDL_SCANCODE_SLASH},
    {"rshift", sc(0x36), sc(0xB6), SDL_SCANCODE_RSHIFT},
    {"kp_multiply", sc(0x37), sc(0xB7), SDL_SCANCODE_KP_MULTIPLY},
    {"lalt", sc(0x38), sc(0xB8), SDL_SCANCODE_LALT},
    {"space", sc(0x39), sc(0xB9), SDL_SCANCODE_SPACE},
    {"capslock", sc(0x3A), sc(0xBA), SDL_SCANCODE_CAPSLOCK},
    {"f1", sc(0x3B), sc(0xBB), SDL_SCANCODE_F1},
    {"f2", sc(0x3C), sc(0xBC), SDL_SCANCODE_F2},
    {"f3", sc(0x3D), sc(0xBD), SDL_SCANCODE_F3},
    {"f4", sc(0x3E), sc(0xBE), SDL_SCANCODE_F4},
    {"f5", sc(0x3F), sc(0xBF), SDL_SCANCODE_F5},
    {"f6", sc(0x40), sc(0xC0), SDL_SCANCODE_F6},
    {"f7", sc(0x41), sc(0xC1), SDL_SCANCODE_F7},
    {"f8", sc(0x42), sc(0xC2), SDL_SCANCODE_F8},
    {"f9", sc(0x43), sc(0xC3), SDL_SCANCODE_F9},
    {"f10", sc(0x44), sc(0xC4), SDL_SCANCODE_F10},
    {"numlock", sc(0x45), sc(0xC5), SDL_SCANCODE_NUMLOCKCLEAR},
    {"scrolllock", sc(0x46), sc(0xC6), SDL_SCANCODE_SCROLLLOCK},
    {"kp_7", sc(0x47), sc(0xC7), SDL_SCANCODE_KP_7},
    {"kp_8", sc(0x48), sc(0xC8), SDL_SCANCODE_KP_8},
    {"kp_9", sc(0x49), sc(0xC9), SDL_SCANCODE_KP_9},
    {"kp_minus", sc(0x4A), sc(0xCA), SDL_SCANCODE_KP_MINUS},
    {"kp_4", sc(0x4B), sc(0xCB), SDL_SCANCODE_KP_4},
    {"kp_5", sc(0x4C), sc(0xCC), SDL_SCANCODE_KP_5},
    {"kp_6", sc(0x4D), sc(0xCD), SDL_SCANCODE_KP_6},
    {"kp_plus", sc(0x4E), sc(0xCE), SDL_SCANCODE_KP_PLUS},
    {"kp_1", sc(0x4F), sc(0xCF), SDL_SCANCODE_KP_1},
    {"kp_2", sc(0x50), sc(0xD0), SDL_SCANCODE_KP_2},
    {"kp_3", sc(0x51), sc(0xD1), SDL_SCANCODE_KP_3},
    {"kp_0", sc(0x52), sc(0xD2), SDL_SCANCODE_KP_0},
    {"kp_period", sc(0x53), sc(0xD3), SDL_SCANCODE_KP_PERIOD},
    {"f11", sc(0x57), sc(0xD7), SDL_SCANCODE_F11},
    {"f12", sc(0x58), sc(0xD8), SDL_SCANCODE_F12},
    {"kp_enter", sc(0xE0, 0x1C), sc(0xE0, 0x9C), SDL_SCANCODE_KP_ENTER},
    {"rctrl", sc(0xE0, 0x1D), sc(0xE0, 0x9D), SDL_SCANCODE_RCTRL},
    {"kp_divide", sc(0xE0, 0x35), sc(0xE0, 0xB5), SDL_SCANCODE_KP_DIVIDE},
    {"ralt", sc(0xE0, 0x38), sc(0xE0, 0xB8), SDL_SCANCODE_RALT},
    {"home", sc(0xE0, 0x47), sc(0xE0, 0xC7), SDL_SCANCODE_HOME},
    {"up", sc(0xE0, 0x48), sc(0xE0, 0xC8), SDL_SCANCODE_UP},
    {"pgup", sc(0xE0, 0x49), sc(0xE0, 0xC9), SDL_SCANCODE_PAGEUP},
    {"left", sc(0xE0, 0x4B), sc(0xE0, 0xCB), SDL_SCANCODE_LEFT},
    {"right", sc(0xE0, 0x4D), sc(0xE0, 0xCD), SDL_SCANCODE_RIGHT},
    {"end", sc(0xE0, 0x4F), sc(0xE0, 0xCF), SDL_SCANCODE_END},
    {"down", sc(0xE0, 0x50), sc(0xE0, 0xD0), SDL_SCANCODE_DOWN},
    {"pgdn", sc(0xE0, 0x51), sc(0xE0, 0xD1), SDL_SCANCODE_PAGEDOWN},
    {"insert", sc(0xE0, 0x52), sc(0xE0, 0xD2), SDL_SCANCODE_INSERT},
    {"delete", sc(0xE0, 0x53), sc(0xE0, 0xD3), SDL_SCANCODE_DELETE},
    // Pause sends its whole make and break sequence on press, and nothing on
    // release; Print Screen wraps its code in a fake left Shift.
    {"pause", sc(0xE1, 0x1D, 0x45, 0xE1, 0x9D, 0xC5), sc(), SDL_SCANCODE_PAUSE},
    {"printscreen", sc(0xE0, 0x2A, 0xE0, 0x37), sc(0xE0, 0xB7, 0xE0, 0xAA), SDL_SCANCODE_PRINTSCREEN},
};

constexpr int KEY_COUNT = int(sizeof KEYS / sizeof KEYS[0]);

// What each key of a US keyboard types, plain and with Shift (0: nothing).
struct CharKey {
    const char* key;
    char plain;
    char shifted;
};

constexpr CharKey CHAR_KEYS[] = {
    {"1", '1', '!'}, {"2", '2', '@'}, {"3", '3', '#'}, {"4", '4', '$'},
    {"5", '5', '%'}, {"6", '6', '^'}, {"7", '7', '&'}, {"8", '8', '*'},
    {"9", '9', '('}, {"0", '0', ')'}, {"minus", '-', '_'}, {"equals", '=', '+'},
    {"q", 'q', 'Q'}, {"w", 'w', 'W'}, {"e", 'e', 'E'}, {"r", 'r', 'R'},
    {"t", 't', 'T'}, {"y", 'y', 'Y'}, {"u", 'u', 'U'}, {"i", 'i', 'I'},
    {"o", 'o', 'O'}, {"p", 'p', 'P'}, {"lbracket", '[', '{'}, {"rbracket", ']', '}'},
    {"a", 'a', 'A'}, {"s", 's', 'S'}, {"d", 'd', 'D'}, {"f", 'f', 'F'},
    {"g", 'g', 'G'}, {"h", 'h', 'H'}, {"j", 'j', 'J'}, {"k", 'k', 'K'},
    {"l", 'l', 'L'}, {"semicolon", ';', ':'}, {"quote", '\'', '"'}, {"grave", '`', '~'},
    {"backslash", '\\', '|'}, {"z", 'z', 'Z'}, {"x", 'x', 'X'}, {"c", 'c', 'C'},
    {"v", 'v', 'V'}, {"b", 'b', 'B'}, {"n", 'n', 'N'}, {"m", 'm', 'M'},
    {"comma", ',', '<'}, {"period", '.', '>'}, {"slash", '/', '?'},
    {"space", ' ', 0}, {"tab", '\t', 0},
};

char lower(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }

bool same_name(std::string_view a, std::string_view b)
{
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (lower(a[i]) != lower(b[i])) return false;
    return true;
}

}  // namespace

const Key* key_by_name(std::string_view name)
{
    for (const Key& key : KEYS)
        if (same_name(key.name, name)) return &key;
    return nullptr;
}

const Key* key_by_sdl_scancode(int scancode)
{
    for (const Key& key : KEYS)
        if (key.sdl_scancode == scancode) return &key;
    return nullptr;
}

Key key_from_scan_code(uint8_t make)
{
    return Key{"scan", sc(make), sc(make | 0x80), SDL_SCANCODE_UNKNOWN};
}

bool key_for_char(char c, TypedChar& out)
{
    if (c == 0) return false;
    for (const CharKey& row : CHAR_KEYS) {
        if (c != row.plain && c != row.shifted) continue;
        out.key = key_by_name(row.key);
        out.shift = c == row.shifted;
        return out.key != nullptr;
    }
    return false;
}

KeyTable key_table() { return KeyTable{KEYS, KEY_COUNT}; }
