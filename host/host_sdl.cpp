// The window back end: an SDL2 window showing the monitor's picture in a
// 4:3 rectangle, the user's keyboard as scan codes and the host pointer as
// the mouse. The platform paces time; this only reacts at the edges. SDL is
// loaded when the first window opens (sdl_library.h).

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <functional>
#include <string>

#include "capture/colours.h"
#include "capture/screen_recorder.h"
#include "host/host.h"
#include "host/key_pacer.h"
#include "host/sdl_keys.h"
#include "host/sdl_library.h"

namespace {

constexpr int DEFAULT_HEIGHT_PX = 200;
constexpr int EXIT_NO_DISPLAY = 2;

// The monitor shows every mode in the same 4:3 tube, whatever its rows:
// the largest 4:3 rectangle inside the window, centred.
SDL_Rect picture_rect(int w, int h)
{
    SDL_Rect r;
    if (int64_t(w) * 3 > int64_t(h) * 4) {
        r.h = h;
        r.w = int(int64_t(h) * 4 / 3);
    } else {
        r.w = w;
        r.h = int(int64_t(w) * 3 / 4);
    }
    r.w = std::max(r.w, 1);
    r.h = std::max(r.h, 1);
    r.x = (w - r.w) / 2;
    r.y = (h - r.h) / 2;
    return r;
}

bool same_picture(const pc::ScanFrame& a, const pc::ScanFrame& b)
{
    return a.graphics == b.graphics && a.width == b.width && a.height == b.height &&
           std::memcmp(a.pixels, b.pixels, size_t(a.width) * size_t(a.height)) == 0 &&
           std::memcmp(a.palette, b.palette, sizeof a.palette) == 0;
}

// Wayland needs a runtime directory unless it is handed a socket or a full
// path; without one its library can only fail, and says so on stderr.
bool wayland_reachable()
{
    const char* display = std::getenv("WAYLAND_DISPLAY");
    return std::getenv("XDG_RUNTIME_DIR") != nullptr || std::getenv("WAYLAND_SOCKET") != nullptr ||
           (display != nullptr && display[0] == '/');
}

// The video drivers that can show a window to a person, as SDL's driver
// list. Left to itself SDL falls back on drivers that draw nowhere when no
// display answers, and the program would run on in a window nobody sees
// instead of hearing that there is no display.
std::string visible_video_drivers(const SdlLibrary& sdl)
{
    std::string list;
    for (int i = 0; i < sdl.GetNumVideoDrivers(); ++i) {
        const std::string name = sdl.GetVideoDriver(i);
        if (name == "offscreen" || name == "dummy" || name == "evdev") continue;
        if (name == "wayland" && !wayland_reachable()) continue;
        if (!list.empty()) list += ',';
        list += name;
    }
    return list;
}

bool closes_window(const SDL_Event& event)
{
    return event.type == SDL_QUIT ||
           (event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_CLOSE);
}

int mouse_button_number(uint8_t sdl_button)
{
    switch (sdl_button) {
    case SDL_BUTTON_LEFT: return 0;
    case SDL_BUTTON_RIGHT: return 1;
    case SDL_BUTTON_MIDDLE: return 2;
    default: return -1;
    }
}

class SdlHost final : public pc::HostLink {
public:
    explicit SdlHost(const HostSession& session)
        : program_name_(session.program_name),
          title_(session.title),
          options_(session.options),
          saved_session_(session.saved_session),
          recorder_(session.program_name),
          view_recorder_(session.program_name),
          view_(session.program_view),
          shown_(std::make_unique<pc::ScanFrame>()),
          incoming_(std::make_unique<pc::ScanFrame>())
    {
    }

    ~SdlHost() override { shutdown(); }

    void retrace_start(uint64_t) override { pump_events(); }

    void display_start(uint64_t frame) override
    {
        update_picture();
        recorder_.frame_shown(frame);
        view_recorder_.frame_shown(frame);
    }

    void video_mode_set(uint8_t, bool graphics) override
    {
        if (graphics) open_window();
        else hide_window();
    }

    // A recording the user started is kept, whatever ends the run.
    void run_ending(const RunEnd& end)
    {
        recorder_.stop(end.frame);
        view_recorder_.stop(end.frame);
        shutdown();
    }

private:
    // One line: what failed, then the reason SDL or the loader gives.
    [[noreturn]] void fail_display(const char* what, const std::string& reason)
    {
        std::fprintf(stderr, "%s: %s (%s); use --headless\n", program_name_.c_str(), what, reason.c_str());
        host_end_run(RunEnd{RunEndCause::NoDisplay, EXIT_NO_DISPLAY, pc::frame_count()});
    }

