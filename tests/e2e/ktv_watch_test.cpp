// ktv --watch while the test saves the sheet: the thumbnail and the palette
// show the new sheet once ktv has reloaded it. ktv drops the key while it
// plays a sequence without the loop or records one, so a save then shows
// when that ends; a looped playback is stopped, reloaded and played again
// on the new sheet; its help screen takes the key for "close", and the new
// sheet follows; also while someone else keeps reading the file, which is
// no reload; ten saves in 100 ms light the reload button once; the sheet's
// folder removed and made again is watched again.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "e2e/screens_model.h"
#include "e2e/watch_run.h"

namespace e2e {
namespace {

const std::vector<std::string> NO_MOUSE = {"--no-mouse"};
constexpr int SHOT_EVERY = 2;  // frames
// From a key ktv takes to the first shot of the new sheet: the quiet time,
// a repeat of the key, and room for a busy machine, at 70 frames a second.
constexpr int QUIET_FRAMES = 14;
constexpr int REPEAT_FRAMES = 35;
constexpr int MARGIN = 20;

// Shots every few frames from the first pass of the main loop to `end`.
std::vector<int> shots_until(Script& script, int end)
{
    std::vector<int> frames;
    for (int f = FIRST_LOOP_FRAME; f <= end; f += SHOT_EVERY) {
        script.shot(f);
        frames.push_back(f);
    }
    return frames;
}

bool on_an_outline(int x, int y)
{
    for (const Rect& o : QUADRANT_OUTLINE)
        if (in_rect(x, y, o) && (x == o.x0 || x == o.x1 || y == o.y0 || y == o.y1)) return true;
    return false;
}

// Whether the thumbnail shows the sheet reduced, leaving the quadrant
// outline aside.
bool thumbnail_shows(const PngPicture& shot, const Picture& sheet)
{
    for (int ty = 0; ty < 96; ++ty)
        for (int tx = 0; tx < 128; ++tx) {
            const int x = THUMBNAIL.x0 + tx, y = THUMBNAIL.y0 + ty;
            if (!on_an_outline(x, y) && shot.pixels[size_t(y) * W + size_t(x)] != sheet.at(4 * tx, 4 * ty))
                return false;
        }
    return true;
}

// The thumbnail in the sheet's own palette: ktv has the sheet loaded.
bool shows_sheet(const PngPicture& shot, const Picture& sheet)
{
    return thumbnail_shows(shot, sheet) && same_palette(sheet.palette, shot);
}

// The first of `frames` after `after` whose shot shows `sheet`; 0 for none.
// Every shot after it must show it too.
int first_showing(const KtvRun& run, const std::vector<int>& frames, int after, const Picture& sheet)
{
    int first = 0;
    for (int f : frames) {
        if (f <= after) continue;
        const bool shown = shows_sheet(run.shot(f), sheet);
        if (first == 0 && shown) {
            first = f;
        } else if (first != 0) {
            EXPECT_TRUE(shown) << "frame " << f << ": the new sheet went away";
        }
    }
    return first;
}

struct Sheets {
    PcxFixture old_fixture = test_sheet(512, 384, 70), new_fixture = test_sheet(512, 384, 71);
    Picture old_sheet = picture_of(old_fixture), new_sheet = picture_of(new_fixture);
};

// Each run alone with ktv, or with another reader of the sheet from the save
// to the end: a key ktv dropped must come again all the same.
struct Readers {
    const char* name;
    bool outside_reader;
};

void PrintTo(const Readers& r, std::ostream* out) { *out << r.name; }

class KtvWatchDroppedKey : public testing::TestWithParam<Readers> {
protected:
    // From the save on, someone else reads the sheet, if the case says so.
    void start_reading(const std::string& path)
    {
        if (GetParam().outside_reader) reader_.emplace(path);
    }

