// The video memory window: chain-4 against plane addressing, the map mask,
// the read map select, wrapping at 64 KB, and the wide and block stores
// giving exactly what their bytes written one by one give.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "platform/devices.h"
#include "platform/machine.h"
#include "platform/pc.h"
#include "vga_ports.h"

namespace {

using namespace vga_ports;

// Plane offset k of plane p, straight from the machine's memory.
uint8_t plane_byte(int plane, uint32_t k) { return pc::vga_memory.planes[4 * k + uint32_t(plane)]; }

// Stores through the video memory window in one way and reads back in another: chained against
// plane by plane, wide against single bytes, through the window against the raw plane array. The
// fixture leaves mode 13h, so a test starts chained, with all four planes enabled and memory
// cleared, and switches addressing or masks itself. The store comparison runs a wide store and its
// byte-by-byte twin over the same background and compares all of memory, which also catches stray
// writes. The last test follows the picture change counter while a watcher is on and off.
class VgaMemoryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        pc::machine_reset(pc::MachineConfig{});
        set_mode(0x13);
    }
};

TEST_F(VgaMemoryTest, AChainedByteIsPlaneNAnd3AtOffsetNWithoutItsLowBits)
{
    // Offset 321 is plane 1 (321 & 3) at plane offset 320. Offsets 0 to 3 share one plane offset,
    // so each round must leave it cleared or the next would find the earlier value in another
    // plane.
    for (uint32_t n : {0u, 1u, 2u, 3u, 4u, 7u, 321u, 64001u, 0xFFFEu, 0xFFFFu}) {
        SCOPED_TRACE("offset " + std::to_string(n));
        set_chain4(true);
        // The value runs from A0h to BFh and is never 0, so it cannot be taken for a plane that
        // was not written.
        const uint8_t value = uint8_t(0xA0 + (n & 0x1F));
        vram_write(n, value);
        EXPECT_EQ(vram_read(n), value);
        set_chain4(false);
        for (uint8_t plane = 0; plane < 4; ++plane) {
            set_read_plane(plane);
            EXPECT_EQ(vram_read(n & ~3u), plane == (n & 3) ? value : 0) << "plane " << int(plane);
        }
        vram_write(n & ~3u, 0);  // all planes enabled: clears what the chained write left
    }
}

TEST_F(VgaMemoryTest, APlaneWriteShowsThroughChainedAddressing)
{
    set_chain4(false);
    for (uint8_t plane = 0; plane < 4; ++plane) {
        set_map_mask(uint8_t(1 << plane));
        vram_write(400, uint8_t(0x10 + plane));
    }
    // The map mask still enables plane 3 alone here. That does not matter, as it governs writes
    // and only reads follow.
    set_chain4(true);
    for (uint32_t p = 0; p < 4; ++p) EXPECT_EQ(vram_read(400 + p), 0x10 + p);
    EXPECT_EQ(vram_read(404), 0);  // the next group of four, plane 0 at offset 404
}

TEST_F(VgaMemoryTest, TheMapMaskChoosesThePlanesAWriteReaches)
{
    set_chain4(false);
    // 0Ah is 1010b: planes 1 and 3.
    set_map_mask(0x0A);
    vram_write(1000, 0x5A);
    for (uint8_t plane = 0; plane < 4; ++plane) {
        set_read_plane(plane);
        EXPECT_EQ(vram_read(1000), (plane == 1 || plane == 3) ? 0x5A : 0) << "plane " << int(plane);
    }

    set_chain4(true);
    set_map_mask(0x05);  // chained bytes whose plane is masked off go nowhere
    for (uint32_t n = 2000; n < 2004; ++n) vram_write(n, 0x77);
    // Mask 05h enables planes 0 and 2. As 2000 is a multiple of four, these are the even offsets,
    // and the odd ones keep the 0 of the mode set.
    for (uint32_t n = 2000; n < 2004; ++n) EXPECT_EQ(vram_read(n), (n & 1) == 0 ? 0x77 : 0) << n;
}

