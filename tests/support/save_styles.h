// Stand-ins for a paint program saving the sheet: each of the ways real
// editors write a file.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

// Writes the bytes through fopen's `mode`, and cuts the file after them.
inline void write_with_mode(const std::string& path, const std::string& bytes, const char* mode)
{
    std::FILE* f = std::fopen(path.c_str(), mode);
    ASSERT_NE(f, nullptr) << path;
    ASSERT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), f), bytes.size());
    ASSERT_EQ(std::fflush(f), 0);
    ASSERT_EQ(ftruncate(fileno(f), off_t(bytes.size())), 0);
    ASSERT_EQ(std::fclose(f), 0);
}

// The ways editors save, each leaving `bytes` in the file at `path`.
struct SaveStyle {
    const char* name;
    void (*save)(const std::string& path, const std::string& bytes);
};

// Named so in test names and messages.
inline void PrintTo(const SaveStyle& style, std::ostream* out) { *out << style.name; }

inline const std::vector<SaveStyle>& save_styles()
{
    static const std::vector<SaveStyle> styles = {
        {"InPlace", [](const std::string& path, const std::string& bytes) { write_with_mode(path, bytes, "r+b"); }},
        {"Truncated", [](const std::string& path, const std::string& bytes) { write_with_mode(path, bytes, "wb"); }},
        {"RenamedOver",
         [](const std::string& path, const std::string& bytes) {
             write_with_mode(path + ".tmp", bytes, "wb");
             ASSERT_EQ(std::rename((path + ".tmp").c_str(), path.c_str()), 0);
         }},
        {"DeletedAndCreated",
         [](const std::string& path, const std::string& bytes) {
             ASSERT_EQ(std::remove(path.c_str()), 0);
             write_with_mode(path, bytes, "wb");
         }},
    };
    return styles;
}
