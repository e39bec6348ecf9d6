// Back buffer, mode setting and presentation, over the VGA's ports, the
// video memory window and the BIOS.
#include "vga/vga.h"

#include <cstdlib>
#include <cstring>

#include "platform/pc.h"

namespace {

constexpr uint16_t INPUT_STATUS_1 = 0x3DA;
constexpr uint8_t VERTICAL_RETRACE = 0x08;
constexpr int FRAME_BYTES = 64000;

}  // namespace

uint8_t* back_buffer = nullptr;
int32_t back_buffer_height = 0;

int32_t page_offset[2] = {80, 19280};
int32_t visible_page = 0;
int32_t hidden_page = 1;
int32_t has_fpu = 0;
int32_t present_sync = 1;
int32_t fade_steps = 64;
int32_t fade_remaining = 0;

uint8_t* back_buffer_alloc(int32_t rows)
{
    if (back_buffer != nullptr) back_buffer_free();
    back_buffer = rows > 0 ? static_cast<uint8_t*>(std::malloc(size_t(rows) * 320)) : nullptr;
    back_buffer_height = back_buffer != nullptr ? rows : 0;
    return back_buffer;
}

void back_buffer_free()
{
    if (back_buffer == nullptr) return;
    std::free(back_buffer);
    back_buffer = nullptr;
    back_buffer_height = 0;
}

void vga_set_mode(int32_t mode)
{
    PcRegs regs;
    regs.ax = uint16_t(mode & 0xFF);  // AH = 00h: set video mode
    pc_interrupt(0x10, regs);
}

int32_t vga_has_fpu()
{
    PcRegs regs;
    pc_interrupt(0x11, regs);
    has_fpu = (regs.ax & 0x0002) != 0 ? 1 : 0;
    return has_fpu;
}

void vga_wait_retrace()
{
    while (port_in(INPUT_STATUS_1) & VERTICAL_RETRACE) {
    }
    while (!(port_in(INPUT_STATUS_1) & VERTICAL_RETRACE)) {
    }
}

// One `fild qword`: 64-bit integers pass through the co-processor unchanged.
static uint64_t load_qword(const uint8_t* p)
{
    uint64_t value;
    std::memcpy(&value, p, sizeof value);
    return value;
}

// Through the co-processor: eight 64-bit integers loaded onto its stack and
// stored back, the last loaded first, so a block goes out back to front.
// The eight are values, not an array: an array is copied in 16-byte pieces
// and read back 8 bytes at a time, and every read waits for its piece.
static void present_fpu(const uint8_t* frame)
{
    for (uint32_t block = 0; block < FRAME_BYTES; block += 64) {
        const uint8_t* src = frame + block;
        const uint64_t st0 = load_qword(src), st1 = load_qword(src + 8), st2 = load_qword(src + 16),
                       st3 = load_qword(src + 24), st4 = load_qword(src + 32), st5 = load_qword(src + 40),
                       st6 = load_qword(src + 48), st7 = load_qword(src + 56);
        vram_write64(block + 56, st7);
        vram_write64(block + 48, st6);
        vram_write64(block + 40, st5);
        vram_write64(block + 32, st4);
        vram_write64(block + 24, st3);
        vram_write64(block + 16, st2);
        vram_write64(block + 8, st1);
        vram_write64(block, st0);
    }
}

// Without a co-processor the widest move is 4 bytes: one `rep movsd`.
static void present_dwords(const uint8_t* frame)
{
    vram_write_block(0, frame, FRAME_BYTES);
}

void vga_present(const uint8_t* frame)
{
    if (present_sync) vga_wait_retrace();
    if (has_fpu == 1) present_fpu(frame);
    else present_dwords(frame);
}