TEST_F(VgaMemoryTest, OffsetsWrapInsideTheWindow)
{
    vram_write(0x10005, 0x42);
    EXPECT_EQ(vram_read(5), 0x42);
    const uint8_t bytes[4] = {1, 2, 3, 4};
    // Two bytes land at the end of the window and the other two at its start, so a block has to
    // wrap in the middle and not just at its first offset.
    vram_write_block(0xFFFE, bytes, 4);
    EXPECT_EQ(vram_read(0xFFFE), 1);
    EXPECT_EQ(vram_read(0xFFFF), 2);
    EXPECT_EQ(vram_read(0), 3);
    EXPECT_EQ(vram_read(1), 4);
    // The same for a single wide store: 0Ah goes to FFFFh and the remaining three bytes to offsets
    // 0, 1 and 2.
    vram_write32(0xFFFF, 0x0D0C0B0A);
    EXPECT_EQ(vram_read(0xFFFF), 0x0A);
    EXPECT_EQ(vram_read(2), 0x0D);
}

TEST_F(VgaMemoryTest, WideStoresAreTheirBytesLowFirst)
{
    vram_write16(10, 0x2211);
    vram_write32(20, 0x44332211);
    // Offset 30 is no multiple of eight and belongs to plane 2, so the store begins in the middle
    // of a group of four planes.
    vram_write64(30, 0x8877665544332211ull);
    uint8_t back[8];
    vram_read_block(10, back, 2);
    EXPECT_EQ(std::vector<uint8_t>(back, back + 2), (std::vector<uint8_t>{0x11, 0x22}));
    vram_read_block(20, back, 4);
    EXPECT_EQ(std::vector<uint8_t>(back, back + 4), (std::vector<uint8_t>{0x11, 0x22, 0x33, 0x44}));
    vram_read_block(30, back, 8);
    EXPECT_EQ(std::vector<uint8_t>(back, back + 8),
              (std::vector<uint8_t>{0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88}));
}

TEST_F(VgaMemoryTest, ClearingInPlaneModeReachesAll256KB)
{
    std::memset(pc::vga_memory.planes, 0xEE, sizeof pc::vga_memory.planes);
    set_chain4(false);
    set_map_mask(0x0F);
    // 32768 words cover 65536 offsets, and with all four planes enabled each offset takes four
    // bytes: 256 KB in all.
    for (uint32_t i = 0; i < 32768; ++i) vram_write16(2 * i, 0);
    const std::vector<uint8_t> zero(sizeof pc::vga_memory.planes, 0);
    EXPECT_EQ(std::memcmp(pc::vga_memory.planes, zero.data(), zero.size()), 0);

    // Filled again, so that vram_fill has to clear everything by itself.
    std::memset(pc::vga_memory.planes, 0xEE, sizeof pc::vga_memory.planes);
    vram_fill(0, 0, 65536);
    EXPECT_EQ(std::memcmp(pc::vga_memory.planes, zero.data(), zero.size()), 0);
}

// Each store, and the same bytes written one at a time with vram_write.
struct Store {
    const char* name;
    std::function<void(uint32_t offset)> wide;
    std::function<void(uint32_t offset)> bytes;
};

// Without the i >> 8 term the bytes would repeat every 256, since 37 x 256 is a multiple of 256,
// and data shifted by that much would go unnoticed. With it, byte 0 is 11 and byte 256 is 12.
std::vector<uint8_t> pattern(size_t count)
{
    std::vector<uint8_t> bytes(count);
    for (size_t i = 0; i < count; ++i) bytes[i] = uint8_t(i * 37 + 11 + (i >> 8));
    return bytes;
}

// The reference for the wide stores. An offset may run past FFFFh, and vram_write wraps it.
void write_bytes(uint32_t offset, const std::vector<uint8_t>& bytes)
{
    for (size_t i = 0; i < bytes.size(); ++i) vram_write(offset + uint32_t(i), bytes[i]);
}

