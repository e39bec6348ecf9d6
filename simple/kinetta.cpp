// KINETTA from start to end: the command line, the load, the unchained mode
// in the picture's palette, then a console read for every key.
#include "simple/kinetta.h"

#include <cstddef>
#include <cstdio>
#include <cstring>

#include "pcx/pcx.h"
#include "platform/pc.h"
#include "simple/pixels.h"

namespace {

constexpr int EXIT_FAILED = 1;
constexpr char EXTENSION[] = ".pcx";
constexpr int EXTENSION_LENGTH = 4;
constexpr int TILE_SIZE = 64;
constexpr int32_t SHEET_WIDTH = 256;  // source rows lie this far apart, whatever the picture's width

constexpr int KEY_ESC = 27;
constexpr int KEY_GRAVE = 96;
constexpr int KEY_TILDE = 126;

// A tile key and the top left corner of its tile in the picture.
struct TileKey {
    char key;
    int16_t src_x, src_y;
};

constexpr TileKey TILE_KEYS[16] = {
    {'1', 0, 0},   {'2', 64, 0},   {'3', 128, 0},   {'4', 192, 0},
    {'Q', 0, 64},  {'W', 64, 64},  {'E', 128, 64},  {'R', 192, 64},
    {'A', 0, 128}, {'S', 64, 128}, {'D', 128, 128}, {'F', 192, 128},
    {'Z', 0, 192}, {'X', 64, 192}, {'C', 128, 192}, {'V', 192, 192},
};

char file_name[FILE_NAME_SIZE] = "";
PcxImage picture = {};

bool form_file_name(const char* argument)
{
    return kinetta_file_name(argument, file_name, sizeof file_name);
}

// DOS 08h: one character from the console without echo; an extended key
// comes as 0, then its scan code as the next character.
int read_character()
{
    PcRegs regs;
    regs.ax = 0x0800;
    pc_interrupt(0x21, regs);
    return regs.al();
}

void set_text_mode()
{
    PcRegs regs;
    regs.ax = 0x0003;  // AH = 00h: set video mode 3
    pc_interrupt(0x10, regs);
}

const TileKey* find_tile(int character)
{
    for (const TileKey& t : TILE_KEYS)
        if (t.key == character) return &t;
    return nullptr;
}

// The picture reaches the tile's right and bottom edges.
bool passes_size_test(const TileKey& t)
{
    return picture.header.xmax >= t.src_x + TILE_SIZE - 1 && picture.header.ymax >= t.src_y + TILE_SIZE - 1;
}

// With rows taken 256 apart, a picture narrower than that can pass the size
// test with a tile whose last rows lie beyond its pixels. Such a tile is not
// drawn, like one that fails the size test.
bool lies_within_pixels(const TileKey& t)
{
    const int64_t width = int64_t(picture.header.xmax) - picture.header.xmin + 1;
    const int64_t height = int64_t(picture.header.ymax) - picture.header.ymin + 1;
    const int64_t last = int64_t(t.src_y + TILE_SIZE - 1) * SHEET_WIDTH + t.src_x + TILE_SIZE - 1;
    return last < width * height;
}

void show_tile(const TileKey& t)
{
    if (!passes_size_test(t) || !lies_within_pixels(t)) return;
    put_rect(0, 0, t.src_x, t.src_y, TILE_SIZE, TILE_SIZE, SHEET_WIDTH, picture.pixels);
}

// The palette is not sent again: the first load's stays in force. The file
// is read beside the picture shown, which a file that cannot be loaded
// leaves as it is.
void reload()
{
    PcxImage reloaded = {};
    if (pcx_load(file_name, &reloaded) != 0) return;
    pcx_free(&picture);
    picture = reloaded;
}

int to_upper(int character)
{
    return character >= 'a' && character <= 'z' ? character - 'a' + 'A' : character;
}

}  // namespace

void put_rect(int32_t dest_x, int32_t dest_y, int32_t src_x, int32_t src_y, int32_t width, int32_t height,
              int32_t stride, const uint8_t* src)
{
    for (int32_t r = 0; r < height; ++r)
        for (int32_t c = 0; c < width; ++c)
            mx_put_pixel(dest_y + r, dest_x + c, src[std::ptrdiff_t(src_y + r) * stride + src_x + c]);
}

// A directory's dot counts too. A name cut to fit would open some other
// file, so one that does not fit is refused.
bool kinetta_file_name(const char* argument, char* name, size_t size)
{
    if (size == 0) return false;
    name[0] = '\0';
    const size_t length = std::strlen(argument);
    const bool append = std::strchr(argument, '.') == nullptr;
    if (length + (append ? EXTENSION_LENGTH : 0) >= size) return false;
    std::memcpy(name, argument, length + 1);
    if (append) std::memcpy(name + length, EXTENSION, sizeof EXTENSION);
    return true;
}

int kinetta_main(int argc, char** argv)
{
    if (argc < 2) {
        std::printf("\n   Usage: KINETTA <PCXFILENAME>\n");
        return EXIT_FAILED;
    }
    if (!form_file_name(argv[1])) {
        std::printf("\nFile name too long (at most %d characters, or %d without a \".\", as \"%s\" is then "
                    "added): %s\n",
                    FILE_NAME_SIZE - 1, FILE_NAME_SIZE - 1 - EXTENSION_LENGTH, EXTENSION, argv[1]);
        return EXIT_FAILED;
    }
    if (pcx_load(file_name, &picture) == -1) {
        std::printf("\nError loading %s\n", file_name);
        return EXIT_FAILED;
    }
    mx_set_mode(0);
    mx_set_palette(picture.palette.rgb);
    for (;;) {
        const int character = read_character();
        if (character == KEY_ESC) {
            pcx_free(&picture);
            set_text_mode();
            return 0;
        }
        const int key = to_upper(character);
        if (const TileKey* t = find_tile(key)) {
            show_tile(*t);
        } else if (key == KEY_GRAVE || key == KEY_TILDE) {
            reload();
        }
    }
}
