// ktv and kinetta on indexed PNG sheets, headless: the panel and the tiles
// as from the same sheet in PCX, a short palette's missing entries black,
// and every PNG that is no indexed sheet, or is damaged, refused with the
// programs' own load error.
#include <gtest/gtest.h>

#include <png.h>

#include <string>
#include <vector>

#include "e2e/kinetta_run.h"
#include "e2e/viewer_model.h"
#include "support/png_write.h"

namespace e2e {
namespace {

// The samples are copied as they are and all 256 entries are written whatever `depth` says, so a
// depth below 8 would need smaller indexes and a shorter palette: PNG allows no more than 2^depth
// entries.
PngPlan png_of(const PcxFixture& sheet, int depth = 8)
{
    PngPlan plan;
    plan.width = sheet.width;
    plan.height = sheet.height;
    plan.bit_depth = depth;
    plan.samples = sheet.pixels;
    for (size_t i = 0; i < 256; ++i) plan.palette.push_back({sheet.palette[3 * i], sheet.palette[3 * i + 1], sheet.palette[3 * i + 2]});
    return plan;
}

// The picture a PNG sheet must give: its indexes, its entries' top six
// bits, black for the entries it lacks.
Picture picture_of(const PngPlan& plan)
{
    Picture p;
    p.ok = true;
    p.width = plan.width;
    p.height = plan.height;
    p.pixels = plan.samples;
    // Zeroed first, so entries the PNG lacks stay black: with twelve entries the loop fills bytes
    // 0 to 35, and indexes 12 to 15 read zeros. More than 256 entries would write past the end.
    p.palette.assign(768, 0);
    // The shift drops the low two bits: 255 becomes 63, and 200 to 203 all become 50.
    for (size_t i = 0; i < plan.palette.size(); ++i)
        for (size_t c = 0; c < 3; ++c) p.palette[3 * i + c] = uint8_t(plan.palette[i][c] >> 2);
    return p;
}

// Needs a run scripted with panel_script(), whose shots at the first loop frame, 33 and 37 are
// read here. One model is carried through all three, so the keys add up: the last shot is compared
// after 5, 46, 2 and 16, in that order.
void expect_panel(const KtvRun& run, const Picture& picture, const std::string& tag)
{
    EXPECT_EQ(run.result.status, 0) << tag << ": " << run.result.err;
    PanelModel model(picture);
    EXPECT_TRUE(same_pixels(model.frame(), run.shot(FIRST_LOOP_FRAME))) << tag;
    EXPECT_TRUE(same_palette(picture.palette, run.shot(FIRST_LOOP_FRAME))) << tag;
    for (int32_t key : {5, 46}) model.key(key);
    EXPECT_TRUE(same_pixels(model.frame(), run.shot(33))) << tag;
    for (int32_t key : {2, 16}) model.key(key);
    EXPECT_TRUE(same_pixels(model.frame(), run.shot(37))) << tag;
}

TEST(PngSheets, KtvShowsAPngSheetAsTheSameSheetInPcx)
{
    const PcxFixture sheet = test_sheet(512, 384, 30);
    PngPlan plan = png_of(sheet);
    // Interlacing changes only the order in which pixels are stored, so the expected picture stays
    // the same.
    plan.interlaced = true;
    const KtvRun png = run_ktv("png-ktv", png_encode(plan), panel_script(), {"--no-mouse"}, "walk.png");
    const KtvRun pcx = run_ktv("pcx-ktv", pcx_fixture_bytes(sheet), panel_script(), {"--no-mouse"});
    expect_panel(png, picture_of(plan), "walk.png");
    // Compares the two runs directly, without the model: equal files mean equal pixels and
    // palette.
    for (int frame : {FIRST_LOOP_FRAME, 33, 37})
        EXPECT_EQ(file_bytes(png.dir + "/f" + std::to_string(frame) + ".png"),
                  file_bytes(pcx.dir + "/f" + std::to_string(frame) + ".png"))
            << "frame " << frame;
}

TEST(PngSheets, KtvShowsASmallSheetOfFewColours)
{
    // Four bits a pixel, twelve entries: the indexes past them are black.
    const PngPlan plan = png_plan_palette(200, 150, 4, 12, 7);
    const KtvRun run = run_ktv("png-small", png_encode(plan), panel_script(), {"--no-mouse"}, "small.png");
    expect_panel(run, picture_of(plan), "small.png");
}

TEST(PngSheets, KinettaDrawsTheTilesOfAPngSheet)
{
    const PngPlan plan = png_of(test_sheet(256, 256, 31), 8);
    Script script;
    const char keys[] = {'1', 'W', 'V', 'D'};
    // Each key is typed one frame before its shot: keys at 2, 4, 6 and 8, shots at 3, 5, 7 and 9,
    // all before esc at 10. Setting bit 0x20 turns 'W' into 'w' and leaves '1' alone, which
    // already has it.
    for (int i = 0; i < 4; ++i) script.at(2 + 2 * i, std::string("type ") + char(keys[i] | 0x20)).shot(3 + 2 * i);
    script.at(10, "key tap esc").end_at(12);
    const KinettaRun run = run_kinetta("png-kinetta", png_encode(plan), script, {}, "tiles.png");
    EXPECT_EQ(run.result.status, 0) << run.result.err;
    EXPECT_EQ(run.result.out, "");
    KinettaSheet sheet;
    sheet.picture = picture_of(plan);
    // The limits are inclusive: a width of 256 gives 255.
    sheet.xmax = plan.width - 1;
    sheet.ymax = plan.height - 1;
    KinettaScreen screen(sheet);
    // The model takes the keys in the script's order, because the screen is carried over from one
    // key to the next.
    for (int i = 0; i < 4; ++i) {
        EXPECT_TRUE(screen.key(keys[i])) << keys[i];
        const PngPicture shot = run.shot(3 + 2 * i);
        EXPECT_TRUE(same_pixels(screen.pixels(), shot)) << keys[i];
        EXPECT_TRUE(same_palette(sheet.picture.palette, shot)) << keys[i];
    }
}

// The program's own message on standard output, the host's reason on
// standard error.
TEST(PngSheets, ADamagedOrCutPngIsALoadErrorWithItsReasonInBothPrograms)
{
    const std::string good = png_encode(png_plan_palette(64, 64, 8, 0, 3));
    std::string damaged = good;
    const size_t idat = png_chunk_offset(good, "IDAT");
    // Flips a single bit, so the length stays right but the chunk's CRC no longer matches.
    damaged[idat + 20] = char(damaged[idat + 20] ^ 0x10);
    const std::string cut = good.substr(0, good.size() / 2);
    // Only the beginnings of the messages, matched with rfind at position 0; what follows them is
    // left open.
    const std::vector<std::pair<std::string, std::string>> files = {
        {cut, "walk.png: cut short after " + std::to_string(cut.size()) + " of "},
        {damaged, "walk.png: a damaged PNG (IDAT: "},
    };
    Script script;
    // Matters only if a program accepts the sheet after all: the run then still ends, and fails on
    // its status.
    script.at(30, "key tap esc").end_at(100);
    for (const auto& [bytes, reason] : files) {
        const KtvRun ktv = run_ktv("png-refused", bytes, script, {}, "walk.png");
        EXPECT_EQ(ktv.result.status, 1) << reason;
        EXPECT_EQ(ktv.result.out, FPU_LINE + "\nError loading walk.png\n") << reason;
        EXPECT_EQ(ktv.result.err.rfind("ktv: " + reason, 0), 0u) << ktv.result.err;
        const KinettaRun kinetta = run_kinetta("png-refused", bytes, script, {}, "walk.png");
        EXPECT_EQ(kinetta.result.status, 1) << reason;
        EXPECT_EQ(kinetta.result.out, "\nError loading walk.png\n") << reason;
        EXPECT_EQ(kinetta.result.err.rfind("kinetta: " + reason, 0), 0u) << kinetta.result.err;
    }
}

}  // namespace
}  // namespace e2e
