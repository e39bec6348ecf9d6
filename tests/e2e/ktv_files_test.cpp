// ktv against the files a user may hand it: pictures whose window or data
// are odd but loadable, shown as the format's rules decode them; hostile
// files, every one of which must end the run with a status, never a crash or
// a hang; and the same run twice giving the same shots byte for byte.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <random>
#include <string>
#include <vector>

#include "e2e/viewer_model.h"

namespace e2e {
namespace {

// Stores the low 16 bits of `value` with the low byte first, the order PCX header fields use. The
// string must already reach at least `at + 2` bytes, since nothing here grows it.
void put16(std::string& file, size_t at, int value)
{
    file[at] = char(value & 0xFF);
    file[at + 1] = char((value >> 8) & 0xFF);
}

// The C++ standard fixes the output of mt19937, so a seed gives the same bytes on every machine
// and a failing case can be repeated. The cast keeps the low eight bits of each draw.
std::string random_bytes(size_t n, uint32_t seed)
{
    std::mt19937 rng(seed);
    std::string s(n, '\0');
    for (char& c : s) c = char(rng());
    return s;
}

struct OddFile {
    const char* name;
    std::string bytes;
};

// Builds pictures that break some habit of ordinary files yet must still decode; the test that
// uses them asserts that the model's decoder accepts each one.
std::vector<OddFile> loadable_files()
{
    const std::string full = pcx_fixture_bytes(test_sheet(512, 384, 20));
    std::string after_count = pcx_fixture_bytes(test_sheet(100, 80, 21));
    // The data cut just after a count byte: nothing is stored for it.
    size_t cut = 128 + 2000;
    while (uint8_t(after_count[cut - 1]) < 0xC0) ++cut;
    // The counts cycle through 0 to 63, so pairs 0, 64, 128 and 192 carry a count of zero. All
    // counts together come to 6076 pixels: far too few for the 300 x 200 window, more than enough
    // for the 10 x 100 one, where runs longer than ten pixels must also wrap from row to row.
    std::string runs;
    for (int i = 0; i < 200; ++i) runs += std::string{char(0xC0 | (i % 64)), char(i)};
    // The values stay within 1 to 150, below 0xC0, so none can be read as a count byte and each
    // stands for one pixel.
    std::string filler;  // five pixels a row, each row carrying a sixth byte
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 6; ++x) filler += char(1 + (y * 6 + x) % 150);
    std::string filler_file = pcx_fixture_window_bytes(0, 0, 4, 39, filler);
    // Bytes 66 and 67 of the header hold the bytes per row. Six against a window five pixels wide
    // makes the last byte of each row filler to be skipped; a decoder going by the width would
    // slide one pixel further off with each row.
    put16(filler_file, 66, 6);
    // Random bytes include values from 0xC0 up, which would be counts in coded data but are plain
    // pixels once byte 2, the encoding, is 0.
    std::string uncoded_file = pcx_fixture_window_bytes(0, 0, 299, 99, random_bytes(300 * 100, 24));
    uncoded_file[2] = 0;
    std::vector<OddFile> files = {
        {"pixel data cut short", full.substr(0, full.size() * 2 / 5)},
        {"cut after a count byte", after_count.substr(0, cut)},
        {"a window away from the origin", pcx_fixture_window_bytes(100, 50, 399, 249, runs)},
        {"8192 x 8192 with little data", pcx_fixture_window_bytes(0, 0, 8191, 8191, runs)},
        {"65536 pixels wide", pcx_fixture_window_bytes(-32768, 0, 32767, 1, runs)},
        {"rows carrying filler bytes", filler_file},
        {"uncoded pixels, encoding 0", uncoded_file},
        {"runs crossing rows", pcx_fixture_window_bytes(0, 0, 9, 99, runs)},
    };
    // Random bytes for data and palette under a sane window.
    for (uint32_t seed = 1; seed <= 3; ++seed) {
        std::string r = random_bytes(3000 * seed, seed + 100);
        // Swaps 128 bytes for 128, so the length stays and only the header becomes valid. Seed 3,
        // for example, gives a 511 x 391 window over 9000 bytes.
        r.replace(0, 128, pcx_fixture_window_bytes(0, 0, int(170 * seed), int(130 * seed), "").substr(0, 128));
        files.push_back({"random data", r});
    }
    return files;
}

TEST(KtvFiles, OddButLoadablePicturesAreShownAsTheFormatsRulesDecodeThem)
{
    for (const OddFile& f : loadable_files()) {
        SCOPED_TRACE(f.name);
        const Picture picture = decode_pcx(f.bytes);
        ASSERT_TRUE(picture.ok);
        Script script;
        script.at(30, "key tap 4").at(32, "key tap c").at(34, "key tap 1").at(36, "key tap q");
        script.shots(FIRST_LOOP_FRAME, 37);
        // Without a mouse no pointer is drawn, so the model's frames can be compared without
        // placing one.
        const KtvRun run = run_ktv("odd", f.bytes, script, {"--no-mouse"});
        // The script never quits, so 3, the status of a run that ends with ktv still going, is the
        // right one here.
        EXPECT_EQ(run.result.status, 3);
        PanelModel model(picture);
        EXPECT_TRUE(same_pixels(model.frame(), run.shot(FIRST_LOOP_FRAME)));
        EXPECT_TRUE(same_palette(picture.palette, run.shot(FIRST_LOOP_FRAME)));
        // The model takes scan codes where the script takes key names: 5 and 46 are `4` and `c`,
        // then 2 and 16 are `1` and `q`. It keeps its state between the shots, so the keys must
        // follow the script's order.
        for (int32_t key : {5, 46}) model.key(key);
        EXPECT_TRUE(same_pixels(model.frame(), run.shot(33)));
        for (int32_t key : {2, 16}) model.key(key);
        EXPECT_TRUE(same_pixels(model.frame(), run.shot(37)));
    }
}

struct Hostile {
    const char* name;
    std::string bytes;
    int status;  // the status the rules demand, or -1 when 0 and 1 both do
};

std::string with_layout(std::string file, int planes, int bits_per_pixel)
{
    file[65] = char(planes);
    file[3] = char(bits_per_pixel);
    return file;
}

// Several windows are chosen for their 32-bit products: 2^32 wraps to 0, 2^31 turns negative when
// signed, and 65536 x 32767 is 2147418112, which still fits, so only a limit on pixels can refuse
// it. Sides of -1 and -1 multiply to a plausible 1. The 5000 bytes of 0xFF make 2500 runs of 63,
// or 157500 pixels, short of the window's 196608, and must still load.
std::vector<Hostile> hostile_files()
{
    const std::string good = pcx_fixture_bytes(test_sheet(64, 64, 22));
    std::string version4 = good;
    version4[1] = 4;
    std::vector<Hostile> files = {
        {"empty", "", 1},
        {"ten bytes", std::string(10, '\x0A'), 1},
        {"the header alone", good.substr(0, 128), -1},
        {"header and a little data", good.substr(0, 300), -1},
        {"no palette", good.substr(0, good.size() - 769), -1},
        {"version 4", version4, 1},
        {"no pixels in the window", pcx_fixture_window_bytes(10, 0, 9, 63, "abc"), 1},
        {"no rows in the window", pcx_fixture_window_bytes(0, 5, 63, 4, "abc"), 1},
        {"65536 x 65536, a count of 2^32", pcx_fixture_window_bytes(-32768, -32768, 32767, 32767, "abc"), 1},
        {"both sides negative", pcx_fixture_window_bytes(5, 5, 3, 3, "abcd"), -1},
        {"32768 x 65536, a count of 2^31", pcx_fixture_window_bytes(0, -32768, 32767, 32767, "abc"), 1},
        {"65536 x 32767, past the pixel limit", pcx_fixture_window_bytes(-32768, 0, 32767, 32766, "abc"), 1},
        {"24-bit, three planes", with_layout(good, 3, 8), 1},
        {"16 colours in four planes", with_layout(good, 4, 1), 1},
        {"all count bytes", pcx_fixture_window_bytes(0, 0, 511, 383, std::string(5000, char(0xFF))), 0},
        {"random bytes", random_bytes(3000, 1), -1},
        {"random bytes, no version 5", random_bytes(100000, 2), -1},
    };
    for (uint32_t seed = 3; seed < 9; ++seed) {
        std::string r = random_bytes(2000 + seed * 977, seed);
        r[1] = 5;  // past the version test, with whatever window the bytes say
        files.push_back({"random bytes after version 5", r, -1});
    }
    return files;
}

// Accepts two endings: a refusal with exactly the load error, or a full run with status 0 whose
// output opens with the co-processor line and holds the closing text. Another status, such as one
// left by a crash, falls into the second branch and fails there.
void expect_a_proper_end(const KtvRun& run)
{
    EXPECT_FALSE(run.result.timed_out);
    if (run.result.status == 1) {
        EXPECT_EQ(run.result.out, FPU_LINE + "\nError loading sheet.pcx\n");
    } else {
        EXPECT_EQ(run.result.status, 0) << run.result.err;
        EXPECT_EQ(run.result.out.rfind(FPU_LINE + "\n", 0), 0u) << run.result.out;
        EXPECT_NE(run.result.out.find("care of any stray pixels or what have you.\n"), std::string::npos);
    }
}

TEST(KtvFiles, HostileFilesEndWithAStatusNeverACrashOrAHang)
{
    for (const Hostile& h : hostile_files()) {
        SCOPED_TRACE(h.name);
        Script script;
        // A file that loads needs the quit to end with 0; one that is refused has ended with 1
        // before the script matters.
        script.shot(FIRST_LOOP_FRAME).quit_at(30);
        const KtvRun run = run_ktv("hostile", h.bytes, script);
        expect_a_proper_end(run);
        if (h.status >= 0) {
            EXPECT_EQ(run.result.status, h.status);
        }
    }
}

TEST(KtvFiles, ADirectoryOrAFifoNamedLikeThePictureIsALoadError)
{
    // A FIFO nobody writes to would block an ordinary open for ever.
    const std::string dir = make_temp_dir("dir-pcx");
    // Asserted because a missing file gives the same load error: if either call failed, the test
    // would pass without trying a directory or a FIFO.
    ASSERT_EQ(mkdir((dir + "/x.pcx").c_str(), 0755), 0);
    ASSERT_EQ(mkfifo((dir + "/pipe.pcx").c_str(), 0644), 0);
    write_file(dir + "/script.txt", "wait 30\nkey tap esc\nwait 60\n");
    for (const std::string name : {"x", "pipe"}) {
        for (const std::string& argument : {name, name + ".pcx"}) {
            ChildOptions options;
            options.working_dir = dir;
            // Turns an open that blocks on the FIFO into a failed expectation instead of a stuck
            // test.
            options.timeout_s = 30;
            const ChildResult r = run_child({KTV_BIN, "--headless", "--script", "script.txt", argument}, options);
            EXPECT_FALSE(r.timed_out);
            EXPECT_EQ(r.status, 1) << argument;
            EXPECT_EQ(r.out, FPU_LINE + "\nError loading " + name + ".pcx\n") << argument;
        }
    }
}

TEST(KtvFiles, TheSameScriptGivesTheSameShotsByteForByte)
{
    const PcxFixture sheet = test_sheet(333, 222, 23);
    Script script;
    script.at(24, "mouse move 70 60").at(26, "key tap w").at(28, "click 180 150").at(30, "key tap c");
    script.at(32, "click 230 120").at(34, "mouse move 318 198").at(36, "key tap 1").quit_at(40);
    // The early frames cover the start-up before the main loop, and those up to 60 cover what is
    // still shown after the quit at 40.
    std::vector<int> frames = {1, 2, 5, 12, 22};
    for (int f = FIRST_LOOP_FRAME; f <= 60; f += 3) frames.push_back(f);
    for (int f : frames) script.shot(f);
    const KtvRun a = run_ktv("same-a", pcx_fixture_bytes(sheet), script);
    const KtvRun b = run_ktv("same-b", pcx_fixture_bytes(sheet), script);
    EXPECT_EQ(a.result.status, 0);
    EXPECT_EQ(a.result.status, b.result.status);
    EXPECT_EQ(a.result.out, b.result.out);
    for (int f : frames) {
        const std::string shot_a = file_bytes(a.dir + "/f" + std::to_string(f) + ".png");
        // Two empty strings would compare equal, so a shot absent from both runs must fail here
        // first.
        ASSERT_FALSE(shot_a.empty()) << f;
        EXPECT_EQ(shot_a, file_bytes(b.dir + "/f" + std::to_string(f) + ".png")) << "frame " << f;
    }
}

}  // namespace
}  // namespace e2e
