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
void write_bytes(std::FILE* out, const std::vector<unsigned char>& bytes)
{
    for (size_t i = 0; i < bytes.size(); ++i)
        std::fprintf(out, "%s%u,", i % 16 == 0 ? "\n    " : " ", unsigned(bytes[i]));
    std::fprintf(out, "\n};\n");
}

void write_screen(std::FILE* out, const char* name, std::vector<unsigned char> bytes)
{
    bytes.push_back(0);
    std::fprintf(out, "\nconst uint8_t %s[%zu] = {", name, bytes.size());
    write_bytes(out, bytes);
    std::fprintf(out, "const int32_t %s_length = %zu;\n", name, bytes.size());
}

void write_font(std::FILE* out, const std::vector<unsigned char>& bytes)
{
    // Only the file is spelled out; the rest of the array is zero anyway.
    std::fprintf(out, "\nuint8_t font_screen[FONT_SCREEN_SIZE] = {");
    write_bytes(out, bytes);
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
    const std::string temporary = std::string(argv[1]) + ".tmp";
    std::FILE* out = std::fopen(temporary.c_str(), "w");
    if (out == nullptr) {
        std::fprintf(stderr, "ktv_embed: cannot write %s\n", argv[1]);
        return 1;
    }
    std::fprintf(out, "// Made by ktv_embed from viewer/art/*.pcx at build time.\n#include \"viewer/art.h\"\n");
    write_screen(out, "panel_pcx", files[0]);
    write_screen(out, "help_pcx", files[1]);
    write_screen(out, "dir_pcx", files[2]);
    write_font(out, files[3]);
    const bool closed = std::fclose(out) == 0;
    if (!closed || std::rename(temporary.c_str(), argv[1]) != 0) {
        std::fprintf(stderr, "ktv_embed: cannot write %s\n", argv[1]);
        std::remove(temporary.c_str());
        return 1;
    }
    return 0;
}
