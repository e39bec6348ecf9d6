// kinetta --watch while the test saves the sheet as editors do: each save
// style reloads it, to the sheet or to the file a sheet that is a link
// leads to; a save still being written and a deleted sheet give no
// reload (and the run goes on), a burst of saves reloads the last. kinetta
// shows a reload only at the next tile key, so the script taps 1 all
// along and the shots tell which sheet each tap found.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "e2e/kinetta_run.h"
#include "e2e/watch_run.h"

namespace e2e {
namespace {

constexpr int TAP_EVERY = 4;   // frames
constexpr int FIRST_TAP = 3;
constexpr int SAVE_AFTER = FIRST_TAP + 2 + 4 * TAP_EVERY;  // the shot that shows the run is up
// From the save to the first shot of the new sheet: the quiet time, the
// frame of the key, the next tap and its shot, and room for a busy machine.
constexpr int RELOAD_WITHIN = 40;

std::string sheet_bytes(int seed) { return pcx_fixture_bytes(test_sheet(256, 256, seed)); }

// Taps 1 every few frames up to `end`, shooting each tap's tile, then Esc.
struct TapScript {
    Script script;
    std::vector<int> shots;

    explicit TapScript(int end)
    {
        for (int f = FIRST_TAP; f + 2 < end; f += TAP_EVERY) {
            script.at(f, "type 1").shot(f + 2);
            shots.push_back(f + 2);
        }
        script.at(end, "key tap esc").end_at(end + 2);
    }
};

// Which of the sheets each shot shows: the tile 1 of sheets[i] gives i, -1
// none of them.
std::vector<int> sheets_shown(const KinettaRun& run, const std::vector<int>& shots,
                              const std::vector<std::string>& sheets)
{
    std::vector<KinettaScreen> screens;
    for (const std::string& s : sheets) {
        screens.emplace_back(kinetta_sheet(s));
        screens.back().key('1');
    }
    std::vector<int> shown;
    for (int f : shots) {
        const PngPicture shot = run.shot(f);
        int which = -1;
        for (size_t i = 0; i < screens.size() && which < 0; ++i)
            if (same_pixels(screens[i].pixels(), shot)) which = int(i);
        shown.push_back(which);
    }
    return shown;
}

// The run's shots: sheet 0 up to and including frame `old_until`, then
// sheet 1 from some shot within `within` frames on, to the end; and the
// run ended by its Esc.
void expect_reloaded_once(WatchRun& w, const TapScript& tap, int old_until, int within,
                          const std::vector<std::string>& sheets)
{
    const ChildResult& result = w.finish();
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, "");
    KinettaRun run;
    run.dir = w.dir;
    const std::vector<int> shown = sheets_shown(run, tap.shots, sheets);
    int first_new = 0;
    for (size_t i = 0; i < shown.size(); ++i) {
        const int f = tap.shots[i];
        if (f <= old_until) {
            EXPECT_EQ(shown[i], 0) << "frame " << f << ": before the save was complete";
        } else if (first_new == 0 && shown[i] == 1) {
            first_new = f;
        } else if (first_new != 0) {
            EXPECT_EQ(shown[i], 1) << "frame " << f << ": after the reload";
        } else {
            EXPECT_EQ(shown[i], 0) << "frame " << f << ": before the reload";
        }
    }
    ASSERT_NE(first_new, 0) << "never reloaded";
    EXPECT_LE(first_new, old_until + within);
}

// Each save style, to the sheet itself or, where the sheet is a link into
// another folder, to the file the link leads to.
using SaveCase = std::tuple<SaveStyle, bool>;

class KinettaWatchSaves : public testing::TestWithParam<SaveCase> {};

TEST_P(KinettaWatchSaves, TheSavedSheetIsReloaded)
{
    const auto& [style, linked] = GetParam();
    const std::vector<std::string> sheets = {sheet_bytes(1), sheet_bytes(2)};
    const TapScript tap(SAVE_AFTER + RELOAD_WITHIN + 20);
    WatchRun w(style.name, KINETTA_BIN, sheets[0], tap.script.text(), {}, linked ? "real/sheet.pcx" : "");
    ASSERT_TRUE(w.wait_for_shot(SAVE_AFTER));
    style.save(w.saved, sheets[1]);
    const int saved_by = w.latest_shot(tap.shots);
    expect_reloaded_once(w, tap, saved_by, RELOAD_WITHIN, sheets);
}

INSTANTIATE_TEST_SUITE_P(EachStyle, KinettaWatchSaves, testing::Combine(testing::ValuesIn(save_styles()), testing::Bool()),
                         [](const testing::TestParamInfo<SaveCase>& c) {
                             return std::string(std::get<0>(c.param).name) + (std::get<1>(c.param) ? "ThroughALink" : "");
                         });

// A second with the sheet half written, or gone: had the key come, kinetta
// would show the half sheet, or end with its load error. Then the save
// completes.
TEST(KinettaWatch, AHalfWrittenOrDeletedSheetWaitsForTheNextCompleteSave)
{
    const struct {
        const char* tag;
        void (*interrupt)(const std::string& path, const std::string& next);
    } cases[] = {
        {"half",
         [](const std::string& path, const std::string& next) {
             write_with_mode(path, next.substr(0, next.size() / 2), "wb");
         }},
        {"deleted", [](const std::string& path, const std::string&) { ASSERT_EQ(std::remove(path.c_str()), 0); }},
    };
    constexpr int HOLD = 70;  // frames, a second or more
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tag);
        const std::vector<std::string> sheets = {sheet_bytes(3), sheet_bytes(4)};
        const TapScript tap(SAVE_AFTER + HOLD + TAP_EVERY + RELOAD_WITHIN + 20);
        WatchRun w(c.tag, KINETTA_BIN, sheets[0], tap.script.text());
        ASSERT_TRUE(w.wait_for_shot(SAVE_AFTER));
        c.interrupt(w.sheet, sheets[1]);
        ASSERT_TRUE(w.wait_for_shot(w.latest_shot(tap.shots) + HOLD / TAP_EVERY * TAP_EVERY));
        write_with_mode(w.sheet, sheets[1], "wb");
        expect_reloaded_once(w, tap, w.latest_shot(tap.shots), RELOAD_WITHIN, sheets);
    }
}

// Ten saves in 100 ms, each of another sheet: kinetta shows none but the
// last.
TEST(KinettaWatch, ABurstOfSavesReloadsTheLast)
{
    std::vector<std::string> burst;
    for (int i = 0; i < 10; ++i) burst.push_back(sheet_bytes(10 + i));
    const TapScript tap(SAVE_AFTER + RELOAD_WITHIN + 30);
    WatchRun w("burst", KINETTA_BIN, sheet_bytes(5), tap.script.text());
    ASSERT_TRUE(w.wait_for_shot(SAVE_AFTER));
    for (size_t i = 0; i < burst.size(); ++i) {
        save_styles()[i % save_styles().size()].save(w.sheet, burst[i]);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    expect_reloaded_once(w, tap, w.latest_shot(tap.shots), RELOAD_WITHIN, {sheet_bytes(5), burst.back()});
}

}  // namespace
}  // namespace e2e
