// libFuzzer's entry, built once per target with KTV_FUZZ_ENTRY naming it.
#include "fuzz/fuzz_targets.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) { return KTV_FUZZ_ENTRY(data, size); }
