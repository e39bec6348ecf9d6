#include "pcx/sheet_refusal.h"

#include <cstdio>
#include <cstring>

#include "pcx/exact_palette.h"
#include "pcx/picture.h"

// ---------------------------------------------------------------- the words

// What a PCX file of this layout holds, in the words a paint program's
// save dialog uses: "a 24-bit PCX (3 planes of 8 bits)".
static std::string pcx_depth_text(uint64_t planes, uint64_t bits)
{
    const uint64_t total = planes * bits;
    const std::string layout = " (" + std::to_string(planes) + (planes == 1 ? " plane of " : " planes of ") +
                               std::to_string(bits) + (bits == 1 ? " bit)" : " bits)");
    if (total > 8) return "a " + std::to_string(total) + "-bit PCX" + layout;
    if (total >= 1 && total < 8) return "a " + std::to_string(uint64_t(1) << total) + "-colour PCX" + layout;
    return "a PCX" + layout;
}

static std::string pcx_size_text(uint64_t width, uint64_t height)
{
    return pcx_count_text(width) + " x " + pcx_count_text(height) + " pixels";
}

static std::string pcx_colours_text(const PcxRefusal* why)
{
    const std::string count =
        why->a > PCX_EXACT_COUNTED ? "more than " + pcx_count_text(PCX_EXACT_COUNTED) : pcx_count_text(why->a);
    return count + " colours; at most " + pcx_count_text(why->b) + " fit" +
           (why->c > 0 ? " beside the panel's" : " beside colour 0") + "; reduce the sheet to " +
           pcx_count_text(why->b) + " colours";
}

static std::string pcx_refusal_words(const PcxRefusal* why)
{
    switch (why->kind) {
    case PCX_REFUSED_NOTHING: return "not refused";
    case PCX_REFUSED_UNOPENED: return std::string("cannot be opened: ") + why->detail;
    case PCX_REFUSED_EMPTY: return "an empty file (0 bytes); save the sheet again";
    case PCX_REFUSED_UNKNOWN: return "not a PCX or PNG file";
    case PCX_REFUSED_PCX_VERSION:
        return "a PCX of version " + std::to_string(why->a) + "; save it as a 256-colour PCX (version 5)";
    case PCX_REFUSED_PCX_DEPTH: return pcx_depth_text(why->a, why->b) + "; save it with a 256-colour palette";
    case PCX_REFUSED_NO_PIXELS: return "a picture of no pixels";
    case PCX_REFUSED_TOO_LARGE:
        return pcx_size_text(why->a, why->b) + "; a sheet may have at most " + pcx_count_text(PCX_MAX_PIXELS) +
               " pixels and 32,768 a side";
    case PCX_REFUSED_CUT_SHORT:
        return "cut short after " + pcx_count_text(why->a) + " of " + pcx_count_text(why->b) +
               " bytes; wait for the save to finish, or save it again";
    case PCX_REFUSED_NO_MEMORY: return "not enough memory for its " + pcx_size_text(why->a, why->b);
    case PCX_REFUSED_PNG_DAMAGED: return std::string("a damaged PNG (") + why->detail + "); save it again";
    case PCX_REFUSED_PNG_NO_PALETTE: return "a palette PNG without its palette; save it again";
    case PCX_REFUSED_COLOURS: return pcx_colours_text(why);
    case PCX_REFUSED_INDEXES:
        return "uses " + pcx_count_text(why->a) + " palette entries; at most " + pcx_count_text(why->b) +
               " fit beside the panel's with --panel-colours";
    case PCX_REFUSED_GRID_OUTSIDE:
        return pcx_size_text(why->a, why->b) + "; the grid starts at (" + std::to_string(why->c) + ", " +
               std::to_string(why->d) + "), outside it";
    }
    return "refused";
}

// ---------------------------------------------------------------- public operations

int pcx_refuse(PcxRefusal* why, PcxRefusalKind kind, uint64_t a, uint64_t b, uint64_t c, uint64_t d,
               const char* detail)
{
    if (why == nullptr) return -1;
    why->kind = kind;
    why->a = a;
    why->b = b;
    why->c = c;
    why->d = d;
    std::snprintf(why->detail, sizeof why->detail, "%s", detail != nullptr ? detail : "");
    return -1;
}

bool pcx_refused(PcxRefusal* why, PcxRefusalKind kind, uint64_t a, uint64_t b, uint64_t c, uint64_t d,
                 const char* detail)
{
    pcx_refuse(why, kind, a, b, c, d, detail);
    return false;
}

std::string pcx_refusal_text(const char* path, const PcxRefusal* why)
{
    return std::string(path) + ": " + pcx_refusal_words(why);
}

std::string pcx_count_text(uint64_t count)
{
    std::string digits = std::to_string(count);
    for (size_t at = digits.size(); at > 3; at -= 3) digits.insert(at - 3, ",");
    return digits;
}
