// Mode X page flipping and the split screen over the emulated VGA: the mode
// and its registers, the two pages as the monitor shows them, the plane by
// plane copy, the split line, and when the start address is written.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/devices.h"
#include "platform/machine.h"
#include "platform/pc.h"
#include "platform/vga_ports.h"
#include "vga/modex.h"
#include "vga/vga.h"

namespace {

using namespace vga_ports;

constexpr int W = 320;
constexpr int H = 240;
constexpr uint32_t PAGE_BYTES = 19200;

uint8_t plane_byte(int plane, uint32_t k) { return pc::vga_memory.planes[4 * k + uint32_t(plane)]; }

uint16_t start_address() { return uint16_t(read_reg(CRTC, 0x0C) << 8 | read_reg(CRTC, 0x0D)); }

// A linear 320 x 240 picture, different for each seed.
std::vector<uint8_t> picture(int seed)
{
    std::vector<uint8_t> p(size_t(W) * H);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) p[size_t(y) * W + size_t(x)] = uint8_t(x * 7 + y * 13 + seed * 59 + (x >> 6));
    return p;
}

// The picture the monitor shows at this moment.
std::unique_ptr<pc::ScanFrame> scanned()
{
    auto frame = std::make_unique<pc::ScanFrame>();
    pc::scanout(*frame);
    return frame;
}

// The next frame: the retrace before it takes the start address written now.
std::unique_ptr<pc::ScanFrame> shown()
{
    run_to_display_start();
    return scanned();
}

bool shows(const std::vector<uint8_t>& expected)
{
    const auto frame = shown();
    return frame->width == W && frame->height == H && std::memcmp(frame->pixels, expected.data(), expected.size()) == 0;
}

// What the monitor showed at the top left corner at each display start.
class FirstPixelWatcher : public pc::HostLink {
public:
    std::vector<uint8_t> shown_at_display_start;
    void retrace_start(uint64_t) override {}
    void display_start(uint64_t) override { shown_at_display_start.push_back(scanned()->pixels[0]); }
    void video_mode_set(uint8_t, bool) override {}
};

class ModexTest : public ::testing::Test {
protected:
    void SetUp() override { pc::machine_reset(pc::MachineConfig{}); }
    void TearDown() override { pc::host_attach(nullptr); }
};

TEST_F(ModexTest, SetModeClearsAllMemoryAndShowsTheVisiblePage)
{
    set_mode(0x13);
    set_map_mask(0x0F);
    set_chain4(false);
    vram_fill(0, 0x5A, 65536);
    modex_set_mode();
    for (uint32_t i = 0; i < sizeof pc::vga_memory.planes; ++i) ASSERT_EQ(pc::vga_memory.planes[i], 0) << i;
    EXPECT_EQ(start_address(), 80);
    EXPECT_EQ(read_reg(SEQ, 0x04), 0x06);
    EXPECT_EQ(read_reg(SEQ, 0x02), 0x0F);
    EXPECT_EQ(port_in(0x3CC), 0xE3);
    const uint8_t crtc[][2] = {{0x06, 0x0D}, {0x07, 0x3E}, {0x09, 0x41}, {0x10, 0xEA}, {0x11, 0xAC},
                               {0x12, 0xDF}, {0x13, 0x28}, {0x14, 0x00}, {0x15, 0xE7}, {0x16, 0x06},
                               {0x17, 0xE3}, {0x18, 0xFF}};
    for (const auto& [index, value] : crtc) EXPECT_EQ(read_reg(CRTC, index), value) << "CRTC " << int(index);
    const auto frame = shown();
    EXPECT_EQ(frame->width, W);
    EXPECT_EQ(frame->height, H);
    EXPECT_NEAR(pc::refresh_rate_hz(), 59.71, 0.01);

    visible_page = 1;
    hidden_page = 0;
    modex_set_mode();
    EXPECT_EQ(start_address(), 19280);
}

TEST_F(ModexTest, TwoShowsDrawPage1ThenPage0AndFlipEachTime)
{
    modex_set_mode();
    const std::vector<uint8_t> a = picture(1), b = picture(2);
    modex_show(a.data());
    EXPECT_EQ(start_address(), 19280);
    EXPECT_EQ(visible_page, 1);
    EXPECT_EQ(hidden_page, 0);
    EXPECT_TRUE(shows(a));
    EXPECT_EQ(plane_byte(0, 80), 0) << "page 0 untouched";

    modex_show(b.data());
    EXPECT_EQ(start_address(), 80);
    EXPECT_EQ(visible_page, 0);
    EXPECT_EQ(hidden_page, 1);
    EXPECT_TRUE(shows(b));
    set_start(19280);
    EXPECT_TRUE(shows(a)) << "the page that stopped being shown keeps its picture";
}

TEST_F(ModexTest, ShowPutsEveryFourthPixelInItsPlaneAndNothingOutsideThePage)
{
    modex_set_mode();
    std::vector<uint8_t> columns(size_t(W) * H);
    for (size_t i = 0; i < columns.size(); ++i) columns[i] = uint8_t((i % W) % 4);
    modex_show(columns.data());
    for (int p = 0; p < 4; ++p) {
        for (uint32_t k = 0; k < PAGE_BYTES; ++k)
            ASSERT_EQ(plane_byte(p, 19280 + k), p) << "plane " << p << " byte " << k;
        for (uint32_t k : {0u, 19279u, 19280u + PAGE_BYTES, 65535u}) EXPECT_EQ(plane_byte(p, k), 0) << k;
    }
    EXPECT_EQ(read_reg(SEQ, 0x02), 0x08) << "the last plane's mask";
}

