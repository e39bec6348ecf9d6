// The video memory window at A0000h: 64 KB of CPU addresses over the four
// 64 KB planes, through the sequencer's map mask and memory mode and the
// graphics controller's read map select.
//
//   chain-4 on (mode 13h)  byte n is plane n & 3 at plane offset n & ~3; a
//                          write lands only if the map mask enables that plane
//   chain-4 off            byte n is plane offset n of every plane the map mask
//                          enables (writes), of the read map select's plane (reads)
//
// The planes are one interleaved array, plane offset k of plane p at 4k + p,
// so four neighbouring chained bytes sit side by side, and a write to all
// planes at once is one 32-bit store. The programs present a whole frame at
// every retrace and clear all of memory on a mode set: block writes to every
// plane take the wide paths below, everything else the byte-by-byte one.
//
// While a recorder watches, the chained bytes are kept side by side as well
// (vga_memory.chained), and a frame copy's wide stores go there alone: a
// copy that stores what is there already stores nothing, and the planes
// take what changed only when something else reads or writes them.
#include <algorithm>
#include <bit>
#include <cstring>

#include "platform/devices.h"
#include "platform/pc.h"
#include "platform/vga_regs.h"

namespace pc {

VgaMemory vga_memory = {};
uint8_t vram_direct = 0;
uint32_t vram_watched_low = 0xFFFFFFFF, vram_watched_end = 0;
uint32_t vram_watched_stores = 0;
PictureSpans picture_spans = {};

}  // namespace pc

