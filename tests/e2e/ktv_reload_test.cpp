// ktv's reload, headless with time following the wall clock, the sheet
// changed or deleted by the test while ktv runs: the reload button shows
// pressed, the thumbnail shows the new sheet in its own palette at once, the
// tile view keeps the old tile until the next tile key, and a sheet that
// cannot be loaded then keeps the session: the sheet shown, the loop, the
// tile; the host says why.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "e2e/screens_model.h"

namespace e2e {
namespace {

bool file_exists(const std::string& path)
{
    struct stat st {};
    return stat(path.c_str(), &st) == 0;
}

// Runs ktv paced by the wall clock in a fresh directory, and calls `change`
// once the shot of `marker_frame` is there, while ktv goes on; the script
// leaves it two seconds before the reload.
KtvRun run_ktv_live(const std::string& tag, const std::string& sheet_bytes, const Script& script, int marker_frame,
                    const std::function<void(const std::string& dir)>& change)
{
    KtvRun run;
    run.dir = make_temp_dir(tag);
    write_file(run.dir + "/sheet.pcx", sheet_bytes);
    write_file(run.dir + "/script.txt", script.text());
    ChildOptions child;
    child.working_dir = run.dir;
    child.timeout_s = 60;
    std::thread ktv([&] {
        run.result = run_child({KTV_BIN, "--headless", "--realtime", "--script", "script.txt", "sheet.pcx"}, child);
    });
    const std::string marker = run.dir + "/f" + std::to_string(marker_frame) + ".png";
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!file_exists(marker) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    const bool marked = file_exists(marker);
    if (marked) change(run.dir);
    ktv.join();
    EXPECT_TRUE(marked) << tag << ": no shot of frame " << marker_frame;
    EXPECT_FALSE(run.result.timed_out) << tag;
    return run;
}

constexpr int MARKER = 30;
constexpr int RELOAD = MARKER + 140;  // two seconds after the marker

// The panel of `now`, but with the tile view of `before`.
std::vector<uint8_t> with_tile_view_of(std::vector<uint8_t> frame, const PanelModel& before)
{
    PanelModel old = before;
    old.no_pointer();
    const std::vector<uint8_t> old_frame = old.frame();
    for (int y = TILE_VIEW.y0; y <= TILE_VIEW.y1; ++y)
        for (int x = TILE_VIEW.x0; x <= TILE_VIEW.x1; ++x) pixel(frame, x, y) = old_frame[size_t(y) * W + size_t(x)];
    return frame;
}

TEST(KtvReload, TheThumbnailShowsTheChangedSheetAtOnceAndTheTileViewAtTheNextTileKey)
{
    const PcxFixture old_sheet = test_sheet(512, 384, 60), new_sheet = test_sheet(512, 384, 61);
    const Picture old_picture = picture_of(old_sheet), new_picture = picture_of(new_sheet);
    PanelModel before(old_picture), after(new_picture);
    for (PanelModel* m : {&before, &after}) {
        m->key(3);
        m->key(17);
    }
    const Pointer p = pointer_at(160, 100);
    Script script;
    script.at(25, "key tap 2").at(27, "key tap w").shot(MARKER);
    script.at(RELOAD, "key tap grave");
    script.at(RELOAD + 10, "key tap w");
    // And by the button, the file now as it stays.
    script.at(RELOAD + 20, "click 183 177");
    std::map<int, Shown> frames;
    frames[RELOAD] = {panel_frame(before, 1, p), old_picture.palette};
    frames[RELOAD + 1] = {panel_frame(before, 1, p, {RELOAD_BUTTON}), old_picture.palette};
    // The new palette is set in the next retrace, before the frame with the
    // new thumbnail is copied.
    frames[RELOAD + 2] = {panel_frame(before, 1, p, {RELOAD_BUTTON}), new_picture.palette};
    frames[RELOAD + 3] = {with_tile_view_of(panel_frame(after, 1, p), before), new_picture.palette};
    frames[RELOAD + 10] = frames[RELOAD + 3];
    frames[RELOAD + 11] = {panel_frame(after, 1, p), new_picture.palette};
    const Pointer at_reload = pointer_at(183, 177);
    frames[RELOAD + 21] = {panel_frame(after, 1, at_reload, {RELOAD_BUTTON}), new_picture.palette};
    frames[RELOAD + 23] = {panel_frame(after, 1, at_reload), new_picture.palette};
    shoot(script, frames);
    const std::string new_bytes = pcx_fixture_bytes(new_sheet);
    const KtvRun run = run_ktv_live("reload-changed", pcx_fixture_bytes(old_sheet), script, MARKER,
                                    [&](const std::string& dir) {
                                        // Saved whole, as a paint program does.
                                        write_file(dir + "/new.tmp", new_bytes);
                                        std::rename((dir + "/new.tmp").c_str(), (dir + "/sheet.pcx").c_str());
                                    });
    EXPECT_EQ(run.result.status, 3) << run.result.err;
    expect_shown(run, frames, "reload");
}

// A file half-way through an editor's save, or gone, or of a kind that is
// refused, must not cost the recorded work: the reload button flashes as
// ever, the sheet shown stays with its palette, and so does every other
// state (here the loop and the tile); "Error loading", which belongs to
// ending the program, is not printed.
TEST(KtvReload, ASheetThatCannotBeLoadedKeepsTheSessionAndTheHostSaysWhy)
{
    const struct {
        const char* what;
        std::function<void(const std::string& dir)> change;
        std::string reason;
    } cases[] = {
        {"gone", [](const std::string& dir) { unlink((dir + "/sheet.pcx").c_str()); },
         "ktv: sheet.pcx: cannot be opened: No such file or directory\n"},
        {"no picture", [](const std::string& dir) { write_file(dir + "/sheet.pcx", "notes, not a sheet\n"); },
         "ktv: sheet.pcx: not a PCX or PNG file\n"},
    };
    for (const auto& c : cases) {
        const PcxFixture sheet = test_sheet(512, 384, 62);
        const Picture picture = picture_of(sheet);
        PanelModel panel(picture);
        panel.key(16);
        panel.toggle(LOOP_BUTTON);
        const Pointer p = pointer_at(183, 177);
        Script script;
        script.at(25, "key tap q").at(27, "key tap capslock").shot(MARKER).at(RELOAD, "click 183 177");
        script.at(RELOAD + 10, "key tap w").quit_at(RELOAD + 20);
        std::map<int, Shown> frames;
        frames[RELOAD + 1] = {panel_frame(panel, 1, p, {RELOAD_BUTTON}), picture.palette};
        frames[RELOAD + 3] = {panel_frame(panel, 1, p), picture.palette};
        PanelModel after_w = panel;
        after_w.key(17);
        frames[RELOAD + 12] = {panel_frame(after_w, 1, p), picture.palette};
        shoot(script, frames);
        const KtvRun run = run_ktv_live(std::string("reload-") + c.what, pcx_fixture_bytes(sheet), script, MARKER,
                                        c.change);
        EXPECT_EQ(run.result.status, 0) << c.what << ": " << run.result.err;
        EXPECT_EQ(run.result.out.find("Error loading"), std::string::npos) << c.what << ": " << run.result.out;
        EXPECT_EQ(run.result.err, panel_note("sheet.pcx") + c.reason) << c.what;
        expect_shown(run, frames, c.what);
    }
}

}  // namespace
}  // namespace e2e
