// kinetta's reload while the user edits the sheet: ` and ~ load the file
// again and keep the first palette, and a file deleted meanwhile keeps the
// session: the picture shown, the host saying why. The runs follow the wall clock, and the test
// changes the sheet once a shot shows the run got that far, a second and a
// half before the reload key comes.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "e2e/kinetta_run.h"

namespace e2e {
namespace {

// After the shot of `frame` appears, `action` runs.
struct Step {
    int frame;
    std::function<void(const std::string& dir)> action;
};

// Written whole under another name, then renamed: a reload never finds it
// half-written.
void replace_sheet(const std::string& dir, const PcxFixture& sheet)
{
    write_file(dir + "/next.pcx", pcx_fixture_bytes(sheet));
    ASSERT_EQ(std::rename((dir + "/next.pcx").c_str(), (dir + "/sheet.pcx").c_str()), 0);
}

KinettaRun run_with_steps(const std::string& tag, const PcxFixture& sheet, const Script& script,
                          const std::vector<Step>& steps)
{
    KinettaRun run;
    run.dir = kinetta_dir(tag, pcx_fixture_bytes(sheet), script);
    std::thread child([&run] {
        ChildOptions options;
        options.working_dir = run.dir;
        options.timeout_s = 60;
        run.result = run_child(kinetta_argv({"--headless", "--realtime", "--script", "script.txt", "sheet.pcx"}),
                               options);
    });
    for (const Step& step : steps) {
        const bool reached = wait_for_file(run.shot_path(step.frame), 30);
        EXPECT_TRUE(reached) << "frame " << step.frame;
        if (reached) step.action(run.dir);
    }
    child.join();
    EXPECT_FALSE(run.result.timed_out);
    return run;
}

constexpr int MARGIN = 90;  // frames between a change of the sheet and the key that reloads it

TEST(KinettaReload, GraveAndTildeReloadTheSheetKeepingTheFirstPalette)
{
    const PcxFixture a = test_sheet(256, 256, 6), b = test_sheet(256, 256, 7), c = test_sheet(256, 256, 8);
    const int grave = 5 + MARGIN, tilde = grave + 6 + MARGIN;
    Script script;
    script.at(3, "type 1").shot(5);
    script.at(grave, "type `").shot(grave + 2).at(grave + 4, "type 2").shot(grave + 6);
    script.at(tilde, "type ~").shot(tilde + 2).at(tilde + 4, "type 3").shot(tilde + 6);
    script.at(tilde + 8, "key tap esc").end_at(tilde + 10);
    const KinettaRun run = run_with_steps("reload", a, script,
                                          {{5, [&](const std::string& dir) { replace_sheet(dir, b); }},
                                           {grave + 6, [&](const std::string& dir) { replace_sheet(dir, c); }}});
    EXPECT_EQ(run.result.status, 0) << run.result.err;
    EXPECT_EQ(run.result.out, "");

    const std::vector<uint8_t> first_palette = picture_of(a).palette;
    KinettaScreen screen_a({picture_of(a), 255, 255}), screen_b({picture_of(b), 255, 255}),
        screen_c({picture_of(c), 255, 255});
    screen_a.key('1');
    screen_b.key('2');
    screen_c.key('3');
    const struct {
        int frame;
        const KinettaScreen& screen;
        const char* what;
    } expected[] = {
        {5, screen_a, "the first tile"},
        {grave + 2, screen_a, "after `: the screen as it was"},
        {grave + 6, screen_b, "a tile of the reloaded sheet"},
        {tilde + 2, screen_b, "after ~: the screen as it was"},
        {tilde + 6, screen_c, "a tile of the sheet reloaded again"},
    };
    for (const auto& e : expected) {
        const PngPicture shot = run.shot(e.frame);
        EXPECT_TRUE(same_pixels(e.screen.pixels(), shot)) << e.what;
        EXPECT_TRUE(same_palette(first_palette, shot)) << e.what;
    }
}

// The file gone, then back as something that is no sheet: each reload keeps
// the picture shown, whose tiles the keys go on drawing; nothing is printed
// on standard output, and the host says why each reload failed.
TEST(KinettaReload, ASheetThatCannotBeLoadedKeepsThePictureShownAndTheHostSaysWhy)
{
    const PcxFixture sheet = test_sheet(256, 256, 9);
    const int grave = 5 + MARGIN, again = grave + 6 + MARGIN;
    Script script;
    script.at(3, "type 1").shot(5).at(grave, "type `").at(grave + 2, "type 2").shot(grave + 4);
    script.at(again, "type ~").at(again + 2, "type 3").shot(again + 4).at(again + 6, "key tap esc").end_at(again + 8);
    const KinettaRun run = run_with_steps(
        "unloadable", sheet, script,
        {{5, [](const std::string& dir) { ASSERT_EQ(std::remove((dir + "/sheet.pcx").c_str()), 0); }},
         {grave + 4, [](const std::string& dir) { write_file(dir + "/sheet.pcx", std::string(20, 'x')); }}});
    EXPECT_EQ(run.result.status, 0) << run.result.err;
    EXPECT_EQ(run.result.out, "");
    EXPECT_EQ(run.result.err,
              "kinetta: sheet.pcx: cannot be opened: No such file or directory\n"
              "kinetta: sheet.pcx: not a PCX or PNG file\n");
    KinettaScreen screen({picture_of(sheet), 255, 255});
    screen.key('2');
    EXPECT_TRUE(same_pixels(screen.pixels(), run.shot(grave + 4)));
    screen.key('3');
    EXPECT_TRUE(same_pixels(screen.pixels(), run.shot(again + 4)));
}

}  // namespace
}  // namespace e2e
