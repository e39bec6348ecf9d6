/*
 * Decodes GIFs with two outside programs, ffmpeg and Chromium, and gives both results in the same
 * form: RGB frames with their durations in seconds. ffmpeg_decode runs ffprobe and ffmpeg on one
 * file and checks that size, frame times and pixel bytes agree. chromium_decode serves a page from
 * a loopback PageServer on a second thread; the page decodes the GIFs by script and posts one
 * binary body, which parse_result unpacks. The server is stopped and its result read only after
 * the browser has ended. Failures come back as false with a reason.
 */
#include "support/gif_decoders.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <sstream>
#include <thread>

#include "support/child_process.h"
#include "support/png_read.h"

namespace {

// Applies to each program run, so ffmpeg_decode, with three runs, can take up to 270 seconds.
constexpr double DECODER_TIMEOUT_S = 90;

// The page Chromium loads: it fetches each GIF, decodes every frame with
// ImageDecoder, draws it to get its pixels, and posts them all back as one
// body: per GIF its frame count, then per frame width, height, duration in
// microseconds (32-bit words) and the RGBA pixels; or "error ..." when the
// browser refused. The image of /wait is answered only once the result is
// in, so the page's load, and with it --dump-dom and the browser, waits.
const char PAGE_HEAD[] = "<!doctype html><html><body><img src=\"/wait\"><script>const COUNT = ";
// Follows the number of GIFs, so the script begins with, say, "const COUNT = 2;". The frame count
// is read only after decoder.completed, when it can no longer grow. On an error the parts gathered
// so far are dropped, so that the body starts with "error ", which parse_result looks for.
const char PAGE_TAIL[] = R"(;
(async () => {
  const parts = [];
  const word = (n) => new Uint32Array([n]);
  try {
    for (let g = 0; g < COUNT; ++g) {
      const data = await (await fetch("/" + g + ".gif")).arrayBuffer();
      const decoder = new ImageDecoder({data, type: "image/gif"});
      await decoder.tracks.ready;
      await decoder.completed;
      const count = decoder.tracks.selectedTrack.frameCount;
      parts.push(word(count));
      for (let i = 0; i < count; ++i) {
        const {image} = await decoder.decode({frameIndex: i});
        const w = image.displayWidth, h = image.displayHeight;
        const canvas = new OffscreenCanvas(w, h);
        const context = canvas.getContext("2d");
        context.drawImage(image, 0, 0);
        const pixels = context.getImageData(0, 0, w, h).data;
        parts.push(word(w), word(h), word(Math.round(image.duration ?? 0)), new Uint8Array(pixels.buffer));
        image.close();
      }
      decoder.close();
    }
  } catch (e) {
    parts.length = 0;
    parts.push(new TextEncoder().encode("error " + e));
  }
  await fetch("/result", {method: "POST", body: new Blob(parts)});
})();
</script></body></html>)";

bool all_written(int fd, const std::string& bytes)
{
    // write may take fewer bytes than asked, so each round goes on from where the last one
    // stopped.
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        if (n <= 0) return false;
        done += size_t(n);
    }
    return true;
}

// Sends one complete answer and closes the descriptor, so the caller must not use or keep fd
// afterwards. Each connection carries a single request.
void respond(int fd, const char* status, const char* type, const std::string& body)
{
    std::ostringstream head;
    head << "HTTP/1.1 " << status << "\r\nContent-Type: " << type << "\r\nContent-Length: " << body.size()
         << "\r\nCache-Control: no-store\r\nConnection: close\r\n\r\n";
    all_written(fd, head.str() + body);
    close(fd);
}

// A loopback server for one browser's visit: the page, the GIFs, the held
// image, and the result.
class PageServer {
public:
    explicit PageServer(std::vector<std::string> gifs) : gifs_(std::move(gifs)) {}
    ~PageServer()
    {
        for (const Connection& c : connections_) close(c.fd);
        if (listener_ >= 0) close(listener_);
    }

