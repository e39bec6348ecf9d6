// The sheet and the tile selection, checked against a model of the panel
// built here from the rules: which picture pixel lands where in the sheet
// and the thumbnail, which tile a key shows, and which buttons carry the
// XOR highlight, over a back_buffer filled with noise so that any stray
// write shows.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <random>
#include <vector>

#include "pcx/pcx.h"
#include "platform/machine.h"
#include "vga/vga.h"
#include "viewer/sheet.h"
#include "support/frame_check.h"
#include "support/panel_layout.h"

namespace {

using namespace panel_layout;

// Checks the sheet, the thumbnail, the drawing helpers and the tile selection by working out the
// expected bytes independently and comparing whole buffers. Made-up pictures go through
// sheet_build; the drawing tests fill back_buffer with noise, make one call and apply the same
// change to a copy of that noise. The selection tests feed the same keys to select_key and to a
// small model, which builds its frame anew from the starting noise each time it is asked.
// Highlights are XORs on shared global state, so the fixture resets the current quadrant and tile,
// and the selection tests light the first quadrant button before sending a key.
constexpr int W = 320;
constexpr int H = 200;

// A picture in memory as the loader leaves it; every pixel's value depends
// on both coordinates, and none is 0, so the sheet's padding stands out.
struct Picture {
    // image.pixels points into the pixels vector below, which owns the bytes. Moving a Picture
    // keeps that buffer, but a copy's image would still point at the original's.
    PcxImage image{};
    std::vector<uint8_t> pixels;
    int width = 0, height = 0;
    uint8_t at(int x, int y) const { return pixels[size_t(y) * size_t(width) + size_t(x)]; }
};

// The remainder is at most 254, so the result runs from 1 to 255. The shifted terms add a jump at
// each 64-pixel tile: (0, 0) gives 1 and (64, 0) gives 1 + (448 + 31) % 255 = 225, so neighbouring
// tiles do not look alike.
uint8_t pattern(int x, int y) { return uint8_t(1 + (x * 7 + y * 13 + (x >> 6) * 31 + (y >> 6) * 57) % 255); }

Picture make_picture(int width, int height, int xmin = 0, int ymin = 0)
{
    Picture p;
    p.width = width;
    p.height = height;
    p.pixels.resize(size_t(width) * size_t(height));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) p.pixels[size_t(y) * size_t(width) + size_t(x)] = pattern(x, y);
    p.image.header.version = 5;
    p.image.header.xmin = int16_t(xmin);
    p.image.header.ymin = int16_t(ymin);
    // The header's window includes both ends: a picture 70 wide from xmin 10 has xmax 79, and one
    // 90 high from ymin -5 has ymax 84.
    p.image.header.xmax = int16_t(xmin + width - 1);
    p.image.header.ymax = int16_t(ymin + height - 1);
    p.image.pixels = p.pixels.data();
    return p;
}

// The sheet pixel (x, y) as the rule gives it: the picture's, or 0 past it.
uint8_t expected_sheet(const Picture& p, int x, int y)
{
    return x < p.width && y < p.height ? p.at(x, y) : 0;
}

void load_back_buffer(const std::vector<uint8_t>& frame) { std::copy(frame.begin(), frame.end(), back_buffer); }

std::vector<uint8_t> back_buffer_copy() { return std::vector<uint8_t>(back_buffer, back_buffer + W * H); }

// Both corners belong to the rectangle, so x0 = x1 and y0 = y1 still flips one pixel.
void xor_rect(std::vector<uint8_t>& frame, const Rect& r)
{
    for (int y = r.y0; y <= r.y1; ++y)
        for (int x = r.x0; x <= r.x1; ++x) frame[size_t(y) * W + size_t(x)] ^= 0x0F;
}

class SheetTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        pc::machine_reset(pc::MachineConfig{});
        ASSERT_NE(back_buffer_alloc(200), nullptr);
        // select_key carries these two globals from one key to the next, so values left by an
        // earlier test would change which tile is drawn and which button is unlit. A tile key of 0
        // stands for no tile yet.
        current_quadrant = 0;
        current_tile_key = 0;
    }
    void TearDown() override { back_buffer_free(); }
};

