#include "pcx/pcx.h"

#include <cstdio>
#include <string>

#include "pcx/png_sheet.h"
#include "platform/regular_file.h"

// ---------------------------------------------------------------- module state

static FILE* pcx_file = nullptr;  // the file pcx_load reads
static uint64_t pcx_files_opened = 0;  // what pcx_load_count tells

// ---------------------------------------------------------------- loading

// A sheet may be an indexed PNG: its signature says so, and no PCX file
// starts with it.
static bool pcx_file_is_png()
{
    uint8_t signature[PCX_PNG_SIGNATURE_SIZE];
    return std::fread(signature, 1, sizeof signature, pcx_file) == sizeof signature &&
           pcx_png_signature(signature);
}

// Loads the file by the reader its signature picks. `whole`, when given,
// learns from the PCX reader whether the file is as a finished save leaves
// it; the PNG reader refuses a file cut short anywhere, so a PNG that loads
// leaves it as it was.
static int pcx_load_picture(const char* path, PcxImage* image, bool* whole)
{
    if (image == nullptr) return -1;
    image->pixels = nullptr;
    image->encoded = nullptr;
    if (path == nullptr) return -1;
    std::string reason;
    pcx_file = regular_file_stream(path, reason);
    if (pcx_file == nullptr) return -1;
    ++pcx_files_opened;
    // The readers read in blocks of their own: stdio's would be a copy more.
    std::setvbuf(pcx_file, nullptr, _IONBF, 0);
    const int result = pcx_file_is_png() ? pcx_png_read(pcx_file, image) : pcx_read_file(pcx_file, image, whole);
    std::fclose(pcx_file);
    pcx_file = nullptr;
    return result;
}

// ---------------------------------------------------------------- public operations

int pcx_load(const char* path, PcxImage* image) { return pcx_load_picture(path, image, nullptr); }

uint64_t pcx_load_count() { return pcx_files_opened; }

int pcx_check_whole(const char* path)
{
    PcxImage image = {};
    bool whole = true;
    const int loaded = pcx_load_picture(path, &image, &whole);
    pcx_free(&image);
    return loaded == 0 && whole ? 0 : -1;
}
