// The fuzz targets: one input in, the module's own checks and a few
// invariants of ours, any breach a crash. libFuzzer drives them
// (fuzz/main_libfuzzer.cpp, `make fuzz`), and the ordinary tests feed them
// the seed corpus and every input the fuzzers ever found at fault
// (tests/fuzz/), so a finding stays mended.
#pragma once

#include <cstddef>
#include <cstdint>

// pcx_decode_memory on the bytes as they stand; a picture it decodes must
// survive pcx_encode and decode again to the same pixels.
int fuzz_pcx_decode_memory(const uint8_t* data, size_t size);

// pcx_load on the bytes as a file, which must decode as pcx_decode_memory
// decodes the same bytes; pcx_check_whole finds whole only a file the load
// takes, and takes a PNG exactly when the load does.
int fuzz_pcx_load(const uint8_t* data, size_t size);

// pcx_png_read on the bytes as a file in memory, from past their first
// eight, where a PNG's signature stands: a sheet with the record a PNG sheet
// must be, or a refusal holding nothing; pcx_png_check takes the same files
// and finds their colours or indexes. Hostile files are findings by what
// they cost, under the fuzzer's limits on time and memory.
int fuzz_png_read(const uint8_t* data, size_t size);

// script_parse on the bytes as a script: a timeline in frame order within
// the frame limit, or an error of one short line.
int fuzz_script_parse(const uint8_t* data, size_t size);