TEST_F(SheetTest, TheSheetHoldsThePicturesTopLeftCornerAndZeroElsewhere)
{
    struct Size {
        int width, height, xmin, ymin;
    };
    // Square, larger both ways, narrow, exact, a single pixel, a window that
    // does not start at 0, and one that is wider but shorter than the sheet.
    const Size sizes[] = {{256, 256, 0, 0}, {600, 400, 0, 0}, {100, 50, 0, 0}, {512, 384, 0, 0},
                          {1, 1, 0, 0},     {70, 90, 10, -5}, {700, 3, 0, 0}};
    for (const Size& s : sizes) {
        SCOPED_TRACE(::testing::Message() << s.width << " x " << s.height);
        Picture p = make_picture(s.width, s.height, s.xmin, s.ymin);
        sheet_build(&p.image);
        // Every mismatch is counted but only the first few are printed, since a sheet shifted by
        // one pixel would otherwise fill the log.
        int bad = 0;
        for (int y = 0; y < SHEET_HEIGHT; ++y)
            for (int x = 0; x < SHEET_WIDTH; ++x)
                if (sheet[y * SHEET_WIDTH + x] != expected_sheet(p, x, y) && ++bad <= 4)
                    ADD_FAILURE() << "sheet (" << x << "," << y << ") = " << int(sheet[y * SHEET_WIDTH + x]);
        // Thumbnail pixel (3, 2) must equal sheet pixel (12, 8). For the one-pixel picture, only
        // thumbnail pixel (0, 0) is not 0.
        for (int ty = 0; ty < THUMB_HEIGHT; ++ty)
            for (int tx = 0; tx < THUMB_WIDTH; ++tx)
                if (thumbnail[ty * THUMB_WIDTH + tx] != expected_sheet(p, 4 * tx, 4 * ty) && ++bad <= 8)
                    ADD_FAILURE() << "thumbnail (" << tx << "," << ty << ")";
        EXPECT_EQ(bad, 0);
    }
}

TEST_F(SheetTest, ASmallerPictureAfterALargerOneLeavesNothingOfTheFirst)
{
    Picture big = make_picture(600, 400);
    sheet_build(&big.image);
    Picture small = make_picture(30, 20);
    // pattern() does not depend on the picture's size, so without this change both pictures would
    // agree in the corner they share, and a pixel left over from the first would go unnoticed
    // there.
    for (uint8_t& v : small.pixels) v = uint8_t(v ^ 0x80);
    sheet_build(&small.image);
    for (int y = 0; y < SHEET_HEIGHT; ++y)
        for (int x = 0; x < SHEET_WIDTH; ++x)
            ASSERT_EQ(sheet[y * SHEET_WIDTH + x], expected_sheet(small, x, y)) << x << "," << y;
    for (int i = 0; i < THUMB_WIDTH * THUMB_HEIGHT; ++i)
        ASSERT_EQ(thumbnail[i], expected_sheet(small, 4 * (i % THUMB_WIDTH), 4 * (i / THUMB_WIDTH))) << i;
}

TEST_F(SheetTest, TheThumbnailSamplesPointsAndDoesNotAverage)
{
    // Colour 0 everywhere but a line in sheet row 2 and one in row 4: only
    // the second falls on a sampled row.
    Picture p = make_picture(512, 384);
    std::fill(p.pixels.begin(), p.pixels.end(), 0);
    for (int x = 0; x < 512; ++x) {
        p.pixels[2 * 512 + size_t(x)] = 200;
        p.pixels[4 * 512 + size_t(x)] = 100;
    }
    p.pixels[8 * 512 + 1] = 55;  // column 1 is not sampled either
    sheet_build(&p.image);
    // Averaging 4 by 4 blocks would give 200 / 4 = 50 in thumbnail row 0 and 100 / 4 = 25 in row
    // 1, where sampling gives 0 and 100.
    for (int ty = 0; ty < THUMB_HEIGHT; ++ty)
        for (int tx = 0; tx < THUMB_WIDTH; ++tx)
            ASSERT_EQ(thumbnail[ty * THUMB_WIDTH + tx], ty == 1 ? 100 : 0) << tx << "," << ty;
}

