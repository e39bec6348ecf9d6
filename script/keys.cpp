// The key table: names and scan code set 1 bytes, and the US layout's
// characters for `type`.
#include "script/keys.h"

namespace {

// Packs its arguments into a ScanBytes at compile time, taking the count from how many there are:
// sc(0xE0, 0x1C) gives count 2, bytes E0 1C and four zero bytes after them. sc() gives count 0,
// which is how a row says that nothing is sent.
template <typename... B>
constexpr ScanBytes sc(B... bytes)
{
    static_assert(sizeof...(bytes) <= 6);
    // The byte casts are required: the arguments arrive as int, and braces refuse to narrow a
    // parameter, even one called with a constant.
    return ScanBytes{uint8_t(sizeof...(bytes)), {uint8_t(bytes)...}};
}

// Extended keys send E0h before their code, on press and on release, as an
// AT keyboard in set 1 does; the fake shifts it adds around them with Num
// Lock on are left out, as no program here looks at them.
constexpr Key KEYS[] = {
    {"esc", sc(0x01), sc(0x81)},
    {"1", sc(0x02), sc(0x82)},
    {"2", sc(0x03), sc(0x83)},
    {"3", sc(0x04), sc(0x84)},
    {"4", sc(0x05), sc(0x85)},
    {"5", sc(0x06), sc(0x86)},
    {"6", sc(0x07), sc(0x87)},
    {"7", sc(0x08), sc(0x88)},
    {"8", sc(0x09), sc(0x89)},
    {"9", sc(0x0A), sc(0x8A)},
    {"0", sc(0x0B), sc(0x8B)},
    {"minus", sc(0x0C), sc(0x8C)},
    {"equals", sc(0x0D), sc(0x8D)},
    {"backspace", sc(0x0E), sc(0x8E)},
    {"tab", sc(0x0F), sc(0x8F)},
    {"q", sc(0x10), sc(0x90)},
    {"w", sc(0x11), sc(0x91)},
    {"e", sc(0x12), sc(0x92)},
    {"r", sc(0x13), sc(0x93)},
    {"t", sc(0x14), sc(0x94)},
    {"y", sc(0x15), sc(0x95)},
    {"u", sc(0x16), sc(0x96)},
    {"i", sc(0x17), sc(0x97)},
    {"o", sc(0x18), sc(0x98)},
    {"p", sc(0x19), sc(0x99)},
    {"lbracket", sc(0x1A), sc(0x9A)},
    {"rbracket", sc(0x1B), sc(0x9B)},
    {"enter", sc(0x1C), sc(0x9C)},
    {"lctrl", sc(0x1D), sc(0x9D)},
    {"a", sc(0x1E), sc(0x9E)},
    {"s", sc(0x1F), sc(0x9F)},
    {"d", sc(0x20), sc(0xA0)},
    {"f", sc(0x21), sc(0xA1)},
    {"g", sc(0x22), sc(0xA2)},
    {"h", sc(0x23), sc(0xA3)},
    {"j", sc(0x24), sc(0xA4)},
    {"k", sc(0x25), sc(0xA5)},
    {"l", sc(0x26), sc(0xA6)},
    {"semicolon", sc(0x27), sc(0xA7)},
    {"quote", sc(0x28), sc(0xA8)},
    {"grave", sc(0x29), sc(0xA9)},
    {"lshift", sc(0x2A), sc(0xAA)},
    {"backslash", sc(0x2B), sc(0xAB)},
    {"z", sc(0x2C), sc(0xAC)},
    {"x", sc(0x2D), sc(0xAD)},
    {"c", sc(0x2E), sc(0xAE)},
    {"v", sc(0x2F), sc(0xAF)},
    {"b", sc(0x30), sc(0xB0)},
    {"n", sc(0x31), sc(0xB1)},
    {"m", sc(0x32), sc(0xB2)},
    {"comma", sc(0x33), sc(0xB3)},
    {"period", sc(0x34), sc(0xB4)},
    {"slash", sc(0x35), sc(0xB5)},
    {"rshift", sc(0x36), sc(0xB6)},
    {"kp_multiply", sc(0x37), sc(0xB7)},
    {"lalt", sc(0x38), sc(0xB8)},
    {"space", sc(0x39), sc(0xB9)},
    {"capslock", sc(0x3A), sc(0xBA)},
    {"f1", sc(0x3B), sc(0xBB)},
    {"f2", sc(0x3C), sc(0xBC)},
    {"f3", sc(0x3D), sc(0xBD)},
    {"f4", sc(0x3E), sc(0xBE)},
    {"f5", sc(0x3F), sc(0xBF)},
    {"f6", sc(0x40), sc(0xC0)},
    {"f7", sc(0x41), sc(0xC1)},
    {"f8", sc(0x42), sc(0xC2)},
    {"f9", sc(0x43), sc(0xC3)},
    {"f10", sc(0x44), sc(0xC4)},
    {"numlock", sc(0x45), sc(0xC5)},
    {"scrolllock", sc(0x46), sc(0xC6)},
    {"kp_7", sc(0x47), sc(0xC7)},
    {"kp_8", sc(0x48), sc(0xC8)},
    {"kp_9", sc(0x49), sc(0xC9)},
    {"kp_minus", sc(0x4A), sc(0xCA)},
    {"kp_4", sc(0x4B), sc(0xCB)},
    {"kp_5", sc(0x4C), sc(0xCC)},
    {"kp_6", sc(0x4D), sc(0xCD)},
    {"kp_plus", sc(0x4E), sc(0xCE)},
    {"kp_1", sc(0x4F), sc(0xCF)},
    {"kp_2", sc(0x50), sc(0xD0)},
    {"kp_3", sc(0x51), sc(0xD1)},
    {"kp_0", sc(0x52), sc(0xD2)},
    {"kp_period", sc(0x53), sc(0xD3)},
    {"f11", sc(0x57), sc(0xD7)},
    {"f12", sc(0x58), sc(0xD8)},
    {"kp_enter", sc(0xE0, 0x1C), sc(0xE0, 0x9C)},
    {"rctrl", sc(0xE0, 0x1D), sc(0xE0, 0x9D)},
    {"kp_divide", sc(0xE0, 0x35), sc(0xE0, 0xB5)},
    {"ralt", sc(0xE0, 0x38), sc(0xE0, 0xB8)},
    {"home", sc(0xE0, 0x47), sc(0xE0, 0xC7)},
    {"up", sc(0xE0, 0x48), sc(0xE0, 0xC8)},
    {"pgup", sc(0xE0, 0x49), sc(0xE0, 0xC9)},
    {"left", sc(0xE0, 0x4B), sc(0xE0, 0xCB)},
    {"right", sc(0xE0, 0x4D), sc(0xE0, 0xCD)},
    {"end", sc(0xE0, 0x4F), sc(0xE0, 0xCF)},
    {"down", sc(0xE0, 0x50), sc(0xE0, 0xD0)},
    {"pgdn", sc(0xE0, 0x51), sc(0xE0, 0xD1)},
    {"insert", sc(0xE0, 0x52), sc(0xE0, 0xD2)},
    {"delete", sc(0xE0, 0x53), sc(0xE0, 0xD3)},
    // Pause sends its whole make and break sequence on press, and nothing on
    // release; Print Screen wraps its code in a fake left Shift.
    {"pause", sc(0xE1, 0x1D, 0x45, 0xE1, 0x9D, 0xC5), sc()},
    {"printscreen", sc(0xE0, 0x2A, 0xE0, 0x37), sc(0xE0, 0xB7, 0xE0, 0xAA)},
};

// Taken from the array itself, so a row added to KEYS reaches the callers of key_table() with
// nothing else to change.
constexpr int KEY_COUNT = int(sizeof KEYS / sizeof KEYS[0]);

// What each key of a US keyboard types, plain and with Shift (0: nothing).
struct CharKey {
    // Must match a name in KEYS. The compiler does not check this; a misspelt name makes
    // key_for_char return false for both characters of the row.
    const char* key;
    char plain;
    char shifted;
};

// No character stands in two rows, so their order does not affect the result. Keypad keys have no
// rows: '*' is Shift with 8, not kp_multiply.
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

// Folds ASCII letters only, whatever the locale; other characters, those above 7Fh included, pass
// unchanged.
char lower(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }

bool same_name(std::string_view a, std::string_view b)
{
    // Keeps the loop inside both names, and keeps "f1" from matching the start of "f10".
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (lower(a[i]) != lower(b[i])) return false;
    return true;
}

}  // namespace