namespace {

using pc::vga;
using pc::vga_memory;

static_assert(std::endian::native == std::endian::little,
              "multi-byte stores are laid down as the x86 does, low byte first");

constexpr uint32_t WINDOW_BYTES = 0x10000;
constexpr uint32_t WINDOW_MASK = WINDOW_BYTES - 1;
constexpr uint8_t ALL_PLANES = 0x0F;
constexpr uint32_t SPREAD = 0x01010101u;  // one byte into all four planes

// The planes seen as 16- and 32-bit cells, for the wide stores.
using Half [[gnu::may_alias]] = uint16_t;
using Cell [[gnu::may_alias]] = uint32_t;

inline bool chained() { return (vga.seq[pc::SEQ_MEMORY_MODE] & pc::MEMORY_MODE_CHAIN4) != 0; }
inline uint8_t map_mask() { return vga.seq[pc::SEQ_MAP_MASK] & ALL_PLANES; }
inline uint8_t read_plane() { return vga.gc[pc::GC_READ_MAP_SELECT] & 0x03; }
inline bool plane_enabled(uint8_t mask, uint32_t plane) { return ((mask >> plane) & 1) != 0; }

// Where chained byte n lives in the interleaved planes: 4 * (n & ~3) + (n & 3).
inline uint32_t chained_index(uint32_t n) { return ((n & ~3u) << 2) | (n & 3u); }

int watchers = 0;  // picture_watch

// A store is a point of contact and may change what the monitor shows. One
// other than a wide chained store leaves the watchers' copy stale.
inline void touch_for_write()
{
    pc::clock_touch();
    pc::vga_mark_changed();
    if (watchers > 0) pc::vram_copy_stale();
}

// Whether an aligned chained store to all planes writes what the watchers'
// copy holds already, as most of a frame copy does.
template <uint32_t BYTES>
inline bool copy_holds(uint32_t n, uint64_t value)
{
    uint64_t held = 0;
    std::memcpy(&held, vga_memory.chained + n, BYTES);
    return held == value;
}

// Past this many changes in one run of stores, a frame copy redraws much of
// the picture: where each went is no longer worth its cost, and all of
// memory counts as touched.
constexpr uint32_t WATCHED_STORES_TOLD = 1024;

// An aligned chained store to all planes while watched: into the copy
// alone, and where it changed what the copy held.
template <uint32_t BYTES>
inline void watched_store(uint32_t n, uint64_t value)
{
    if (copy_holds<BYTES>(n, value)) return;
    vga_memory.planes_behind = true;
    std::memcpy(vga_memory.chained + n, &value, BYTES);
    if (++pc::vram_watched_stores < WATCHED_STORES_TOLD) {
        pc::vram_watched_low = std::min(pc::vram_watched_low, n);
        pc::vram_watched_end = std::max(pc::vram_watched_end, n + BYTES);
        return;
    }
    pc::vram_watched_low = 0;
    pc::vram_watched_end = WINDOW_BYTES;
    pc::vram_direct = pc::VRAM_WATCHED_MANY;
}

// One byte at window offset n (< 64 KB), the general path.
inline void store_byte(uint32_t n, uint8_t value, bool chain4, uint8_t mask)
{
    uint8_t* planes = vga_memory.planes;
    if (chain4) {
        if (plane_enabled(mask, n & 3)) planes[chained_index(n)] = value;
        return;
    }
    uint8_t* cell = planes + 4 * n;
    for (uint32_t p = 0; p < 4; ++p)
        if (plane_enabled(mask, p)) cell[p] = value;
}

inline uint8_t load_byte(uint32_t n)
{
    const uint8_t* planes = vga_memory.planes;
    return chained() ? planes[chained_index(n)] : planes[4 * n + read_plane()];
}

// Bytes to window offsets n .. n + count - 1, none past the window's end.
void write_run(uint32_t n, const uint8_t* src, uint32_t count)
{
    uint8_t* planes = vga_memory.planes;
    const bool chain4 = chained();
    const uint8_t mask = map_mask();
    if (chain4 && mask == ALL_PLANES) {
        for (; count > 0 && (n & 3) != 0; --count) planes[chained_index(n++)] = *src++;
        // Four aligned chained bytes are one group of four planes: 16 bytes apart.
        uint8_t* dst = planes + 4 * n;
        const uint32_t groups = count / 4;
        for (uint32_t g = 0; g < groups; ++g) std::memcpy(dst + 16 * g, src + 4 * g, 4);
        n += 4 * groups;
        src += 4 * groups;
        count -= 4 * groups;
        for (; count > 0; --count) planes[chained_index(n++)] = *src++;
    } else if (chain4) {
        for (uint32_t i = 0; i < count; ++i)
            if (plane_enabled(mask, (n + i) & 3)) planes[chained_index(n + i)] = src[i];
    } else if (mask == ALL_PLANES) {
        uint8_t* dst = planes + 4 * n;
        for (uint32_t i = 0; i < count; ++i) {
            const uint32_t cell = src[i] * SPREAD;
            std::memcpy(dst + 4 * i, &cell, 4);
        }
    } else {
        for (uint32_t p = 0; p < 4; ++p) {
            if (!plane_enabled(mask, p)) continue;
            uint8_t* dst = planes + 4 * n + p;
            for (uint32_t i = 0; i < count; ++i) dst[4 * i] = src[i];
        }
    }
}

void fill_run(uint32_t n, uint8_t value, uint32_t count)
{
    uint8_t* planes = vga_memory.planes;
    const bool chain4 = chained();
    const uint8_t mask = map_mask();
    const uint32_t cell = value * SPREAD;
    if (chain4 && mask == ALL_PLANES) {
        for (; count > 0 && (n & 3) != 0; --count) planes[chained_index(n++)] = value;
        uint8_t* dst = planes + 4 * n;
        const uint32_t groups = count / 4;
        for (uint32_t g = 0; g < groups; ++g) std::memcpy(dst + 16 * g, &cell, 4);
        n += 4 * groups;
        count -= 4 * groups;
        for (; count > 0; --count) planes[chained_index(n++)] = value;
    } else if (chain4) {
        for (uint32_t i = 0; i < count; ++i)
            if (plane_enabled(mask, (n + i) & 3)) planes[chained_index(n + i)] = value;
    } else if (mask == ALL_PLANES) {
        std::memset(planes + 4 * n, value, 4 * size_t(count));
    } else {
        for (uint32_t p = 0; p < 4; ++p) {
            if (!plane_enabled(mask, p)) continue;
            uint8_t* dst = planes + 4 * n + p;
            for (uint32_t i = 0; i < count; ++i) dst[4 * i] = value;
        }
    }
}

void read_run(uint32_t n, uint8_t* dst, uint32_t count)
{
    const uint8_t* planes = vga_memory.planes;
    if (chained()) {
        for (; count > 0 && (n & 3) != 0; --count) *dst++ = planes[chained_index(n++)];
        const uint8_t* src = planes + 4 * n;
        const uint32_t groups = count / 4;
        for (uint32_t g = 0; g < groups; ++g) std::memcpy(dst + 4 * g, src + 16 * g, 4);
        n += 4 * groups;
        dst += 4 * groups;
        count -= 4 * groups;
        for (; count > 0; --count) *dst++ = planes[chained_index(n++)];
    } else {
        const uint8_t* src = planes + 4 * n + read_plane();
        for (uint32_t i = 0; i < count; ++i) dst[i] = src[4 * i];
    }
}

// Splits an access at the window's end: offsets wrap inside the 64 KB.
template <typename Run>
void for_each_run(uint32_t offset, size_t count, Run run)
{
    uint32_t n = offset & WINDOW_MASK;
    size_t done = 0;
    while (done < count) {
        const uint32_t length = uint32_t(std::min<size_t>(count - done, WINDOW_BYTES - n));
        run(n, done, length);
        done += length;
        n = 0;
    }
}

// An aligned chained store to all planes: its bytes are whole groups of
// four, 16 bytes apart. Video memory stores leave in program order, as on
// the bus; left free, the compiler interleaves the stores of a frame copy's
// 64-byte block across its four cache lines of planes, and the copy through
// the co-processor then runs at two thirds of the speed of the 4-byte one.
template <uint32_t BYTES>
inline void store_chained_cells(uint32_t n, uint64_t value)
{
    uint8_t* dst = vga_memory.planes + 4 * n;
    if constexpr (BYTES == 2) {
        *reinterpret_cast<volatile Half*>(dst) = uint16_t(value);
    } else {
        auto* cells = reinterpret_cast<volatile Cell*>(dst);
        cells[0] = uint32_t(value);
        if constexpr (BYTES == 8) cells[4] = uint32_t(value >> 32);
    }
}

// A 2-, 4- or 8-byte store with everything it does, in any state of the
// sequencer. Cold, though each frame copy's first store comes here: the
// compiler then keeps a frame copy's values in registers from store to
// store on the paths that skip it, where, with a call it deems likely in
// their way, it keeps them on the stack, and a watched copy is a third
// slower.
template <uint32_t BYTES>
[[gnu::noinline, gnu::cold]] void write_wide_full(uint32_t n, uint64_t value)
{
    // A watched store that changes the copy, the one kind that comes here
    // often: all else is as the store before it found it.
    if (pc::vram_direct == pc::VRAM_WATCHED && (n & 3) == 0 && n <= WINDOW_BYTES - BYTES) {
        watched_store<BYTES>(n, value);
        return;
    }
    const bool chain4 = chained();
    const uint8_t mask = map_mask();
    const bool fits = n <= WINDOW_BYTES - BYTES;
    if (chain4 && mask == ALL_PLANES && fits && (n & 3) == 0) {
        pc::clock_touch();
        if (watchers > 0 && vga_memory.chained_current) {
            pc::vram_direct = pc::VRAM_WATCHED;
            watched_store<BYTES>(n, value);
            return;
        }
        pc::vga_mark_changed();
        pc::vram_direct = pc::VRAM_STORE;
        store_chained_cells<BYTES>(n, value);
        return;
    }
    touch_for_write();
    if (chain4 && mask == ALL_PLANES) pc::vram_direct = pc::VRAM_STORE;
    if (!chain4 && fits && mask == ALL_PLANES) {
        uint8_t* dst = vga_memory.planes + 4 * n;
        for (uint32_t i = 0; i < BYTES; ++i) {
            const uint32_t cell = uint8_t(value >> (8 * i)) * SPREAD;
            std::memcpy(dst + 4 * i, &cell, 4);
        }
        return;
    }
    if (!chain4 && fits) {
        // One plane at a time, as a page copy with one plane enabled does it.
        for (uint32_t p = 0; p < 4; ++p) {
            if (!plane_enabled(mask, p)) continue;
            uint8_t* dst = vga_memory.planes + 4 * n + p;
            for (uint32_t i = 0; i < BYTES; ++i) dst[4 * i] = uint8_t(value >> (8 * i));
        }
        return;
    }
    for (uint32_t i = 0; i < BYTES; ++i)
        store_byte((n + i) & WINDOW_MASK, uint8_t(value >> (8 * i)), chain4, mask);
}

// A 2-, 4- or 8-byte store: the same as its bytes stored in order, low first.
// The frame copy through the co-processor is 8000 of these per frame: once
// the first has taken the full path, a store is its cells and no more.
template <uint32_t BYTES>
inline void write_wide(uint32_t offset, uint64_t value)
{
    const uint32_t n = offset & WINDOW_MASK;
    if ((n & 3) == 0 && n <= WINDOW_BYTES - BYTES) [[likely]] {
        if (pc::vram_direct == pc::VRAM_STORE) [[likely]] {
            store_chained_cells<BYTES>(n, value);
            return;
        }
        // A watched store that changes something takes the full path too:
        // inline, the compiler works out where each store of a frame copy
        // goes ahead of time, for all eight of a block, on the stack.
        if (pc::vram_direct == pc::VRAM_WATCHED && copy_holds<BYTES>(n, value)) return;
        if (pc::vram_direct == pc::VRAM_WATCHED_MANY) {
            if (!copy_holds<BYTES>(n, value)) std::memcpy(vga_memory.chained + n, &value, BYTES);
            return;
        }
    }
    write_wide_full<BYTES>(n, value);
}

}  // namespace