TEST_F(SheetTest, DrawThumbnailPutsTheThumbnailAndTheQuadrantOutlineAndNothingElse)
{
    Picture p = make_picture(512, 384);
    sheet_build(&p.image);
    for (int q = 0; q < 4; ++q) {
        SCOPED_TRACE(q);
        const std::vector<uint8_t> before = noise_frame(uint32_t(q + 1));
        load_back_buffer(before);
        // Set directly rather than through select_key, which would also draw button highlights
        // into the frame.
        current_quadrant = q;
        draw_thumbnail();
        std::vector<uint8_t> expected = before;
        for (int ty = 0; ty < THUMB_HEIGHT; ++ty)
            for (int tx = 0; tx < THUMB_WIDTH; ++tx)
                expected[size_t(41 + ty) * W + size_t(136 + tx)] = p.at(4 * tx, 4 * ty);
        // The outline goes into the expected frame after the thumbnail, because it replaces the
        // thumbnail pixels it crosses.
        const Rect& o = QUADRANT_OUTLINE[q];
        for (int y = o.y0; y <= o.y1; ++y)
            for (int x = o.x0; x <= o.x1; ++x)
                if (x == o.x0 || x == o.x1 || y == o.y0 || y == o.y1) expected[size_t(y) * W + size_t(x)] = 255;
        EXPECT_TRUE(same_frame(expected, back_buffer_copy()));
    }
}

TEST_F(SheetTest, OutlineRectDrawsTheFourEdgesInclusively)
{
    // Among these are a single pixel, a 2 by 2 square that is all edge, the whole screen and a
    // line one pixel wide, where opposite edges fall together.
    const Rect cases[] = {{10, 20, 30, 25}, {5, 5, 5, 5}, {7, 8, 8, 9}, {0, 0, 319, 199}, {40, 3, 40, 9}};
    for (const Rect& r : cases) {
        SCOPED_TRACE(::testing::Message() << r.x0 << "," << r.y0 << "-" << r.x1 << "," << r.y1);
        const std::vector<uint8_t> before = noise_frame(7);
        load_back_buffer(before);
        outline_rect(r.x0, r.y0, r.x1, r.y1);
        std::vector<uint8_t> expected = before;
        for (int y = r.y0; y <= r.y1; ++y)
            for (int x = r.x0; x <= r.x1; ++x)
                if (x == r.x0 || x == r.x1 || y == r.y0 || y == r.y1) expected[size_t(y) * W + size_t(x)] = 255;
        EXPECT_TRUE(same_frame(expected, back_buffer_copy()));
    }
}

TEST_F(SheetTest, ToggleHighlightIsAnXorThatUndoesItself)
{
    // The corner cases reach the first and last byte of the frame, and the last case is a single
    // row.
    const Rect cases[] = {{63, 115, 76, 128}, {0, 0, 0, 0}, {0, 0, 319, 199}, {318, 198, 319, 199}, {10, 3, 200, 3}};
    for (const Rect& r : cases) {
        SCOPED_TRACE(::testing::Message() << r.x0 << "," << r.y0 << "-" << r.x1 << "," << r.y1);
        const std::vector<uint8_t> before = noise_frame(3);
        load_back_buffer(before);
        toggle_highlight(r.x0, r.y0, r.x1, r.y1);
        std::vector<uint8_t> expected = before;
        xor_rect(expected, r);
        EXPECT_TRUE(same_frame(expected, back_buffer_copy()));
        toggle_highlight(r.x0, r.y0, r.x1, r.y1);
        EXPECT_TRUE(same_frame(before, back_buffer_copy()));
    }
}

TEST_F(SheetTest, ToggleHighlightSwapsTheShadesOfARamp)
{
    // Colour 0 becomes 15 and back; within a ramp of 16, 16k + j and
    // 16k + 15 - j trade places.
    for (int v = 0; v < 256; ++v) back_buffer[v] = uint8_t(v);
    // The row above the shown frame's 320 columns is long enough for all 256 colours, one to a
    // pixel, so one call covers every value.
    toggle_highlight(0, 0, 255, 0);
    // Written as arithmetic to check the XOR from another side: 35 is 32 + 3 and becomes 32 + 15 -
    // 3 = 44.
    for (int v = 0; v < 256; ++v) EXPECT_EQ(back_buffer[v], (v & 0xF0) + 15 - (v & 0x0F)) << v;
    EXPECT_EQ(back_buffer[0], 15);
    toggle_highlight(0, 0, 255, 0);
    for (int v = 0; v < 256; ++v) ASSERT_EQ(back_buffer[v], v);
}

