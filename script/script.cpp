// The script parser: one command a line, acting at the frame of a cursor
// that only moves forward; every event lands in the timeline with its frame.
#include "script/script.h"

#include <limits.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/machine.h"
#include "platform/regular_file.h"
#include "script/keys.h"

namespace {

// Words an error message quotes are cut here: a line of standard error, not
// a copy of whatever megabytes the script holds.
constexpr size_t QUOTED_MAX = 40;

char lower(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }

// Names in scripts are not case-sensitive: `key tap F1` is `key tap f1`.
bool is(std::string_view word, std::string_view name)
{
    if (word.size() != name.size()) return false;
    for (size_t i = 0; i < word.size(); ++i)
        if (lower(word[i]) != name[i]) return false;
    return true;
}

bool blank(char c) { return c == ' ' || c == '\t'; }

std::string_view trim(std::string_view s)
{
    while (!s.empty() && blank(s.front())) s.remove_prefix(1);
    while (!s.empty() && blank(s.back())) s.remove_suffix(1);
    return s;
}

// A word as an error message shows it: its first 40 characters and "…"
// when there are more, with anything unprintable (a binary file given as
// a script) written as \xHH.
std::string shown(std::string_view word)
{
    const bool cut = word.size() > QUOTED_MAX;
    if (cut) word = word.substr(0, QUOTED_MAX);
    std::string out;
    for (char c : word) {
        const auto u = static_cast<unsigned char>(c);
        if (u >= 0x20 && u < 0x7F) {
            out += c;
        } else {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02X", u);
            out += hex;
        }
    }
    return cut ? out + "\u2026" : out;
}

std::string quoted(std::string_view word) { return "'" + shown(word) + "'"; }

// The words of one line, taken one by one.
class Words {
public:
    explicit Words(std::string_view line) : rest_(line) {}

    bool next(std::string_view& word)
    {
        rest_ = trim(rest_);
        if (rest_.empty()) return false;
        size_t end = 0;
        while (end < rest_.size() && !blank(rest_[end])) ++end;
        word = rest_.substr(0, end);
        rest_.remove_prefix(end);
        return true;
    }

