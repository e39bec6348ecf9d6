// Whether this build runs under AddressSanitizer, for the few tests whose
// setting it changes: it reserves terabytes of address space for its
// shadow, so a test that caps the address space cannot run under it.
#pragma once

#if defined(__SANITIZE_ADDRESS__)
#define KTV_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KTV_ADDRESS_SANITIZER 1
#endif
#endif

#ifdef KTV_ADDRESS_SANITIZER
constexpr bool UNDER_ADDRESS_SANITIZER = true;
#else
constexpr bool UNDER_ADDRESS_SANITIZER = false;
#endif

// Skips the running test when the address space cannot be capped.
#define SKIP_WHERE_THE_ADDRESS_SPACE_CANNOT_BE_CAPPED()                                         \
    do {                                                                                         \
        if (UNDER_ADDRESS_SANITIZER)                                                             \
            GTEST_SKIP() << "AddressSanitizer reserves terabytes of address space for its shadow, " \
                            "so the address space cannot be capped under it";                    \
    } while (0)