uint8_t vram_read(uint32_t offset)
{
    pc::clock_touch();
    pc::vram_planes_catch_up();
    return load_byte(offset & WINDOW_MASK);
}

void vram_write(uint32_t offset, uint8_t value)
{
    touch_for_write();
    store_byte(offset & WINDOW_MASK, value, chained(), map_mask());
}

void vram_write16(uint32_t offset, uint16_t value) { write_wide<2>(offset, value); }

void vram_write32(uint32_t offset, uint32_t value) { write_wide<4>(offset, value); }

void vram_write64(uint32_t offset, uint64_t value) { write_wide<8>(offset, value); }

void vram_write_block(uint32_t offset, const void* src, size_t count)
{
    touch_for_write();
    const auto* bytes = static_cast<const uint8_t*>(src);
    for_each_run(offset, count, [bytes](uint32_t n, size_t done, uint32_t length) {
        write_run(n, bytes + done, length);
    });
}

void vram_fill(uint32_t offset, uint8_t value, size_t count)
{
    touch_for_write();
    for_each_run(offset, count, [value](uint32_t n, size_t, uint32_t length) { fill_run(n, value, length); });
}

void vram_read_block(uint32_t offset, void* dst, size_t count)
{
    pc::clock_touch();
    pc::vram_planes_catch_up();
    auto* bytes = static_cast<uint8_t*>(dst);
    for_each_run(offset, count, [bytes](uint32_t n, size_t done, uint32_t length) {
        read_run(n, bytes + done, length);
    });
}

