// Leaving ktv: Esc or the quit button ends the loop after its own pass, the
// quit button shows pressed through a 35-step fade to black, text mode
// comes back, the about text is printed and the status is 0. Esc outranks
// every other key of its pass.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "e2e/viewer_model.h"

namespace e2e {
namespace {

const std::string FIXED_LINES =
    "This is an animation tool that will load an arbitrarily sized .PCX\n"
    "and seperate it into 4 quadrants of 3x4 64x64 tiles.  This was used\n"
    "to view character animation before implementation, so we could take\n"
    "care of any stray pixels or what have you.\n";

bool file_exists(const std::string& path)
{
    struct stat st {};
    return stat(path.c_str(), &st) == 0;
}

// The about text: thirteen items, one line each but the fixed four lines
// (item 6) and the two-line items 8 and 10; the odd items are empty lines.
void expect_about_text(const std::string& out)
{
    ASSERT_EQ(out.rfind(FPU_LINE, 0), 0u) << out;
    const std::string about = out.substr(FPU_LINE.size());
    std::vector<std::string> lines;
    std::istringstream in(about);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    ASSERT_EQ(lines.size(), 18u) << about;
    ASSERT_EQ(about.back(), '\n');
    EXPECT_EQ(about.substr(about.size() - 2), "\n\n") << "ends with an empty line";
    const std::vector<size_t> empty = {0, 2, 4, 9, 12, 15, 17};
    for (size_t i = 0; i < lines.size(); ++i) {
        const bool should_be_empty = std::find(empty.begin(), empty.end(), i) != empty.end();
        EXPECT_EQ(lines[i].empty(), should_be_empty) << "line " << i + 1 << ": '" << lines[i] << "'";
    }
    EXPECT_EQ(about.find("\n" + FIXED_LINES + "\n"), about.find(lines[5]) - 1) << about;
    std::string fixed;
    for (size_t i = 5; i <= 8; ++i) fixed += lines[i] + "\n";
    EXPECT_EQ(fixed, FIXED_LINES);
    EXPECT_NE(about.find("README"), std::string::npos) << "item 12 points to the README";
}

// The shots from the quit command's pass to the last faded frame: the pass
// itself unchanged, then the quit button pressed over 35 steps of the fade.
void expect_quit_frames(const KtvRun& run, PanelModel model, const Picture& sheet, int command_frame)
{
    const int pass = command_frame + 1;
    EXPECT_TRUE(same_pixels(model.frame(), run.shot(pass))) << "the quit command's own pass";
    EXPECT_TRUE(same_palette(sheet.palette, run.shot(pass)));
    model.quit_pressed();
    const std::vector<uint8_t> pressed = model.frame();
    EXPECT_TRUE(same_pixels(pressed, run.shot(pass + 1)));
    EXPECT_TRUE(same_palette(sheet.palette, run.shot(pass + 1))) << "the pressed button in full colour first";
    // Step s of 35 shows from the frame after step s - 1; the last step, to
    // black, is written in the retrace of the frame in which the program
    // goes back to text mode without waiting again, so that frame never
    // shows in graphics and nothing after it does.
    for (int s = 1; s <= 34; ++s) {
        std::vector<uint8_t> step(768);
        for (size_t i = 0; i < 768; ++i) step[i] = uint8_t(sheet.palette[i] - s * sheet.palette[i] / 35);
        const PngPicture shot = run.shot(pass + 1 + s);
        EXPECT_TRUE(same_palette(step, shot)) << "fade-out step " << s;
        EXPECT_TRUE(same_pixels(pressed, shot)) << "fade-out step " << s;
    }
    for (int frame : {pass + 36, pass + 37})
        EXPECT_FALSE(file_exists(run.dir + "/f" + std::to_string(frame) + ".png")) << frame;
}

TEST(KtvQuit, EscShowsTheQuitButtonPressedThroughThe35StepFadeThenTheAboutText)
{
    for (bool mouse : {false, true}) {
        SCOPED_TRACE(mouse ? "with the mouse" : "without a mouse");
        const PcxFixture sheet = test_sheet(512, 384, 15);
        const Picture picture = picture_of(sheet);
        Script script;
        script.at(30, "key tap d").at(32, "mouse move 220 176").quit_at(40).shots(41, 78);
        const KtvRun run = run_ktv(mouse ? "quit-mouse" : "quit", pcx_fixture_bytes(sheet), script,
                                   mouse ? std::vector<std::string>{} : std::vector<std::string>{"--no-mouse"});
        EXPECT_EQ(run.result.status, 0);
        expect_about_text(run.result.out);
        PanelModel model(picture);
        model.key(32);
        if (mouse) model.pointer(220, 176);
        expect_quit_frames(run, model, picture, 40);
    }
}

TEST(KtvQuit, TheQuitButtonQuitsAsEscDoes)
{
    const PcxFixture sheet = test_sheet(300, 200, 16);
    const Picture picture = picture_of(sheet);
    Script script;
    script.at(30, "key tap 4").at(40, "click 201 184").end_at(110).shots(41, 78);
    const KtvRun run = run_ktv("quit-click", pcx_fixture_bytes(sheet), script);
    EXPECT_EQ(run.result.status, 0);
    expect_about_text(run.result.out);
    PanelModel model(picture);
    model.key(5);
    model.pointer(201, 184);
    expect_quit_frames(run, model, picture, 40);
}

TEST(KtvQuit, EscOutranksEveryOtherKeyOfItsPass)
{
    // Esc with a tile, a quadrant and other commands' keys in one pass:
    // nothing but the quit happens.
    const PcxFixture sheet = test_sheet(512, 384, 17);
    const Picture picture = picture_of(sheet);
    Script script;
    script.at(30, "key tap x");
    for (const char* name : {"q", "2", "w", "f1", "grave", "p", "l", "esc"}) script.at(36, std::string("key tap ") + name);
    script.end_at(100).shots(36, 74);
    const KtvRun run = run_ktv("esc-first", pcx_fixture_bytes(sheet), script, {"--no-mouse"});
    EXPECT_EQ(run.result.status, 0);
    expect_about_text(run.result.out);
    PanelModel model(picture);
    model.key(45);
    EXPECT_TRUE(same_pixels(model.frame(), run.shot(36)));
    expect_quit_frames(run, model, picture, 36);
}

TEST(KtvQuit, EscHeldDownQuitsOnce)
{
    const PcxFixture sheet = test_sheet(128, 128, 18);
    Script script;
    script.at(30, "key down esc");
    for (int f = 31; f < 40; ++f) script.at(f, "key repeat esc");
    script.end_at(100);
    const KtvRun run = run_ktv("esc-held", pcx_fixture_bytes(sheet), script, {"--no-mouse"});
    EXPECT_EQ(run.result.status, 0);
    expect_about_text(run.result.out);
}

TEST(KtvQuit, WithoutAQuitTheHeadlessRunIsEndedAfterTheScriptWithNoAboutText)
{
    const PcxFixture sheet = test_sheet(64, 64, 19);
    Script script;
    script.at(30, "key tap q").end_at(50);
    const KtvRun run = run_ktv("no-quit", pcx_fixture_bytes(sheet), script);
    EXPECT_EQ(run.result.status, 3);
    EXPECT_EQ(run.result.out, FPU_LINE);
}

}  // namespace
}  // namespace e2e
