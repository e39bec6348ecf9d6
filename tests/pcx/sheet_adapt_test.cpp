// What the loader makes of a sheet for the program, as the host sets it up:
// a true-colour PNG of every kind in an exact palette after the entries the
// program draws with, an indexed sheet moved out of them with the panel's
// colours, a grid of cells made the program's tiles, the colours reported
// in the file's eight bits, and the refusals with their counts. Each is
// checked against a model of the rules kept here.
#include <gtest/gtest.h>

#include <png.h>

#include <array>
#include <map>
#include <string>
#include <vector>

#include "pcx/pcx.h"
#include "pcx/pcx_test_util.h"
#include "support/pcx_fixture.h"
#include "support/png_write.h"
#include "support/sheet_model.h"

namespace {

using namespace sheet_model;

// ---- a program's setup, as the tests' own

// Entries 0..n-1 the program draws with, in colours of the test's own.
const uint8_t (*drawn_colours())[3]
{
    // Static, because setups keep a pointer to this table after the call returns. Every call fills
    // in the same values. None of them wraps: entry 31 is (251, 7, 156).
    static uint8_t colours[32][3];
    for (int i = 0; i < 32; ++i) {
        colours[i][0] = uint8_t(i * 8 + 3);
        colours[i][1] = uint8_t(255 - i * 8);
        colours[i][2] = uint8_t(i * 5 + 1);
    }
    return colours;
}

// The tiles of a program that takes 256 x 256 pictures, 4 x 4 tiles in
// reading order, as kinetta's.
PcxTiles square_tiles()
{
    // Static for the same reason: the returned PcxTiles points into this array. Tiles are 64
    // pixels apart, so tile 6, counted from 0, has its corner at (128, 64).
    static PcxTile tiles[16];
    for (int n = 0; n < 16; ++n) tiles[n] = {int16_t(n % 4 * 64), int16_t(n / 4 * 64)};
    return {256, 256, tiles, 16};
}

// The colours the last load reported, in eight bits.
std::vector<uint8_t>& reported_colours()
{
    // The colours callback captures nothing, so it leaves its result in this static for the test
    // to read. A load that reports no colours leaves the previous ones here.
    static std::vector<uint8_t> colours;
    return colours;
}

// Everything not set here stays zero: no tiles, no grid and no panel_colours, which a test adds
// itself. With no drawn entries the colour pointer is null. The refusal and note callbacks come
// later, from catch_reports, which takes its own copy of the setup.
PcxLoadSetup setup_with(int drawn)
{
    PcxLoadSetup setup = {};
    setup.drawn = {drawn, drawn > 0 ? drawn_colours() : nullptr};
    setup.report.colours = [](const Palette*, const uint8_t eight_bits[256][3]) {
        // The 256 entries of three bytes are copied flat, so entry i starts at byte 3 * i, the
        // layout of image.palette.rgb and of the model's palette.
        reported_colours().assign(&eight_bits[0][0], &eight_bits[0][0] + 768);
    };
    return setup;
}

// Each call writes into a directory of its own, so the tests look for a slash, the file name and
// the reason in a report, not for a whole path.
int load_file(const std::string& bytes, PcxImage* image, const char* name = "sheet.png")
{
    const std::string path = new_temp_dir() + "/" + name;
    write_file(path, bytes);
    return pcx_load(path.c_str(), image);
}

// ---- true-colour sheets

// The eight-bit colours of the drawn entries, as the model takes them.
std::vector<uint8_t> drawn_eight_bits(int drawn)
{
    // With nothing drawn the result is empty, and the model then puts no fixed colours at the
    // front of its palette.
    std::vector<uint8_t> eight;
    for (int i = 0; i < drawn; ++i) eight.insert(eight.end(), drawn_colours()[i], drawn_colours()[i] + 3);
    return eight;
}

// Drops the low two bits of each value, as the record's palette holds them: 255 becomes 63, and 7
// becomes 1.
Bytes six_bits(const std::vector<uint8_t>& eight)
{
    Bytes six;
    for (uint8_t v : eight) six.push_back(uint8_t(v >> 2));
    return six;
}

TEST(SheetAdapt, TrueColourPngsOfEveryKindGetTheirExactPaletteAfterTheDrawnEntries)
{
    // The interlaced flag is spread over several kinds and depths. At the width of 37 used below,
    // a row of 1, 2 or 4 bits a pixel ends inside a byte.
    const Kind kinds[] = {
        {"RGB", PNG_COLOR_TYPE_RGB, 8, false},
        {"RGB of 16 bits", PNG_COLOR_TYPE_RGB, 16, false},
        {"RGBA", PNG_COLOR_TYPE_RGB_ALPHA, 8, false},
        {"RGBA of 16 bits", PNG_COLOR_TYPE_RGB_ALPHA, 16, false},
        {"RGBA interlaced", PNG_COLOR_TYPE_RGB_ALPHA, 8, true},
        {"grey of 1 bit", PNG_COLOR_TYPE_GRAY, 1, false},
        {"grey of 2 bits", PNG_COLOR_TYPE_GRAY, 2, true},
        {"grey of 4 bits", PNG_COLOR_TYPE_GRAY, 4, false},
        {"grey", PNG_COLOR_TYPE_GRAY, 8, false},
        {"grey of 16 bits", PNG_COLOR_TYPE_GRAY, 16, true},
        {"grey and alpha", PNG_COLOR_TYPE_GRAY_ALPHA, 8, false},
        {"grey and alpha of 16 bits", PNG_COLOR_TYPE_GRAY_ALPHA, 16, false},
    };
    for (const Kind& k : kinds)
        for (int drawn : {32, 0}) {
            const std::string tag = std::string(k.what) + ", drawn " + std::to_string(drawn);
            // With no entries drawn, the sheet's colours still start at 1, since entry 0 is kept
            // out of their reach; with 32 drawn they start at 32.
            const int first = drawn > 0 ? drawn : 1;
            // The setup has to be in place before the load, and catch_reports also empties the
            // texts caught for the case before.
            catch_reports(setup_with(drawn));
            // The x / 5 term shifts the pattern every five pixels, so that rows are not plain
            // repeats of a short cycle and a misplaced pixel shows.
            const Rgba picture = picture_of_kind(k, 37, 23, [](int x, int y) { return (x + 2 * y + x / 5) % 9; });
            const std::string bytes = png_encode(plan_of(k, picture));
            ASSERT_FALSE(bytes.empty()) << tag;
            PcxImage image = {};
            ASSERT_EQ(load_file(bytes, &image), 0) << tag << ": " << caught_refusals();
            // The model fixes which entry each colour gets, not just the colours shown, so the
            // comparisons below fail if the loader hands out entries in another order.
            const Indexed model = exact_model(picture, first, drawn_eight_bits(drawn));
            EXPECT_EQ(Bytes(image.pixels, image.pixels + model.pixels.size()), model.pixels) << tag;
            EXPECT_EQ(reported_colours(), model.palette) << tag;
            EXPECT_EQ(Bytes(image.palette.rgb, image.palette.rgb + 768), six_bits(model.palette)) << tag;
            EXPECT_EQ(image.header.xmax, 36) << tag;
            EXPECT_EQ(image.header.ymax, 22) << tag;
            pcx_free(&image);
        }
}

// One colour per pixel, `count` of them, in a strip.
std::string strip_of_colours(int count)
{
    PngPlan plan;
    plan.width = count;
    plan.height = 1;
    plan.color_type = PNG_COLOR_TYPE_RGB;
    // The pixel's number is split over red and green, so colours stay distinct beyond 256 of them:
    // pixel 300 is (44, 1, 7).
    for (int i = 0; i < count; ++i) plan.samples.insert(plan.samples.end(), {uint8_t(i), uint8_t(i >> 8), 7});
    return png_encode(plan);
}

TEST(SheetAdapt, ASheetOfMoreColoursThanFitIsRefusedWithTheCount)
{
    // The limits are what 256 entries leave: 224 beside 32 drawn ones, and 255 beside entry 0
    // alone. Each is tried exactly full and one over. The case of 1,301 shows that the count goes
    // on past the limit and is written with a comma.
    const struct {
        int drawn, colours;
        const char* reason;  // empty: it loads
    } cases[] = {
        {32, 224, ""},
        {32, 225, "225 colours; at most 224 fit beside the panel's"},
        {32, 1301, "1,301 colours; at most 224 fit beside the panel's"},
        {0, 255, ""},
        {0, 256, "256 colours; at most 255 fit beside colour 0"},
    };
    for (const auto& c : cases) {
        catch_reports(setup_with(c.drawn));
        PcxImage image = {};
        const int result = load_file(strip_of_colours(c.colours), &image, "hero.png");
        const std::string tag = std::to_string(c.colours) + " colours, drawn " + std::to_string(c.drawn);
        if (*c.reason == '\0') {
            EXPECT_EQ(result, 0) << tag << ": " << caught_refusals();
            // The last colour in the last entry.
            ASSERT_NE(image.pixels, nullptr) << tag;
            // Colours take entries in the order they appear in the strip: 224 of them from entry
            // 32 end at 32 + 223 = 255, and 255 of them from entry 1 end there too.
            EXPECT_EQ(image.pixels[c.colours - 1], 255) << tag;
        } else {
            EXPECT_EQ(result, -1) << tag;
            EXPECT_NE(caught_refusals().find("/hero.png: " + std::string(c.reason)), std::string::npos)
                << tag << ": " << caught_refusals();
        }
        // Reached after a refusal as well as after a load, so pcx_free must accept a record that
        // holds no pixels.
        pcx_free(&image);
    }
}

// ---- indexed sheets and the panel's entries

// An indexed PNG using the indexes given, one per pixel, with a palette of
// every entry in colours of its own.
std::string indexed_sheet(const std::vector<uint8_t>& indexes, std::vector<Rgb>* palette)
{
    // The palette always has all 256 entries, however few the pixels use. It is handed back so
    // that a test can look up the colour each index stood for.
    PngPlan plan;
    plan.width = int(indexes.size());
    plan.height = 1;
    plan.samples = indexes;
    for (int i = 0; i < 256; ++i) plan.palette.push_back({uint8_t(i), uint8_t(200 - i / 2), uint8_t(i * 3)});
    *palette = plan.palette;
    return png_encode(plan);
}

TEST(SheetAdapt, PanelColoursMoveTheSheetsIndexesOutOfTheDrawnEntriesAndTheSheetLooksTheSame)
{
    PcxLoadSetup setup = setup_with(32);
    // This is what allows the loader to renumber an indexed sheet; without it the indexes stay as
    // the file has them, as the next test checks.
    setup.panel_colours = true;
    catch_reports(setup);
    // Indexes in the drawn entries and beside them, some taken already.
    const std::vector<uint8_t> indexes = {0, 5, 31, 32, 33, 35, 0, 200, 5, 34, 255, 16};
    // Of these indexes 0, 5, 16 and 31 lie in the drawn entries and have to move, while 32 to 35,
    // 200 and 255 stay. The first free entry is therefore 36. Indexes 0 and 5 occur twice, and
    // both pixels must land on the same new entry.
    std::vector<Rgb> palette;
    PcxImage image = {};
    ASSERT_EQ(load_file(indexed_sheet(indexes, &palette), &image), 0) << caught_refusals();
    const std::vector<uint8_t>& eight = reported_colours();
    for (size_t i = 0; i < indexes.size(); ++i) {
        // The colour is looked up through the new index and compared with the file's colour for
        // the old one. Pixel 1 goes from 5 to 37, so entry 37 must now be (5, 198, 15).
        const uint8_t now = image.pixels[i];
        EXPECT_GE(now, 32) << i;
        for (int c = 0; c < 3; ++c) {
            EXPECT_EQ(eight[size_t(3 * now + c)], palette[indexes[i]][size_t(c)]) << i;
            EXPECT_EQ(image.palette.rgb[3 * now + c], palette[indexes[i]][size_t(c)] >> 2) << i;
        }
    }
    // The lowest free entries, in order: 0, 5, 16, 31 to 36, 37, 38, 39.
    EXPECT_EQ(Bytes(image.pixels, image.pixels + indexes.size()),
              (Bytes{36, 37, 39, 32, 33, 35, 36, 200, 37, 34, 255, 38}));
    // The entries the sheet gave up must hold the program's colours, in all eight bits.
    for (int i = 0; i < 32; ++i)
        for (int c = 0; c < 3; ++c) EXPECT_EQ(eight[size_t(3 * i + c)], drawn_colours()[i][c]) << i;
    // No note is due, because the panel now shows in its own colours.
    EXPECT_EQ(caught_notes(), "");
    pcx_free(&image);

    // One entry more than there is room for beside the panel's.
    std::vector<uint8_t> crowded;
    // Indexes 0 to 224 are 225 different entries, one more than 256 - 32. What counts is the
    // entries the pixels use: the sheet above had a palette of 256 too, and loaded.
    for (int i = 0; i < 225; ++i) crowded.push_back(uint8_t(i));
    EXPECT_EQ(load_file(indexed_sheet(crowded, &palette), &image, "hero.png"), -1);
    EXPECT_NE(caught_refusals().find(
                  "/hero.png: uses 225 palette entries; at most 224 fit beside the panel's with --panel-colours"),
              std::string::npos)
        << caught_refusals();
}

TEST(SheetAdapt, WithoutPanelColoursAnIndexedSheetKeepsItsIndexesAndTheHostHearsOnceWhenThePanelIsNotItsOwn)
{
    catch_reports(setup_with(32));
    std::vector<Rgb> palette;
    // Three of the four indexes are drawn entries, and the file's colours for those differ from
    // the program's, which is what calls for the note.
    const std::string bytes = indexed_sheet({0, 5, 40, 31}, &palette);
    for (int load = 0; load < 2; ++load) {
        PcxImage image = {};
        ASSERT_EQ(load_file(bytes, &image), 0);
        EXPECT_EQ(Bytes(image.pixels, image.pixels + 4), (Bytes{0, 5, 40, 31}));
        pcx_free(&image);
    }
    // catch_reports ends each note with a newline, so counting newlines counts notes. Both loads
    // ran under one setup, and only one of them may speak.
    EXPECT_EQ(std::count(caught_notes().begin(), caught_notes().end(), '\n'), 1) << caught_notes();
    EXPECT_NE(caught_notes().find("/sheet.png: the panel is drawn with this sheet's palette entries 0-31, which are "
                                  "not the panel's own colours; --panel-colours keeps entries 0-31 for the panel"),
              std::string::npos)
        << caught_notes();

    // A sheet whose entries 0..31 are the panel's own, in the six bits the
    // DAC shows, paints the panel as designed: nothing to say.
    catch_reports(setup_with(32));
    PcxFixture own = pcx_fixture_pattern(8, 8);
    // Setting the low two bits changes the eight-bit value but not the six bits shown: the blue of
    // entry 0 goes from 1 to 3, and both shift down to 0. The panel's colours must therefore be
    // compared in six bits for the load to stay silent.
    for (int i = 0; i < 32; ++i)
        for (int c = 0; c < 3; ++c) own.palette[size_t(3 * i + c)] = uint8_t(drawn_colours()[i][c] | 3);
    PcxImage image = {};
    ASSERT_EQ(load_file(pcx_fixture_bytes(own), &image, "own.pcx"), 0);
    EXPECT_EQ(caught_notes(), "");
    // The low bits set above must survive in the report, so it cannot have been rebuilt from the
    // six-bit palette or from the drawn colours.
    EXPECT_EQ(reported_colours(), std::vector<uint8_t>(own.palette.begin(), own.palette.end()))
        << "a PCX file's colours as its file has them";
    pcx_free(&image);
}

// ---- grids

struct GridCase {
    const char* what;
    int width, height;  // the sheet
    // The last two numbers of a grid are the first and last cell picked, counted from 1. A first
    // cell of 0 means 1, and a last cell of 0 means no end.
    PcxGrid grid;
    const char* note;  // what the host hears; nullptr: not checked
};

// Works out the expected picture from the same sheet, grid and tiles through the model. The model
// wants a first cell of at least 1, so the 0 of an unset one is raised here.
Bytes grid_of(const PcxFixture& sheet, const PcxGrid& g, const PcxTiles& tiles)
{
    std::vector<std::pair<int, int>> corners;
    for (int t = 0; t < tiles.count; ++t) corners.emplace_back(tiles.tiles[t].x, tiles.tiles[t].y);
    const Grid grid = {g.width, g.height, g.x, g.y, g.gap_x, g.gap_y, std::max(g.first_cell, 1), g.last_cell};
    return grid_model(sheet.pixels, sheet.width, sheet.height, grid, corners, tiles.width, tiles.height);
}

TEST(SheetAdapt, AGridMakesItsCellsTheProgramsTilesEnlargedAndCentred)
{
    // Tiles are 64 pixels square, so 16-pixel cells are enlarged 4 times and 32-pixel ones twice.
    // The margin case fits exactly: 1 + 4 * 16 + 3 gaps + 1 = 69 across and 1 + 2 * 16 + 1 + 1 =
    // 35 down. In the 50 x 40 sheet, 2 columns and 8 rows are left over and form no cell. A grid
    // that yields no cell still loads, with blank tiles.
    const GridCase cases[] = {
        {"a strip of 16-pixel frames", 160, 16, {16, 16, 0, 0, 0, 0, 0, 0},
         "10 cells of 16 x 16 (10 across, 1 down), shown 4 times as large: tiles 1-10 show cells 1-10"},
        {"24-pixel frames, centred", 96, 48, {24, 24, 0, 0, 0, 0, 0, 0}, nullptr},
        {"32-pixel frames, more than the tiles", 320, 128, {32, 32, 0, 0, 0, 0, 0, 0},
         "40 cells of 32 x 32 (10 across, 4 down), shown 2 times as large: tiles 1-16 show cells 1-16; "
         "cells 17-40 have no tile (there are 16)"},
        {"48-pixel frames, centred as they are", 144, 100, {48, 48, 0, 0, 0, 0, 0, 0}, nullptr},
        {"a 1-pixel margin and gap", 69, 35, {16, 16, 1, 1, 1, 1, 0, 0},
         "8 cells of 16 x 16 (4 across, 2 down), shown 4 times as large: tiles 1-8 show cells 1-8"},
        {"cells wider than tall, gaps each way", 130, 60, {20, 12, 3, 2, 5, 4, 0, 0}, nullptr},
        {"the cells picked", 128, 64, {16, 16, 0, 0, 0, 0, 5, 12},
         "32 cells of 16 x 16 (8 across, 4 down), shown 4 times as large: tiles 1-8 show cells 5-12"},
        {"from a cell to the last", 128, 32, {16, 16, 0, 0, 0, 0, 3, 0}, nullptr},
        {"cells cut by the edge left out", 50, 40, {16, 16, 0, 0, 0, 0, 0, 0},
         "6 cells of 16 x 16 (3 across, 2 down), shown 4 times as large: tiles 1-6 show cells 1-6"},
        {"no whole cell", 10, 40, {16, 16, 0, 0, 0, 0, 0, 0},
         "no whole cell of 16 x 16 from (0, 0) in its 10 x 40 pixels: the tiles are blank"},
        {"cells picked past the last", 64, 16, {16, 16, 0, 0, 0, 0, 9, 0},
         "4 cells of 16 x 16 (4 across, 1 down), shown 4 times as large: --cells starts past them, so the tiles "
         "are blank"},
        {"one 64-pixel cell", 64, 64, {64, 64, 0, 0, 0, 0, 0, 0},
         "1 cell of 64 x 64 (1 across, 1 down): tile 1 shows cell 1"},
    };
    const PcxTiles tiles = square_tiles();
    for (const GridCase& c : cases) {
        // Without drawn entries there is no note about the panel's colours, so the one note
        // counted below is the grid's.
        PcxLoadSetup setup = setup_with(0);
        setup.tiles = tiles;
        setup.grid = c.grid;
        catch_reports(setup);
        const PcxFixture sheet = pcx_fixture_pattern(c.width, c.height);
        PcxImage image = {};
        ASSERT_EQ(load_file(pcx_fixture_bytes(sheet), &image, "strip.pcx"), 0) << c.what << caught_refusals();
        // The record takes the size of the program's picture, not the sheet's; xmax and ymax are
        // the last column and row, hence 255 for 256.
        EXPECT_EQ(image.header.xmax, 255) << c.what;
        EXPECT_EQ(image.header.ymax, 255) << c.what;
        EXPECT_TRUE(Bytes(image.pixels, image.pixels + 256 * 256) == grid_of(sheet, c.grid, tiles)) << c.what;
        if (c.note != nullptr) {
            EXPECT_NE(caught_notes().find("/strip.pcx: " + std::string(c.note) + "\n"), std::string::npos)
                << c.what << ": " << caught_notes();
        }
        pcx_free(&image);
        // Once a run, however often the sheet loads.
        ASSERT_EQ(load_file(pcx_fixture_bytes(sheet), &image, "strip.pcx"), 0);
        // The count covers both loads, and the cases whose text is not checked must still give
        // their one note. Setting up again for the next case lets the loader speak anew.
        EXPECT_EQ(std::count(caught_notes().begin(), caught_notes().end(), '\n'), 1) << c.what;
        pcx_free(&image);
    }
}

TEST(SheetAdapt, AGridThatStartsOutsideThePictureIsARefusal)
{
    PcxLoadSetup setup = setup_with(0);
    setup.tiles = square_tiles();
    // The sheet below is 40 pixels wide, with columns 0 to 39, so a start at x = 40 is the first
    // one outside. A start inside with no room for a whole cell is not refused; it gives blank
    // tiles, as in the cases above.
    setup.grid = {16, 16, 40, 0, 0, 0, 0, 0};
    catch_reports(setup);
    PcxImage image = {};
    EXPECT_EQ(load_file(pcx_fixture_bytes(pcx_fixture_pattern(40, 40)), &image, "small.pcx"), -1);
    EXPECT_NE(caught_refusals().find("/small.pcx: 40 x 40 pixels; the grid starts at (40, 0), outside it"),
              std::string::npos)
        << caught_refusals();
    // A refused load leaves no pixels in the record, so there is nothing to free here.
    EXPECT_EQ(image.pixels, nullptr);
}

// ---- the watch's check

// The watch's check asks whether a save is whole, not whether the rules
// take it: a whole file they refuse is reloaded, and the reload says why.
TEST(SheetAdapt, TheWatchsCheckFindsWholeWhatTheRulesRefuse)
{
    PcxLoadSetup panel = setup_with(32);
    panel.panel_colours = true;
    PcxLoadSetup gridded = setup_with(0);
    gridded.tiles = square_tiles();
    gridded.grid = {16, 16, 40, 0, 0, 0, 0, 0};
    std::vector<uint8_t> crowded, full;
    for (int i = 0; i < 225; ++i) crowded.push_back(uint8_t(i));
    // One index fewer than crowded, 0 to 223, which just fills the 224 entries beside the panel's.
    full.assign(crowded.begin(), crowded.end() - 1);
    std::vector<Rgb> palette;
    PngPlan interlaced_strip;
    // 15 x 15 gives 225 pixels, each with a red value of its own, so this is the one-too-many case
    // again, but with several rows to interlace.
    interlaced_strip.width = 15;
    interlaced_strip.height = 15;
    interlaced_strip.color_type = PNG_COLOR_TYPE_RGB;
    interlaced_strip.interlaced = true;
    for (int i = 0; i < 225; ++i) interlaced_strip.samples.insert(interlaced_strip.samples.end(), {uint8_t(i), 9, 7});
    // The loads column is for pcx_load alone; pcx_check_whole must return 0 for every case. The
    // two grid cases differ by one column: at 41 pixels wide, x = 40 is inside the sheet and the
    // load succeeds, though no 16-pixel cell fits there.
    const struct {
        const char* what;
        PcxLoadSetup setup;
        std::string bytes;
        bool loads;
    } cases[] = {
        {"224 colours beside 32 entries", setup_with(32), strip_of_colours(224), true},
        {"225 colours beside 32 entries", setup_with(32), strip_of_colours(225), false},
        {"225 colours, interlaced", setup_with(32), png_encode(interlaced_strip), false},
        {"225 colours beside none", setup_with(0), png_encode(interlaced_strip), true},
        {"1,301 colours", setup_with(0), strip_of_colours(1301), false},
        {"255 colours beside none", setup_with(0), strip_of_colours(255), true},
        {"256 colours beside none", setup_with(0), strip_of_colours(256), false},
        {"224 indexes with --panel-colours", panel, indexed_sheet(full, &palette), true},
        {"225 indexes with --panel-colours", panel, indexed_sheet(crowded, &palette), false},
        {"225 indexes without", setup_with(32), indexed_sheet(crowded, &palette), true},
        {"a grid outside", gridded, pcx_fixture_bytes(pcx_fixture_pattern(40, 40)), false},
        {"a grid inside", gridded, pcx_fixture_bytes(pcx_fixture_pattern(41, 40)), true},
    };
    for (const auto& c : cases) {
        catch_reports(c.setup);
        // The name has no extension and serves PNG and PCX bytes alike, so the kind of file has to
        // be told from its content.
        const std::string path = new_temp_dir() + "/sheet";
        write_file(path, c.bytes);
        PcxImage image = {};
        EXPECT_EQ(pcx_load(path.c_str(), &image), c.loads ? 0 : -1) << c.what << ": " << caught_refusals();
        pcx_free(&image);
        // Runs under the same setup that may just have refused the file, so its answer must not
        // depend on that setup's rules.
        EXPECT_EQ(pcx_check_whole(path.c_str()), 0) << c.what;
    }
}

// ---- PCX refusals, and files that are no picture

TEST(SheetAdapt, RefusedPcxFilesAndOthersSayWhatTheyAre)
{
    // Builds a small file that differs from a good one only in the three header fields given, so
    // those alone bring the refusal. The 16 data bytes are single pixels of value 1, enough for 4
    // rows of 4 in one plane.
    auto with = [](int version, int planes, int bits) {
        PcxHeader h = test_header(4, 4);
        h.version = uint8_t(version);
        h.planes = uint8_t(planes);
        h.bits_per_pixel = uint8_t(bits);
        return pcx_file_bytes(h, repeat(1, 16));
    };
    auto text = [](const Bytes& b) { return std::string(b.begin(), b.end()); };
    // The 897 bytes are the least a file can need: 128 of header, 1 marker and 768 of palette. The
    // two files of plain text are shorter and longer than a header, and both are told by their
    // content, not as cut short. A width of 0 makes xmax -1, one less than xmin.
    const std::vector<std::pair<std::string, std::string>> files = {
        {text(with(5, 3, 8)), "walk.pcx: a 24-bit PCX (3 planes of 8 bits); save it with a 256-colour palette"},
        {text(with(5, 4, 1)), "walk.pcx: a 16-colour PCX (4 planes of 1 bit); save it with a 256-colour palette"},
        {text(with(5, 1, 1)), "walk.pcx: a 2-colour PCX (1 plane of 1 bit); save it with a 256-colour palette"},
        {text(with(3, 1, 8)), "walk.pcx: a PCX of version 3; save it as a 256-colour PCX (version 5)"},
        {"just some notes\n", "walk.pcx: not a PCX or PNG file"},
        {std::string(300, 'n'), "walk.pcx: not a PCX or PNG file"},
        {"", "walk.pcx: an empty file (0 bytes); save the sheet again"},
        {text(header_bytes(test_header(4, 4))).substr(0, 60), "walk.pcx: cut short after 60 of 897 bytes"},
        {text(header_bytes(test_header(4, 4))) + "ab", "walk.pcx: cut short after 130 of 897 bytes"},
        {text(pcx_file_bytes(test_header(0, 4), {})), "walk.pcx: a picture of no pixels"},
    };
    catch_reports();
    for (const auto& [bytes, reason] : files) {
        // Cleared for each file, so that a reason caught for an earlier one cannot satisfy this
        // check.
        caught_refusals().clear();
        PcxImage image = {};
        EXPECT_EQ(load_file(bytes, &image, "walk.pcx"), -1) << reason;
        EXPECT_NE(caught_refusals().find("/" + reason), std::string::npos) << caught_refusals();
    }
    caught_refusals().clear();
    PcxImage image = {};
    // The directory is new and empty, so opening fails, and the refusal has to carry the system's
    // own error text.
    EXPECT_EQ(pcx_load((new_temp_dir() + "/missing.pcx").c_str(), &image), -1);
    EXPECT_NE(caught_refusals().find("/missing.pcx: cannot be opened: No such file or directory"), std::string::npos);
    // The watch's check and the grid's look at the size say nothing.
    caught_refusals().clear();
    const std::string path = new_temp_dir() + "/notes.txt";
    write_file(path, "notes");
    int64_t width = 0, height = 0;
    // Both calls must still fail on these five bytes; only the report to the host is left out.
    EXPECT_EQ(pcx_check_whole(path.c_str()), -1);
    EXPECT_EQ(pcx_picture_size(path.c_str(), &width, &height), -1);
    EXPECT_EQ(caught_refusals(), "");
}

}  // namespace