// The lambdas hold their own copies of the data because they outlive the vectors built here. The
// lengths are chosen for their edges: 37 and 9 leave a remainder after any wide step, and 70001 is
// more than the 65536 bytes of the window, so that fill wraps over its own beginning.
std::vector<Store> stores()
{
    const std::vector<uint8_t> frame = pattern(64000);
    const std::vector<uint8_t> odd = pattern(37);
    const uint64_t q = 0x0102030405060708ull;
    return {
        {"block 64000", [frame](uint32_t o) { vram_write_block(o, frame.data(), frame.size()); },
         [frame](uint32_t o) { write_bytes(o, frame); }},
        {"block 37", [odd](uint32_t o) { vram_write_block(o, odd.data(), odd.size()); },
         [odd](uint32_t o) { write_bytes(o, odd); }},
        {"fill 70001", [](uint32_t o) { vram_fill(o, 0x3C, 70001); },
         [](uint32_t o) { write_bytes(o, std::vector<uint8_t>(70001, 0x3C)); }},
        {"fill 9", [](uint32_t o) { vram_fill(o, 0xC3, 9); },
         [](uint32_t o) { write_bytes(o, std::vector<uint8_t>(9, 0xC3)); }},
        {"write16", [](uint32_t o) { vram_write16(o, 0xBEEF); },
         [](uint32_t o) { write_bytes(o, {0xEF, 0xBE}); }},
        {"write32", [](uint32_t o) { vram_write32(o, 0xCAFEF00D); },
         [](uint32_t o) { write_bytes(o, {0x0D, 0xF0, 0xFE, 0xCA}); }},
        {"write64", [q](uint32_t o) { vram_write64(o, q); },
         [](uint32_t o) { write_bytes(o, {8, 7, 6, 5, 4, 3, 2, 1}); }},
    };
}

// Lays the background down afresh on each call, so two stores compared with each other start from
// equal memory. It writes the array directly and leaves the registers alone: the caller's
// addressing mode and map mask are what the store sees.
std::vector<uint8_t> memory_after(const std::function<void(uint32_t)>& store, uint32_t offset)
{
    // A background that tells a masked-off plane from a written zero.
    for (size_t i = 0; i < sizeof pc::vga_memory.planes; ++i) pc::vga_memory.planes[i] = uint8_t(i ^ (i >> 9));
    store(offset);
    return std::vector<uint8_t>(pc::vga_memory.planes, pc::vga_memory.planes + sizeof pc::vga_memory.planes);
}

TEST_F(VgaMemoryTest, EveryStoreMatchesItsBytesWrittenOneByOne)
{
    for (bool chain4 : {true, false}) {
        // Mask 00h enables no plane, so both ways of storing must leave the background untouched.
        for (uint8_t mask : {0x0F, 0x01, 0x06, 0x0B, 0x00}) {
            set_chain4(chain4);
            set_map_mask(mask);
            for (const Store& store : stores()) {
                // 1 and 3 start in the middle of a plane group. At FFF0h the longer stores cross
                // the end of the window, and at FFFDh the 4-byte and 8-byte ones do too.
                for (uint32_t offset : {0u, 1u, 3u, 64u, 0xFFF0u, 0xFFFDu}) {
                    SCOPED_TRACE(std::string(store.name) + (chain4 ? " chained" : " planes") + " mask " +
                                 std::to_string(mask) + " offset " + std::to_string(offset));
                    const std::vector<uint8_t> expected = memory_after(store.bytes, offset);
                    const std::vector<uint8_t> got = memory_after(store.wide, offset);
                    ASSERT_TRUE(got == expected);
                }
            }
        }
    }
}

TEST_F(VgaMemoryTest, AWideStoreAfterAModeSetFollowsTheNewMode)
{
    // This store runs under the old mode first, so anything a wide store kept from it about
    // addressing or masks would spoil the one made after the mode set.
    vram_write64(0, 1);  // chained, all planes
    set_mode(0x03);      // planes, two of them enabled
    const uint64_t q = 0x0102030405060708ull;
    const std::vector<uint8_t> expected = memory_after([](uint32_t o) { write_bytes(o, {8, 7, 6, 5, 4, 3, 2, 1}); }, 64);
    EXPECT_TRUE(memory_after([q](uint32_t o) { vram_write64(o, q); }, 64) == expected);
}

