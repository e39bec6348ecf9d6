// ktv's help screen, headless: F1 or the help button shows the button
// pressed, fades the panel out over 30 frames, fades the help screen in over
// 30 in its own palette, waits for any key or a fresh left click, and fades
// back to the panel, which comes back as it was but in the panel's own
// palette until the next reload. Every frame and every palette is compared
// with the model.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "e2e/screens_model.h"

namespace e2e {
namespace {

// The frames of one visit to the help screen, for the command read in the
// pass after `command_frame` and the input that closes the screen at
// `close_frame`. Each fade step is written to the DAC in the retrace of the
// frame copied just before it, so it shows with that frame: the pressed
// button with the first step at once, the help screen first with the first
// step of its fade-in, the last step of a fade-out one frame before the next
// picture comes.
std::map<int, Shown> help_visit(const PanelModel& panel, const Pointer& p, int command_frame, int close_frame,
                                const std::vector<uint8_t>& palette_before)
{
    std::map<int, Shown> frames;
    const std::vector<uint8_t>& panel_palette = panel_art().palette;
    const std::vector<uint8_t>& help_palette = help_art().palette;
    const std::vector<uint8_t> pressed = panel_frame(panel, 1, p, {HELP_BUTTON});
    const std::vector<uint8_t> screen = help_frame(1, p);
    const std::vector<uint8_t> after = panel_frame(recomposed(panel), 1, p);
    const int f = command_frame, g = close_frame;
    frames[f] = {panel_frame(panel, 1, p), palette_before};
    for (int k = 1; k <= SCREEN_FADE; ++k) frames[f + k] = {pressed, fade_shown(palette_before, panel_palette, false, k)};
    frames[f + 31] = {pressed, black()};
    for (int k = 1; k <= SCREEN_FADE; ++k) frames[f + 31 + k] = {screen, fade_shown(black(), help_palette, true, k)};
    for (int frame = f + 62; frame < g; ++frame) frames[frame] = {screen, help_palette};
    for (int k = 1; k <= SCREEN_FADE; ++k) frames[g + k - 1] = {screen, fade_shown(help_palette, help_palette, false, k)};
    frames[g + 30] = {screen, black()};
    for (int k = 1; k <= SCREEN_FADE; ++k) frames[g + 30 + k] = {after, fade_shown(black(), panel_palette, true, k)};
    for (int frame : {g + 61, g + 62}) frames[frame] = {after, panel_palette};
    frames[g + 63] = {panel_frame(panel, 1, p), panel_palette};
    return frames;
}

// Of a visit, only the frames that tell when it closed: the last with the
// help screen up, the first step of its fade-out, the panel back.
std::map<int, Shown> closing_frames(const std::map<int, Shown>& visit, int close_frame)
{
    std::map<int, Shown> frames;
    for (int f : {close_frame - 1, close_frame, close_frame + 63}) frames[f] = visit.at(f);
    return frames;
}

TEST(KtvHelp, F1FadesToTheHelpScreenAndAKeyFadesBackToThePanelInItsOwnPalette)
{
    // A tile and a quadrant chosen first, so that the panel must come back
    // with both; the pointer is over the tile view. After the visit the
    // panel keeps the panel's palette through a tile key, until a reload
    // brings the sheet's back.
    const PcxFixture sheet = test_sheet(512, 384, 30);
    const Picture picture = picture_of(sheet);
    PanelModel panel(picture);
    panel.key(3);
    panel.key(31);
    const Pointer p = pointer_at(90, 70);
    Script script;
    script.at(25, "key tap 2").at(27, "key tap s").at(27, "mouse move 90 70").at(30, "key tap f1");
    script.at(100, "key tap t");
    std::map<int, Shown> frames = help_visit(panel, p, 30, 100, picture.palette);
    script.at(170, "key tap e");
    panel.key(18);
    frames[172] = {panel_frame(panel, 1, p), panel_art().palette};
    script.at(180, "key tap grave");
    frames[183] = {panel_frame(panel, 1, p), picture.palette};
    shoot(script, frames);
    const KtvRun run = run_ktv("help-key", pcx_fixture_bytes(sheet), script);
    EXPECT_EQ(run.result.status, 3) << run.result.err;
    expect_shown(run, frames, "help");
}

TEST(KtvHelp, AnyKeyOrAFreshClickClosesItAndNoneOfThemIsACommandAfterwards)
{
    // Opened by the key and by the button; closed by Esc held through the
    // fade back (no quit), by Q held too (no tile), by F1 itself (no second
    // visit), by a modifier alone, by a key of no command, and by a click on
    // the quit button's place (no quit).
    const PcxFixture sheet = test_sheet(512, 384, 31);
    const Picture picture = picture_of(sheet);
    const PanelModel panel(picture);
    struct Visit {
        const char* open;
        const char* close;
        const char* release;  // after the fade back, or nothing
        Pointer pointer;      // moved there while the screen is up
    };
    const Pointer at_help = pointer_at(247, 177), at_quit = pointer_at(215, 177), at_start = pointer_at(160, 100);
    const Visit visits[] = {
        {"key tap f1", "key down esc", "key up esc", at_start},
        {"click 247 177", "key down q", "key up q", at_help},
        {"key tap f1", "key tap f1", nullptr, at_help},
        {"click 247 177", "key tap lshift", nullptr, at_help},
        {"key tap f1", "click 215 177", nullptr, at_quit},
        {"key tap f1", "key tap scan 59", nullptr, at_quit},
    };
    Script script;
    std::map<int, Shown> frames;
    std::vector<uint8_t> palette = picture.palette;
    int f = 30;
    for (const Visit& v : visits) {
        const int g = f + 80;
        script.at(f, v.open).at(g, v.close);
        script.at(f + 40, "mouse move " + std::to_string(v.pointer.x) + " " + std::to_string(v.pointer.y));
        if (v.release != nullptr) script.at(g + 65, v.release);
        for (const auto& [frame, shown] : closing_frames(help_visit(panel, v.pointer, f, g, palette), g))
            frames[frame] = shown;
        palette = panel_art().palette;
        f = g + 70;
    }
    shoot(script, frames);
    const KtvRun run = run_ktv("help-close", pcx_fixture_bytes(sheet), script);
    EXPECT_EQ(run.result.status, 3) << "still running: " << run.result.err;
    expect_shown(run, frames, "help");
}

TEST(KtvHelp, TheLoopButtonComesBackLitWhileLoopingIsOnAndOnlyThen)
{
    // Redrawing the panel after the help screen or a colour command keeps
    // the loop button saying what playback will do.
    const PcxFixture sheet = test_sheet(512, 384, 34);
    const Picture picture = picture_of(sheet);
    PanelModel looping(picture);
    looping.toggle(LOOP_BUTTON);
    const Pointer p = pointer_at(160, 100);
    Script script;
    script.at(25, "key tap capslock").at(30, "key tap f1").at(100, "key tap t");
    std::map<int, Shown> frames = closing_frames(help_visit(looping, p, 30, 100, picture.palette), 100);
    script.at(180, "key tap f2");
    frames[183] = {panel_frame(looping, 2, p), panel_art().palette};
    script.at(190, "click 32 153").at(200, "key tap f2");
    const PanelModel not_looping(picture);
    frames[203] = {panel_frame(not_looping, 3, pointer_at(32, 153)), panel_art().palette};
    shoot(script, frames);
    const KtvRun run = run_ktv("help-loop", pcx_fixture_bytes(sheet), script);
    expect_shown(run, frames, "loop button");
}

TEST(KtvHelp, AButtonHeldSinceTheClickMustBeLetGoAndPressedAgain)
{
    const PcxFixture sheet = test_sheet(512, 384, 32);
    const Picture picture = picture_of(sheet);
    const Pointer p = pointer_at(247, 177);
    Script script;
    script.at(30, "mouse move 247 177").at(30, "mouse down left").at(120, "mouse up left").at(150, "mouse down left");
    script.at(151, "mouse up left");
    const std::map<int, Shown> visit = help_visit(PanelModel(picture), p, 30, 150, picture.palette);
    std::map<int, Shown> frames = closing_frames(visit, 150);
    for (int f : {119, 120, 121}) frames[f] = visit.at(f);
    shoot(script, frames);
    const KtvRun run = run_ktv("help-held", pcx_fixture_bytes(sheet), script);
    expect_shown(run, frames, "held button");
}

TEST(KtvHelp, WithoutAMouseOnlyAKeyClosesIt)
{
    const PcxFixture sheet = test_sheet(512, 384, 33);
    const Picture picture = picture_of(sheet);
    Script script;
    script.at(30, "key tap f1").at(100, "click 160 100").at(110, "mouse down left").at(130, "key tap space");
    const std::map<int, Shown> visit = help_visit(PanelModel(picture), Pointer{}, 30, 130, picture.palette);
    std::map<int, Shown> frames = closing_frames(visit, 130);
    for (int f : {101, 111}) frames[f] = visit.at(f);
    shoot(script, frames);
    const KtvRun run = run_ktv("help-no-mouse", pcx_fixture_bytes(sheet), script, {"--no-mouse"});
    expect_shown(run, frames, "no mouse");
}

}  // namespace
}  // namespace e2e
