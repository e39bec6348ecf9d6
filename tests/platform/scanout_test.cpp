// The picture as the monitor shows it, from video memory and the registers:
// mode 13h, the unchained 320 x 240 mode with its start address and split
// screen, the CRTC's addressing and row geometry, text mode, the PEL mask,
// and the frame from which a new start address shows.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/devices.h"
#include "platform/machine.h"
#include "platform/pc.h"
#include "vga_ports.h"

namespace {

using namespace vga_ports;

uint8_t mode13h_pixel(int x, int y) { return uint8_t(x * 7 + y * 29 + (x >> 5)); }
uint8_t page_pixel(int page, int x, int y) { return uint8_t(x * 3 + y * 11 + page * 101 + (y >> 4)); }

// Draws a 320 x 240 page plane by plane, as the unchained mode lays it out:
// pixel (x, y) in plane x & 3 at byte start + 80 y + x / 4.
void draw_page(int page, uint32_t start)
{
    for (int plane = 0; plane < 4; ++plane) {
        set_map_mask(uint8_t(1 << plane));
        for (int y = 0; y < 240; ++y)
            for (int x = plane; x < 320; x += 4)
                vram_write(start + uint32_t(y) * 80 + uint32_t(x / 4), page_pixel(page, x, y));
    }
}

class ScanoutTest : public ::testing::Test {
protected:
    void SetUp() override { pc::machine_reset(pc::MachineConfig{}); }
    void TearDown() override { pc::host_attach(nullptr); }
    // The next frame, as the monitor shows it.
    pc::ScanFrame& scan()
    {
        run_to_display_start();
        pc::scanout(*frame);
        return *frame;
    }
    uint8_t at(int x, int y) const { return frame->pixels[y * frame->width + x]; }
    std::unique_ptr<pc::ScanFrame> frame = std::make_unique<pc::ScanFrame>();
};

TEST_F(ScanoutTest, Mode13hShowsTheByteAtY320PlusXAtXY)
{
    set_mode(0x13);
    std::vector<uint8_t> image(64000);
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 320; ++x) image[size_t(y * 320 + x)] = mode13h_pixel(x, y);
    vram_write_block(0, image.data(), image.size());
    vram_write(5 * 320 + 9, 0xEE);  // and a single byte lands where it should
    const pc::ScanFrame& f = scan();
    ASSERT_TRUE(f.graphics);
    ASSERT_EQ(f.width, 320);
    ASSERT_EQ(f.height, 200);
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 320; ++x) {
            const uint8_t expected = x == 9 && y == 5 ? 0xEE : mode13h_pixel(x, y);
            ASSERT_EQ(at(x, y), expected) << x << "," << y;
        }
}

TEST_F(ScanoutTest, TheUnchainedModeShows240RowsFromTheStartAddress)
{
    set_unchained_mode(80);
    draw_page(0, 80);
    draw_page(1, 19280);
    for (int page : {0, 1}) {
        SCOPED_TRACE("page " + std::to_string(page));
        set_start(page == 0 ? 80 : 19280);
        const pc::ScanFrame& f = scan();
        ASSERT_TRUE(f.graphics);
        ASSERT_EQ(f.width, 320);
        ASSERT_EQ(f.height, 240);
        for (int y = 0; y < 240; ++y)
            for (int x = 0; x < 320; ++x) ASSERT_EQ(at(x, y), page_pixel(page, x, y)) << x << "," << y;
    }
}

TEST_F(ScanoutTest, BelowTheSplitLineTheDisplayShowsMemoryFromOffset0)
{
    set_unchained_mode(19280);
    draw_page(0, 80);
    draw_page(1, 19280);
    set_map_mask(0x0F);
    vram_fill(0, 0xF0, 80);  // the free row below page 0
    // Line compare 2 x line - 1 splits at the top of row `line`; an even
    // value splits inside a row, which shows its first scan line.
    struct Case {
        uint16_t line_compare;
        int first_split_row;
    };
    for (const Case& c : {Case{1, 1}, Case{199, 100}, Case{477, 239}, Case{300, 151}}) {
        SCOPED_TRACE("line compare " + std::to_string(c.line_compare));
        set_line_compare(c.line_compare);
        const pc::ScanFrame& f = scan();
        ASSERT_EQ(f.height, 240);
        const int s = c.first_split_row;
        for (int y = 0; y < 240; ++y)
            for (int x = 0; x < 320; ++x) {
                const uint8_t expected = y < s ? page_pixel(1, x, y) : y == s ? 0xF0 : page_pixel(0, x, y - s - 1);
                ASSERT_EQ(at(x, y), expected) << x << "," << y;
            }
    }
    set_split(100);
    EXPECT_EQ(scan().pixels[100 * 320], 0xF0);  // as the display library asks for it
    set_split(0);  // line compare 3FFh: no split
    scan();
    for (int y = 0; y < 240; ++y) ASSERT_EQ(at(17, y), page_pixel(1, 17, y)) << y;
}