    [[noreturn]] void fail_display(const char* what) { fail_display(what, sdl_.GetError()); }

    void shutdown()
    {
        if (texture_ != nullptr) sdl_.DestroyTexture(texture_);
        if (renderer_ != nullptr) sdl_.DestroyRenderer(renderer_);
        if (window_ != nullptr) sdl_.DestroyWindow(window_);
        texture_ = nullptr;
        renderer_ = nullptr;
        window_ = nullptr;
        if (video_ready_) sdl_.Quit();
        video_ready_ = false;
    }

    // The window keeps its place and size while the program is in text mode,
    // hidden, and comes back when it sets a graphics mode again.
    void open_window()
    {
        if (window_ == nullptr) create_window();
        else sdl_.ShowWindow(window_);
        visible_ = true;
        stale_ = true;
        present();
    }

    void hide_window()
    {
        if (window_ == nullptr) return;
        sdl_.HideWindow(window_);
        visible_ = false;
    }

    void create_window()
    {
        // SDL comes up only here: a run that never leaves text mode needs
        // no display. A driver the user names in SDL_VIDEODRIVER is theirs.
        std::string reason;
        if (!sdl_library_open(SDL_LIBRARY_FILE, sdl_, reason)) fail_display("no display", reason);
        if (std::getenv("SDL_VIDEODRIVER") == nullptr) {
            const std::string drivers = visible_video_drivers(sdl_);
            if (drivers.empty()) fail_display("no display", "no video driver can show a window");
            if (!sdl_.SetHint(SDL_HINT_VIDEODRIVER, drivers.c_str())) fail_display("no display");
        }
        // The host's own handlers end a run on SIGINT and SIGTERM (signals.h);
        // SDL's would turn them into a closed window, status 0.
        sdl_.SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
        if (sdl_.InitSubSystem(SDL_INIT_VIDEO) != 0) fail_display("no display");
        video_ready_ = true;
        sdl_.SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
        int w = 0, h = 0;
        default_window_size(w, h);
        Uint32 flags = SDL_WINDOW_RESIZABLE;
        if (options_.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
        window_ = sdl_.CreateWindow(title_.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h, flags);
        if (window_ == nullptr) fail_display("cannot open a window");
        // No vsync: the platform paces the frames.
        renderer_ = sdl_.CreateRenderer(window_, -1, 0);
        if (renderer_ == nullptr) fail_display("cannot draw in the window");
        texture_ = sdl_.CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                                     pc::SCAN_MAX_WIDTH_PX, pc::SCAN_MAX_HEIGHT_PX);
        if (texture_ == nullptr) fail_display("cannot draw in the window");
        sdl_.ShowCursor(SDL_DISABLE);
    }

    // --scale N, or the largest whole multiple of 320 x 240 that fits.
    void default_window_size(int& w, int& h) const
    {
        int scale = options_.scale;
        if (scale == 0) {
            SDL_Rect usable{0, 0, pc::SCAN_MAX_WIDTH_PX, pc::SCAN_MAX_HEIGHT_PX};
            sdl_.GetDisplayUsableBounds(0, &usable);
            scale = std::max(1, std::min(usable.w / pc::SCAN_MAX_WIDTH_PX, usable.h / pc::SCAN_MAX_HEIGHT_PX));
        }
        w = scale * pc::SCAN_MAX_WIDTH_PX;
        h = scale * pc::SCAN_MAX_HEIGHT_PX;
    }

    void toggle_fullscreen()
    {
        const bool full = (sdl_.GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN) != 0;
        sdl_.SetWindowFullscreen(window_, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
        present();
    }

    // A program presenting the same frame 70 times a second must cost the
    // host next to nothing: convert, upload and present only what changed.
    void update_picture()
    {
        if (!visible_) return;
        if (!pc::picture_changed() && !stale_) return;
        pc::scanout(*incoming_);
        if (!stale_ && same_picture(*incoming_, *shown_)) return;
        std::swap(incoming_, shown_);
        stale_ = false;
        upload();
        present();
    }

    void upload()
    {
        const pc::ScanFrame& frame = *shown_;
        if (!frame.graphics) return;
        FrameColours colours;
        colours_of(frame, colours);
        uint32_t argb[256];
        for (int i = 0; i < 256; ++i)
            argb[i] = 0xFF000000u | uint32_t(colours.rgb[i][0]) << 16 | uint32_t(colours.rgb[i][1]) << 8 |
                      colours.rgb[i][2];
        void* pixels = nullptr;
        int pitch = 0;
        if (sdl_.LockTexture(texture_, nullptr, &pixels, &pitch) != 0) return;
        for (int y = 0; y < frame.height; ++y) {
            auto* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(pixels) + size_t(y) * size_t(pitch));
            const uint8_t* src = frame.pixels + size_t(y) * size_t(frame.width);
            for (int x = 0; x < frame.width; ++x) row[x] = argb[src[x]];
        }
        sdl_.UnlockTexture(texture_);
    }

