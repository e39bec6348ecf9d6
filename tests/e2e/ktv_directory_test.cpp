// ktv's directory screen, headless, in a working directory made by the test:
// L or the directory button fades to the screen, which shows its message
// and the first 13 entries in the order the system reads them, each cut to
// the 12 characters the well holds; every key but Esc and every click but
// on the close button is dropped; Esc or the close button, pressed for the
// fade-out, fade back to the panel. A working directory that cannot be read
// gives an empty list.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <functional>
#include <string>
#include <vector>

#include "e2e/screens_model.h"

namespace e2e {
namespace {

using PointerAt = std::function<Pointer(int frame)>;

// The frames of one visit, for the command read after `command_frame` and
// the close read after `close_frame`. The screen is first shown bare, in
// the retrace of its fade-in's first step, before its text is drawn; the
// close is seen in the pass after the one that read it; the needle is drawn
// again in the main loop's next pass and shown a frame later.
std::map<int, Shown> dir_visit(const PanelModel& panel, const PointerAt& p, int command_frame, int close_frame,
                               const std::vector<uint8_t>& palette_before, const std::vector<std::string>& entries)
{
    std::map<int, Shown> frames;
    const std::vector<uint8_t>& panel_palette = panel_art().palette;
    const std::vector<uint8_t>& dir_palette = dir_art().palette;
    const int f = command_frame, g = close_frame;
    frames[f] = {panel_frame(panel, 1, p(f)), palette_before};
    for (int k = 1; k <= SCREEN_FADE; ++k)
        frames[f + k] = {panel_frame(panel, 1, p(f + k), {DIRECTORY_BUTTON}),
                         fade_shown(palette_before, panel_palette, false, k)};
    frames[f + 31] = {panel_frame(panel, 1, p(f + 31), {DIRECTORY_BUTTON}), black()};
    std::vector<uint8_t> bare = dir_art().pixels;
    draw_pointer(bare, 1, p(f + 32));
    frames[f + 32] = {bare, fade_shown(black(), dir_palette, true, 1)};
    for (int k = 2; k <= SCREEN_FADE; ++k)
        frames[f + 31 + k] = {dir_frame(1, entries, p(f + 31 + k)), fade_shown(black(), dir_palette, true, k)};
    for (int frame = f + 62; frame <= g + 1; ++frame) frames[frame] = {dir_frame(1, entries, p(frame)), dir_palette};
    for (int k = 1; k <= SCREEN_FADE; ++k)
        frames[g + 1 + k] = {dir_frame(1, entries, p(g + 1 + k), true), fade_shown(dir_palette, dir_palette, false, k)};
    frames[g + 32] = {dir_frame(1, entries, p(g + 32), true), black()};
    for (int k = 1; k <= SCREEN_FADE; ++k)
        frames[g + 32 + k] = {panel_frame(recomposed(panel), 1, p(g + 32 + k)),
                              fade_shown(black(), panel_palette, true, k)};
    for (int frame : {g + 63, g + 64}) frames[frame] = {panel_frame(recomposed(panel), 1, p(frame)), panel_palette};
    frames[g + 65] = {panel_frame(panel, 1, p(g + 65)), panel_palette};
    return frames;
}

// A working directory of twenty entries of every kind, many longer than
// the well.
std::string listing_dir(const std::string& tag)
{
    const std::string dir = make_temp_dir(tag);
    for (const char* name : {"sheet.pcx", "WALK.PCX", ".hidden", "exactly12chr", "thirteen-char",
                             "a-sheet-name-far-too-long-for-the-well.pcx", "run cycle 2.pcx", "x", "n0", "n1",
                             "n2", "n3", "n4", "n5", "n6", "n7", "~backup~"})
        write_file(dir + "/" + name, "");
    mkdir((dir + "/frames").c_str(), 0755);
    return dir;
}

// The pointer where the last move before `frame` left it: a move read at
// frame m is drawn from frame m + 1.
PointerAt pointer_after(std::vector<std::pair<int, Pointer>> moves)
{
    return [moves](int frame) {
        Pointer p = pointer_at(160, 100);
        for (const auto& [at, where] : moves)
            if (at < frame) p = where;
        return p;
    };
}

TEST(KtvDirectory, LShowsTheFirst13EntriesInDirectoryOrderIgnoresAllButEscAndFadesBack)
{
    const std::string work = listing_dir("dir-list");
    const std::vector<std::string> entries = directory_entries(work);
    ASSERT_EQ(entries.size(), 20u);
    const PcxFixture sheet = test_sheet(512, 384, 40);
    const Picture picture = picture_of(sheet);
    PanelModel panel(picture);
    panel.key(4);
    panel.key(45);
    Script script;
    script.at(25, "key tap 3").at(27, "key tap x").at(30, "key tap l");
    // While the screen is up: keys of every kind, and clicks on the panel's
    // buttons' places and just outside the close button, then Esc.
    int frame = 100;
    std::vector<std::pair<int, Pointer>> moves;
    for (const char* key : {"q", "1", "f1", "f2", "l", "grave", "space", "enter", "p", "home"}) {
        script.at(frame, std::string("key tap ") + key);
        frame += 2;
    }
    for (const auto& [x, y] : std::vector<std::pair<int, int>>{
             {215, 177}, {69, 121}, {150, 150}, {109, 104}, {130, 115}, {110, 103}, {129, 116}, {300, 5}}) {
        script.at(frame, "click " + std::to_string(x) + " " + std::to_string(y));
        moves.push_back({frame, pointer_at(x, y)});
        frame += 2;
    }
    const int esc = frame + 4;
    script.at(esc, "key tap esc");
    const std::map<int, Shown> frames =
        dir_visit(panel, pointer_after(moves), 30, esc, picture.palette, entries);
    shoot(script, frames);
    const KtvRun run = run_ktv_in("dir-list-run", work, pcx_fixture_bytes(sheet), script);
    EXPECT_EQ(run.result.status, 3) << "still running: " << run.result.err;
    expect_shown(run, frames, "directory");
}

TEST(KtvDirectory, TheButtonOpensItAndTheCloseButtonClosesItFromCornerToCorner)
{
    const std::string work = listing_dir("dir-close");
    const std::vector<std::string> entries = directory_entries(work);
    const PcxFixture sheet = test_sheet(512, 384, 41);
    const Picture picture = picture_of(sheet);
    const PanelModel panel(picture);
    Script script;
    std::map<int, Shown> frames;
    std::vector<std::pair<int, Pointer>> moves;
    std::vector<uint8_t> palette = picture.palette;
    int f = 30;
    for (const auto& [x, y] : std::vector<std::pair<int, int>>{{110, 104}, {129, 115}, {119, 109}}) {
        const int g = f + 80;
        script.at(f, "click 32 177").at(g, "click " + std::to_string(x) + " " + std::to_string(y));
        moves.push_back({f, pointer_at(32, 177)});
        moves.push_back({g, pointer_at(x, y)});
        const std::map<int, Shown> visit = dir_visit(panel, pointer_after(moves), f, g, palette, entries);
        for (int frame : {f + 1, g, g + 1, g + 2, g + 65}) frames[frame] = visit.at(frame);
        palette = panel_art().palette;
        f = g + 70;
    }
    shoot(script, frames);
    const KtvRun run = run_ktv_in("dir-close-run", work, pcx_fixture_bytes(sheet), script);
    expect_shown(run, frames, "close button");
}

TEST(KtvDirectory, AWorkingDirectoryThatCannotBeReadGivesAnEmptyList)
{
    // Removed before ktv starts in it: there is no path to ask for and
    // nothing to read.
    const std::string work = make_temp_dir("dir-gone");
    const PcxFixture sheet = test_sheet(512, 384, 42);
    const Picture picture = picture_of(sheet);
    Script script;
    script.at(30, "key tap l").at(100, "key tap esc");
    const std::map<int, Shown> visit =
        dir_visit(PanelModel(picture), pointer_after({}), 30, 100, picture.palette, {});
    std::map<int, Shown> frames;
    for (int frame : {62, 100, 102, 165}) frames[frame] = visit.at(frame);
    shoot(script, frames);
    const KtvRun run = run_ktv_in("dir-gone-run", work, pcx_fixture_bytes(sheet), script, {}, true);
    EXPECT_EQ(run.result.status, 3) << run.result.err;
    expect_shown(run, frames, "empty list");
}

}  // namespace
}  // namespace e2e