TEST_F(ScanoutTest, AWindowScansItsCharacterClocksAsTheWholeFrameDoes)
{
    struct Window {
        int x, y, width, height;
    };
    const Window windows[] = {{62, 41, 64, 64}, {0, 0, 320, 240}, {1, 199, 3, 41}, {317, 230, 10, 10}, {5, 5, 0, 9}};
    set_mode(0x13);
    std::vector<uint8_t> image(64000);
    for (size_t i = 0; i < image.size(); ++i) image[i] = mode13h_pixel(int(i % 320), int(i / 320));
    vram_write_block(0, image.data(), image.size());
    for (int mode = 0; mode < 2; ++mode) {
        if (mode == 1) {
            set_unchained_mode(19280);
            draw_page(1, 19280);
            set_line_compare(300);  // and the split screen
        }
        const pc::ScanFrame whole = scan();
        for (const Window& w : windows) {
            SCOPED_TRACE("mode " + std::to_string(mode) + ", window at " + std::to_string(w.x) + "," + std::to_string(w.y));
            auto part = std::make_unique<pc::ScanFrame>();
            std::memset(part->pixels, 0xAB, sizeof part->pixels);
            pc::scanout_window(*part, w.x, w.y, w.width, w.height);
            ASSERT_EQ(part->width, whole.width);
            ASSERT_EQ(part->height, whole.height);
            EXPECT_EQ(std::memcmp(part->palette, whole.palette, sizeof whole.palette), 0);
            const int x0 = w.x / 4 * 4, x1 = std::min((w.x + w.width + 3) / 4 * 4, whole.width);
            const int y1 = std::min(w.y + w.height, whole.height);
            for (int y = 0; y < whole.height; ++y)
                for (int x = 0; x < whole.width; ++x) {
                    const size_t i = size_t(y) * size_t(whole.width) + size_t(x);
                    const bool inside = w.width > 0 && x >= x0 && x < x1 && y >= w.y && y < y1;
                    ASSERT_EQ(part->pixels[i], inside ? whole.pixels[i] : 0xAB) << x << "," << y;
                }
        }
    }
}

TEST_F(ScanoutTest, MemoryAddressesFollowByteWordAndDoublewordMode)
{
    set_mode(0x13);
    set_chain4(false);
    set_map_mask(0x0F);
    for (uint32_t k = 0; k < 65536; ++k) vram_write(k, uint8_t(k ^ (k >> 8)));
    write_reg(CRTC, 0x13, 0x10);  // rows of 32 MA units
    set_start(0x0101);
    struct Case {
        const char* name;
        uint8_t underline, mode_control;
        int shift;
    };
    for (const Case& c : {Case{"doubleword", 0x40, 0xA3, 2}, Case{"word", 0x00, 0xA3, 1},
                          Case{"byte", 0x00, 0xE3, 0}}) {
        SCOPED_TRACE(c.name);
        write_reg(CRTC, 0x14, c.underline);
        write_reg(CRTC, 0x17, c.mode_control);
        scan();
        for (int y : {0, 1, 199})
            for (int x : {0, 3, 4, 161, 319}) {
                // Every plane holds the same byte at an offset: each of the four
                // pixels of a character clock shows its plane offset.
                const uint32_t ma = 0x0101 + uint32_t(y) * 32 + uint32_t(x / 4);
                const uint32_t k = (ma << c.shift) & 0xFFFF;
                ASSERT_EQ(at(x, y), uint8_t(k ^ (k >> 8))) << x << "," << y;
            }
    }
}

TEST_F(ScanoutTest, RowsAreTheDisplayedScanLinesOverTheLinesPerRow)
{
    set_mode(0x13);
    struct Case {
        uint8_t max_scan;
        int height;
    };
    for (const Case& c : {Case{0x41, 200}, Case{0x80, 200}, Case{0x03, 100}, Case{0x83, 50}, Case{0x40, 240}}) {
        SCOPED_TRACE("09h = " + std::to_string(c.max_scan));
        write_reg(CRTC, 0x09, c.max_scan);
        EXPECT_EQ(scan().height, c.height);  // 400 lines shown; more than 240 rows are cut
    }
    write_reg(CRTC, 0x09, 0x41);
    write_reg(CRTC, 0x12, 0x3F);  // vertical display end 13Fh: 320 lines
    EXPECT_EQ(scan().height, 160);
}