TEST_F(SheetTest, ToggleHighlightWithTheBottomAboveTheTopDoesNothing)
{
    const std::vector<uint8_t> before = noise_frame(11);
    load_back_buffer(before);
    // The bottom lies one row above the top, which makes a height of exactly 0 rows.
    toggle_highlight(10, 50, 20, 49);
    EXPECT_TRUE(same_frame(before, back_buffer_copy()));
}

TEST_F(SheetTest, BlitRectCopiesExactlyWidthBytesPerRowAtAnyAlignment)
{
    // The odd row length of 37 makes successive source rows start at different alignments. The
    // values run from 1 to 251 and repeat only after 251 bytes, so a copy from a wrong place
    // shows.
    std::vector<uint8_t> src(37 * 20);
    for (size_t i = 0; i < src.size(); ++i) src[i] = uint8_t(1 + i * 11 % 251);
    // Nine widths with four offsets on each side give 144 cases, covering each remainder a copy in
    // groups of four could leave at either end.
    for (int width = 1; width <= 9; ++width)
        for (int dest_x = 100; dest_x < 104; ++dest_x)
            for (int src_x = 0; src_x < 4; ++src_x) {
                SCOPED_TRACE(::testing::Message() << "width " << width << " dest_x " << dest_x << " src_x " << src_x);
                const std::vector<uint8_t> before = noise_frame(uint32_t(width));
                load_back_buffer(before);
                const int dest_y = 60, src_y = 2, height = 3;
                blit_rect(dest_x, dest_y, src_x, src_y, width, height, 37, src.data());
                std::vector<uint8_t> expected = before;
                for (int i = 0; i < height; ++i)
                    for (int j = 0; j < width; ++j)
                        expected[size_t(dest_y + i) * W + size_t(dest_x + j)] =
                            src[size_t(src_y + i) * 37 + size_t(src_x + j)];
                ASSERT_TRUE(same_frame(expected, back_buffer_copy()));
            }
}

TEST_F(SheetTest, BlitRectWithNoRowsCopiesNothing)
{
    const std::vector<uint8_t> src(64 * 64, 9);
    // Negative heights count as no rows too; one taken as a large unsigned number would run far
    // past both buffers.
    for (int height : {0, -1, -64}) {
        const std::vector<uint8_t> before = noise_frame(5);
        load_back_buffer(before);
        blit_rect(10, 10, 0, 0, 64, height, 64, src.data());
        EXPECT_TRUE(same_frame(before, back_buffer_copy())) << height;
    }
}

TEST_F(SheetTest, ToggleTileButtonActsOnTileKeysOnly)
{
    // Key 0 is included, the value current_tile_key has before a tile is chosen, and so are the
    // quadrant keys 2 to 5, whose buttons this function must leave alone.
    for (int key = 0; key < 256; ++key) {
        SCOPED_TRACE(key);
        const std::vector<uint8_t> before = noise_frame(13);
        load_back_buffer(before);
        toggle_tile_button(key);
        std::vector<uint8_t> expected = before;
        if (const TileKey* t = tile_key(key)) xor_rect(expected, t->button);
        ASSERT_TRUE(same_frame(expected, back_buffer_copy()));
    }
}

// The panel as the selection rules say it must look: the noise it started
// from, the tile view showing the last tile taken, and the two highlights.
class Selection {
public:
    // The picture is held by reference and must outlive the model. The base has to be the frame
    // from before the first quadrant highlight, because frame() adds that highlight itself.
    Selection(const Picture& p, std::vector<uint8_t> base) : picture_(p), base_(std::move(base)) {}

    void key(int32_t k)
    {
        // A quadrant key changes only the quadrant. The tile's place in the sheet is left as it
        // was, which is how the model keeps showing the old tile until the next tile key.
        if (k >= 2 && k <= 5) quadrant_ = k - 2;
        // The leading :: is needed because inside this class the plain name finds the member
        // tile_key().
        if (const TileKey* t = ::tile_key(k)) {
            tile_key_ = k;
            // Quadrants are 256 by 192 pixels and tiles 64 by 64. Key 16 in quadrant 3 gives x =
            // 256 * 1 + 0 = 256 and y = 192 * 1 + 0 = 192.
            tile_x_ = 256 * (quadrant_ % 2) + 64 * t->column;
            tile_y_ = 192 * (quadrant_ / 2) + 64 * t->row;
            shown_ = true;
        }
    }

