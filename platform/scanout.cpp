// The picture as the monitor shows it, computed the way the CRT controller
// scans video memory: row by row from the start address, four planes fetched
// at each character clock, with the line compare restarting at address 0.
//
//   graphics        GC 06h bit 0 (text mode shows no picture here)
//   start address   CRTC 0Ch/0Dh as the last retrace start latched them,
//                   in memory-address (MA) units
//   row pitch       2 x CRTC 13h MA units
//   MA to address   MA << 2 doubleword (14h bit 6), MA << 1 word (17h bit 6
//                   clear), MA byte mode; addresses are plane offsets
//   a row           CRTC 01h + 1 character clocks, 4 pixels each (planes 0-3)
//   lines per row   (09h & 1Fh) + 1, twice that with 09h bit 7 (double scan)
//   lines shown     vertical display end (12h, 07h bit 1, 07h bit 6) + 1
//   line compare    18h, 07h bit 4, 09h bit 6: the next scan line is row 0 at MA 0
//
// Every graphics picture is read as 256-colour pixels: the one kind of
// graphics mode the BIOS here sets. Panning and the attribute palette are at
// their mode 13h values in every mode the programs use and are not applied.
#include <algorithm>
#include <cstring>

#include "platform/devices.h"
#include "platform/machine.h"
#include "platform/vga_regs.h"