    // The port it listens on, 0 when it cannot.
    int open_port()
    {
        // Close-on-exec keeps the socket out of the browser, which run_child starts from this same
        // process.
        listener_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        // The port stays 0 in the zeroed address, so the system picks a free one and getsockname
        // reads back which.
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (listener_ < 0 || bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            listen(listener_, 16) != 0 || getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            return 0;
        return ntohs(address.sin_port);
    }

    // Until the result is in and the held image answered, or `stop`.
    void serve(const std::atomic<bool>& stop)
    {
        // `stop` covers a browser that ends without posting a result; otherwise the loop would
        // wait for ever.
        while (!stop && !(has_result_ && held_.empty())) {
            std::vector<pollfd> fds{{listener_, POLLIN, 0}};
            for (const Connection& c : connections_) fds.push_back({c.fd, POLLIN, 0});
            // The 50 ms limit is how long a change of `stop` can go unnoticed while nothing
            // arrives.
            if (poll(fds.data(), fds.size(), 50) <= 0) continue;
            // Collects the connections that stay open. fds[0] is the listener and fds[i] belongs
            // to connections_[i - 1], so connections_ must keep its order and length until the
            // loop is through; a newly accepted one therefore goes into this list.
            std::vector<Connection> open;
            for (size_t i = 1; i < fds.size(); ++i) {
                Connection& c = connections_[i - 1];
                // A connection without events is kept without calling take_request, whose read
                // could block.
                if ((fds[i].revents & (POLLIN | POLLHUP | POLLERR)) == 0 || take_request(c)) open.push_back(c);
            }
            if ((fds[0].revents & POLLIN) != 0) {
                const int fd = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
                if (fd >= 0) open.push_back({fd, {}});
            }
            connections_ = std::move(open);
        }
    }

    // This and result() take no lock, so read them only once the thread running serve has been
    // joined.
    bool has_result() const { return has_result_; }
    const std::string& result() const { return result_; }

private:
    struct Connection {
        int fd;
        std::string in;
    };

    // Reads what has come; answers a whole request. True while the
    // connection stays open.
    bool take_request(Connection& c)
    {
        char buffer[65536];
        const ssize_t n = read(c.fd, buffer, sizeof buffer);
        if (n <= 0) {
            close(c.fd);
            return false;
        }
        c.in.append(buffer, size_t(n));
        const size_t head_end = c.in.find("\r\n\r\n");
        // The blank line that ends the header has not come yet; what was read stays in c.in for
        // the next call.
        if (head_end == std::string::npos) return true;
        std::istringstream head(c.in.substr(0, head_end));
        std::string method, path, line;
        head >> method >> path;
        size_t length = 0;
        // The first line read here is the rest of the request line, which matches neither
        // spelling. "Content-Length:" has 15 characters, and stoul skips the space after it and
        // stops at the carriage return. Without such a header the length stays 0, as for a GET.
        while (std::getline(head, line))
            if (line.rfind("Content-Length:", 0) == 0 || line.rfind("content-length:", 0) == 0)
                length = std::stoul(line.substr(15));
        // The 4 is the blank line's "\r\n\r\n"; a large posted body takes many reads to get past
        // this check.
        if (c.in.size() < head_end + 4 + length) return true;
        answer(c.fd, method, path, c.in.substr(head_end + 4, length));
        // False although the socket may still be open: answer has either closed it or moved it to
        // held_, and connections_ must not keep it in both cases.
        return false;
    }

    void answer(int fd, const std::string& method, const std::string& path, const std::string& body)
    {
        if (method == "GET" && path == "/") {
            respond(fd, "200 OK", "text/html", PAGE_HEAD + std::to_string(gifs_.size()) + PAGE_TAIL);
        } else if (method == "GET" && path == "/wait") {
            // No answer yet: the open request keeps the page's load event from firing.
            held_.push_back(fd);
        } else if (method == "POST" && path == "/result") {
            result_ = body;
            has_result_ = true;
            respond(fd, "200 OK", "text/plain", "");
            // With the image answered, the page finishes loading, and the browser can print its
            // DOM and exit.
            for (int held : held_) respond(held, "204 No Content", "image/gif", "");
            held_.clear();
        } else {
            // The shortest GIF path, "/0.gif", has 6 characters; anything shorter gets an index
            // past the end and so a 404.
            const size_t n = path.size() > 5 ? std::strtoul(path.c_str() + 1, nullptr, 10) : gifs_.size();
            // Comparing with the rebuilt name turns away paths that merely start with a number:
            // "/01.gif" reads as 1 but is not "/1.gif".
            if (method == "GET" && n < gifs_.size() && path == "/" + std::to_string(n) + ".gif")
                respond(fd, "200 OK", "image/gif", gifs_[n]);
            else
                respond(fd, "404 Not Found", "text/plain", "");
        }
    }

    std::vector<std::string> gifs_;
    int listener_ = -1;
    std::vector<Connection> connections_;
    std::vector<int> held_;
    std::string result_;
    // Kept apart from result_ because a posted body can be empty, as it is for a visit with no
    // GIFs.
    bool has_result_ = false;
};

// The words are in the machine's own byte order, as the script's Uint32Array wrote them on the
// same machine. The caller must have checked that 4 bytes are left at `at`.
uint32_t word_at(const std::string& bytes, size_t at)
{
    uint32_t w;
    std::memcpy(&w, bytes.data() + at, 4);
    return w;
}

// The posted body, GIF by GIF; false when it is short or says "error".
bool parse_result(const std::string& body, size_t gifs, std::vector<DecodedGif>& out, std::string& reason)
{
    if (body.rfind("error ", 0) == 0) {
        reason = "Chromium: " + body.substr(6);
        return false;
    }
    size_t at = 0;
    for (size_t g = 0; g < gifs; ++g) {
        DecodedGif gif;
        // Each break leaves `out` shorter than `gifs`, so the check at the end reports the body as
        // cut short.
        if (at + 4 > body.size()) break;
        const uint32_t count = word_at(body, at);
        at += 4;
        // A frame of 2 x 1 pixels takes 12 bytes of words and 8 of RGBA, so a GIF holding just
        // that frame takes 4 + 20 = 24 bytes.
        for (uint32_t i = 0; i < count && at + 12 <= body.size(); ++i) {
            // Overwritten for each frame, so the GIF ends up with the size of its last one.
            gif.width = int(word_at(body, at));
            gif.height = int(word_at(body, at + 4));
            // Microseconds to seconds: 100000 becomes 0.1.
            const double seconds = word_at(body, at + 8) / 1e6;
            at += 12;
            const size_t pixels = size_t(gif.width) * size_t(gif.height);
            if (at + 4 * pixels > body.size()) break;
            DecodedFrame frame;
            frame.seconds = seconds;
            frame.rgb.reserve(3 * pixels);
            // Copies the first three bytes of every four, leaving out alpha.
            for (size_t p = 0; p < pixels; ++p)
                frame.rgb.insert(frame.rgb.end(), body.begin() + long(at + 4 * p), body.begin() + long(at + 4 * p + 3));
            at += 4 * pixels;
            gif.frames.push_back(std::move(frame));
        }
        if (gif.frames.size() != count) break;
        out.push_back(std::move(gif));
    }
    // Left-over bytes fail as well, since they mean that counts and data do not match.
    if (out.size() == gifs && at == body.size()) return true;
    reason = "Chromium's result is cut short";
    return false;
}

}  // namespace