TEST_F(ScanoutTest, TextModeShowsNoPicture)
{
    EXPECT_FALSE(scan().graphics);  // power-on
    set_mode(0x13);
    EXPECT_TRUE(scan().graphics);
    set_mode(0x03);
    EXPECT_FALSE(scan().graphics);
}

TEST_F(ScanoutTest, ThePaletteShowsTheDacThroughThePelMask)
{
    set_mode(0x13);
    port_out(0x3C8, 0x05);
    for (uint8_t v : {7, 8, 9}) port_out(0x3C9, v);
    const pc::ScanFrame& full = scan();
    EXPECT_EQ(full.palette[0x05][0], 7);
    EXPECT_EQ(full.palette[0x35][0], 0);  // its own default entry: (0, 47, 63)
    port_out(0x3C6, 0x0F);
    const pc::ScanFrame& masked = scan();
    for (int i : {0x05, 0x35, 0xF5}) {
        EXPECT_EQ(masked.palette[i][0], 7) << i;
        EXPECT_EQ(masked.palette[i][1], 8) << i;
        EXPECT_EQ(masked.palette[i][2], 9) << i;
    }
}

// What each frame shows at its start, and whether the window, which scans
// only a changed picture, would scan it.
class FrameWatcher : public pc::HostLink {
public:
    struct Shown {
        uint8_t first_pixel;
        bool changed;
    };
    std::vector<Shown> frames;
    void retrace_start(uint64_t) override {}
    void display_start(uint64_t) override
    {
        const bool changed = pc::picture_changed();
        pc::scanout(*frame);
        frames.push_back({frame->pixels[0], changed});
    }
    void video_mode_set(uint8_t, bool) override {}

private:
    std::unique_ptr<pc::ScanFrame> frame = std::make_unique<pc::ScanFrame>();
};

// The CRTC loads its address counter as a retrace begins: a start address
// written before then shows in the next frame, one written during the
// retrace only in the frame after.
TEST_F(ScanoutTest, AStartAddressShowsFromTheFrameAfterTheNextRetraceBegins)
{
    set_unchained_mode(80);
    set_map_mask(0x0F);
    vram_fill(80, 10, 80);     // page 0's first row
    vram_fill(19280, 20, 80);  // page 1's
    FrameWatcher watcher;
    pc::host_attach(&watcher);
    run_to_display_start();
    ASSERT_EQ(watcher.frames.back().first_pixel, 10);

    set_start(19280);  // while a frame is shown
    pc::scanout(*frame);
    EXPECT_EQ(frame->pixels[0], 10) << "the frame being shown keeps its start";
    run_to_display_start();
    ASSERT_EQ(watcher.frames.size(), 2u);
    EXPECT_EQ(watcher.frames[1].first_pixel, 20) << "the next frame shows the new start";

    while (!(port_in(STATUS) & RETRACE)) {
    }
    set_start(80);  // during the retrace that begins frame 3
    run_to_display_start();
    run_to_display_start();
    ASSERT_EQ(watcher.frames.size(), 4u);
    EXPECT_EQ(watcher.frames[2].first_pixel, 20) << "the retrace had begun: this frame keeps the old start";
    EXPECT_EQ(watcher.frames[3].first_pixel, 10) << "the frame after shows it";
    EXPECT_TRUE(watcher.frames[3].changed) << "a window would keep showing the old page";
}

TEST_F(ScanoutTest, PictureChangedReportsWritesOnce)
{
    set_mode(0x13);
    EXPECT_TRUE(pc::picture_changed());
    EXPECT_FALSE(pc::picture_changed());
    port_in(STATUS);
    vram_read(0);
    EXPECT_FALSE(pc::picture_changed());  // reads change nothing
    for (auto write : {+[] { vram_write(9, 1); }, +[] { vram_fill(0, 1, 4); }, +[] { port_out(0x3C9, 1); },
                       +[] { write_reg(CRTC, 0x0D, 4); }, +[] { port_out(0x3C6, 0x7F); },
                       +[] { set_read_plane(1); },
                       // Two in a row: the second no longer finds the first's mark.
                       +[] { vram_write64(8, 1); }, +[] { vram_write64(16, 2); }}) {
        write();
        EXPECT_TRUE(pc::picture_changed());
        EXPECT_FALSE(pc::picture_changed());
    }
}

}  // namespace

