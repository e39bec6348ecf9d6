// The keyboard as the script names it: one table of every key with the
// scan code set 1 bytes it sends, and beside it the characters `type` can
// produce. The window maps its own keys onto these.
#pragma once

#include <cstdint>
#include <string_view>

// Up to six scan code bytes, one IRQ 1 each (Pause sends six).
struct ScanBytes {
    uint8_t count = 0;
    uint8_t byte[6] = {};
};

struct Key {
    const char* name;      // as the script writes it
    ScanBytes make;        // on press (and again on auto-repeat)
    ScanBytes release;     // on release; empty for Pause
};

// The key a script name stands for, ignoring case; nullptr when none does.
const Key* key_by_name(std::string_view name);

// `scan HH`: a key made up for a one-byte make code 01h..7Fh, breaking
// with HH | 80h.
Key key_from_scan_code(uint8_t make);

// The key that types `c` on a US layout, and whether it needs Shift.
struct TypedChar {
    const Key* key = nullptr;
    bool shift = false;
};

// False for characters no key types (controls, anything outside ASCII).
bool key_for_char(char c, TypedChar& out);

// All keys of the table, for those who walk it.
struct KeyTable {
    const Key* keys;
    int count;
};
KeyTable key_table();