// Returns the reason to give when a program is missing, or an empty string when both are there.
std::string ffmpeg_missing()
{
    if (find_on_path("ffmpeg").empty() || find_on_path("ffprobe").empty())
        return "ffmpeg is not installed (make deps installs it)";
    return "";
}

std::string chromium_missing()
{
    return find_on_path("chromium").empty() ? "chromium is not installed (make deps installs it)" : "";
}

bool ffmpeg_decode(const std::string& path, DecodedGif& out, std::string& reason)
{
    out = DecodedGif{};
    ChildOptions options;
    options.timeout_s = DECODER_TIMEOUT_S;
    const std::string ffprobe = find_on_path("ffprobe");
    const ChildResult size = run_child({ffprobe, "-v", "error", "-select_streams", "v", "-show_entries",
                                        "stream=width,height", "-of", "csv=p=0", path}, options);
    const ChildResult times = run_child({ffprobe, "-v", "error", "-select_streams", "v", "-show_entries",
                                         "frame=pkt_duration_time,duration_time", "-of", "csv=p=0", path}, options);
    // Passthrough writes each decoded frame once, instead of repeating or dropping frames for a
    // constant rate; otherwise the bytes would not match ffprobe's list of frames.
    const ChildResult pixels = run_child({find_on_path("ffmpeg"), "-v", "error", "-i", path, "-f", "rawvideo", "-pix_fmt", "rgb24",
                                          "-fps_mode", "passthrough", "-"}, options);
    for (const ChildResult* r : {&size, &times, &pixels})
        if (r->status != 0) {
            reason = "ffmpeg failed (status " + std::to_string(r->status) + "): " + r->err;
            return false;
        }
    char comma = 0;
    // Reads output of the form "37,21", with the comma going into a variable of its own.
    std::istringstream(size.out) >> out.width >> comma >> out.height;
    const size_t frame_bytes = size_t(out.width) * size_t(out.height) * 3;
    std::istringstream lines(times.out);
    std::string line;
    std::vector<double> seconds;
    while (std::getline(lines, line)) {
        // Versions differ in which of the two fields they fill.
        std::istringstream fields(line);
        std::string field;
        // Takes the first usable field of the line and skips the rest, so "N/A,0.100000" counts as
        // one frame of 0.1 s. A line with no usable field adds no frame.
        while (std::getline(fields, field, ','))
            if (!field.empty() && field != "N/A") {
                seconds.push_back(std::stod(field));
                break;
            }
    }
    // For 37 x 21 a frame is 37 * 21 * 3 = 2331 bytes, and three frames must give 6993. This also
    // guarantees that the slices cut below stay inside the output.
    if (frame_bytes == 0 || pixels.out.size() != frame_bytes * seconds.size()) {
        reason = "ffmpeg gave " + std::to_string(pixels.out.size()) + " bytes for " + std::to_string(seconds.size()) +
                 " frames of " + std::to_string(out.width) + " x " + std::to_string(out.height);
        return false;
    }
    for (size_t i = 0; i < seconds.size(); ++i) {
        const auto* first = reinterpret_cast<const uint8_t*>(pixels.out.data()) + i * frame_bytes;
        out.frames.push_back({std::vector<uint8_t>(first, first + frame_bytes), seconds[i]});
    }
    return true;
}

