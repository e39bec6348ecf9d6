// The session writer: the machine's input written back as script lines,
// which the parser reads back into the same input at the same frames.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "script/keys.h"
#include "script/script.h"
#include "script/session_writer.h"
#include "support/child_process.h"

namespace {

using Lines = std::vector<std::string>;

Lines lines_of(const std::string& text)
{
    Lines lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

void bytes(SessionWriter& writer, uint64_t frame, std::vector<uint8_t> b)
{
    writer.keyboard_bytes(frame, b.data(), b.size());
}

TEST(SessionWriter, WritesKeysMovesAndButtonsAtTheirFrames)
{
    SessionWriter writer({"ktv walk.pcx"});
    bytes(writer, 3, {0x11});              // w
    bytes(writer, 3, {0xE0, 0x48});        // up
    writer.mouse_moved(3, 10, 20);
    writer.mouse_moved(3, 10, 20);         // where it went already
    writer.mouse_button(3, 0, true);
    bytes(writer, 5, {0x11});              // w again, held: auto-repeat
    bytes(writer, 5, {0x91, 0xE0});        // a key's bytes in two pieces
    bytes(writer, 5, {0xC8});
    writer.mouse_moved(5, 10, 20);         // another frame: the program may have moved it
    writer.mouse_moved(5, 400, 239);       // the unchained mode's rows
    writer.mouse_button(5, 0, false);
    writer.mouse_button(6, 2, true);
    writer.mouse_button(6, 1, false);
    EXPECT_EQ(lines_of(writer.text(9)), (Lines{
        "# ktv walk.pcx",
        "at 3", "key down w", "key down up", "mouse move 10 20", "mouse down left",
        "at 5", "key repeat w", "key up w", "key up up", "mouse move 10 20", "mouse move 319 199",
        "mouse up left",
        "at 6", "mouse down middle", "mouse up right",
        "at 9", "quit",
    }));
}

// Bytes that are no key's make or break code stay bytes, a prefix with the
// byte it leads; the keys around them are still keys.
TEST(SessionWriter, BytesOfNoKeyAreWrittenAsBytes)
{
    const struct {
        std::vector<uint8_t> sent;
        Lines written;
    } cases[] = {
        {{0x59}, {"bytes 59"}},
        {{0x1E, 0x59, 0x5A, 0x9E}, {"key down a", "bytes 59 5A", "key up a"}},
        {{0xE0, 0x2A}, {"bytes E0 2A"}},  // a fake shift, not a Shift
        {{0xE0}, {"bytes E0"}},
        {{0xE0, 0x2A, 0xE0, 0x37, 0xE0, 0xB7, 0xE0, 0xAA}, {"key down printscreen", "key up printscreen"}},
        // Pause sends no release: it is never held, and every press is one.
        {{0xE1, 0x1D, 0x45, 0xE1, 0x9D, 0xC5, 0xE1, 0x1D, 0x45, 0xE1, 0x9D, 0xC5}, {"key down pause", "key down pause"}},
        {{0xE1, 0x1D, 0x45}, {"bytes E1 1D", "key down numlock"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.written.front());
        SessionWriter writer({});
        bytes(writer, 1, c.sent);
        Lines expected = {"at 1"};
        expected.insert(expected.end(), c.written.begin(), c.written.end());
        expected.push_back("quit");
        EXPECT_EQ(lines_of(writer.text(1)), expected);
    }
}

TEST(SessionWriter, QuitsAtTheFrameGivenOrAfterTheLastInput)
{
    SessionWriter empty({});
    EXPECT_EQ(empty.text(0), "quit\n");
    EXPECT_EQ(empty.text(7), "at 7\nquit\n");
    SessionWriter writer({});
    writer.mouse_button(12, 0, true);
    EXPECT_EQ(writer.text(10), "at 12\nmouse down left\nquit\n");
    writer.note(12, "F12");
    EXPECT_EQ(writer.text(12), "at 12\nmouse down left\n# F12\nquit\n");
}

// A comment stays a comment whatever it holds: a sheet named with a line
// break cannot put a command of its own into the script.
TEST(SessionWriter, NoTextEndsACommentLine)
{
    SessionWriter writer({"ktv " + session_command_line({"a\nquit\n#.pcx"})});
    writer.note(4, "x\ry");
    const std::string text = writer.text(9);
    EXPECT_EQ(lines_of(text), (Lines{"# ktv 'a\\x0Aquit\\x0A#.pcx'", "at 4", "# x\\x0Dy", "at 9", "quit"}));
    Script script;
    ScriptError error;
    ASSERT_TRUE(script_parse(text, script, error)) << error.message;
    EXPECT_EQ(script.quit_frame, 9u);
}

TEST(SessionWriter, CommandLinesQuoteWhatAShellWouldSplit)
{
    EXPECT_EQ(session_command_line({"ktv", "--no-mouse", "walk.pcx"}), "ktv --no-mouse walk.pcx");
    EXPECT_EQ(session_command_line({"ktv", "my walk.pcx", "it's", "", "a*b", "x@host:1,2%+="}),
              "ktv 'my walk.pcx' 'it'\\''s' '' 'a*b' x@host:1,2%+=");
}

// The input as a program would get it from a script, frame by frame: the
// key bytes of each frame as one stream between the mouse's events.
Lines delivered(const Script& script)
{
    Lines out;
    uint64_t frame = 0;
    std::string keys;
    const auto end_keys = [&] {
        if (!keys.empty()) out.push_back(std::to_string(frame) + " keys" + keys);
        keys.clear();
    };
    for (const InputEvent& e : script.inputs) {
        const uint64_t at = std::max<uint64_t>(e.frame, 1);  // frame 0's come with frame 1's
        if (at != frame) end_keys();
        frame = at;
        char text[32];
        switch (e.kind) {
        case InputKind::ScanCodes:
            for (int i = 0; i < e.scan.count; ++i) {
                std::snprintf(text, sizeof text, " %02X", e.scan.byte[i]);
                keys += text;
            }
            break;
        case InputKind::MouseMove:
            end_keys();
            out.push_back(std::to_string(frame) + " move " + std::to_string(e.x) + " " + std::to_string(e.y));
            break;
        case InputKind::MouseButton:
            end_keys();
            out.push_back(std::to_string(frame) + " button " + std::to_string(e.button) + (e.down ? " down" : " up"));
            break;
        }
    }
    end_keys();
    return out;
}

// Hands the script's input to the writer as the machine would take it in.
void feed(const Script& script, SessionWriter& writer)
{
    for (const InputEvent& e : script.inputs) {
        const uint64_t frame = std::max<uint64_t>(e.frame, 1);
        switch (e.kind) {
        case InputKind::ScanCodes: writer.keyboard_bytes(frame, e.scan.byte, e.scan.count); break;
        case InputKind::MouseMove: writer.mouse_moved(frame, e.x, e.y); break;
        case InputKind::MouseButton: writer.mouse_button(frame, e.button, e.down); break;
        }
    }
}

Script parsed(const std::string& text)
{
    Script script;
    ScriptError error;
    EXPECT_TRUE(script_parse(text, script, error)) << "line " << error.line << ": " << error.message;
    return script;
}

// Every key of the table pressed, repeated and released, typing, raw bytes
// of every kind, the mouse: the saved script reads back into the same input
// at the same frames, and quits where the run ended.
TEST(SessionWriter, WhatItWritesReadsBackAsTheSameInput)
{
    std::string text = "key tap a\nmouse move 5 6\nwait 1\n";
    const KeyTable table = key_table();
    for (int k = 0; k < table.count; ++k) {
        const std::string name = table.keys[k].name;
        text += "key down " + name + "\nwait 1\nkey repeat " + name + "\nkey repeat " + name + "\nwait 2\nkey up " +
                name + "\n";
    }
    text += "type Hello, World! ~{}\n"
            "bytes 1E 9E E0 2A E0 37 59 E0 E0 E1 1D 45 E1 9D C5 FF 00 e0\n"
            "key tap scan 59\nkey tap scan 1e\n"
            "wait 3\nclick 319 199\nmouse down right\nmouse move 0 0\nmouse up right\nmouse down middle\n"
            "wait 1\nmouse up middle\nmouse move 100 100\nkey tap esc\nwait 4\n";
    const Script original = parsed(text);

    SessionWriter writer({"a test"});
    feed(original, writer);
    const Script replay = parsed(writer.text(original.last_frame + 2));
    EXPECT_EQ(delivered(replay), delivered(original));
    EXPECT_EQ(replay.quit_frame, original.last_frame + 2);
    EXPECT_TRUE(replay.shots.empty());
}

TEST(SessionWriter, TheFileIsWrittenWholeOrNotAtAll)
{
    const std::string dir = make_temp_dir("session_writer");
    SessionWriter writer({"ktv walk.pcx"});
    writer.mouse_button(2, 0, true);
    std::string reason;
    ASSERT_TRUE(writer.write(dir + "/session.txt", 5, reason)) << reason;
    std::ifstream in(dir + "/session.txt");
    std::stringstream got;
    got << in.rdbuf();
    EXPECT_EQ(got.str(), "# ktv walk.pcx\nat 2\nmouse down left\nat 5\nquit\n");

    EXPECT_FALSE(writer.write(dir + "/missing/session.txt", 5, reason));
    EXPECT_EQ(reason, "No such file or directory");
    EXPECT_EQ(file_names(dir), Lines{"session.txt"});
}

}  // namespace