    void present()
    {
        if (renderer_ == nullptr || !visible_) return;
        sdl_.SetRenderDrawColor(renderer_, 0, 0, 0, 255);
        sdl_.RenderClear(renderer_);
        const pc::ScanFrame& frame = *shown_;
        if (frame.graphics && !stale_) {
            int w = 0, h = 0;
            sdl_.GetRendererOutputSize(renderer_, &w, &h);
            const SDL_Rect source{0, 0, frame.width, frame.height};
            const SDL_Rect target = picture_rect(w, h);
            sdl_.RenderCopy(renderer_, texture_, &source, &target);
        }
        sdl_.RenderPresent(renderer_);
    }

    // Each key and each mouse button changes at most once a frame, so that
    // a quick tap or click is seen down for a frame and up for the next;
    // what has to wait for that waits in order, with everything behind it.
    // Closing the window waits for nothing.
    void pump_events()
    {
        if (!video_ready_) return;
        key_pacer_.start_frame();
        button_pacer_.start_frame();
        SDL_Event event;
        while (sdl_.PollEvent(&event)) {
            if (closes_window(event)) host_end_run(RunEnd{RunEndCause::WindowClosed, 0, pc::frame_count()});
            waiting_.push_back(event);
        }
        while (!waiting_.empty() && may_deliver(waiting_.front())) {
            event = waiting_.front();
            waiting_.pop_front();
            handle(event);
        }
    }

    bool may_deliver(const SDL_Event& event)
    {
        switch (event.type) {
        case SDL_KEYDOWN:
        case SDL_KEYUP: return key_pacer_.may_deliver(event.key.keysym.scancode, event.type == SDL_KEYDOWN);
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            return button_pacer_.may_deliver(event.button.button, event.type == SDL_MOUSEBUTTONDOWN);
        default: return true;
        }
    }

    void handle(const SDL_Event& event)
    {
        switch (event.type) {
        case SDL_WINDOWEVENT: window_event(event.window); break;
        case SDL_KEYDOWN:
        case SDL_KEYUP: key_event(event.key); break;
        case SDL_MOUSEMOTION: pointer_moved(event.motion.x, event.motion.y); break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: button_event(event.button); break;
        default: break;
        }
    }

    void window_event(const SDL_WindowEvent& event)
    {
        switch (event.event) {
        case SDL_WINDOWEVENT_EXPOSED:
        case SDL_WINDOWEVENT_SIZE_CHANGED:
        case SDL_WINDOWEVENT_RESTORED: present(); break;
        default: break;
        }
    }

    void key_event(const SDL_KeyboardEvent& event)
    {
        const bool down = event.type == SDL_KEYDOWN;
        if (event.keysym.scancode == SDL_SCANCODE_RETURN && alt_enter(event, down)) return;
        if (event.keysym.scancode == SDL_SCANCODE_F12) {
            record_key(event, down);
            return;
        }
        if (!visible_) return;
        const Key* key = sdl_key_by_scancode(event.keysym.scancode);
        if (key == nullptr) return;
        // SDL's auto-repeat comes as another key down: the keyboard sends the
        // make code again, as a held key does.
        const ScanBytes& bytes = down ? key->make : key->release;
        if (bytes.count > 0) pc::kbc_push(bytes.byte, bytes.count);
    }

    // Alt+Enter belongs to the window: neither the Enter make that toggles
    // nor its repeats and release reach the program.
    bool alt_enter(const SDL_KeyboardEvent& event, bool down)
    {
        if (down && !enter_taken_ && (event.keysym.mod & KMOD_ALT) != 0) {
            enter_taken_ = true;
            if (window_ != nullptr) toggle_fullscreen();
            return true;
        }
        if (!enter_taken_) return false;
        if (!down) enter_taken_ = false;
        return true;
    }