TEST_F(VgaMemoryTest, ABlockReadMatchesSingleReads)
{
    for (size_t i = 0; i < sizeof pc::vga_memory.planes; ++i) pc::vga_memory.planes[i] = uint8_t(i * 13 + (i >> 10));
    for (bool chain4 : {true, false}) {
        set_chain4(chain4);
        for (uint8_t plane = 0; plane < 4; ++plane) {
            set_read_plane(plane);
            // From FF00h, 256 bytes remain to the end of the window and the other 744 of the 1000
            // come from its start.
            for (uint32_t offset : {0u, 2u, 0xFF00u}) {
                SCOPED_TRACE(std::string(chain4 ? "chained" : "planes") + " plane " + std::to_string(plane) +
                             " offset " + std::to_string(offset));
                std::vector<uint8_t> block(1000), single(1000);
                vram_read_block(offset, block.data(), block.size());
                for (uint32_t i = 0; i < 1000; ++i) single[i] = vram_read(offset + i);
                ASSERT_EQ(block, single);
            }
        }
    }
}

TEST_F(VgaMemoryTest, TheReadMapSelectIsIgnoredWhileChained)
{
    vram_write(6, 0x66);
    set_read_plane(0);
    EXPECT_EQ(vram_read(6), 0x66);
    // Offset 6 is plane 2 (6 & 3) at plane offset 4, so a read that obeyed the map select would
    // have returned plane 0's zero.
    EXPECT_EQ(plane_byte(2, 4), 0x66);
}

TEST_F(VgaMemoryTest, WatchedAFrameStoredAgainAsItWasIsNoChange)
{
    // A frame copy as vga_present makes it through the co-processor: 8000
    // aligned 8-byte stores.
    const auto present = [](uint8_t seed) {
        // Each pixel holds its row number plus the seed, so frames with different seeds differ
        // everywhere. A row of 320 is a multiple of eight, and no store spans two rows.
        for (uint32_t n = 0; n < 64000; n += 8) vram_write64(n, 0x0101010101010101ull * uint8_t(n / 320 + seed));
    };
    // The frame is in memory before the watch begins; storing it again under the watch must then
    // leave the count alone.
    present(1);
    pc::picture_watch(true);
    const uint64_t first = pc::picture_changes();
    present(1);
    EXPECT_EQ(pc::picture_changes(), first);
    present(2);
    const uint64_t second = pc::picture_changes();
    EXPECT_NE(second, first);
    EXPECT_EQ(vram_read(320 * 5 + 3), 5 + 2);
    present(2);
    EXPECT_EQ(pc::picture_changes(), second);

    // What a watched copy stored is what any other access finds, asked
    // before or after the change is counted, and still there unwatched.
    present(3);
    // Read before the count is asked for, so the watched copy must already be visible to an
    // ordinary read.
    EXPECT_EQ(vram_read(320 * 7 + 3), 7 + 3);
    EXPECT_NE(pc::picture_changes(), second);
    present(2);
    uint8_t row[8] = {};
    // Here the block read comes first, and no count is asked for between the copy and the read.
    vram_read_block(320 * 9, row, sizeof row);
    EXPECT_EQ(row[5], 9 + 2);
    pc::picture_watch(false);
    EXPECT_EQ(plane_byte(1, 2884), 9 + 2);  // chained byte 2885, row 9: plane 1, offset 2884
    pc::picture_watch(true);
    present(2);
    // The count to compare with is taken after a first copy under the new watch, so only the
    // repeat that follows has to leave it unchanged.
    const uint64_t again = pc::picture_changes();
    present(2);
    EXPECT_EQ(pc::picture_changes(), again);

    // A byte stored another way is a change, and the frame that puts the
    // byte back is one too.
    vram_write(100, 0x77);
    const uint64_t byte = pc::picture_changes();
    EXPECT_NE(byte, second);
    present(2);
    EXPECT_NE(pc::picture_changes(), byte);
    EXPECT_EQ(vram_read(100), 0 + 2);
    const uint64_t back = pc::picture_changes();
    present(2);
    EXPECT_EQ(pc::picture_changes(), back);

    // The DAC is the picture too.
    port_out(0x3C8, 7);
    // The default entry 7 is 42, 42, 42, so three 20s really change a colour.
    for (int c = 0; c < 3; ++c) port_out(0x3C9, 20);
    EXPECT_NE(pc::picture_changes(), back);

    // Nobody watching: every frame stored is a change, as the window has
    // always been told.
    pc::picture_watch(false);
    const uint64_t unwatched = pc::picture_changes();
    present(2);
    EXPECT_NE(pc::picture_changes(), unwatched);
}

}  // namespace
