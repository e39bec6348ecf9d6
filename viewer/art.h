// The four built-in pictures, compiled into ktv from viewer/art/*.pcx by
// the build (tools/main_embed.cpp writes the arrays).
//
// Each screen's array holds its PCX file and one byte more, and its length
// counts that byte: the decoder takes the palette from the 768 bytes that
// end one byte before the length it is given.
#pragma once

#include <cstdint>

extern const uint8_t panel_pcx[];
extern const int32_t panel_pcx_length;
extern const uint8_t help_pcx[];
extern const int32_t help_pcx_length;
extern const uint8_t dir_pcx[];
extern const int32_t dir_pcx_length;

// First the font sheet's PCX file, then zeros up to the end; the program
// overwrites it with the decoded sheet at start-up.
constexpr int FONT_SCREEN_SIZE = 64000;
extern uint8_t font_screen[FONT_SCREEN_SIZE];