TEST_F(ScanoutTest, WatchedTheFrameIsScannedAsUnwatched)
{
    // While a recorder watches, mode 13h's rows may come from its copy of
    // the chained bytes: the same pixels, after frames stored wide, after a
    // byte stored another way, and from a start address whose rows run
    // past the end of memory.
    set_mode(0x13);
    const auto present = [](uint8_t seed) {
        for (uint32_t n = 0; n < 64000; n += 8) {
            uint64_t eight = 0;
            for (uint32_t i = 0; i < 8; ++i) eight |= uint64_t(mode13h_pixel(int((n + i) % 320), int((n + i) / 320)) + seed) << (8 * i);
            vram_write64(n, eight);
        }
    };
    const auto expect_as_unwatched = [&](const char* when, bool asked) {
        SCOPED_TRACE(when);
        run_to_display_start();
        if (asked) pc::picture_changes();
        pc::scanout(*frame);
        auto unwatched = std::make_unique<pc::ScanFrame>();
        pc::picture_watch(false);
        pc::scanout(*unwatched);
        pc::picture_watch(true);
        ASSERT_EQ(frame->width, unwatched->width);
        ASSERT_EQ(frame->height, unwatched->height);
        EXPECT_EQ(std::memcmp(frame->pixels, unwatched->pixels, sizeof frame->pixels), 0);
    };
    present(0);
    pc::picture_watch(true);
    expect_as_unwatched("watched from now", true);
    present(1);
    expect_as_unwatched("a frame stored wide", true);
    EXPECT_EQ(at(9, 5), uint8_t(mode13h_pixel(9, 5) + 1));
    vram_write(5 * 320 + 9, 0xEE);
    expect_as_unwatched("a byte stored, nobody asked since", false);
    EXPECT_EQ(at(9, 5), 0xEE);
    expect_as_unwatched("a byte stored, asked since", true);
    set_start(16000 - 40);  // rows from 63840 on: row 5 runs past the end, the rows after it wrap to 0
    present(2);
    expect_as_unwatched("rows past the end of memory", true);
    pc::picture_watch(false);
}

TEST_F(ScanoutTest, WatchedTheRowsAChangeTouchedAreTold)
{
    // A recorder that keeps its last scan asks which rows may differ since:
    // the rows wide stores changed, none for the colours alone, every one
    // for a frame copy that changes much, for what is not followed (a byte
    // stored, the start address moved) or for an answer older than the few
    // kept; and the changes since any answer kept, whoever asked between.
    set_mode(0x13);
    Mode13hFrame drawn;
    const auto rows_since = [](uint64_t since) {
        int first = -1, end = -1;
        pc::picture_rows_changed(since, first, end);
        return std::vector<int>{first, end};
    };
    drawn.present();
    pc::picture_watch(true);
    run_to_display_start();
    const uint64_t start = pc::picture_changes();
    EXPECT_EQ(rows_since(start), (std::vector<int>{0, 0}));

    const struct {
        const char* what;
        std::function<void()> change;
        std::vector<int> rows;
    } cases[] = {
        {"the frame again", [&] { drawn.present(); }, {0, 0}},
        {"a tile", [&] { drawn.paint(62, 41, 64, 64, 9); drawn.present(); }, {41, 105}},
        {"the last row's first pixels", [&] { drawn.paint(0, 199, 3, 1, 4); drawn.present(); }, {199, 200}},
        {"much of the picture", [&] { drawn.paint(0, 50, 320, 60, 7); drawn.present(); }, {0, 240}},
        {"a tile after it", [&] { drawn.paint(62, 41, 64, 64, 10); drawn.present(); }, {41, 105}},
        {"a colour", [] { port_out(0x3C8, 9); for (int c = 0; c < 3; ++c) port_out(0x3C9, 30); }, {0, 0}},
        {"a byte stored", [] { vram_write(7 * 320 + 5, 1); }, {0, 240}},
        {"the start address", [] { set_start(80); }, {0, 240}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const uint64_t before = pc::picture_changes();
        c.change();
        run_to_display_start();
        pc::picture_changes();
        EXPECT_EQ(rows_since(before), c.rows);
    }

    set_start(0);
    run_to_display_start();
    drawn.present();
    const uint64_t first = pc::picture_changes();
    drawn.paint(0, 10, 320, 1, 5);
    drawn.present();
    run_to_display_start();
    pc::picture_changes();  // another recorder's look
    drawn.paint(0, 150, 8, 2, 6);
    drawn.present();
    run_to_display_start();
    pc::picture_changes();
    EXPECT_EQ(rows_since(first), (std::vector<int>{10, 152}));
    for (int i = 0; i < 8; ++i) {
        drawn.paint(0, 20 + i, 8, 1, uint8_t(40 + i));
        drawn.present();
        pc::picture_changes();
    }
    EXPECT_EQ(rows_since(first), (std::vector<int>{0, 240}));
    pc::picture_watch(false);
}