namespace pc {
namespace {

constexpr uint32_t ADDRESS_MASK = 0xFFFF;  // a plane offset
constexpr int PIXELS_PER_CHAR = 4;

struct ScanGeometry {
    uint32_t start;       // MA of the first row
    uint32_t pitch;       // MA units per row
    int address_shift;    // 0 byte, 1 word, 2 doubleword
    int chars;            // character clocks per row that fit the frame
    int lines_per_row;
    int lines_shown;
    int line_compare;
};

ScanGeometry read_geometry()
{
    const uint8_t* crtc = vga.crtc;
    const uint8_t overflow = crtc[CRTC_OVERFLOW];
    const uint8_t max_scan = crtc[CRTC_MAX_SCAN_LINE];
    ScanGeometry g{};
    g.start = vga.start_latched;
    g.pitch = 2u * crtc[CRTC_OFFSET];
    if ((crtc[CRTC_UNDERLINE] & UNDERLINE_DOUBLEWORD) != 0) g.address_shift = 2;
    else if ((crtc[CRTC_MODE_CONTROL] & MODE_CONTROL_BYTE) == 0) g.address_shift = 1;
    else g.address_shift = 0;
    g.chars = std::min(crtc[CRTC_HDISPLAY_END] + 1, SCAN_MAX_WIDTH_PX / PIXELS_PER_CHAR);
    g.lines_per_row = ((max_scan & MAX_SCAN_LINES_MASK) + 1) * ((max_scan & MAX_SCAN_DOUBLE) != 0 ? 2 : 1);
    g.lines_shown = (crtc[CRTC_VDISPLAY_END] | ((overflow & OVERFLOW_VDE8) != 0 ? 0x100 : 0) |
                     ((overflow & OVERFLOW_VDE9) != 0 ? 0x200 : 0)) + 1;
    g.line_compare = crtc[CRTC_LINE_COMPARE] | ((overflow & OVERFLOW_LC8) != 0 ? 0x100 : 0) |
                     ((max_scan & MAX_SCAN_LC9) != 0 ? 0x200 : 0);
    return g;
}

// Character clocks `first`..`first + count - 1` of the row whose first
// character clock is at `ma`, into the row `out`.
void scan_row(uint8_t* out, uint32_t ma, const ScanGeometry& g, int first, int count)
{
    out += PIXELS_PER_CHAR * first;
    ma += uint32_t(first);
    const uint32_t start = (ma << g.address_shift) & ADDRESS_MASK;
    const uint32_t last = start + (uint32_t(count - 1) << g.address_shift);
    if (g.address_shift == 2 && vga_memory.chained_current && last <= ADDRESS_MASK - 3) {
        // Doubleword mode reads the four planes at plane offsets 4 apart,
        // which are the chained bytes in order: while a recorder watches,
        // its copy of them has the row side by side.
        std::memcpy(out, vga_memory.chained + start, size_t(PIXELS_PER_CHAR) * size_t(count));
        return;
    }
    vram_planes_catch_up();
    const uint8_t* planes = vga_memory.planes;
    if (g.address_shift == 0 && last <= ADDRESS_MASK) {
        // Byte mode: consecutive plane offsets, which the interleave lays side by side.
        std::memcpy(out, planes + 4 * start, size_t(PIXELS_PER_CHAR) * size_t(count));
        return;
    }
    if (last <= ADDRESS_MASK) {
        const uint32_t stride = 4u << g.address_shift;
        const uint8_t* src = planes + 4 * start;
        for (int c = 0; c < count; ++c) std::memcpy(out + 4 * c, src + stride * uint32_t(c), 4);
        return;
    }
    for (int c = 0; c < count; ++c) {
        const uint32_t address = ((ma + uint32_t(c)) << g.address_shift) & ADDRESS_MASK;
        std::memcpy(out + 4 * c, planes + 4 * address, 4);
    }
}

// The memory address (MA) of picture row y's first character clock.
uint32_t row_address(const ScanGeometry& g, int y)
{
    // A row shows what its first scan line shows.
    const int line = y * g.lines_per_row;
    return line <= g.line_compare ? g.start + uint32_t(y) * g.pitch
                                  : uint32_t((line - g.line_compare - 1) / g.lines_per_row) * g.pitch;
}

// The frame's size and colours, and the pixels of rows y0..y1 - 1 from
// character clock c0 to c1 - 1 (clipped to the frame).
void scan(ScanFrame& out, int y0, int y1, int c0, int c1)
{
    const bool graphics = (vga.gc[GC_MISC] & GC_MISC_GRAPHICS) != 0;
    out.graphics = graphics;
    if (!graphics) {
        out.width = 0;
        out.height = 0;
        return;
    }
    const ScanGeometry g = read_geometry();
    out.width = PIXELS_PER_CHAR * g.chars;
    out.height = std::min(g.lines_shown / g.lines_per_row, SCAN_MAX_HEIGHT_PX);
    y0 = std::max(y0, 0);
    y1 = std::min(y1, out.height);
    c0 = std::max(c0, 0);
    c1 = std::min(c1, g.chars);
    for (int y = y0; y < y1 && c0 < c1; ++y)
        scan_row(out.pixels + size_t(y) * size_t(out.width), row_address(g, y), g, c0, c1 - c0);
    const uint8_t mask = vga.pel_mask;
    out.pel_mask = mask;
    if (mask == 0xFF) std::memcpy(out.palette, vga.dac, sizeof out.palette);
    else
        for (int i = 0; i < 256; ++i) std::memcpy(out.palette[i], vga.dac[i & mask], 3);
}

}  // namespace

void scanout(ScanFrame& out) { scan(out, 0, SCAN_MAX_HEIGHT_PX, 0, SCAN_MAX_WIDTH_PX / PIXELS_PER_CHAR); }

void scanout_window(ScanFrame& out, int x, int y, int width, int height)
{
    if (width <= 0 || height <= 0) x = y = width = height = 0;
    scan(out, y, y + height, x / PIXELS_PER_CHAR, (x + width + PIXELS_PER_CHAR - 1) / PIXELS_PER_CHAR);
}

void picture_rows_changed(uint64_t since, int& first, int& end)
{
    first = 0;
    end = SCAN_MAX_HEIGHT_PX;
    uint32_t low = 0, high = 0;
    if (!picture_touched(since, low, high)) return;
    if (low >= high) {
        end = 0;
        return;
    }
    // In doubleword mode, as mode 13h has it, chained offset n is character
    // clock n / 4; elsewhere a store's rows are not worked out.
    const ScanGeometry g = read_geometry();
    if (g.address_shift != 2 || (low == 0 && high > ADDRESS_MASK)) return;
    const uint32_t row_bytes = uint32_t(PIXELS_PER_CHAR * g.chars);
    const int rows = std::min(g.lines_shown / g.lines_per_row, SCAN_MAX_HEIGHT_PX);
    int touched_first = 0, touched_end = 0;
    for (int y = 0; y < rows; ++y) {
        const uint32_t at = (row_address(g, y) << 2) & ADDRESS_MASK;
        // A row that wraps round the end of memory counts as all of it.
        const bool touched = at + row_bytes > ADDRESS_MASK + 1 || (at < high && low < at + row_bytes);
        if (!touched) continue;
        if (touched_end == 0) touched_first = y;
        touched_end = y + 1;
    }
    first = touched_first;
    end = touched_end;
}

bool picture_changed()
{
    // A watched run of stores counts its change as it ends.
    vram_direct_end();
    const bool changed = vga_memory.changed;
    vga_memory.changed = false;
    return changed;
}

}  // namespace pc