    std::vector<uint8_t> frame() const
    {
        // Starting from the base each time means an error cannot cancel out over several keys, as
        // it could if the model also toggled its highlights.
        std::vector<uint8_t> f = base_;
        if (shown_)
            for (int y = 0; y < 64; ++y)
                for (int x = 0; x < 64; ++x)
                    f[size_t(41 + y) * W + size_t(62 + x)] = expected_sheet(picture_, tile_x_ + x, tile_y_ + y);
        xor_rect(f, QUADRANT_BUTTON[quadrant_]);
        // Before the first tile key the lookup gives null, so only the quadrant button is lit.
        if (const TileKey* t = ::tile_key(tile_key_)) xor_rect(f, t->button);
        return f;
    }

    int quadrant() const { return quadrant_; }
    int32_t tile_key() const { return tile_key_; }

private:
    const Picture& picture_;
    std::vector<uint8_t> base_;
    int quadrant_ = 0;
    int32_t tile_key_ = 0;
    int tile_x_ = 0, tile_y_ = 0;
    bool shown_ = false;
};

class SelectTest : public SheetTest {
protected:
    // The state the start-up leaves: quadrant 0 highlighted, no tile yet.
    void start(const Picture& p, uint32_t seed)
    {
        sheet_build(&p.image);
        base_ = noise_frame(seed);
        load_back_buffer(base_);
        // This must be the first quadrant's button. A quadrant change takes the old highlight off
        // by XOR, so if it were not drawn here, that XOR would light the button instead of
        // clearing it. base_ is saved before this call and stays without highlights.
        toggle_highlight(137, 147, 166, 160);
    }
    std::vector<uint8_t> base_;
};

TEST_F(SelectTest, EveryTileOfEveryQuadrantOfA256By256Picture)
{
    // Quadrant 0 shows the upper 192 rows, quadrant 2 the last 64 rows in
    // its top tile row and colour 0 below, quadrants 1 and 3 colour 0 only.
    const Picture p = make_picture(256, 256);
    start(p, 21);
    Selection model(p, base_);
    for (int32_t q = 2; q <= 5; ++q) {
        select_key(q);
        model.key(q);
        for (const TileKey& t : TILE_KEYS) {
            SCOPED_TRACE(::testing::Message() << "quadrant key " << q << " tile key " << t.key);
            select_key(t.key);
            model.key(t.key);
            ASSERT_TRUE(same_frame(model.frame(), back_buffer_copy()));
            EXPECT_EQ(current_tile_key, t.key);
            EXPECT_EQ(current_quadrant, q - 2);
        }
    }
    // A spot check of the model itself against the rule as worded.
    select_key(4);
    // In quadrant 2 this tile covers sheet rows 192 to 255, so its last row is also the last row
    // of the 256-row picture.
    select_key(16);
    EXPECT_EQ(back_buffer[41 * W + 62], p.at(0, 192));
    EXPECT_EQ(back_buffer[(41 + 63) * W + 62 + 63], p.at(63, 255));
    // One tile row lower starts at row 192 + 64 = 256, just past the picture, so the view must be
    // cleared to 0 and not keep the previous tile.
    select_key(30);
    EXPECT_EQ(back_buffer[41 * W + 62], 0);
}

TEST_F(SelectTest, AQuadrantKeyAfterATileKeepsTheTileUntilTheNextTileKey)
{
    const Picture p = make_picture(512, 384);
    start(p, 22);
    Selection model(p, base_);
    for (int32_t k : {16, 3}) {
        select_key(k);
        model.key(k);
    }
    // Still quadrant 0's Q tile, button Q still lit, quadrant button 2 lit.
    ASSERT_TRUE(same_frame(model.frame(), back_buffer_copy()));
    EXPECT_EQ(back_buffer[41 * W + 62], p.at(0, 0));
    EXPECT_EQ(current_tile_key, 16);
    EXPECT_EQ(current_quadrant, 1);
    // The key equals current_tile_key, yet the tile must be fetched again, because the quadrant
    // has changed since it was drawn.
    select_key(16);
    model.key(16);
    ASSERT_TRUE(same_frame(model.frame(), back_buffer_copy()));
    EXPECT_EQ(back_buffer[41 * W + 62], p.at(256, 0));
}

