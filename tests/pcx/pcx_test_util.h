// Byte builders and file helpers shared by the PCX tests.
#pragma once

#include <dirent.h>
#include <ftw.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "pcx/pcx.h"
#include "support/child_process.h"

using Bytes = std::vector<uint8_t>;

// What the loader tells the host, caught here once catch_reports set it up
// (with no entries of a program's own, no tiles, no grid): each report a
// line.
inline std::string& caught_refusals()
{
    static std::string caught;
    return caught;
}

inline std::string& caught_notes()
{
    static std::string caught;
    return caught;
}

inline void catch_reports(PcxLoadSetup setup = {})
{
    setup.report.refused = [](const char* reason) { caught_refusals() += std::string(reason) + "\n"; };
    setup.report.note = [](const char* text) { caught_notes() += std::string(text) + "\n"; };
    caught_refusals().clear();
    caught_notes().clear();
    pcx_load_setup(&setup);
}

inline Bytes repeat(uint8_t value, size_t n) { return Bytes(n, value); }

inline Bytes cat(std::initializer_list<Bytes> parts)
{
    Bytes out;
    for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

// A version 5, 8-bit, one-plane header for a width x height window at (xmin, ymin).
inline PcxHeader test_header(int width, int height, int xmin = 0, int ymin = 0)
{
    PcxHeader h;
    std::memset(&h, 0, sizeof h);
    h.manufacturer = 10;
    h.version = 5;
    h.encoding = 1;
    h.bits_per_pixel = 8;
    h.xmin = int16_t(xmin);
    h.ymin = int16_t(ymin);
    h.xmax = int16_t(xmin + width - 1);
    h.ymax = int16_t(ymin + height - 1);
    h.planes = 1;
    h.bytes_per_line = uint16_t(width);
    return h;
}

inline Bytes header_bytes(const PcxHeader& h)
{
    const uint8_t* p = reinterpret_cast<const uint8_t*>(&h);
    return Bytes(p, p + sizeof h);
}

// 768 palette bytes in 8-bit values, all below C0h so that they also read
// as single pixels when a decoder runs into them.
inline Bytes test_palette_bytes()
{
    Bytes p(768);
    for (size_t i = 0; i < p.size(); ++i) p[i] = uint8_t((i * 7) % 0xC0);
    return p;
}

// A whole PCX file: header, data, marker and palette.
inline Bytes pcx_file_bytes(const PcxHeader& h, const Bytes& data, uint8_t marker = 0x0C,
                            const Bytes& palette = test_palette_bytes())
{
    return cat({header_bytes(h), data, Bytes{marker}, palette});
}

// A fresh directory for a test's files; all of them go when the process ends.
inline std::string new_temp_dir()
{
    struct Made {
        std::vector<std::string> dirs;
        ~Made()
        {
            const auto remove_entry = [](const char* path, const struct stat*, int, FTW*) { return ::remove(path); };
            for (const std::string& dir : dirs) nftw(dir.c_str(), remove_entry, 8, FTW_DEPTH | FTW_PHYS);
        }
    };
    static Made made;
    made.dirs.push_back(make_temp_dir("pcx"));
    return made.dirs.back();
}

inline void write_bytes(const std::string& path, const Bytes& bytes)
{
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

inline Bytes read_bytes(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// Names in a directory, "." and ".." left out.
inline std::vector<std::string> dir_entries(const std::string& dir)
{
    std::vector<std::string> names;
    if (DIR* d = opendir(dir.c_str())) {
        while (const dirent* e = readdir(d))
            if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0) names.push_back(e->d_name);
        closedir(d);
    }
    return names;
}

// Open file descriptors of this process: a load that forgets to close shows here.
inline size_t open_fd_count() { return dir_entries("/proc/self/fd").size(); }

// An empty record whose palette holds a mark, to see what a call touches.
inline PcxImage marked_image(uint8_t mark = 0x2A)
{
    PcxImage image = {};
    std::memset(image.palette.rgb, mark, sizeof image.palette.rgb);
    return image;
}

// Bytes of address space the process holds now, from /proc/self/statm.
inline rlim_t address_space_in_use()
{
    std::ifstream statm("/proc/self/statm");
    rlim_t pages = 0;
    statm >> pages;
    return pages * rlim_t(sysconf(_SC_PAGESIZE));
}

// Lowers one resource limit for the life of the object.
struct ScopedLimit {
    int resource;
    rlimit saved;
    ScopedLimit(int which, rlim_t soft) : resource(which)
    {
        getrlimit(resource, &saved);
        rlimit lowered = saved;
        lowered.rlim_cur = soft;
        setrlimit(resource, &lowered);
    }
    ~ScopedLimit() { setrlimit(resource, &saved); }
};
