// The sheets an artist's editor exports, opened headless in both programs:
// a table of small generated sheets per format and layout (RGBA, RGB, grey
// of 16 bits, an indexed PNG with a short palette, PCX), each with the
// --grid its layout needs, checked pixel for pixel in the shots (tiles,
// thumbnail, panel) against the rules' model, the colours in the file's
// eight bits; --vga-colours; the refusals and option errors with their
// reasons; and --watch with --grid on an RGBA sheet saved again.
#include <gtest/gtest.h>

#include <png.h>

#include <string>
#include <vector>

#include "e2e/kinetta_run.h"
#include "e2e/viewer_model.h"
#include "e2e/watch_run.h"
#include "support/gif_read.h"
#include "support/png_write.h"
#include "support/save_styles.h"
#include "support/sheet_model.h"

namespace e2e {
namespace {

using namespace sheet_model;

// The built-in panel's palette in eight bits, as its file has it.
std::vector<uint8_t> panel_palette()
{
    const std::string file = read_file(std::string(KTV_SOURCE_DIR) + "/viewer/art/panel.pcx");
    return std::vector<uint8_t>(file.end() - 768, file.end());
}

// Its own colours, entries 0..31.
std::vector<uint8_t> panel_eight_bits()
{
    const std::vector<uint8_t> all = panel_palette();
    return std::vector<uint8_t>(all.begin(), all.begin() + 96);
}

// A program's picture as the viewer's model takes it: pixels, six-bit palette.
Picture picture_from(const std::vector<uint8_t>& pixels, int width, int height, const std::vector<uint8_t>& eight)
{
    Picture p;
    p.ok = true;
    p.width = width;
    p.height = height;
    p.pixels = pixels;
    for (uint8_t v : eight) p.palette.push_back(uint8_t(v >> 2));
    return p;
}

// The shot's colours exactly, eight bits a channel.
::testing::AssertionResult same_colours(const std::vector<uint8_t>& eight, const PngPicture& shot)
{
    for (int i = 0; i < 256; ++i)
        for (int c = 0; c < 3; ++c)
            if (shot.palette[size_t(i)][size_t(c)] != eight[size_t(3 * i + c)])
                return ::testing::AssertionFailure() << "entry " << i << " component " << c << ": expected "
                                                     << int(eight[size_t(3 * i + c)]) << " shown "
                                                     << int(shot.palette[size_t(i)][size_t(c)]);
    return ::testing::AssertionSuccess();
}

// ---- the table

// A sheet as exported: its file, the options it is opened with, and what
// the loader must make of it for a program: the picture (a sheet the grid
// cut, or the file's own) and its colours in eight bits.
struct Made {
    std::vector<uint8_t> pixels;
    int width = 0, height = 0;
    std::vector<uint8_t> eight;
};

struct SheetCase {
    const char* what;
    std::string name;
    std::string bytes;
    std::vector<std::string> options;
    Made ktv, kinetta;  // kinetta's width 0: ktv only
};

// Frames of `cell` pixels, `across` x `down` of them `gap` apart after a
// `margin`: in each a few colours, shapes that tell frames and their rows
// and columns apart, a transparent background in kinds with alpha.
Rgba frames_of(const Kind& k, int cell, int across, int down, int margin = 0, int gap = 0)
{
    const int step = cell + gap;
    const int width = 2 * margin + across * step - gap, height = 2 * margin + down * step - gap;
    return picture_of_kind(k, width, height, [&](int x, int y) {
        const int fx = (x - margin) % step, fy = (y - margin) % step;
        if (x < margin || y < margin || fx >= cell || fy >= cell) return 1;
        const int frame = (x - margin) / step + (y - margin) / step * across;
        return fx > fy + frame % 5 ? 3 + (fx / 3 + frame) % 6 : (fy * 2 + frame) % 3 == 0 ? 2 : 1;
    });
}

Made made_by(const Indexed& sheet, const Grid* grid, const std::vector<std::pair<int, int>>& tiles, int width,
             int height)
{
    Made m;
    m.eight = sheet.palette;
    if (grid == nullptr) {
        m.pixels = sheet.pixels;
        m.width = sheet.width;
        m.height = sheet.height;
        return m;
    }
    m.pixels = grid_model(sheet.pixels, sheet.width, sheet.height, *grid, tiles, width, height);
    m.width = width;
    m.height = height;
    return m;
}

// A true-colour case: the exact palette after the panel's 32 entries in
// ktv, after colour 0 in kinetta.
SheetCase true_colour_case(const char* what, const Kind& kind, const Rgba& picture, const Grid* grid,
                           const std::vector<std::string>& options)
{
    SheetCase c{what, "walk.png", png_encode(plan_of(kind, picture)), options, {}, {}};
    c.ktv = made_by(exact_model(picture, 32, panel_eight_bits(), panel_palette()), grid, ktv_tiles(), 512, 384);
    c.kinetta = made_by(exact_model(picture, 1), grid, kinetta_tiles(), 256, 256);
    return c;
}

std::vector<SheetCase> sheet_cases()
{
    std::vector<SheetCase> cases;
    const Kind rgba = {"RGBA", PNG_COLOR_TYPE_RGB_ALPHA, 8, false};
    const Kind rgb = {"RGB", PNG_COLOR_TYPE_RGB, 8, false};
    const Kind grey16 = {"grey of 16 bits, interlaced", PNG_COLOR_TYPE_GRAY, 16, true};
    const Grid strip = {32, 32}, margins = {16, 16, 1, 1, 1, 1}, large = {48, 48};
    cases.push_back(true_colour_case("an RGBA strip of 32-pixel frames", rgba, frames_of(rgba, 32, 20, 1), &strip,
                                     {"--grid", "32x32"}));
    cases.push_back(true_colour_case("an RGB grid of 16-pixel frames with a margin and a gap", rgb,
                                     frames_of(rgb, 16, 7, 4, 1, 1), &margins, {"--grid", "16x16+1+1,1"}));
    cases.push_back(true_colour_case("a 16-bit grey sheet of 48-pixel frames", grey16, frames_of(grey16, 48, 3, 2),
                                     &large, {"--grid=48x48"}));
    cases.push_back(true_colour_case("an RGBA sheet laid out for the programs", rgba, frames_of(rgba, 64, 8, 6),
                                     nullptr, {}));

    // A PCX sheet of 24-pixel frames, cells 3 to 10: its own indexes and
    // palette.
    const PcxFixture pcx = test_sheet(24 * 12, 48, 5);
    const Indexed pcx_sheet = {pcx.width, pcx.height, pcx.pixels, pcx.palette};
    const Grid some = {24, 24, 0, 0, 0, 0, 3, 10};
    cases.push_back({"a PCX sheet of 24-pixel frames, cells 3 to 10", "walk.pcx", pcx_fixture_bytes(pcx),
                     {"--grid", "24x24", "--cells", "3-10"}, made_by(pcx_sheet, &some, ktv_tiles(), 512, 384),
                     made_by(pcx_sheet, &some, kinetta_tiles(), 256, 256)});

    // An indexed PNG whose editor cut its palette to the 12 colours it
    // uses, all in the panel's entries: --panel-colours moves them to 32..43
    // and gives 0..31 the panel's own.
    PngPlan shrunk = png_plan_palette(256, 192, 8, 12, 2);
    for (uint8_t& v : shrunk.samples) v = uint8_t(v % 12);
    Indexed moved = {256, 192, {}, std::vector<uint8_t>(768, 0)};
    for (uint8_t v : shrunk.samples) moved.pixels.push_back(uint8_t(32 + v));
    const std::vector<uint8_t> panel = panel_eight_bits();
    std::copy(panel.begin(), panel.end(), moved.palette.begin());
    for (size_t i = 0; i < shrunk.palette.size(); ++i)
        std::copy(shrunk.palette[i].begin(), shrunk.palette[i].end(), moved.palette.begin() + long(3 * (32 + i)));
    cases.push_back({"an indexed PNG with a short palette", "walk.png", png_encode(shrunk), {"--panel-colours"},
                     made_by(moved, nullptr, {}, 0, 0), {}});
    return cases;
}

TEST(Sheets, KtvShowsEachExportAsTheRulesMakeItIntoItsTiles)
{
    for (const SheetCase& c : sheet_cases()) {
        std::vector<std::string> options = c.options;
        options.push_back("--no-mouse");
        const KtvRun run = run_ktv("sheets-ktv", c.bytes, panel_script(), options, c.name);
        EXPECT_EQ(run.result.status, 0) << c.what << ": " << run.result.err;
        PanelModel model(picture_from(c.ktv.pixels, c.ktv.width, c.ktv.height, c.ktv.eight));
        EXPECT_TRUE(same_pixels(model.frame(), run.shot(FIRST_LOOP_FRAME))) << c.what;
        EXPECT_TRUE(same_colours(c.ktv.eight, run.shot(FIRST_LOOP_FRAME))) << c.what;
        for (int32_t key : {5, 46}) model.key(key);
        EXPECT_TRUE(same_pixels(model.frame(), run.shot(33))) << c.what;
        for (int32_t key : {2, 16}) model.key(key);
        EXPECT_TRUE(same_pixels(model.frame(), run.shot(37))) << c.what;
        EXPECT_TRUE(same_colours(c.ktv.eight, run.shot(37))) << c.what;
    }
}

TEST(Sheets, KinettaShowsEachExportAsTheRulesMakeItIntoItsTiles)
{
    const char keys[] = {'1', 'W', 'D', 'V'};
    Script script;
    for (int i = 0; i < 4; ++i) script.at(2 + 2 * i, std::string("type ") + char(std::tolower(keys[i]))).shot(3 + 2 * i);
    script.at(12, "key tap esc").end_at(14);
    for (const SheetCase& c : sheet_cases()) {
        if (c.kinetta.width == 0) continue;
        const KinettaRun run = run_kinetta("sheets-kinetta", c.bytes, script, c.options, c.name);
        EXPECT_EQ(run.result.status, 0) << c.what << ": " << run.result.err;
        KinettaSheet sheet;
        sheet.picture = picture_from(c.kinetta.pixels, c.kinetta.width, c.kinetta.height, c.kinetta.eight);
        sheet.xmax = c.kinetta.width - 1;
        sheet.ymax = c.kinetta.height - 1;
        KinettaScreen screen(sheet);
        for (int i = 0; i < 4; ++i) {
            screen.key(keys[i]);
            const PngPicture shot = run.shot(3 + 2 * i);
            EXPECT_TRUE(same_pixels(screen.pixels(), shot)) << c.what << ": " << keys[i];
            EXPECT_TRUE(same_colours(c.kinetta.eight, shot)) << c.what << ": " << keys[i];
        }
    }
}

// ---- colours

// The test sheets' palettes carry low bits that six bits lose: the shots
// and recordings keep them, and --vga-colours shows what the VGA shows.
TEST(Sheets, ShotsAndRecordingsShowTheSheetsOwnColoursAndVgaColoursWidensThem)
{
    const PcxFixture sheet = test_sheet(512, 384, 21);
    Script script;
    script.at(30, "record r.gif").shot(30).at(34, "record stop").shot(32).quit_at(40);
    const std::vector<uint8_t> eight = sheet.palette;
    std::vector<uint8_t> widened;
    for (uint8_t v : eight) widened.push_back(eight_bit(uint8_t(v >> 2)));
    ASSERT_NE(eight, widened) << "a palette whose low bits show";
    for (bool vga : {false, true}) {
        std::vector<std::string> options = {"--no-mouse"};
        if (vga) options.push_back("--vga-colours");
        const KtvRun run = run_ktv(vga ? "vga-colours" : "own-colours", pcx_fixture_bytes(sheet), script, options);
        EXPECT_EQ(run.result.status, 0) << run.result.err;
        const std::vector<uint8_t>& expected = vga ? widened : eight;
        EXPECT_TRUE(same_colours(expected, run.shot(32))) << "vga " << vga;
        // The recording's first frame, as a player shows it, in the same
        // colours as the shot of the frame it holds.
        GifAnimation gif;
        std::string reason;
        ASSERT_TRUE(gif_read(run.dir + "/r.gif", gif, reason)) << reason;
        const std::vector<GifShown> shown = gif_shown(gif);
        ASSERT_FALSE(shown.empty());
        const PngPicture first = run.shot(30);
        std::vector<uint8_t> seen;
        for (uint8_t index : first.pixels) seen.insert(seen.end(), &expected[3 * index], &expected[3 * index + 3]);
        EXPECT_EQ(shown.front().rgb, seen) << "vga " << vga;
    }
}

// ---- refusals

TEST(Sheets, ARefusedSheetIsTheProgramsLoadErrorWithTheHostsReason)
{
    PngPlan many;
    many.width = 301;
    many.height = 2;
    many.color_type = PNG_COLOR_TYPE_RGB_ALPHA;
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 301; ++x) many.samples.insert(many.samples.end(), {uint8_t(x), uint8_t(x >> 8), 9, 255});
    PcxFixture deep = pcx_fixture_pattern(8, 8);
    std::string deep_bytes = pcx_fixture_bytes(deep);
    deep_bytes[65] = 3;  // three planes
    const struct {
        std::string name, bytes, ktv_reason, kinetta_reason;
    } cases[] = {
        {"hero.png", png_encode(many),
         "hero.png: 301 colours; at most 224 fit beside the panel's; reduce the sheet to 224 colours",
         "hero.png: 301 colours; at most 255 fit beside colour 0; reduce the sheet to 255 colours"},
        {"walk.pcx", deep_bytes, "walk.pcx: a 24-bit PCX (3 planes of 8 bits); save it with a 256-colour palette",
         "walk.pcx: a 24-bit PCX (3 planes of 8 bits); save it with a 256-colour palette"},
        {"notes.txt", "shopping: bread, paint\n", "notes.txt: not a PCX or PNG file",
         "notes.txt: not a PCX or PNG file"},
    };
    Script script;
    script.at(30, "key tap esc").end_at(100);
    for (const auto& c : cases) {
        const KtvRun ktv = run_ktv("refused", c.bytes, script, {}, c.name);
        EXPECT_EQ(ktv.result.status, 1) << c.name;
        EXPECT_EQ(ktv.result.out, FPU_LINE + "\nError loading " + c.name + "\n");
        EXPECT_EQ(ktv.result.err, "ktv: " + c.ktv_reason + "\n");
        const KinettaRun kinetta = run_kinetta("refused", c.bytes, script, {}, c.name);
        EXPECT_EQ(kinetta.result.status, 1) << c.name;
        EXPECT_EQ(kinetta.result.out, "\nError loading " + c.name + "\n");
        EXPECT_EQ(kinetta.result.err, "kinetta: " + c.kinetta_reason + "\n");
    }
}

// Nothing runs: no co-processor line, exit status 2, the reason.
TEST(Sheets, GridOptionsThatCannotWorkAreHostOptionErrors)
{
    const std::string sheet = pcx_fixture_bytes(pcx_fixture_pattern(64, 48));
    const struct {
        const char* bin;
        std::vector<std::string> options;
        std::string error;
    } cases[] = {
        {KTV_BIN, {"--grid", "0x16"},
         "ktv: --grid needs WxH[+X+Y][,GAP]: cells of 1 to 64 pixels a side, an offset and a gap of whole pixels "
         "(e.g. 32x32, 16x16+1+1,1)\n"},
        {KINETTA_BIN, {"--grid", "65x65"},
         "kinetta: --grid needs WxH[+X+Y][,GAP]: cells of 1 to 64 pixels a side, an offset and a gap of whole pixels "
         "(e.g. 32x32, 16x16+1+1,1)\n"},
        {KTV_BIN, {"--grid", "16x16+64+0"},
         "ktv: --grid: the first cell starts at (64, 0), outside sheet.pcx's 64 x 48 pixels\n"},
        {KINETTA_BIN, {"--grid", "16x16+0+48"},
         "kinetta: --grid: the first cell starts at (0, 48), outside sheet.pcx's 64 x 48 pixels\n"},
        {KTV_BIN, {"--cells", "2"}, "ktv: --cells needs --grid\n"},
        {KINETTA_BIN, {"--panel-colours"}, "kinetta: --panel-colours: kinetta has no panel\n"},
    };
    const std::string dir = make_temp_dir("grid-errors");
    write_file(dir + "/sheet.pcx", sheet);
    for (const auto& c : cases) {
        std::vector<std::string> argv = {c.bin, "--headless"};
        argv.insert(argv.end(), c.options.begin(), c.options.end());
        argv.push_back("sheet.pcx");
        ChildOptions child;
        child.working_dir = dir;
        const ChildResult r = run_child(argv, child);
        EXPECT_EQ(r.status, 2) << c.error;
        EXPECT_EQ(r.out, "") << c.error;
        EXPECT_EQ(r.err, c.error);
    }
}

// ---- --watch

TEST(Sheets, WatchWithAGridShowsAnRgbaSheetSavedAgainCutIntoTiles)
{
    const Kind rgba = {"RGBA", PNG_COLOR_TYPE_RGB_ALPHA, 8, false};
    const Grid strip = {32, 32};
    const Rgba before = frames_of(rgba, 32, 12, 1);
    Rgba after = before;
    for (auto& v : after.pixels) v = {uint8_t(v[2]), uint8_t(v[0]), uint8_t(v[1] ^ 0x55), v[3]};
    const auto made = [&](const Rgba& p) {
        return made_by(exact_model(p, 32, panel_eight_bits(), panel_palette()), &strip, ktv_tiles(), 512, 384);
    };
    const Made old_made = made(before), new_made = made(after);
    const int SAVE_AT = FIRST_LOOP_FRAME + 10, END = SAVE_AT + 120;
    Script script;
    script.at(FIRST_LOOP_FRAME, "key tap w").shot(SAVE_AT).shot(END);
    WatchRun w("watch-grid", KTV_BIN, png_encode(plan_of(rgba, before)), script.text(),
               {"--no-mouse", "--grid", "32x32"});
    ASSERT_TRUE(w.wait_for_shot(SAVE_AT));
    save_styles()[2].save(w.sheet, png_encode(plan_of(rgba, after)));
    const ChildResult& result = w.finish();
    EXPECT_EQ(result.status, 3) << result.err;
    // The grid's cells are told once, for the first load; then the script
    // runs out.
    const std::string note = "ktv: sheet.pcx: 12 cells of 32 x 32 (12 across, 1 down), shown 2 times as large: "
                             "tiles 1-12 show cells 1-12\n";
    EXPECT_EQ(result.err.rfind(note, 0), 0u) << result.err;
    EXPECT_EQ(result.err.find("cells", note.size()), std::string::npos) << result.err;
    KtvRun run;
    run.dir = w.dir;
    PanelModel old_panel(picture_from(old_made.pixels, 512, 384, old_made.eight));
    PanelModel new_panel(picture_from(new_made.pixels, 512, 384, new_made.eight));
    old_panel.key(17);
    new_panel.key(17);
    EXPECT_TRUE(same_pixels(old_panel.frame(), run.shot(SAVE_AT)));
    EXPECT_TRUE(same_colours(old_made.eight, run.shot(SAVE_AT)));
    // After the reload: the new thumbnail, the tile view as it was until the
    // next tile key.
    std::vector<uint8_t> expected = new_panel.frame();
    const std::vector<uint8_t> old_frame = old_panel.frame();
    for (int y = TILE_VIEW.y0; y <= TILE_VIEW.y1; ++y)
        for (int x = TILE_VIEW.x0; x <= TILE_VIEW.x1; ++x)
            expected[size_t(y) * W + size_t(x)] = old_frame[size_t(y) * W + size_t(x)];
    EXPECT_TRUE(same_pixels(expected, run.shot(END)));
    EXPECT_TRUE(same_colours(new_made.eight, run.shot(END)));
}

// A complete save that the rules refuse is reloaded all the same: the
// reload says why, and the sheet shown stays.
TEST(Sheets, WatchOfASaveWithTooManyColoursSaysWhyAndKeepsTheSheet)
{
    const Kind rgba = {"RGBA", PNG_COLOR_TYPE_RGB_ALPHA, 8, false};
    const Grid strip = {32, 32};
    const Rgba before = frames_of(rgba, 32, 12, 1);
    Rgba crowded = before;
    for (size_t i = 0; i < 300; ++i) crowded.pixels[i] = {uint8_t(i), uint8_t(i >> 8), 77, 255};
    const Made old_made = made_by(exact_model(before, 32, panel_eight_bits(), panel_palette()), &strip, ktv_tiles(),
                                  512, 384);
    const int SAVE_AT = FIRST_LOOP_FRAME + 10, END = SAVE_AT + 120;
    Script script;
    script.at(FIRST_LOOP_FRAME, "key tap w").shot(SAVE_AT).shot(END);
    WatchRun w("watch-crowded", KTV_BIN, png_encode(plan_of(rgba, before)), script.text(),
               {"--no-mouse", "--grid", "32x32"});
    ASSERT_TRUE(w.wait_for_shot(SAVE_AT));
    save_styles()[2].save(w.sheet, png_encode(plan_of(rgba, crowded)));
    const ChildResult& result = w.finish();
    EXPECT_EQ(result.status, 3) << result.err;
    EXPECT_NE(result.err.find("ktv: sheet.pcx: 30"), std::string::npos) << result.err;
    EXPECT_NE(result.err.find(" colours; at most 224 fit beside the panel's"), std::string::npos) << result.err;
    KtvRun run;
    run.dir = w.dir;
    PanelModel panel(picture_from(old_made.pixels, 512, 384, old_made.eight));
    panel.key(17);
    EXPECT_TRUE(same_pixels(panel.frame(), run.shot(END)));
    EXPECT_TRUE(same_colours(old_made.eight, run.shot(END)));
}

}  // namespace
}  // namespace e2e