TEST_F(ModexTest, FlipAloneShowsTheOtherPageWithoutChangingAPixel)
{
    modex_set_mode();
    const std::vector<uint8_t> a = picture(3);
    modex_show(a.data());
    std::vector<uint8_t> before(pc::vga_memory.planes, pc::vga_memory.planes + sizeof pc::vga_memory.planes);
    modex_flip();
    EXPECT_EQ(start_address(), 80);
    EXPECT_EQ(visible_page, 0);
    EXPECT_EQ(hidden_page, 1);
    EXPECT_TRUE(shows(std::vector<uint8_t>(size_t(W) * H, 0)));
    EXPECT_EQ(std::memcmp(before.data(), pc::vga_memory.planes, before.size()), 0);
    modex_flip();
    EXPECT_TRUE(shows(a));
}

TEST_F(ModexTest, TheSplitLineIsTwiceTheRowLessOneWithItsBitsInOverflowAndMaxScanLine)
{
    modex_set_mode();
    struct Case {
        int line;
        uint8_t line_compare, overflow, max_scan;
    };
    for (const Case& c : {Case{0, 0xFF, 0x3E, 0x41}, Case{100, 0xC7, 0x2E, 0x01}, Case{200, 0x8F, 0x3E, 0x01},
                          Case{240, 0xDF, 0x3E, 0x01}}) {
        SCOPED_TRACE("line " + std::to_string(c.line));
        modex_split(c.line);
        EXPECT_EQ(read_reg(CRTC, 0x18), c.line_compare);
        EXPECT_EQ(read_reg(CRTC, 0x07), c.overflow);
        EXPECT_EQ(read_reg(CRTC, 0x09), c.max_scan);
    }
}

TEST_F(ModexTest, BelowASplitAtRow100TheDisplayShowsMemoryFromOffset0)
{
    modex_set_mode();
    const std::vector<uint8_t> a = picture(4), b = picture(5);
    modex_show(a.data());  // page 1
    modex_show(b.data());  // page 0
    modex_show(a.data());  // page 1 again, shown
    set_map_mask(0x0F);
    vram_fill(0, 0xF0, 80);  // the free row below page 0
    modex_split(100);
    const auto frame = shown();
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            const uint8_t expected = y < 100 ? a[size_t(y) * W + size_t(x)]
                                   : y == 100 ? 0xF0
                                              : b[size_t(y - 101) * W + size_t(x)];
            ASSERT_EQ(frame->pixels[size_t(y) * W + size_t(x)], expected) << x << "," << y;
        }
    modex_split(0);
    EXPECT_TRUE(shows(a));
}

// The VGA takes a start address as a retrace begins: written once a retrace
// has ended, both its bytes are in place long before the next one, which
// then shows the new page.
TEST_F(ModexTest, SetStartDuringARetraceWritesOnlyAfterItEnded)
{
    FirstPixelWatcher watcher;
    pc::host_attach(&watcher);
    modex_set_mode();
    set_map_mask(0x0F);
    vram_fill(80, 10, 80);      // page 0's first row
    vram_fill(19280, 20, 80);   // page 1's
    vga_wait_retrace();         // inside retrace N
    const uint64_t n = pc::frame_count();
    watcher.shown_at_display_start.clear();
    modex_set_start(19280);
    EXPECT_EQ(pc::frame_count(), n);
    ASSERT_EQ(watcher.shown_at_display_start.size(), 1u);
    EXPECT_EQ(watcher.shown_at_display_start[0], 10) << "frame N still shows page 0";
    EXPECT_EQ(start_address(), 19280);
    run_to_display_start();
    EXPECT_EQ(watcher.shown_at_display_start.back(), 20) << "frame N + 1 shows page 1";
    port_in(0x3CC);  // some other contact: the next status read is no poll

    // Outside a retrace nothing is waited for.
    watcher.shown_at_display_start.clear();
    modex_set_start(80);
    EXPECT_TRUE(watcher.shown_at_display_start.empty());
    EXPECT_EQ(start_address(), 80);
}

TEST_F(ModexTest, ShowCopiesOnceARetraceIsUnderWay)
{
    FirstPixelWatcher watcher;
    pc::host_attach(&watcher);
    modex_set_mode();
    const std::vector<uint8_t> a = picture(6);
    const uint64_t before = pc::frame_count();
    modex_show(a.data());
    // The copy came with the next retrace; the flip let that retrace end
    // showing the old page, and the next frame shows the new one.
    EXPECT_EQ(pc::frame_count(), before + 1);
    ASSERT_FALSE(watcher.shown_at_display_start.empty());
    EXPECT_EQ(watcher.shown_at_display_start.back(), 0);
    vga_wait_retrace();
    port_in(0x3CC);
    while (port_in(STATUS) & RETRACE) {
    }
    EXPECT_EQ(watcher.shown_at_display_start.back(), a[0]);
}

}  // namespace
