// The script parser: the timeline it builds, the last frame, and every
// error with its line.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "script/script.h"

namespace {

// The timeline as lines like "3:keys 2A 1E", "5:move 10 20", "5:left down".
std::vector<std::string> timeline(const Script& script)
{
    // e.button is the index here, so 0 is left, 1 right and 2 middle. A new button number needs
    // its name added to this array, because the lookup below checks no bounds.
    static const char* const BUTTONS[] = {"left", "right", "middle"};
    std::vector<std::string> out;
    for (const InputEvent& e : script.inputs) {
        std::string line = std::to_string(e.frame) + ":";
        switch (e.kind) {
        case InputKind::ScanCodes:
            line += "keys";
            // Only the first count bytes of the event belong to it, so the copy ends there and
            // whatever lies behind them in the array is not printed.
            for (uint8_t b : std::vector<uint8_t>(e.scan.byte, e.scan.byte + e.scan.count)) {
                // A space, two hex digits and the terminating zero fill the four chars exactly,
                // since a uint8_t prints as at most FF.
                char hex[4];
                std::snprintf(hex, sizeof hex, " %02X", b);
                line += hex;
            }
            break;
        case InputKind::MouseMove: line += "move " + std::to_string(e.x) + " " + std::to_string(e.y); break;
        case InputKind::MouseButton: line += std::string(BUTTONS[e.button]) + (e.down ? " down" : " up"); break;
        }
        out.push_back(line);
    }
    return out;
}

// Parses text that is expected to be valid. The check is an EXPECT because gtest's ASSERT macros
// need a function returning void. After a failure the test therefore goes on with whatever script
// came back, which is why tests that index into it check sizes with ASSERT first.
Script parsed(const std::string& text)
{
    Script script;
    ScriptError error;
    EXPECT_TRUE(script_parse(text, script, error)) << "line " << error.line << ": " << error.message;
    return script;
}

using Lines = std::vector<std::string>;

TEST(ScriptTimeline, KeysAtTheCursorsFrame)
{
    // A tap presses at the cursor's frame and releases one frame later without moving the cursor:
    // "key up lshift" still lands in frame 2, before a's release 9E in frame 3. A break code is
    // the make code plus 80h, so 1E becomes 9E. Pause sends its whole sequence on the press, and
    // "key up pause" adds no event.
    const Script s = parsed(
        "wait 2\n"
        "key down lshift\n"
        "key tap a\n"
        "key up lshift\n"
        "at 10\n"
        "key repeat kp_enter\n"
        "key down pause\n"
        "key up pause\n"
        "key tap printscreen\n"
        "bytes e1 1D 45\n"
        "key down scan 5a\n");
    // The events come out by frame, not by script line. The tap of printscreen is released in
    // frame 11, so its E0 B7 E0 AA stands last although two more commands of frame 10 follow it in
    // the script.
    EXPECT_EQ(timeline(s), (Lines{"2:keys 2A", "2:keys 1E", "2:keys AA", "3:keys 9E",
                                  "10:keys E0 1C", "10:keys E1 1D 45 E1 9D C5", "10:keys E0 2A E0 37",
                                  "10:keys E1 1D 45", "10:keys 5A", "11:keys E0 B7 E0 AA"}));
}

TEST(ScriptTimeline, MouseAndClick)
{
    // A click is three events: the move and the left press at the cursor's frame, and the left
    // release one frame later. That release is already due when "wait 1" reaches frame 5, so it
    // comes before the right button's release there.
    const Script s = parsed(
        "mouse move 319 199\n"
        "wait 4\n"
        "click 10 20\n"
        "mouse down right\n"
        "wait 1\n"
        "mouse up right\n"
        "mouse down middle\n");
    EXPECT_EQ(timeline(s), (Lines{"0:move 319 199", "4:move 10 20", "4:left down", "4:right down",
                                  "5:left up", "5:right up", "5:middle down"}));
}

TEST(ScriptTimeline, TypeTapsEachCharacterTwoFramesApartWithShiftAroundIt)
{
    // Each character is pressed in one frame and released in the next, so four characters from
    // frame 1 end at 1 + 2*4 - 1 = 8. Shift's 2A shares an event with the key's make code and its
    // AA follows the break code. The # is typed as Shift+3 here and starts no comment.
    const Script s = parsed("wait 1\ntype aB #\nkey tap z\n");
    EXPECT_EQ(timeline(s), (Lines{"1:keys 1E", "2:keys 9E",
                                  "3:keys 2A 30", "4:keys B0 AA",
                                  "5:keys 39", "6:keys B9",
                                  "7:keys 2A 04", "8:keys 84 AA",
                                  // the cursor stood at the last release
                                  "8:keys 2C", "9:keys AC"}));
    // The type line leaves the cursor at 8, z goes down there, and its release at 9 is the last
    // thing to happen.
    EXPECT_EQ(s.last_frame, 9u);
}

TEST(ScriptTimeline, ReleasesDueNextFrameComeBeforeWhatTheScriptAddsThereLater)
{
    // Click, a and b are all pressed in frame 0, so their releases wait together for frame 1 and
    // come out in the order of the presses. The type line goes on with c in frames 2 and 3 and
    // leaves the cursor at 3, where d is pressed. d's release at 4 then precedes e, which the
    // script adds to frame 4 only after the wait.
    const Script s = parsed(
        "click 1 2\n"
        "key tap a\n"
        "type bc\n"
        "key tap d\n"
        "wait 1\n"
        "key down e\n");
    EXPECT_EQ(timeline(s), (Lines{"0:move 1 2", "0:left down", "0:keys 1E", "0:keys 30",
                                  "1:left up", "1:keys 9E", "1:keys B0",
                                  "2:keys 2E",
                                  "3:keys AE", "3:keys 20",
                                  "4:keys A0", "4:keys 12"}));
    EXPECT_EQ(s.last_frame, 4u);
}

TEST(ScriptTimeline, LongByteLinesAreSeveralEventsOfOneFrame)
{
    // One event holds at most six bytes here, so thirteen become 6 + 6 + 1. The pieces share a
    // frame and keep their order, which lets the keyboard stream read as if it had not been split.
    const Script s = parsed("bytes 1 2 3 4 5 6 7 8 9 a b c d\n");
    EXPECT_EQ(timeline(s), (Lines{"0:keys 01 02 03 04 05 06", "0:keys 07 08 09 0A 0B 0C", "0:keys 0D"}));
}

TEST(ScriptTimeline, AFiveMegabyteTypeLineIsTakenWhole)
{
    // Once this took minutes and gigabytes; bench/script_bench.cpp keeps
    // count of what it costs now.
    const size_t length = 5u << 20;
    std::string text(length, 'a');
    // Each seventh character, starting with the first, is a capital, so shifted and unshifted
    // events of different lengths are mixed throughout the line.
    for (size_t i = 0; i < length; i += 7) text[i] = 'A';
    const Script s = parsed("wait 3\ntype " + text + "\nwait 1\n");
    // Two events per character, a press and a release. This has to be an ASSERT, as the checks
    // below index up to the last of them.
    ASSERT_EQ(s.inputs.size(), 2 * length);
    // The typing starts at frame 3 and its last release is at 3 + 2 * length - 1. The "wait 1"
    // after it adds the one frame more.
    EXPECT_EQ(s.last_frame, 3 + 2 * length);
    // Wraps a single event in a script of its own so that timeline() can format it. Formatting the
    // whole script would build over ten million strings for three checks.
    const auto line = [&](size_t i) { return timeline(Script{{s.inputs[i]}, {}, {}, 0}).front(); };
    EXPECT_EQ(line(0), "3:keys 2A 1E");
    // Event 3 is the release of the second character. That one is pressed at frame 5 and released
    // at 6, and it is a small a, so no Shift code follows.
    EXPECT_EQ(line(3), "6:keys 9E");
    EXPECT_EQ(line(2 * length - 1), std::to_string(2 + 2 * length) + (text.back() == 'A' ? ":keys 9E AA" : ":keys 9E"));
}

TEST(ScriptTimeline, LastFrameIsTheCursorOrTheLastRelease)
{
    // The larger of the cursor's frame and the last release wins: "wait 3, click" ends at 4
    // through the release, "key tap a, wait 7" at 7 through the cursor. Releasing Pause adds
    // nothing, so that case stays at 2. The final case types three characters from 999999995, and
    // the last release falls exactly on the highest frame allowed, 1000000000.
    const struct {
        const char* text;
        uint64_t last;
    } cases[] = {
        {"", 0},
        {"# nothing but a comment\n\n", 0},
        {"wait 5", 5},
        {"key tap a", 1},
        {"wait 3\nclick 1 2", 4},
        {"type ab", 3},
        {"key tap a\nwait 7", 7},
        {"at 7\nwait 0", 7},
        {"wait 2\nkey down pause\nkey up pause", 2},
        {"at 1000000000", 1000000000},
        {"at 999999995\ntype abc", 1000000000},
    };
    for (const auto& c : cases) EXPECT_EQ(parsed(c.text).last_frame, c.last) << c.text;
}

TEST(ScriptTimeline, ShotsAndQuit)
{
    // A # after a blank ends a shot's path, while a blank inside the path is kept, as in "out
    // dir/b.png". The script is read on after quit: the first quit fixes quit_frame at 5, and the
    // later wait still moves last_frame to 9.
    const Script s = parsed(
        "wait 3\n"
        "shot a.png   # first\n"
        "shot out dir/b.png\n"
        "wait 2\n"
        "quit\n"
        "wait 4\n"
        "quit\n");
    ASSERT_EQ(s.shots.size(), 2u);
    EXPECT_EQ(s.shots[0].frame, 3u);
    EXPECT_EQ(s.shots[0].path, "a.png");
    EXPECT_EQ(s.shots[1].path, "out dir/b.png");
    ASSERT_TRUE(s.quit_frame.has_value());
    EXPECT_EQ(*s.quit_frame, 5u);
    EXPECT_EQ(s.last_frame, 9u);
}

TEST(ScriptTimeline, RecordingsStartAndStopInTurn)
{
    // Starts and stops go into one list in script order, so the seven commands give seven entries.
    // The word stop is matched in any case, and a file of that name has to be written with a
    // directory, as "./stop". The last rectangle is the bottom right pixel, the farthest a
    // recording can start.
    const Script s = parsed(
        "record all.gif   # from frame 1\n"
        "wait 30\n"
        "record stop\n"
        "record tile.gif 62 41 64 64\n"
        "wait 1\n"
        "RECORD STOP\n"
        "record big.gif 0 0 320 240 8  # the largest\n"
        "wait 2\n"
        "record stop\n"
        "record ./stop 319 239 1 1\n");
    ASSERT_EQ(s.records.size(), 7u);
    const RecordEvent& all = s.records[0];
    EXPECT_EQ(all.frame, 0u);
    EXPECT_FALSE(all.stop);
    EXPECT_EQ(all.path, "all.gif");
    EXPECT_EQ(all.width, 0);  // the whole display
    EXPECT_EQ(all.scale, 1);
    EXPECT_TRUE(s.records[1].stop);
    EXPECT_EQ(s.records[1].frame, 30u);
    const RecordEvent& tile = s.records[2];
    EXPECT_EQ(tile.frame, 30u);
    EXPECT_EQ((std::vector<int>{tile.x, tile.y, tile.width, tile.height, tile.scale}), (std::vector<int>{62, 41, 64, 64, 1}));
    EXPECT_EQ(s.records[3].frame, 31u);
    EXPECT_EQ(s.records[4].scale, 8);
    EXPECT_EQ(s.records[4].height, 240);
    EXPECT_EQ(s.records[6].path, "./stop");  // open at the end: the run's end finishes it
    EXPECT_EQ(s.last_frame, 33u);
}

TEST(ScriptTimeline, LayoutIsForgiving)
{
    // This covers blanks before a command, tabs, CRLF line ends, commands and key names in mixed
    // case, and a last line without a line break.
    const Script s = parsed("  # heading\r\n\tWAIT 2   # two\r\nKey Tap F1\r\nkey tap esc");
    EXPECT_EQ(timeline(s), (Lines{"2:keys 3B", "2:keys 01", "3:keys BB", "3:keys 81"}));
}

TEST(ScriptErrors, ReportTheLineAndTheFault)
{
    const struct {
        const char* text;
        int line;
        const char* message;
    } cases[] = {
        {"wait 1\n\nfrobnicate 3", 3, "unknown command 'frobnicate'"},
        {"wait 1\nwait 1\nwait 1\nkey tap F13", 4, "unknown key 'F13'"},
        {"key tap", 1, "key tap needs a key name"},
        {"key", 1, "key needs down, up, tap or repeat"},
        {"key press a", 1, "key needs down, up, tap or repeat, not 'press'"},
        {"key down scan 80", 1, "scan needs a make code from 01 to 7F"},
        {"key down scan 00", 1, "scan needs a make code from 01 to 7F"},
        {"key up scan", 1, "scan needs a make code from 01 to 7F"},
        {"wait", 1, "wait needs a number of frames"},
        {"wait x", 1, "bad number 'x' (a whole number of frames up to 1000000000)"},
        {"wait -3", 1, "bad number '-3' (a whole number of frames up to 1000000000)"},
        {"at 1000000001", 1, "bad number '1000000001' (a whole number of frames up to 1000000000)"},
        {"at 999999999\nwait 2", 2, "wait goes past frame 1000000000"},
        {"wait 10\nat 4", 2, "at 4 goes back (the script is at frame 10)"},
        {"wait 5 6", 1, "unexpected '6' after wait"},
        {"quit now", 1, "unexpected 'now' after quit"},
        {"bytes", 1, "bytes needs at least one byte"},
        {"bytes E0 1G", 1, "bad byte '1G' (hex, e.g. E0)"},
        {"bytes 100", 1, "bad byte '100' (hex, e.g. E0)"},
        {"mouse move 320 0", 1, "X 320 is out of range 0..319"},
        {"mouse move 0 200", 1, "Y 200 is out of range 0..199"},
        {"mouse move -1 0", 1, "X -1 is out of range 0..319"},
        {"mouse move 5", 1, "mouse move needs X and Y"},
        {"mouse move a 5", 1, "bad number 'a' for X"},
        {"click 5", 1, "click needs X and Y"},
        {"mouse wiggle", 1, "mouse needs move, down or up, not 'wiggle'"},
        {"mouse down thumb", 1, "unknown button 'thumb' (left, right or middle)"},
        {"mouse up", 1, "mouse up needs a button: left, right or middle"},
        {"shot a.png", 1, "no frame has been shown at frame 0 (wait 1 first)"},
        {"wait 1\nshot", 2, "shot needs a file name"},
        {"wait 1\nshot # only a comment", 2, "shot needs a file name"},
        {"type", 1, "type needs the text to type"},
        {"type \x01", 1, "cannot type '\\x01'"},
        {"type caf\xC3\xA9", 1, "cannot type '\\xC3'"},
        {"at 1000000000\ntype abc", 2, "type goes past frame 1000000000"},
        {"at 999999996\ntype abc", 2, "type goes past frame 1000000000"},
        {"\x89PNG", 1, "unknown command '\\x89PNG'"},
        {"record", 1, "record needs a file name, or stop"},
        {"record stop", 1, "record stop with no recording open"},
        {"record a.gif\nwait 5\nrecord b.gif", 3, "record 'b.gif' while 'a.gif' is recording (record stop first)"},
        {"record a.gif\nwait 1\nrecord stop", 3, "record stop at frame 1 leaves 'a.gif' without a frame (it starts at frame 1)"},
        {"wait 4\nrecord a.gif\nrecord stop", 3, "record stop at frame 4 leaves 'a.gif' without a frame (it starts at frame 4)"},
        {"record a.gif 10", 1, "record needs Y"},
        {"record a.gif 10 20 30", 1, "record needs H"},
        {"record a.gif 320 0 1 1", 1, "X 320 is out of range 0..319"},
        {"record a.gif 0 240 1 1", 1, "Y 240 is out of range 0..239"},
        {"record a.gif 300 0 21 1", 1, "W 21 is out of range 1..20"},
        {"record a.gif 0 0 0 1", 1, "W 0 is out of range 1..320"},
        {"record a.gif 0 200 1 41", 1, "H 41 is out of range 1..40"},
        {"record a.gif 0 0 8 8 9", 1, "SCALE 9 is out of range 1..8"},
        {"record a.gif 0 0 8 8 0", 1, "SCALE 0 is out of range 1..8"},
        {"record a.gif 0 0 8 x", 1, "bad number 'x' for H"},
        {"record a.gif 0 0 8 8 2 3", 1, "unexpected '3' after record"},
        {"record my file.gif", 1, "record takes X Y W H [SCALE] after its file, not 'file.gif' (a file name is one word)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        Script script;
        script.last_frame = 99;
        ScriptError error;
        EXPECT_FALSE(script_parse(c.text, script, error)) << c.text;
        EXPECT_EQ(error.line, c.line) << c.text;
        EXPECT_EQ(error.message, c.message) << c.text;
        EXPECT_TRUE(script.inputs.empty());
        EXPECT_TRUE(script.records.empty());
    }
}

TEST(ScriptErrors, QuoteAtMostTheFirst40CharactersOfAWord)
{
    const std::string word = "frobnicate" + std::string(10u << 20, 'x');
    const std::string forty = word.substr(0, 40);
    std::string forty_unprintable;  // each byte one character of the word
    // The limit counts characters of the word, not of the message: forty bytes of value 1 are
    // quoted as forty groups of four characters, 160 in all.
    for (int i = 0; i < 40; ++i) forty_unprintable += "\\x01";
    // A number is read to its end, whatever zeros it starts with: out of
    // range, it is still shown cut.
    const std::string zeros(1u << 20, '0');
    // The ellipsis marks the cut and comes on top of the forty characters. A word of exactly forty
    // is shown without it, one of forty-one with it.
    const std::string forty_zeros = zeros.substr(0, 40) + "\u2026";
    // A minus sign counts as one of the forty characters, so only 39 zeros follow it. The zeros
    // don't change the value: a megabyte of them before 400 is still 400 and is refused for its
    // range.
    const struct {
        std::string text;
        std::string message;
    } cases[] = {
        {word, "unknown command '" + forty + "\u2026'"},
        {word.substr(0, 40), "unknown command '" + forty + "'"},
        {word.substr(0, 41), "unknown command '" + forty + "\u2026'"},
        {"key tap " + word, "unknown key '" + forty + "\u2026'"},
        {"wait 1\nshot " + word, "shot path '" + forty + "\u2026' is longer than 4095 bytes"},
        {"record " + word, "record path '" + forty + "\u2026' is longer than 4095 bytes"},
        {std::string(50, '\x01'), "unknown command '" + forty_unprintable + "\u2026'"},
        {"mouse move " + zeros + "400 0", "X " + forty_zeros + " is out of range 0..319"},
        {"mouse move -" + zeros + "1 0", "X -" + zeros.substr(0, 39) + "\u2026 is out of range 0..319"},
        {"click 0 " + zeros + "200", "Y " + forty_zeros + " is out of range 0..199"},
        {"record a.gif " + zeros + "320 0 1 1", "X " + forty_zeros + " is out of range 0..319"},
        {"record a.gif 0 0 8 " + zeros + "241", "H " + forty_zeros + " is out of range 1..240"},
        {"record a.gif 0 0 8 8 " + zeros + "9", "SCALE " + forty_zeros + " is out of range 1..8"},
    };
    for (const auto& c : cases) {
        // The trace names the expected message because the text itself can be ten megabytes long.
        SCOPED_TRACE(c.message);
        Script script;
        ScriptError error;
        EXPECT_FALSE(script_parse(c.text, script, error));
        EXPECT_EQ(error.message, c.message);
    }
}

// One rule for the paths of shots and recordings: no system call takes
// 4096 bytes or more.
TEST(ScriptErrors, ShotAndRecordPathsAreShorterThan4096Bytes)
{
    for (const std::string command : {"shot", "record"}) {
        SCOPED_TRACE(command);
        const std::string longest(4095, 'p');
        const Script s = parsed("wait 1\n" + command + " " + longest);
        // at() throws if nothing was stored, which gtest reports as a failure, where an index into
        // an empty vector would be undefined.
        EXPECT_EQ(command == "shot" ? s.shots.at(0).path : s.records.at(0).path, longest);

        Script script;
        ScriptError error;
        EXPECT_FALSE(script_parse("wait 1\n" + command + " " + longest + "p", script, error));
        EXPECT_EQ(error.line, 2);
        EXPECT_EQ(error.message, command + " path '" + std::string(40, 'p') + "\u2026' is longer than 4095 bytes");
    }
}

TEST(ScriptFile, ReadsWholeOrSaysWhy)
{
    std::string text, reason;
    EXPECT_FALSE(script_read_file("/nonexistent/s.txt", text, reason));
    EXPECT_EQ(reason, "No such file or directory");
    EXPECT_FALSE(script_read_file("/", text, reason));
    EXPECT_EQ(reason, "Is a directory");
    // A FIFO with no writer would block an ordinary open for ever; the
    // alarm turns such a hang into a failure.
    const std::string fifo = testing::TempDir() + "/script_fifo";
    ::unlink(fifo.c_str());
    ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
    // SIGALRM ends the process by default, so the alarm has to be cancelled after the loop, or it
    // would kill whatever test is running ten seconds later.
    alarm(10);
    for (const std::string& path : {fifo, std::string("/dev/null")}) {
        EXPECT_FALSE(script_read_file(path, text, reason)) << path;
        EXPECT_EQ(reason, "not a regular file") << path;
    }
    alarm(0);

    const std::string path = testing::TempDir() + "/script_read.txt";
    // With its last lines the file is 10008 bytes long, so a reader that stopped after one block
    // of 4096 or 8192 bytes would lose the end.
    std::string big(10000, 'x');
    big += "\nwait 1\n";
    std::FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(big.data(), 1, big.size(), f);
    // Closing flushes stdio's buffer. Without it the read below could find the file short.
    std::fclose(f);
    ASSERT_TRUE(script_read_file(path, text, reason)) << reason;
    EXPECT_EQ(text, big);
}

}  // namespace
