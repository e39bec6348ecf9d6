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

// Through the co-processor: eight 64-bit integers loaded onto its stack and
// stored back, the last loaded first, so a block goes out back to front.
static void present_fpu(const uint8_t* frame)
{
    for (uint32_t block = 0; block < FRAME_BYTES; block += 64) {
        uint64_t stack[8];
        std::memcpy(stack, frame + block, sizeof stack);
        for (int i = 7; i >= 0; --i) vram_write64(block + uint32_t(i) * 8, stack[i]);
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
