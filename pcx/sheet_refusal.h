// Why a sheet was refused, in words its user can act on: the readers say
// what they found, the loader adds the file's name and tells the host
// (pcx/pcx.h), which prints it. A plain record; nothing here prints.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

enum PcxRefusalKind : uint8_t {
    PCX_REFUSED_NOTHING,         // not refused
    PCX_REFUSED_UNOPENED,        // detail: why the file could not be opened
    PCX_REFUSED_EMPTY,           // a file of no bytes
    PCX_REFUSED_UNKNOWN,         // neither a PCX nor a PNG file
    PCX_REFUSED_PCX_VERSION,     // a: the version
    PCX_REFUSED_PCX_DEPTH,       // a: planes, b: bits a plane
    PCX_REFUSED_NO_PIXELS,       // a window of no pixels
    PCX_REFUSED_TOO_LARGE,       // a x b pixels
    PCX_REFUSED_CUT_SHORT,       // a: bytes there are, b: bytes the file needs
    PCX_REFUSED_NO_MEMORY,       // a x b pixels
    PCX_REFUSED_PNG_DAMAGED,     // detail: what libpng found
    PCX_REFUSED_PNG_NO_PALETTE,  // a palette image without its palette
    PCX_REFUSED_COLOURS,         // a: colours (PCX_EXACT_COUNTED + 1: more), b: room, c: entries the program keeps
    PCX_REFUSED_INDEXES,         // a: entries used, b: room beside the panel's
    PCX_REFUSED_GRID_OUTSIDE,    // a x b pixels, the grid at (c, d)
};

constexpr size_t PCX_REFUSAL_DETAIL = 96;

struct PcxRefusal {
    PcxRefusalKind kind;
    uint64_t a, b, c, d;
    char detail[PCX_REFUSAL_DETAIL];  // NUL-terminated
};

// Fills `why` (when given) and returns -1, so that a reader refuses in one
// line: `return pcx_refuse(why, PCX_REFUSED_EMPTY);`.
int pcx_refuse(PcxRefusal* why, PcxRefusalKind kind, uint64_t a = 0, uint64_t b = 0, uint64_t c = 0,
               uint64_t d = 0, const char* detail = nullptr);

// The same for a step that answers yes or no: fills `why` and returns false.
bool pcx_refused(PcxRefusal* why, PcxRefusalKind kind, uint64_t a = 0, uint64_t b = 0, uint64_t c = 0,
                 uint64_t d = 0, const char* detail = nullptr);

// The sentence for the host: the file's name, what it is, what to do, e.g.
// "walk.pcx: a 24-bit PCX (3 planes of 8 bits); save it with a 256-colour
// palette".
std::string pcx_refusal_text(const char* path, const PcxRefusal* why);

// A count as people write it: 1,204.
std::string pcx_count_text(uint64_t count);
