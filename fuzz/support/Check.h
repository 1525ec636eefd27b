#pragma once
// What a fuzz target promises beyond "no crash, no sanitizer report": a broken promise aborts with the
// promise's text, so libFuzzer keeps the input as a crash.
#include <cstdio>
#include <cstdlib>

#define FUZZ_CHECK(cond)                                                                                               \
    do {                                                                                                               \
        if (!(cond)) {                                                                                                 \
            std::fprintf(stderr, "fuzz check failed at %s:%d: %s\n", __FILE__, __LINE__, #cond);                       \
            std::abort();                                                                                              \
        }                                                                                                              \
    } while (0)