TEST_F(SelectTest, QThenWMovesTheTileHighlightAndKeepsTheQuadrantHighlight)
{
    const Picture p = make_picture(512, 384);
    start(p, 23);
    const Rect q_button = TILE_KEYS[0].button, w_button = TILE_KEYS[1].button;
    // XOR with 0Fh changes every value, so a button cannot pass both this check and the plain one
    // below, and a half-lit button fails both.
    auto lit = [&](const Rect& r) {
        // A highlighted button is its base pixels XOR 0Fh, every one of them.
        for (int y = r.y0; y <= r.y1; ++y)
            for (int x = r.x0; x <= r.x1; ++x)
                if (back_buffer[y * W + x] != (base_[size_t(y) * W + size_t(x)] ^ 0x0F)) return false;
        return true;
    };
    auto plain = [&](const Rect& r) {
        for (int y = r.y0; y <= r.y1; ++y)
            for (int x = r.x0; x <= r.x1; ++x)
                if (back_buffer[y * W + x] != base_[size_t(y) * W + size_t(x)]) return false;
        return true;
    };
    select_key(16);
    EXPECT_TRUE(lit(q_button));
    EXPECT_TRUE(plain(w_button));
    EXPECT_TRUE(lit(QUADRANT_BUTTON[0]));
    select_key(17);
    EXPECT_TRUE(plain(q_button));
    EXPECT_TRUE(lit(w_button));
    EXPECT_TRUE(lit(QUADRANT_BUTTON[0]));
    // The shown tile's key again: the tile is drawn again, still lit.
    select_key(17);
    // Pressing the same key again must leave an odd number of toggles on the button; a single
    // extra XOR would put it out.
    EXPECT_TRUE(lit(w_button));
    EXPECT_TRUE(plain(q_button));
}

TEST_F(SelectTest, KeysThatAreNeitherQuadrantNorTileKeysChangeNothing)
{
    const Picture p = make_picture(512, 384);
    start(p, 24);
    select_key(45);  // a tile shown and lit, so that both highlights are at stake
    // Moves to quadrant 3 without redrawing, so tile and quadrant state come from different keys
    // when the loop starts.
    select_key(5);
    const std::vector<uint8_t> before = back_buffer_copy();
    for (int key = 0; key < 256; ++key) {
        if ((key >= 2 && key <= 5) || tile_key(key) != nullptr) continue;
        select_key(key);
        ASSERT_TRUE(same_frame(before, back_buffer_copy())) << key;
        ASSERT_EQ(current_quadrant, 3) << key;
        ASSERT_EQ(current_tile_key, 45) << key;
    }
}

TEST_F(SelectTest, LongRandomKeySequencesKeepTheHighlightInvariant)
{
    const Picture p = make_picture(600, 400);
    start(p, 25);
    Selection model(p, base_);
    // The fixed seed gives the same keys on each run, and the engine's sequence is set by the C++
    // standard, so a failing step can be repeated elsewhere.
    std::mt19937 rng(99);
    // Quadrant keys are mixed with keys that must do nothing, so that ignored keys also fall
    // between two changes of highlight.
    std::vector<int32_t> keys = {1, 0, 2, 3, 4, 5, 6, 60, 78, 199, 255};
    for (const TileKey& t : TILE_KEYS) keys.push_back(t.key);
    for (int i = 0; i < 400; ++i) {
        const int32_t k = keys[rng() % keys.size()];
        select_key(k);
        model.key(k);
        // Comparing after each key makes the message name the first step that went wrong, before
        // later toggles can hide it.
        ASSERT_TRUE(same_frame(model.frame(), back_buffer_copy())) << "step " << i << " key " << k;
        ASSERT_EQ(current_quadrant, model.quadrant());
        ASSERT_EQ(current_tile_key, model.tile_key());
    }
}

}  // namespace
