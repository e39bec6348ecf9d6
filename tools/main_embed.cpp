// ktv_embed: turns the built-in pictures into the byte arrays of
// viewer/art.h, as one C++ source file for the build.
//
//   ktv_embed OUT.cpp PANEL.pcx HELP.pcx DIR.pcx FONT.pcx
//
// A screen's array is its file plus one zero byte, its length the file's
// length plus one; the font sheet fills a 64000-byte array, zeros after it.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/whole_file.h"

namespace {

constexpr size_t FONT_SCREEN_SIZE = 64000;

bool read_file(const char* path, std::vector<unsigned char>& bytes)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

// The bytes as a brace list, sixteen to a line.
void put_bytes(std::string& out, const std::vector<unsigned char>& bytes)
{
    for (size_t i = 0; i < bytes.size(); ++i) {
        out += i % 16 == 0 ? "\n    " : " ";
        out += std::to_string(unsigned(bytes[i])) + ",";
    }
    out += "\n};\n";
}

void put_screen(std::string& out, const char* name, std::vector<unsigned char> bytes)
{
    bytes.push_back(0);
    const std::string length = std::to_string(bytes.size());
    out += std::string("\nconst uint8_t ") + name + "[" + length + "] = {";
    put_bytes(out, bytes);
    out += std::string("const int32_t ") + name + "_length = " + length + ";\n";
}

void put_font(std::string& out, const std::vector<unsigned char>& bytes)
{
    // Only the file is spelled out; the rest of the array is zero anyway.
    out += "\nuint8_t font_screen[FONT_SCREEN_SIZE] = {";
    put_bytes(out, bytes);
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 6) {
        std::fprintf(stderr, "usage: ktv_embed OUT.cpp PANEL.pcx HELP.pcx DIR.pcx FONT.pcx\n");
        return 2;
    }
    std::vector<unsigned char> files[4];
    for (int i = 0; i < 4; ++i)
        if (!read_file(argv[2 + i], files[i])) {
            std::fprintf(stderr, "ktv_embed: cannot read %s\n", argv[2 + i]);
            return 1;
        }
    if (files[3].size() > FONT_SCREEN_SIZE) {
        std::fprintf(stderr, "ktv_embed: %s is larger than the font array\n", argv[5]);
        return 1;
    }
    std::string out = "// Made by ktv_embed from viewer/art/*.pcx at build time.\n#include \"viewer/art.h\"\n";
    put_screen(out, "panel_pcx", files[0]);
    put_screen(out, "help_pcx", files[1]);
    put_screen(out, "dir_pcx", files[2]);
    put_font(out, files[3]);
    // A build stopped half way must not leave a source that looks whole.
    std::string reason;
    if (!whole_file_write(argv[1], out.data(), out.size(), reason)) {
        std::fprintf(stderr, "ktv_embed: cannot write %s: %s\n", argv[1], reason.c_str());
        return 1;
    }
    return 0;
}