    std::string_view rest() const { return trim(rest_); }

private:
    std::string_view rest_;
};

bool parse_decimal(std::string_view word, uint64_t limit, uint64_t& out)
{
    if (word.empty()) return false;
    uint64_t value = 0;
    for (char c : word) {
        if (c < '0' || c > '9') return false;
        value = value * 10 + uint64_t(c - '0');
        if (value > limit) return false;
    }
    out = value;
    return true;
}

int hex_digit(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    c = lower(c);
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// One or two hex digits, as scan codes are written: E0, 1d, 9.
bool parse_hex_byte(std::string_view word, uint8_t& out)
{
    if (word.empty() || word.size() > 2) return false;
    int value = 0;
    for (char c : word) {
        const int d = hex_digit(c);
        if (d < 0) return false;
        value = value * 16 + d;
    }
    out = uint8_t(value);
    return true;
}

class Parser {
public:
    explicit Parser(Script& script) : script_(script) {}

    bool line(std::string_view text);
    void finish();
    const std::string& message() const { return message_; }

private:
    using Handler = bool (Parser::*)(Words&);
    struct Command {
        const char* name;
        Handler handler;
    };
    static const Command COMMANDS[];

    bool fail(std::string message)
    {
        message_ = std::move(message);
        return false;
    }

    bool frames(Words& words, const char* command, uint64_t& out);
    bool key_name(Words& words, const char* command, Key& out);
    bool button(Words& words, const char* command, int& out);
    bool coordinate(Words& words, const char* command, const char* axis, int limit, int& out);
    bool bounded(Words& words, const char* what, int low, int high, int& out);
    bool record_rectangle(Words& words, RecordEvent& event);
    bool path_fits(const char* command, std::string_view path);

    void add(const InputEvent& event);
    void move_cursor(uint64_t frame);
    void scan_codes(uint64_t frame, const uint8_t* bytes, size_t count);
    void scan_codes(uint64_t frame, const ScanBytes& scan) { scan_codes(frame, scan.byte, scan.count); }
    void mouse_move(uint64_t frame, int x, int y);
    void mouse_button(uint64_t frame, int which, bool down);

    bool cmd_wait(Words& words);
    bool cmd_at(Words& words);
    bool cmd_key(Words& words);
    bool cmd_bytes(Words& words);
    bool cmd_mouse(Words& words);
    bool cmd_click(Words& words);
    bool cmd_shot(Words& words);
    bool cmd_record(Words& words);
    bool record_stop();
    bool cmd_quit(Words& words);
    bool type(std::string_view text);

    Script& script_;
    uint64_t cursor_ = 0;
    uint64_t reach_ = 0;  // the latest frame an event lands on
    // Events beyond the cursor (the releases of taps and clicks), by frame:
    // they join the timeline when the cursor reaches their frame, ahead of
    // what the script adds there later, so the timeline is built in order
    // and never sorted.
    std::vector<InputEvent> ahead_;
    std::optional<size_t> recording_;  // the open recording's start in script_.records
    std::string message_;
};

const Parser::Command Parser::COMMANDS[] = {
    {"wait", &Parser::cmd_wait},   {"at", &Parser::cmd_at},
    {"key", &Parser::cmd_key},     {"bytes", &Parser::cmd_bytes},
    {"mouse", &Parser::cmd_mouse}, {"click", &Parser::cmd_click},
    {"shot", &Parser::cmd_shot},   {"record", &Parser::cmd_record},
    {"quit", &Parser::cmd_quit},
};

bool Parser::line(std::string_view text)
{
    if (!text.empty() && text.back() == '\r') text.remove_suffix(1);
    std::string_view command;
    Words first(text);
    if (!first.next(command) || command.front() == '#') return true;

    // The text of `type` runs to the end of the line, so that it can type
    // `#` and blanks; every other line ends at a comment.
    if (is(command, "type")) {
        const size_t at = size_t(command.data() - text.data()) + command.size();
        if (at == text.size()) return fail("type needs the text to type");
        return type(text.substr(at + 1));
    }
    Words words(text.substr(0, text.find('#')));
    words.next(command);
    for (const Command& c : COMMANDS) {
        if (!is(command, c.name)) continue;
        if (!(this->*c.handler)(words)) return false;
        std::string_view extra;
        if (words.next(extra)) return fail("unexpected " + quoted(extra) + " after " + c.name);
        return true;
    }
    return fail("unknown command " + quoted(command));
}

void Parser::finish()
{
    script_.last_frame = std::max(cursor_, reach_);
    move_cursor(script_.last_frame);
}

bool Parser::frames(Words& words, const char* command, uint64_t& out)
{
    std::string_view word;
    if (!words.next(word)) return fail(std::string(command) + " needs a number of frames");
    if (!parse_decimal(word, SCRIPT_MAX_FRAME, out))
        return fail("bad number " + quoted(word) + " (a whole number of frames up to " +
                    std::to_string(SCRIPT_MAX_FRAME) + ")");
    return true;
}

bool Parser::key_name(Words& words, const char* command, Key& out)
{
    std::string_view word;
    if (!words.next(word)) return fail(std::string(command) + " needs a key name");
    if (is(word, "scan")) {
        std::string_view code;
        uint8_t make = 0;
        if (!words.next(code) || !parse_hex_byte(code, make) || make == 0 || make >= 0x80)
            return fail("scan needs a make code from 01 to 7F");
        out = key_from_scan_code(make);
        return true;
    }
    const Key* key = key_by_name(word);
    if (key == nullptr) return fail("unknown key " + quoted(word));
    out = *key;
    return true;
}

bool Parser::button(Words& words, const char* command, int& out)
{
    static const char* const NAMES[] = {"left", "right", "middle"};
    std::string_view word;
    if (!words.next(word)) return fail(std::string(command) + " needs a button: left, right or middle");
    for (int b = 0; b < 3; ++b) {
        if (!is(word, NAMES[b])) continue;
        out = b;
        return true;
    }
    return fail("unknown button " + quoted(word) + " (left, right or middle)");
}

bool Parser::coordinate(Words& words, const char* command, const char* axis, int limit, int& out)
{
    const std::string range = "0.." + std::to_string(limit - 1);
    std::string_view word;
    if (!words.next(word)) return fail(std::string(command) + " needs X and Y");
    const bool negative = word.size() > 1 && word.front() == '-';
    uint64_t value = 0;
    if (!parse_decimal(negative ? word.substr(1) : word, SCRIPT_MAX_FRAME, value))
        return fail("bad number " + quoted(word) + " for " + axis);
    if (negative || value >= uint64_t(limit))
        return fail(std::string(axis) + " " + shown(word) + " is out of range " + range);
    out = int(value);
    return true;
}

// A whole number from low to high, named `what` in the errors.
bool Parser::bounded(Words& words, const char* what, int low, int high, int& out)
{
    std::string_view word;
    uint64_t value = 0;
    if (!words.next(word)) return fail(std::string("record needs ") + what);
    const std::string range = std::to_string(low) + ".." + std::to_string(high);
    if (!parse_decimal(word, SCRIPT_MAX_FRAME, value)) return fail("bad number " + quoted(word) + " for " + what);
    if (value < uint64_t(low) || value > uint64_t(high))
        return fail(std::string(what) + " " + shown(word) + " is out of range " + range);
    out = int(value);
    return true;
}

// X Y W H inside the largest picture, 320 x 240, and an optional SCALE.
bool Parser::record_rectangle(Words& words, RecordEvent& event)
{
    Words peek = words;
    std::string_view first;
    uint64_t number = 0;
    if (peek.next(first) && !parse_decimal(first, SCRIPT_MAX_FRAME, number))
        return fail("record takes X Y W H [SCALE] after its file, not " + quoted(first) + " (a file name is one word)");
    if (!bounded(words, "X", 0, pc::SCAN_MAX_WIDTH_PX - 1, event.x)) return false;
    if (!bounded(words, "Y", 0, pc::SCAN_MAX_HEIGHT_PX - 1, event.y)) return false;
    if (!bounded(words, "W", 1, pc::SCAN_MAX_WIDTH_PX - event.x, event.width)) return false;
    if (!bounded(words, "H", 1, pc::SCAN_MAX_HEIGHT_PX - event.y, event.height)) return false;
    std::string_view word;
    Words rest = words;
    if (!rest.next(word)) return true;
    return bounded(words, "SCALE", 1, SCRIPT_RECORD_SCALE_MAX, event.scale);
}

// Events at the cursor go straight onto the timeline; later ones wait.
void Parser::add(const InputEvent& event)
{
    reach_ = std::max(reach_, uint64_t(event.frame));
    if (event.frame <= cursor_) {
        script_.inputs.push_back(event);
        return;
    }
    const auto later = std::upper_bound(ahead_.begin(), ahead_.end(), event.frame,
                                        [](uint32_t frame, const InputEvent& e) { return frame < e.frame; });
    ahead_.insert(later, event);
}

void Parser::move_cursor(uint64_t frame)
{
    cursor_ = frame;
    const auto reached = std::find_if(ahead_.begin(), ahead_.end(),
                                      [frame](const InputEvent& e) { return e.frame > frame; });
    script_.inputs.insert(script_.inputs.end(), ahead_.begin(), reached);
    ahead_.erase(ahead_.begin(), reached);
}

// Bytes of one frame, six to an event.
void Parser::scan_codes(uint64_t frame, const uint8_t* bytes, size_t count)
{
    constexpr size_t EVENT_BYTES = sizeof(ScanBytes::byte);
    for (size_t at = 0; at < count; at += EVENT_BYTES) {
        InputEvent event;
        event.frame = uint32_t(frame);
        event.kind = InputKind::ScanCodes;
        event.scan.count = uint8_t(std::min(EVENT_BYTES, count - at));
        std::memcpy(event.scan.byte, bytes + at, event.scan.count);
        add(event);
    }
}

void Parser::mouse_move(uint64_t frame, int x, int y)
{
    InputEvent event;
    event.frame = uint32_t(frame);
    event.kind = InputKind::MouseMove;
    event.x = int16_t(x);
    event.y = int16_t(y);
    add(event);
}

void Parser::mouse_button(uint64_t frame, int which, bool down)
{
    InputEvent event;
    event.frame = uint32_t(frame);
    event.kind = InputKind::MouseButton;
    event.button = uint8_t(which);
    event.down = down;
    add(event);
}

bool Parser::cmd_wait(Words& words)
{
    uint64_t n = 0;
    if (!frames(words, "wait", n)) return false;
    if (cursor_ + n > SCRIPT_MAX_FRAME)
        return fail("wait goes past frame " + std::to_string(SCRIPT_MAX_FRAME));
    move_cursor(cursor_ + n);
    return true;
}

bool Parser::cmd_at(Words& words)
{
    uint64_t n = 0;
    if (!frames(words, "at", n)) return false;
    if (n < cursor_)
        return fail("at " + std::to_string(n) + " goes back (the script is at frame " +
                    std::to_string(cursor_) + ")");
    move_cursor(n);
    return true;
}

bool Parser::cmd_key(Words& words)
{
    std::string_view action;
    if (!words.next(action)) return fail("key needs down, up, tap or repeat");
    Key key{};
    if (is(action, "down") || is(action, "repeat")) {
        if (!key_name(words, is(action, "down") ? "key down" : "key repeat", key)) return false;
        scan_codes(cursor_, key.make);
        return true;
    }
    if (is(action, "up")) {
        if (!key_name(words, "key up", key)) return false;
        scan_codes(cursor_, key.release);
        return true;
    }
    if (is(action, "tap")) {
        if (!key_name(words, "key tap", key)) return false;
        scan_codes(cursor_, key.make);
        scan_codes(cursor_ + 1, key.release);
        // Pause sends nothing on release, yet its tap lasts to the next frame.
        reach_ = std::max(reach_, cursor_ + 1);
        return true;
    }
    return fail("key needs down, up, tap or repeat, not " + quoted(action));
}

bool Parser::cmd_bytes(Words& words)
{
    std::vector<uint8_t> bytes;
    std::string_view word;
    while (words.next(word)) {
        uint8_t b = 0;
        if (!parse_hex_byte(word, b)) return fail("bad byte " + quoted(word) + " (hex, e.g. E0)");
        bytes.push_back(b);
    }
    if (bytes.empty()) return fail("bytes needs at least one byte");
    scan_codes(cursor_, bytes.data(), bytes.size());
    return true;
}

bool Parser::cmd_mouse(Words& words)
{
    std::string_view action;
    if (!words.next(action)) return fail("mouse needs move, down or up");
    if (is(action, "move")) {
        int x = 0, y = 0;
        if (!coordinate(words, "mouse move", "X", SCRIPT_MOUSE_WIDTH_PX, x)) return false;
        if (!coordinate(words, "mouse move", "Y", SCRIPT_MOUSE_HEIGHT_PX, y)) return false;
        mouse_move(cursor_, x, y);
        return true;
    }
    const bool down = is(action, "down");
    if (!down && !is(action, "up")) return fail("mouse needs move, down or up, not " + quoted(action));
    int which = 0;
    if (!button(words, down ? "mouse down" : "mouse up", which)) return false;
    mouse_button(cursor_, which, down);
    return true;
}

bool Parser::cmd_click(Words& words)
{
    int x = 0, y = 0;
    if (!coordinate(words, "click", "X", SCRIPT_MOUSE_WIDTH_PX, x)) return false;
    if (!coordinate(words, "click", "Y", SCRIPT_MOUSE_HEIGHT_PX, y)) return false;
    mouse_move(cursor_, x, y);
    mouse_button(cursor_, 0, true);
    mouse_button(cursor_ + 1, 0, false);
    return true;
}

// No system call takes a path of PATH_MAX bytes or more: such a file could
// only fail when the run came to it.
bool Parser::path_fits(const char* command, std::string_view path)
{
    if (path.size() < PATH_MAX) return true;
    return fail(std::string(command) + " path " + quoted(path) + " is longer than " + std::to_string(PATH_MAX - 1) +
                " bytes");
}

bool Parser::cmd_shot(Words& words)
{
    const std::string_view path = words.rest();
    if (path.empty()) return fail("shot needs a file name");
    if (!path_fits("shot", path)) return false;
    if (cursor_ == 0) return fail("no frame has been shown at frame 0 (wait 1 first)");
    script_.shots.push_back(ShotEvent{cursor_, std::string(path)});
    words = Words(std::string_view{});
    return true;
}

// `record PATH [X Y W H [SCALE]]` or `record stop`, one recording at a time.
bool Parser::cmd_record(Words& words)
{
    std::string_view path;
    if (!words.next(path)) return fail("record needs a file name, or stop");
    if (is(path, "stop")) return record_stop();
    if (!path_fits("record", path)) return false;
    if (recording_)
        return fail("record " + quoted(path) + " while " + quoted(script_.records[*recording_].path) +
                    " is recording (record stop first)");
    RecordEvent event;
    event.frame = cursor_;
    event.path = std::string(path);
    if (!words.rest().empty() && !record_rectangle(words, event)) return false;
    recording_ = script_.records.size();
    script_.records.push_back(std::move(event));
    return true;
}

// The last frame recorded is the one before the stop's; there must be one.
bool Parser::record_stop()
{
    if (!recording_) return fail("record stop with no recording open");
    const RecordEvent& start = script_.records[*recording_];
    const uint64_t first = std::max<uint64_t>(start.frame, 1);
    if (cursor_ <= first)
        return fail("record stop at frame " + std::to_string(cursor_) + " leaves " + quoted(start.path) +
                    " without a frame (it starts at frame " + std::to_string(first) + ")");
    RecordEvent event;
    event.frame = cursor_;
    event.stop = true;
    script_.records.push_back(event);
    recording_.reset();
    return true;
}

bool Parser::cmd_quit(Words&)
{
    if (!script_.quit_frame) script_.quit_frame = cursor_;
    return true;
}

// The bytes of one typed character at its press or its release: Shift's
// make code just before the key's, its break code just after.
size_t typed_bytes(const TypedChar& typed, const Key& shift, bool press, uint8_t* out)
{
    const ScanBytes& key = press ? typed.key->make : typed.key->release;
    const ScanBytes* parts[2] = {&key, nullptr};
    if (typed.shift) {
        parts[0] = press ? &shift.make : &key;
        parts[1] = press ? &key : &shift.release;
    }
    size_t n = 0;
    for (const ScanBytes* part : parts) {
        if (part == nullptr) continue;
        std::memcpy(out + n, part->byte, part->count);
        n += part->count;
    }
    return n;
}

// The keys of the 128 ASCII characters and Shift, looked up once for the
// whole run: a script of many short `type` lines would otherwise pay for
// the table on every line.
struct TypingKeys {
    TypedChar key[128];
    bool typeable[128];
    const Key* shift;
};

const TypingKeys& typing_keys()
{
    static const TypingKeys keys = [] {
        TypingKeys k{};
        for (int c = 0; c < 128; ++c) k.typeable[c] = key_for_char(char(c), k.key[c]);
        k.shift = key_by_name("lshift");
        return k;
    }();
    return keys;
}

// Each character is one tap, two frames apart so that a program polling
// its key table once a frame sees every press and every release. Text of
// any length costs two small events a character.
bool Parser::type(std::string_view text)
{
    if (text.empty()) return fail("type needs the text to type");
    const TypingKeys& keys = typing_keys();
    for (char c : text)
        if (static_cast<unsigned char>(c) >= 128 || !keys.typeable[int(c)])
            return fail("cannot type " + quoted(std::string_view(&c, 1)));
    if (cursor_ + 2 * text.size() - 1 > SCRIPT_MAX_FRAME)
        return fail("type goes past frame " + std::to_string(SCRIPT_MAX_FRAME));
    // Room for all of them at once, rather than growing step by step.
    std::vector<InputEvent>& inputs = script_.inputs;
    const size_t needed = inputs.size() + 2 * text.size();
    if (needed > inputs.capacity()) inputs.reserve(std::max(needed, 2 * inputs.capacity()));
    const Key& shift = *keys.shift;
    uint8_t bytes[2 * sizeof(ScanBytes::byte)];
    // The cursor walks along, so each event lands at the cursor and the
    // releases of earlier taps stay ahead of the first character's.
    // After the last release the cursor stands at its frame.
    for (size_t i = 0; i < text.size(); ++i) {
        if (i > 0) move_cursor(cursor_ + 1);
        const TypedChar& typed = keys.key[int(text[i])];
        scan_codes(cursor_, bytes, typed_bytes(typed, shift, true, bytes));
        move_cursor(cursor_ + 1);
        scan_codes(cursor_, bytes, typed_bytes(typed, shift, false, bytes));
    }
    return true;
}

}  // namespace

bool script_parse(std::string_view text, Script& script, ScriptError& error)
{
    script = Script{};
    Parser parser(script);
    int number = 0;
    while (!text.empty() || number == 0) {
        ++number;
        const size_t end = text.find('\n');
        const std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
        if (!parser.line(line)) {
            error = ScriptError{number, parser.message()};
            script = Script{};
            return false;
        }
    }
    parser.finish();
    return true;
}

// A FIFO would block the open until a writer came, and a device may never
// end: only a regular file is read, and O_NONBLOCK keeps the open itself
// from waiting.
bool script_read_file(const std::string& path, std::string& text, std::string& reason)
{
    const int fd = regular_file_open(path.c_str(), reason);
    if (fd < 0) return false;
    text.clear();
    char buffer[65536];
    ssize_t n = 0;
    while ((n = read(fd, buffer, sizeof buffer)) != 0) {
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            reason = std::strerror(errno);
            close(fd);
            return false;
        }
        text.append(buffer, size_t(n));
    }
    close(fd);
    return true;
}
