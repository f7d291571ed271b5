// What a fuzz target asserts beyond "no sanitizer report": a broken promise
// of the code under test ends the run like a crash, with the reason.
#pragma once

#include <cstdio>
#include <cstdlib>

#define ZP2_FUZZ_CHECK(cond)                                                              \
    do {                                                                                  \
        if (!(cond)) {                                                                    \
            std::fprintf(stderr, "fuzz check failed at %s:%d: %s\n", __FILE__, __LINE__, #cond); \
            std::abort();                                                                 \
        }                                                                                 \
    } while (0)
