// The key table: every name the scripts know, the bytes each key sends
// and the characters of `type`.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "script/keys.h"

namespace {

// Copies only the first `count` bytes, so whatever lies past them in the array takes no part in a
// comparison. Widening to int makes a failed check print numbers rather than characters.
std::vector<int> bytes(const ScanBytes& s) { return std::vector<int>(s.byte, s.byte + s.count); }

TEST(KeyTable, KnowsEveryNameOfTheScriptFormat)
{
    std::vector<std::string> names = {
        "esc", "minus", "equals", "backspace", "tab", "lbracket", "rbracket", "enter", "lctrl",
        "semicolon", "quote", "grave", "lshift", "backslash", "comma", "period", "slash", "rshift",
        "kp_multiply", "lalt", "space", "capslock", "numlock", "scrolllock", "kp_minus", "kp_plus",
        "kp_period", "kp_enter", "rctrl", "kp_divide", "ralt", "home", "up", "pgup", "left", "right",
        "end", "down", "pgdn", "insert", "delete", "pause", "printscreen"};
    for (char c : std::string("1234567890qwertyuiopasdfghjklzxcvbnm")) names.push_back(std::string(1, c));
    for (int i = 1; i <= 12; ++i) names.push_back("f" + std::to_string(i));
    for (int i = 0; i <= 9; ++i) names.push_back("kp_" + std::to_string(i));
    for (const std::string& name : names) EXPECT_NE(key_by_name(name), nullptr) << name;
    // The lookups above catch a missing name; this count catches a row added to the table but not
    // listed here. The list comes to 43 + 36 + 12 + 10 = 101 names, so a new key has to be added
    // in both places.
    EXPECT_EQ(key_table().count, int(names.size()));
    EXPECT_EQ(key_by_name("f13"), nullptr);
    EXPECT_EQ(key_by_name("scan"), nullptr);
    // Comparing pointers shows that case is ignored and that both spellings reach the same entry.
    EXPECT_EQ(key_by_name("ESC"), key_by_name("esc"));
}

TEST(KeyTable, SendsTheScanCodesOfAnAtKeyboard)
{
    // Pause has an empty release, as its make sequence already holds the break codes. Print Screen
    // releases its two codes in reverse order: 2A, 37 down, then B7, AA up.
    const struct {
        const char* name;
        std::vector<int> make, release;
    } cases[] = {
        {"esc", {0x01}, {0x81}},
        {"0", {0x0B}, {0x8B}},
        {"q", {0x10}, {0x90}},
        {"enter", {0x1C}, {0x9C}},
        {"a", {0x1E}, {0x9E}},
        {"m", {0x32}, {0xB2}},
        {"space", {0x39}, {0xB9}},
        {"f10", {0x44}, {0xC4}},
        {"f11", {0x57}, {0xD7}},
        {"f12", {0x58}, {0xD8}},
        {"kp_0", {0x52}, {0xD2}},
        {"kp_7", {0x47}, {0xC7}},
        {"kp_enter", {0xE0, 0x1C}, {0xE0, 0x9C}},
        {"kp_divide", {0xE0, 0x35}, {0xE0, 0xB5}},
        {"rctrl", {0xE0, 0x1D}, {0xE0, 0x9D}},
        {"up", {0xE0, 0x48}, {0xE0, 0xC8}},
        {"delete", {0xE0, 0x53}, {0xE0, 0xD3}},
        {"pause", {0xE1, 0x1D, 0x45, 0xE1, 0x9D, 0xC5}, {}},
        {"printscreen", {0xE0, 0x2A, 0xE0, 0x37}, {0xE0, 0xB7, 0xE0, 0xAA}},
    };
    for (const auto& c : cases) {
        const Key* key = key_by_name(c.name);
        // The key is dereferenced next, so a missing one must end the test here.
        ASSERT_NE(key, nullptr) << c.name;
        EXPECT_EQ(bytes(key->make), c.make) << c.name;
        EXPECT_EQ(bytes(key->release), c.release) << c.name;
    }
}

// A typo in one row of the table shows up here: every ordinary key breaks
// with its make code plus 80h, after the same prefix, and no two keys share
// a code.
TEST(KeyTable, BreakCodesFollowTheMakeCodesAndNoCodeIsShared)
{
    std::set<std::vector<int>> makes;
    const KeyTable table = key_table();
    for (int i = 0; i < table.count; ++i) {
        const Key& key = table.keys[i];
        // Whole sequences are compared, so Enter (1C) and keypad Enter (E0 1C) count as different.
        // This comes before the skip below, so Pause and Print Screen are held to it too.
        EXPECT_TRUE(makes.insert(bytes(key.make)).second) << key.name;
        if (std::string(key.name) == "pause" || std::string(key.name) == "printscreen") continue;
        ASSERT_GE(key.make.count, 1) << key.name;
        // The same index is used on both sequences below, so their lengths must agree and be at
        // least one; an empty make would give index -1.
        ASSERT_EQ(key.make.count, key.release.count) << key.name;
        const int last = key.make.count - 1;
        // With the top bit clear in the make, the OR below is the same as adding 80h: 48h gives
        // C8h.
        EXPECT_LT(key.make.byte[last], 0x80) << key.name;
        EXPECT_EQ(key.release.byte[last], key.make.byte[last] | 0x80) << key.name;
        if (key.make.count == 2) {
            EXPECT_EQ(key.make.byte[0], 0xE0) << key.name;
            EXPECT_EQ(key.release.byte[0], 0xE0) << key.name;
        }
    }
}

TEST(KeyTable, ScanNamesAnyOneByteMakeCode)
{
    const Key key = key_from_scan_code(0x5A);
    EXPECT_EQ(bytes(key.make), std::vector<int>{0x5A});
    EXPECT_EQ(bytes(key.release), std::vector<int>{0xDA});
}

TEST(TypedChars, FollowTheUsLayout)
{
    const struct {
        char c;
        const char* key;
        bool shift;
    } cases[] = {
        {'a', "a", false}, {'A', "a", true}, {'1', "1", false}, {'!', "1", true},
        {'@', "2", true}, {'-', "minus", false}, {'_', "minus", true}, {'"', "quote", true},
        {'\'', "quote", false}, {'~', "grave", true}, {'|', "backslash", true}, {'?', "slash", true},
        {' ', "space", false}, {'\t', "tab", false}, {'{', "lbracket", true}, {':', "semicolon", true},
    };
    for (const auto& c : cases) {
        TypedChar typed;
        ASSERT_TRUE(key_for_char(c.c, typed)) << c.c;
        EXPECT_STREQ(typed.key->name, c.key) << c.c;
        EXPECT_EQ(typed.shift, c.shift) << c.c;
    }
}

TEST(TypedChars, EveryPrintableAsciiCharacterAndNothingElse)
{
    // 20h to 7Eh, 95 characters; 7Fh is DEL and belongs to the refused ones below.
    for (int c = 0x20; c < 0x7F; ++c) {
        TypedChar typed;
        EXPECT_TRUE(key_for_char(char(c), typed)) << c;
    }
    // A sample from outside the range. Tab (09h) is left out because it is accepted, as the test
    // above shows, while line feed and carriage return are refused. Where char is signed, 80h and
    // E9h arrive as negative values.
    for (int c : {0x00, 0x01, 0x0A, 0x0D, 0x7F, 0x80, 0xE9}) {
        TypedChar typed;
        EXPECT_FALSE(key_for_char(char(c), typed)) << c;
    }
}

}  // namespace