bool chromium_decode(const std::vector<std::string>& paths, std::vector<DecodedGif>& out, std::string& reason)
{
    out.clear();
    std::vector<std::string> gifs;
    for (const std::string& p : paths) gifs.push_back(file_bytes(p));
    PageServer server(gifs);
    // The socket listens before the browser starts, so an early connection queues until the thread
    // accepts it.
    const int port = server.open_port();
    if (port == 0) {
        reason = std::string("no loopback port: ") + std::strerror(errno);
        return false;
    }
    std::atomic<bool> stop{false};
    std::thread serving([&] { server.serve(stop); });
    // The new profile directory keeps settings and caches of earlier runs out of this one.
    std::vector<std::string> argv = {find_on_path("chromium"), "--headless", "--disable-gpu", "--disable-quic",
                                     "--no-first-run", "--disable-background-networking",
                                     "--disable-component-update", "--disable-sync",
                                     "--user-data-dir=" + make_temp_dir("chromium-profile")};
    // Chromium's sandbox will not start for root.
    if (geteuid() == 0) argv.push_back("--no-sandbox");
    // Makes the browser print the page and exit once it has loaded, which the held image puts off
    // until the result is in.
    argv.push_back("--dump-dom");
    argv.push_back("http://127.0.0.1:" + std::to_string(port) + "/");
    ChildOptions options;
    options.timeout_s = DECODER_TIMEOUT_S;
    const ChildResult browser = run_child(argv, options);
    // The order matters: `stop` releases a server that got no result, and the join must come
    // before has_result and result are read.
    stop = true;
    serving.join();
    if (!server.has_result()) {
        reason = "Chromium posted no result (status " + std::to_string(browser.status) + "): " +
                 browser.err.substr(0, 2000);
        return false;
    }
    return parse_result(server.result(), paths.size(), out, reason);
}
