// The message box of a run that failed without a terminal: see
// failure_box.h. The copy is taken in the C library's streams: glibc's
// stdout and stderr are variables a program may set, and a stream of our
// own there (fopencookie) sees every byte the programs and the host print,
// which it writes on to the same file descriptor, buffered as the stream
// it stands for would be.
#include "host/failure_box.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "host/sdl_library.h"

namespace {

// A run's messages are a few lines; a run that writes on and on keeps its
// last ones, which say how it ended.
constexpr size_t KEPT_MAX = 16 * 1024;
constexpr int KEPT_LINES_SHOWN = 24;

struct Copy {
    int fd;
    std::string kept;
};

Copy output_copy{STDOUT_FILENO, {}};
Copy error_copy{STDERR_FILENO, {}};

// The bytes go on whether or not the descriptor takes them: a run started
// with it closed has its messages all the more for the box.
ssize_t copy_write(void* cookie, const char* data, size_t size)
{
    Copy& copy = *static_cast<Copy*>(cookie);
    copy.kept.append(data, size);
    if (copy.kept.size() > KEPT_MAX) copy.kept.erase(0, copy.kept.size() - KEPT_MAX);
    for (size_t done = 0; done < size;) {
        const ssize_t n = write(copy.fd, data + done, size - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += size_t(n);
    }
    return ssize_t(size);
}

// The stream of `copy` in place of `stream`, buffered as glibc buffers the
// standard streams: standard error not at all, standard output by line on
// a terminal and by block elsewhere.
void copy_stream(std::FILE*& stream, Copy& copy, int mode)
{
    std::FILE* copying = fopencookie(&copy, "w", cookie_io_functions_t{nullptr, copy_write, nullptr, nullptr});
    if (copying == nullptr) return;
    std::setvbuf(copying, nullptr, mode, mode == _IONBF ? 0 : BUFSIZ);
    std::fflush(stream);
    stream = copying;
}

std::string trimmed(const std::string& text)
{
    const size_t first = text.find_first_not_of('\n');
    if (first == std::string::npos) return "";
    return text.substr(first, text.find_last_not_of('\n') - first + 1);
}

// The last lines of `text`, "..." standing for any before them.
std::string last_lines(const std::string& text, int lines)
{
    size_t at = text.size();
    for (int n = 0; n < lines; ++n) {
        at = at == 0 ? std::string::npos : text.rfind('\n', at - 1);
        if (at == std::string::npos) return text;
    }
    return "...\n" + text.substr(at + 1);
}

}  // namespace

bool failure_box_wanted(bool stderr_is_terminal, bool headless) { return !stderr_is_terminal && !headless; }

bool failure_box_due(RunEndCause cause, int status) { return status != 0 && cause != RunEndCause::Signal; }

void failure_box_keep(const std::string& program_name)
{
    copy_stream(stdout, output_copy, isatty(STDOUT_FILENO) ? _IOLBF : _IOFBF);
    copy_stream(stderr, error_copy, _IONBF);
    host_on_run_end([program_name](RunEnd& end) {
        if (failure_box_due(end.cause, run_end_status(end))) failure_box_show(program_name, failure_box_messages());
    });
}

std::string failure_box_messages()
{
    std::fflush(stdout);
    std::fflush(stderr);
    const std::string program = trimmed(output_copy.kept), host = trimmed(error_copy.kept);
    const std::string both = program.empty() || host.empty() ? program + host : program + "\n\n" + host;
    return last_lines(both, KEPT_LINES_SHOWN);
}

void failure_box_show(const std::string& program_name, const std::string& text)
{
    SdlLibrary sdl;
    std::string reason;
    if (!sdl_library_open(SDL_LIBRARY_FILE, sdl, reason)) return;
    sdl.ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, program_name.c_str(), text.c_str(), nullptr);
}