    // F12 belongs to the window, as Alt+Enter does: a press starts or stops
    // a recording of the display, with Shift one of the program's view; its
    // repeats and release go nowhere. Shift itself is the program's, as
    // Alt is.
    void record_key(const SDL_KeyboardEvent& event, bool down)
    {
        if (!down || event.repeat != 0) return;
        const uint64_t frame = pc::frame_count();
        if ((event.keysym.mod & KMOD_SHIFT) == 0) {
            const int rows = shown_->graphics ? shown_->height : DEFAULT_HEIGHT_PX;
            toggle_recording(frame, recorder_, [&] { recorder_.toggle(frame); }, "F12",
                             GifRegion{0, 0, pc::SCAN_MAX_WIDTH_PX, rows}, SCREEN_RECORDING_SCALE);
        } else if (view_.width > 0) {
            toggle_recording(frame, view_recorder_, [&] { view_recorder_.toggle_view(frame, view_); }, "Shift+F12",
                             view_, VIEW_RECORDING_SCALE);
        } else {
            std::fprintf(stderr, "%s: no view to record (F12 records the display)\n", program_name_.c_str());
        }
    }

    // One of the window's recordings started or stopped by `toggle`. A saved
    // session says where it began and ended, and the script lines that
    // record the same frames of a replay.
    void toggle_recording(uint64_t frame, const ScreenRecorder& recorder, const std::function<void()>& toggle,
                          const std::string& key, const GifRegion& region, int scale)
    {
        const bool was_recording = recorder.recording();
        toggle();
        if (saved_session_ == nullptr || recorder.recording() == was_recording) return;
        if (!recorder.recording()) {
            saved_session_->note(frame, key + ": the window's recording ends here, as would: record stop");
            return;
        }
        saved_session_->note(frame, key + ": the window records " + recorder.path() + " from here, as would: record FILE " +
                                        std::to_string(region.x) + " " + std::to_string(region.y) + " " +
                                        std::to_string(region.width) + " " + std::to_string(region.height) + " " +
                                        std::to_string(scale));
    }

    // The host pointer maps absolutely: its place in the picture rectangle
    // is the place on the screen, clamped to the picture.
    void pointer_moved(int x, int y)
    {
        if (window_ == nullptr || !visible_) return;
        int w = 0, h = 0;
        sdl_.GetWindowSize(window_, &w, &h);
        const SDL_Rect r = picture_rect(w, h);
        const int rows = shown_->graphics ? shown_->height : DEFAULT_HEIGHT_PX;
        const int sx = int(int64_t(x - r.x) * pc::SCAN_MAX_WIDTH_PX / r.w);
        const int sy = int(int64_t(y - r.y) * rows / r.h);
        pc::mouse_host_move(std::clamp(sx, 0, pc::SCAN_MAX_WIDTH_PX - 1), std::clamp(sy, 0, rows - 1));
    }

    void button_event(const SDL_MouseButtonEvent& event)
    {
        const int button = mouse_button_number(event.button);
        if (button < 0 || !visible_) return;
        pointer_moved(event.x, event.y);
        pc::mouse_host_button(button, event.type == SDL_MOUSEBUTTONDOWN);
    }

    SdlLibrary sdl_;  // empty until the first window opens
    KeyPacer key_pacer_;
    KeyPacer button_pacer_;  // the mouse buttons, by SDL's numbers
    std::deque<SDL_Event> waiting_;  // host events held for a later frame
    std::string program_name_;
    std::string title_;
    HostOptions options_;
    SessionWriter* saved_session_;             // --save-script's, or nullptr
    ScreenRecorder recorder_;                  // F12's
    ScreenRecorder view_recorder_;             // Shift+F12's
    GifRegion view_;                           // the program's view
    std::unique_ptr<pc::ScanFrame> shown_;     // what the window shows
    std::unique_ptr<pc::ScanFrame> incoming_;  // the latest scanout
    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    SDL_Texture* texture_ = nullptr;
    bool video_ready_ = false;
    bool visible_ = false;
    bool stale_ = true;         // the texture does not hold the current picture
    bool enter_taken_ = false;  // Enter went to Alt+Enter until its release
};

}  // namespace

std::unique_ptr<pc::HostLink> host_sdl_create(const HostSession& session)
{
    auto window = std::make_unique<SdlHost>(session);
    host_on_run_end([host = window.get()](const RunEnd& end) { host->run_ending(end); });
    return window;
}
