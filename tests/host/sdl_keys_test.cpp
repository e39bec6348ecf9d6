// The window's keys: each key of the script's table at exactly one SDL
// scancode, so a misspelt name in the window's table shows up as a key the
// window cannot press.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "host/sdl_keys.h"

namespace {

TEST(SdlKeys, EveryKeyOfTheTableHasAScancodeOfItsOwn)
{
    std::map<const Key*, int> scancodes;
    for (int s = 0; s < SDL_NUM_SCANCODES; ++s) {
        const Key* key = sdl_key_by_scancode(SDL_Scancode(s));
        if (key == nullptr) continue;
        EXPECT_TRUE(scancodes.emplace(key, s).second) << key->name << " at " << s << " and " << scancodes[key];
    }
    const KeyTable table = key_table();
    EXPECT_EQ(int(scancodes.size()), table.count);
    for (int i = 0; i < table.count; ++i)
        EXPECT_EQ(scancodes.count(&table.keys[i]), 1u) << table.keys[i].name << " has no scancode";
    EXPECT_STREQ(sdl_key_by_scancode(SDL_SCANCODE_APOSTROPHE)->name, "quote");
    EXPECT_STREQ(sdl_key_by_scancode(SDL_SCANCODE_NUMLOCKCLEAR)->name, "numlock");
    EXPECT_STREQ(sdl_key_by_scancode(SDL_SCANCODE_KP_ENTER)->name, "kp_enter");
    EXPECT_EQ(sdl_key_by_scancode(SDL_SCANCODE_LGUI), nullptr);
    EXPECT_EQ(sdl_key_by_scancode(SDL_SCANCODE_UNKNOWN), nullptr);
}

}  // namespace