    // Ends the run, and the reading with it, once the reader has read.
    const ChildResult& finish(WatchRun& w)
    {
        const ChildResult& result = w.finish();
        if (reader_) {
            EXPECT_GT(reader_->reads(), 0) << "the outside reader never read the sheet";
        }
        reader_.reset();
        return result;
    }

private:
    std::optional<OutsideReader> reader_;
};

TEST_P(KtvWatchDroppedKey, ASaveDuringPlaybackIsShownWhenPlaybackEnds)
{
    const Sheets s;
    Script script;
    // Eight tiles recorded, then played at the first speed: eleven frames
    // each, and playback over in the frame `ended`.
    script.at(25, "key tap rbracket");
    const char* tiles[] = {"q", "w", "e", "r", "a", "s", "d", "f"};
    int frame = 27;
    for (const char* t : tiles) {
        script.at(frame, std::string("key tap ") + t);
        frame += 2;
    }
    script.at(frame, "key tap lbracket");
    const int play = frame + 4;
    script.at(play, "key tap p");
    const int ended = play + 2 + 11 * 7 + 1;
    const int end = ended + REPEAT_FRAMES + 2 * MARGIN;
    const std::vector<int> frames = shots_until(script, end);

    WatchRun w("watch-play", KTV_BIN, pcx_fixture_bytes(s.old_fixture), script.text(), NO_MOUSE);
    ASSERT_TRUE(w.wait_for_shot(play + 6));
    write_with_mode(w.sheet, pcx_fixture_bytes(s.new_fixture), "wb");
    start_reading(w.sheet);
    const int saved_by = w.latest_shot(frames);
    EXPECT_LT(saved_by + QUIET_FRAMES + MARGIN, ended) << "the save came too late to fall into the playback";
    const ChildResult& result = finish(w);
    EXPECT_EQ(result.status, 3) << result.err;

    KtvRun run;
    run.dir = w.dir;
    for (int f : frames) {
        if (f >= ended) break;
        EXPECT_TRUE(shows_sheet(run.shot(f), s.old_sheet)) << "frame " << f << ": during playback";
    }
    const int shown = first_showing(run, frames, ended - 1, s.new_sheet);
    ASSERT_NE(shown, 0) << "never reloaded";
    EXPECT_LE(shown, ended + REPEAT_FRAMES + MARGIN);
}

TEST_P(KtvWatchDroppedKey, ASaveDuringTheHelpScreenClosesItAndShowsTheNewSheet)
{
    const Sheets s;
    Script script;
    script.at(25, "key tap f1");
    // The help screen is up after its button's frame and two fades.
    const int help_up = 25 + 2 + 2 * SCREEN_FADE + 2;
    // The key closes it (two fades more), and a repeat reloads.
    const int end = help_up + QUIET_FRAMES + 2 * SCREEN_FADE + 2 * REPEAT_FRAMES + MARGIN;
    const std::vector<int> frames = shots_until(script, end);

    WatchRun w("watch-help", KTV_BIN, pcx_fixture_bytes(s.old_fixture), script.text(), NO_MOUSE);
    ASSERT_TRUE(w.wait_for_shot(help_up));
    save_styles()[2].save(w.sheet, pcx_fixture_bytes(s.new_fixture));
    start_reading(w.sheet);
    const int saved_by = w.latest_shot(frames);
    const ChildResult& result = finish(w);
    EXPECT_EQ(result.status, 3) << result.err;

    KtvRun run;
    run.dir = w.dir;
    const PngPicture at_save = run.shot(saved_by);
    EXPECT_TRUE(same_pixels(help_frame(1, Pointer{}), at_save)) << "the help screen was up at the save";
    EXPECT_TRUE(same_palette(help_art().palette, at_save));
    const int shown = first_showing(run, frames, saved_by, s.new_sheet);
    ASSERT_NE(shown, 0) << "never reloaded";
    // The panel came back before the reload, in the screens' palette.
    bool panel_before = false;
    for (int f : frames)
        if (f > saved_by && f < shown) {
            const PngPicture shot = run.shot(f);
            panel_before =
                panel_before || (thumbnail_shows(shot, s.old_sheet) && same_palette(panel_art().palette, shot));
        }
    EXPECT_TRUE(panel_before) << "help closed before the reload";
    EXPECT_LE(shown, saved_by + QUIET_FRAMES + 2 * SCREEN_FADE + 2 * REPEAT_FRAMES + MARGIN);
}

// A looped playback would never end for a dropped key to come again: the
// watch stops it, reloads and plays it again, by ktv's own keys. Within the
// quiet time and half a second of the save the loop runs again from its
// first entry on the new sheet, every frame as ktv draws it with the
// sequence, the speed, the loop and the colour scheme it had.
TEST_P(KtvWatchDroppedKey, ASaveDuringALoopedPlaybackPlaysTheLoopAgainOnTheNewSheet)
{
    const Sheets s;
    constexpr int SCHEME = 2;
    constexpr int SPEED = START_SPEED + 1;
    constexpr int TILE_FRAMES = SPEED + 1;
    const char* tiles[] = {"q", "w", "e", "r"};
    Script script;
    script.at(25, "key tap f2").at(30, "key tap minus").at(35, "key tap rbracket");
    int frame = 37;
    for (const char* t : tiles) {
        script.at(frame, std::string("key tap ") + t);
        frame += 2;
    }
    script.at(frame, "key tap lbracket").at(frame + 4, "key tap capslock");
    const int play = frame + 8;
    script.at(play, "key tap p");
    const int save_after = play + 30;
    constexpr int HALF_SECOND_FRAMES = 35;
    const int within = QUIET_FRAMES + HALF_SECOND_FRAMES + SHOT_EVERY;
    const int loop_frames = 4 * TILE_FRAMES;
    const int end = save_after + within + loop_frames + 3 * MARGIN;
    std::vector<int> frames;
    for (int f = play; f <= end; ++f) {
        script.shot(f);
        frames.push_back(f);
    }

    WatchRun w("watch-loop", KTV_BIN, pcx_fixture_bytes(s.old_fixture), script.text(), NO_MOUSE);
    ASSERT_TRUE(w.wait_for_shot(save_after));
    save_styles()[2].save(w.sheet, pcx_fixture_bytes(s.new_fixture));
    start_reading(w.sheet);
    const int saved_by = w.latest_shot(frames);
    ASSERT_LE(saved_by + within + loop_frames, end) << "the save came too late for the run to show the loop";
    const ChildResult& result = finish(w);
    EXPECT_EQ(result.status, 3) << result.err;

    // The loop as ktv draws it, on either sheet, `j` frames into its first
    // tile (entry 0, the quadrant key, takes no frame).
    const auto loop_frame = [&](const Picture& sheet, int j) {
        PanelModel model(sheet);
        model.set_speed(SPEED);
        model.key(tile_named(tiles[(j / TILE_FRAMES) % 4]).key);
        return panel_frame(model, SCHEME, Pointer{}, {PLAY_BUTTON, LOOP_BUTTON});
    };
    KtvRun run;
    run.dir = w.dir;
    const int old_first = play + 2;
    for (int f = old_first; f <= saved_by; ++f)
        EXPECT_TRUE(same_pixels(loop_frame(s.old_sheet, f - old_first), run.shot(f))) << "frame " << f;
    int again = 0;
    for (int f = saved_by + 1; f <= end && again == 0; ++f)
        if (same_pixels(loop_frame(s.new_sheet, 0), run.shot(f))) again = f;
    ASSERT_NE(again, 0) << "the loop never ran again on the new sheet";
    EXPECT_LE(again, saved_by + within);
    for (int f = again; f < again + loop_frames + TILE_FRAMES; ++f) {
        const PngPicture shot = run.shot(f);
        EXPECT_TRUE(same_pixels(loop_frame(s.new_sheet, f - again), shot)) << "frame " << f;
        EXPECT_TRUE(same_palette(s.new_sheet.palette, shot)) << "frame " << f;
    }
}

INSTANTIATE_TEST_SUITE_P(Readers, KtvWatchDroppedKey,
                         testing::Values(Readers{"Alone", false}, Readers{"ReadByAnother", true}),
                         [](const testing::TestParamInfo<Readers>& r) { return std::string(r.param.name); });

// Whether the button shows pressed on the panel in its own colours.
bool lit(const PngPicture& shot, const Rect& button)
{
    std::vector<uint8_t> lit_panel = panel_art().pixels;
    xor_rect(lit_panel, button);
    for (int y = button.y0; y <= button.y1; ++y)
        for (int x = button.x0; x <= button.x1; ++x)
            if (shot.pixels[size_t(y) * W + size_t(x)] != lit_panel[size_t(y) * W + size_t(x)]) return false;
    return true;
}

// The loop on does not make a recording a looped playback: the key is
// dropped as ever, the recording goes on to its own stop, and the save is
// shown after it.
TEST(KtvWatch, ASaveDuringARecordingIsShownWhenTheRecordingEnds)
{
    const Sheets s;
    Script script;
    script.at(25, "key tap capslock").at(30, "key tap rbracket").at(32, "key tap q");
    const int save_after = FIRST_LOOP_FRAME + 18;
    const int stop = save_after + QUIET_FRAMES + 3 * REPEAT_FRAMES;
    script.at(stop, "key tap lbracket");
    const int end = stop + REPEAT_FRAMES + 2 * MARGIN;
    const std::vector<int> frames = shots_until(script, end);

    WatchRun w("watch-record", KTV_BIN, pcx_fixture_bytes(s.old_fixture), script.text(), NO_MOUSE);
    ASSERT_TRUE(w.wait_for_shot(save_after));
    save_styles()[1].save(w.sheet, pcx_fixture_bytes(s.new_fixture));
    const int saved_by = w.latest_shot(frames);
    EXPECT_LT(saved_by + QUIET_FRAMES + MARGIN, stop) << "the save came too late to fall into the recording";
    const ChildResult& result = w.finish();
    EXPECT_EQ(result.status, 3) << result.err;

    KtvRun run;
    run.dir = w.dir;
    for (int f : frames) {
        if (f <= 31 || f > stop) continue;
        const PngPicture shot = run.shot(f);
        EXPECT_TRUE(lit(shot, RECORD_BUTTON)) << "frame " << f << ": still recording";
        EXPECT_TRUE(shows_sheet(shot, s.old_sheet)) << "frame " << f << ": during the recording";
    }
    const int shown = first_showing(run, frames, stop, s.new_sheet);
    ASSERT_NE(shown, 0) << "never reloaded";
    EXPECT_LE(shown, stop + REPEAT_FRAMES + MARGIN);
}

// Each reload lights the reload button while it loads: counted in every
// frame from the burst on.
TEST(KtvWatch, TenSavesIn100MillisecondsGiveOneReload)
{
    const Sheets s;
    constexpr int SAVE_AT = FIRST_LOOP_FRAME + 10;
    constexpr int END = SAVE_AT + 3 * REPEAT_FRAMES;
    Script script;
    script.shots(SAVE_AT, END);
    std::vector<int> frames;
    for (int f = SAVE_AT; f <= END; ++f) frames.push_back(f);

    WatchRun w("watch-burst", KTV_BIN, pcx_fixture_bytes(s.old_fixture), script.text(), NO_MOUSE);
    ASSERT_TRUE(w.wait_for_shot(SAVE_AT));
    for (int i = 0; i < 10; ++i) {
        const PcxFixture next = i == 9 ? s.new_fixture : test_sheet(512, 384, 80 + i);
        save_styles()[size_t(i) % save_styles().size()].save(w.sheet, pcx_fixture_bytes(next));
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    const ChildResult& result = w.finish();
    EXPECT_EQ(result.status, 3) << result.err;

    KtvRun run;
    run.dir = w.dir;
    int reloads = 0;
    bool was_lit = false;
    for (int f : frames) {
        const bool now_lit = lit(run.shot(f), RELOAD_BUTTON);
        reloads += now_lit && !was_lit;
        was_lit = now_lit;
    }
    EXPECT_EQ(reloads, 1);
    EXPECT_TRUE(shows_sheet(run.shot(END), s.new_sheet));
}

// A sheet whose path is longer than ktv keeps a name: the run goes on in
// its folder, and the watch, set up after the move, watches the sheet there
// while the shots go where the run started.
TEST(KtvWatch, ASheetInAFolderOfALongPathIsWatchedThere)
{
    const Sheets s;
    constexpr int SAVE_AT = FIRST_LOOP_FRAME + 10;
    Script script;
    const std::vector<int> frames = shots_until(script, SAVE_AT + QUIET_FRAMES + 2 * MARGIN);
    const std::string sheet_name = std::string(100, 'f') + "/sheet.pcx";

    WatchRun w("watch-long", KTV_BIN, pcx_fixture_bytes(s.old_fixture), script.text(), NO_MOUSE, "", sheet_name);
    ASSERT_TRUE(w.wait_for_shot(SAVE_AT));
    write_file(w.sheet, pcx_fixture_bytes(s.new_fixture));
    const int saved_by = w.latest_shot(frames);
    const ChildResult& result = w.finish();
    EXPECT_EQ(result.status, 3) << result.err;

    KtvRun run;
    run.dir = w.dir;
    EXPECT_TRUE(shows_sheet(run.shot(FIRST_LOOP_FRAME), s.old_sheet));
    const int shown = first_showing(run, frames, saved_by, s.new_sheet);
    ASSERT_NE(shown, 0) << "never reloaded";
    EXPECT_LE(shown, saved_by + QUIET_FRAMES + MARGIN);
}

// A checkout or a sync tool takes the sheet's folder away and puts it back:
// the person is told once that the watch has lost it, and a save into the
// folder made again shows as any other.
TEST(KtvWatch, AFolderRemovedAndMadeAgainIsWatchedAgain)
{
    const Sheets s;
    constexpr int LOOK_AGAIN_FRAMES = 35;
    constexpr int REMOVE_AT = FIRST_LOOP_FRAME + 10;
    Script script;
    const std::vector<int> frames = shots_until(script, REMOVE_AT + 20 + 2 * LOOK_AGAIN_FRAMES + QUIET_FRAMES + 5 * MARGIN);

    WatchRun w("watch-folder", KTV_BIN, pcx_fixture_bytes(s.old_fixture), script.text(), NO_MOUSE, "",
               "art/sheet.pcx");
    const std::string folder = w.dir + "/art";
    ASSERT_TRUE(w.wait_for_shot(REMOVE_AT));
    std::filesystem::remove_all(folder);
    ASSERT_TRUE(w.wait_for_shot(REMOVE_AT + 20));
    ASSERT_EQ(mkdir(folder.c_str(), 0777), 0);
    // Longer than the watch takes to find the folder: the save is one it sees.
    ASSERT_TRUE(w.wait_for_shot(REMOVE_AT + 20 + 2 * LOOK_AGAIN_FRAMES));
    write_file(w.sheet, pcx_fixture_bytes(s.new_fixture));
    const int saved_by = w.latest_shot(frames);
    const ChildResult& result = w.finish();
    EXPECT_EQ(result.status, 3) << result.err;

    const std::string told = "ktv: --watch: the folder '";
    const size_t at = result.err.find(told);
    ASSERT_NE(at, std::string::npos) << result.err;
    EXPECT_EQ(result.err.find(told, at + 1), std::string::npos) << "told once: " << result.err;
    EXPECT_NE(result.err.find("/art' is gone (removed, moved or unmounted); looking for it every 500 ms\n", at),
              std::string::npos)
        << result.err;

    KtvRun run;
    run.dir = w.dir;
    EXPECT_TRUE(shows_sheet(run.shot(saved_by - 2), s.old_sheet));
    const int shown = first_showing(run, frames, saved_by, s.new_sheet);
    ASSERT_NE(shown, 0) << "never reloaded";
    EXPECT_LE(shown, saved_by + QUIET_FRAMES + 2 * MARGIN);
}

}  // namespace
}  // namespace e2e
