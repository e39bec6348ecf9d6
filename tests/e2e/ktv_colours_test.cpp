// ktv's colour schemes, headless: F2 or a click on the title bar shows the
// bar pressed for a frame, then the artwork's ramp (colours 16..31) in the
// next ramp on the panel, the pointer, the help and directory screens and
// the font, while the palette stays as it is; the tile view keeps what it
// showed, and sixteen commands bring the artwork's own colours back.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "e2e/screens_model.h"

namespace e2e {
namespace {

TEST(KtvColours, TheFirstCommandMovesTheArtworksRampTo32To47AndLeavesThePaletteAlone)
{
    // The model is only worth something if the art draws in that ramp.
    int ramp_pixels = 0;
    for (uint8_t v : panel_art().pixels) ramp_pixels += v / 16 == 1;
    ASSERT_GT(ramp_pixels, 20000);

    // The tile view holds the art's own tile view, in the art's own colours,
    // until W; the second command then leaves the sheet's tile in it.
    const PcxFixture sheet = test_sheet(512, 384, 50);
    const Picture picture = picture_of(sheet);
    PanelModel panel(picture);
    const Pointer p = pointer_at(160, 100);
    Script script;
    script.at(30, "key tap f2").at(40, "key tap w").at(50, "key tap f2");
    std::map<int, Shown> frames;
    frames[30] = {panel_frame(panel, 1, p), picture.palette};
    frames[31] = {panel_frame(panel, 1, p, {TITLE_BAR}), picture.palette};
    // The needle is drawn again in the next pass, shown a frame later.
    frames[32] = {panel_frame(recomposed(panel), 2, p), picture.palette};
    for (int f : {33, 40}) frames[f] = {panel_frame(panel, 2, p), picture.palette};
    panel.key(17);
    frames[41] = {panel_frame(panel, 2, p), picture.palette};
    frames[51] = {panel_frame(panel, 2, p, {TITLE_BAR}), picture.palette};
    frames[52] = {panel_frame(recomposed(panel), 3, p), picture.palette};
    frames[53] = {panel_frame(panel, 3, p), picture.palette};
    shoot(script, frames);
    const KtvRun run = run_ktv("colours-first", pcx_fixture_bytes(sheet), script);
    expect_shown(run, frames, "colours");

    // Spelled out on the shots: no colour of ramp 1 is left outside the tile
    // view and the thumbnail once the colours have moved.
    int left_in_ramp_1 = 0;
    const PngPicture shot = run.shot(33);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x)
            if (!in_rect(x, y, TILE_VIEW) && !in_rect(x, y, THUMBNAIL) && shot.pixels[size_t(y) * W + size_t(x)] / 16 == 1)
                ++left_in_ramp_1;
    EXPECT_EQ(left_in_ramp_1, 0);
}

TEST(KtvColours, SixteenCommandsByKeyAndByTitleBarBringTheArtBackAndSchemeZeroHidesThePointersColour16)
{
    int pointer_16 = 0;
    for (int y = 0; y < 14; ++y)
        for (int x = 0; x < 13; ++x) pointer_16 += panel_art().at(x, y) == 16;
    ASSERT_GT(pointer_16, 0) << "the pointer should have pixels of colour 16";

    const PcxFixture sheet = test_sheet(512, 384, 51);
    const Picture picture = picture_of(sheet);
    Script script;
    // The title bar from end to end and top to bottom, between the keys.
    const int clicks[][2] = {{62, 13}, {263, 30}, {160, 21}, {62, 30}, {263, 13}, {100, 20}, {200, 25}, {150, 14}};
    int frame = 30, scheme = 1, click = 0;
    Pointer p = pointer_at(160, 100);
    std::map<int, Shown> frames;
    for (int command = 1; command <= 16; ++command) {
        if (command % 2 == 0) {
            const auto& c = clicks[click++];
            script.at(frame, "click " + std::to_string(c[0]) + " " + std::to_string(c[1]));
            p = pointer_at(c[0], c[1]);
        } else {
            script.at(frame, "key tap f2");
        }
        scheme = (scheme + 1) % 16;
        frames[frame + 3] = {panel_frame(PanelModel(picture), scheme, p), picture.palette};
        frame += 4;
    }
    shoot(script, frames);
    const KtvRun run = run_ktv("colours-sixteen", pcx_fixture_bytes(sheet), script);
    expect_shown(run, frames, "colour scheme");

    // Scheme 0 after fifteen commands: colour 16 became 0, which the
    // pointer leaves out, so it shows what lies under it there.
    const Pointer last = pointer_at(150, 14);
    const PngPicture zero = run.shot(30 + 14 * 4 + 3);
    int holes = 0;
    for (int y = 0; y < 14; ++y)
        for (int x = 0; x < 13; ++x)
            if (panel_art().at(x, y) == 16) {
                const int px = clicks[6][0] + x, py = clicks[6][1] + y;
                holes += zero.pixels[size_t(py) * W + size_t(px)] == panel_art().at(px, py) - 16;
            }
    EXPECT_EQ(holes, pointer_16);
    // The sixteenth: the art as drawn, by the panel model alone.
    PanelModel back(picture);
    back.pointer(last.x, last.y);
    EXPECT_TRUE(same_pixels(back.frame(), run.shot(frame - 1)));
}

TEST(KtvColours, TheHelpAndDirectoryScreensAndTheFontFollowTheScheme)
{
    const std::string work = make_temp_dir("colours-work");
    write_file(work + "/SHEET.PCX", "");
    const std::vector<std::string> entries = directory_entries(work);
    const PcxFixture sheet = test_sheet(512, 384, 52);
    const Picture picture = picture_of(sheet);
    const Pointer p = pointer_at(160, 100);
    Script script;
    script.at(30, "key tap f2").at(40, "key tap f1").at(120, "key tap space").at(200, "key tap l");
    script.at(280, "key tap esc");
    std::map<int, Shown> frames;
    frames[110] = {help_frame(2, p), help_art().palette};
    frames[190] = {panel_frame(PanelModel(picture), 2, p), panel_art().palette};
    frames[270] = {dir_frame(2, entries, p), dir_art().palette};
    frames[350] = {panel_frame(PanelModel(picture), 2, p), panel_art().palette};
    shoot(script, frames);
    const KtvRun run = run_ktv_in("colours-screens", work, pcx_fixture_bytes(sheet), script);
    expect_shown(run, frames, "screens in scheme 2");
}

}  // namespace
}  // namespace e2e
