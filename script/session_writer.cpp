// The session writer: the machine's input turned back into script lines.
#include "script/session_writer.h"

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <string_view>

#include "platform/whole_file.h"
#include "script/keys.h"
#include "script/script.h"

namespace {

constexpr uint8_t SCAN_PREFIX_E0 = 0xE0;
constexpr uint8_t SCAN_PREFIX_E1 = 0xE1;

const char* const BUTTON_NAMES[] = {"left", "right", "middle"};

bool starts_with(const uint8_t* bytes, size_t count, const ScanBytes& scan)
{
    return scan.count > 0 && scan.count <= count && std::equal(scan.byte, scan.byte + scan.count, bytes);
}

// The key whose make or break code is the longest that `bytes` begins with.
struct KeyMatch {
    int key = -1;  // in the key table; -1: none
    bool make = false;
    size_t length = 0;
};

KeyMatch match_key(const uint8_t* bytes, size_t count)
{
    const KeyTable table = key_table();
    KeyMatch best;
    for (int k = 0; k < table.count; ++k)
        for (const bool make : {true, false}) {
            const ScanBytes& scan = make ? table.keys[k].make : table.keys[k].release;
            if (scan.count > best.length && starts_with(bytes, count, scan)) best = KeyMatch{k, make, scan.count};
        }
    return best;
}

// A word a shell takes as it stands.
bool plain_word(const std::string& word)
{
    if (word.empty()) return false;
    for (const char c : word) {
        const bool safe = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                          std::string_view("_./:=+,@%-").find(c) != std::string_view::npos;
        if (!safe) return false;
    }
    return true;
}

}  // namespace

SessionWriter::SessionWriter(const std::vector<std::string>& header) : held_(size_t(key_table().count), false)
{
    for (const std::string& line : header) comment(line);
}

void SessionWriter::keyboard_bytes(uint64_t frame, const uint8_t* bytes, size_t count)
{
    at(frame);
    pending_.insert(pending_.end(), bytes, bytes + count);
}

void SessionWriter::mouse_moved(uint64_t frame, int screen_x, int screen_y)
{
    at(frame);
    const int x = std::clamp(screen_x, 0, SCRIPT_MOUSE_WIDTH_PX - 1);
    const int y = std::clamp(screen_y, 0, SCRIPT_MOUSE_HEIGHT_PX - 1);
    // The program never runs between two inputs of one frame, so a move to
    // where the pointer already went in this frame changes nothing: the
    // window sends one for every host pixel of a scaled screen pixel.
    if (moved_ && x == move_x_ && y == move_y_) return;
    flush_bytes();
    text_ += "mouse move " + std::to_string(x) + " " + std::to_string(y) + "\n";
    moved_ = true;
    move_x_ = x;
    move_y_ = y;
}

void SessionWriter::mouse_button(uint64_t frame, int button, bool down)
{
    if (button < 0 || button >= int(std::size(BUTTON_NAMES))) return;
    at(frame);
    flush_bytes();
    text_ += std::string(down ? "mouse down " : "mouse up ") + BUTTON_NAMES[button] + "\n";
}

void SessionWriter::note(uint64_t frame, const std::string& text)
{
    at(frame);
    flush_bytes();
    comment(text);
}

std::string SessionWriter::text(uint64_t quit_frame)
{
    flush_bytes();
    std::string whole = text_;
    const uint64_t frame = std::max(quit_frame, frame_);
    if (frame != frame_) whole += "at " + std::to_string(frame) + "\n";
    return whole + "quit\n";
}

bool SessionWriter::write(const std::string& path, uint64_t quit_frame, std::string& reason)
{
    const std::string whole = text(quit_frame);
    return whole_file_write(path, whole.data(), whole.size(), reason);
}

// The cursor to `frame`: input only ever comes at later frames, and `at`
// keeps the file easy to add to, each line's frame standing on its own.
void SessionWriter::at(uint64_t frame)
{
    if (frame <= frame_) return;
    flush_bytes();
    frame_ = frame;
    moved_ = false;
    text_ += "at " + std::to_string(frame) + "\n";
}

// No name can end the comment and put a command of its own on the next
// line: control characters (a newline in a file name, say) are written as
// \xHH.
void SessionWriter::comment(const std::string& text)
{
    text_ += "# ";
    for (const char c : text) {
        const auto u = static_cast<unsigned char>(c);
        if (u >= 0x20 && u != 0x7F) {
            text_ += c;
            continue;
        }
        char hex[8];
        std::snprintf(hex, sizeof hex, "\\x%02X", u);
        text_ += hex;
    }
    text_ += "\n";
}

// The frame's key bytes as keys where they are a key's codes. A prefix that
// leads no key of the table stays with the byte it leads, which is then no
// key of its own either.
void SessionWriter::flush_bytes()
{
    const KeyTable table = key_table();
    std::string unknown;
    const auto write_unknown = [&] {
        if (unknown.empty()) return;
        text_ += "bytes" + unknown + "\n";
        unknown.clear();
    };
    for (size_t at = 0; at < pending_.size();) {
        const uint8_t* rest = pending_.data() + at;
        const size_t left = pending_.size() - at;
        const KeyMatch match = match_key(rest, left);
        if (match.key < 0) {
            const size_t taken = (rest[0] == SCAN_PREFIX_E0 || rest[0] == SCAN_PREFIX_E1) && left > 1 ? 2 : 1;
            for (size_t i = 0; i < taken; ++i) {
                char hex[4];
                std::snprintf(hex, sizeof hex, " %02X", rest[i]);
                unknown += hex;
            }
            at += taken;
            continue;
        }
        write_unknown();
        const Key& key = table.keys[match.key];
        // A key that sends nothing on release (Pause) is never held.
        const bool holds = key.release.count > 0;
        if (!match.make) key_line("up", key.name);
        else key_line(held_[size_t(match.key)] ? "repeat" : "down", key.name);
        held_[size_t(match.key)] = match.make && holds;
        at += match.length;
    }
    write_unknown();
    pending_.clear();
}

void SessionWriter::key_line(const char* action, const char* name)
{
    text_ += std::string("key ") + action + " " + name + "\n";
}

std::string session_command_line(const std::vector<std::string>& words)
{
    std::string line;
    for (const std::string& word : words) {
        if (!line.empty()) line += ' ';
        if (plain_word(word)) {
            line += word;
            continue;
        }
        line += '\'';
        for (const char c : word) line += c == '\'' ? std::string("'\\''") : std::string(1, c);
        line += '\'';
    }
    return line;
}