// A linear search whose result points into the constant table, so it stays valid for the whole run
// and callers may keep it, as TypedChar does.
const Key* key_by_name(std::string_view name)
{
    // By reference, since the address of a loop copy would dangle once returned.
    for (const Key& key : KEYS)
        if (same_name(key.name, name)) return &key;
    return nullptr;
}

// Returned by value, as no table row stands behind it. The caller must keep `make` within
// 01h..7Fh: from 80h up the OR changes nothing, and press and release would send the same byte.
Key key_from_scan_code(uint8_t make)
{
    // For example, 1Eh gives a release of 9Eh, the same bytes as the row for "a".
    return Key{"scan", sc(make), sc(make | 0x80)};
}

bool key_for_char(char c, TypedChar& out)
{
    // Space and Tab hold 0 as their shifted character, so without this test a NUL would match the
    // Space row.
    if (c == 0) return false;
    for (const CharKey& row : CHAR_KEYS) {
        if (c != row.plain && c != row.shifted) continue;
        out.key = key_by_name(row.key);
        // 'A' matches the "a" row by its shifted column and sets this; 'a' matches by the plain
        // one and clears it.
        out.shift = c == row.shifted;
        // typed_bytes in the script parser dereferences the key without a test, relying on this
        // result having been true.
        return out.key != nullptr;
    }
    return false;
}

// A view of the constant table, not a copy; its pointer stays valid for the whole run.
KeyTable key_table() { return KeyTable{KEYS, KEY_COUNT}; }