namespace pc {
namespace {

// What the changes since the last answer touched, kept with the span of
// counts they cover.
void keep_span()
{
    PictureSpans& kept = picture_spans;
    const uint64_t last = kept.count > 0 ? kept.span[(kept.next + PICTURE_SPANS - 1) % PICTURE_SPANS].to : 0;
    if (vga_memory.changes == last && kept.count > 0) return;
    kept.span[kept.next] = PictureChangeSpan{last, vga_memory.changes, vga_memory.touched_low, vga_memory.touched_end};
    kept.next = (kept.next + 1) % PICTURE_SPANS;
    kept.count = std::min(kept.count + 1, PICTURE_SPANS);
    vga_memory.touched_low = 0xFFFFFFFF;
    vga_memory.touched_end = 0;
}

}  // namespace

void vram_watched_run_end()
{
    if (vram_watched_end == 0) return;
    vga_mark_memory_changed(vram_watched_low, vram_watched_end);
    vram_watched_low = 0xFFFFFFFF;
    vram_watched_end = 0;
    vram_watched_stores = 0;
}

void vram_planes_take_copy()
{
    // Four chained bytes side by side are one cell of the four planes.
    for (uint32_t n = 0; n < WINDOW_BYTES; n += 4) std::memcpy(vga_memory.planes + 4 * n, vga_memory.chained + n, 4);
    vga_memory.planes_behind = false;
}

void vram_copy_stale()
{
    vram_direct_end();
    vram_planes_catch_up();
    vga_memory.chained_current = false;
}

void picture_watch(bool on)
{
    watchers += on ? 1 : -1;
    vram_copy_stale();
}

uint64_t picture_changes()
{
    // The next store marks its change again, whoever asked last.
    vram_direct_end();
    if (watchers > 0 && !vga_memory.chained_current && chained()) {
        for (uint32_t n = 0; n < WINDOW_BYTES; n += 4) std::memcpy(vga_memory.chained + n, vga_memory.planes + 4 * n, 4);
        vga_memory.chained_current = true;
    }
    keep_span();
    return vga_memory.changes;
}

bool picture_touched(uint64_t since, uint32_t& low, uint32_t& end)
{
    keep_span();
    low = 0xFFFFFFFF;
    end = 0;
    if (since == vga_memory.changes) return true;
    const PictureSpans& kept = picture_spans;
    for (int i = 1; i <= kept.count; ++i) {
        const PictureChangeSpan& span = kept.span[(kept.next - i + PICTURE_SPANS) % PICTURE_SPANS];
        low = std::min(low, span.low);
        end = std::max(end, span.end);
        if (span.from == since) return true;
        if (span.from < since) return false;
    }
    return false;
}

}  // namespace pc
