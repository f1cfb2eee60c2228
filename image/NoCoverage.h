// Marks a function whose loops a fuzz build leaves out of its coverage tracing: plain byte
// arithmetic over megabytes, where a trace call for every compare costs more than the work and
// tells the fuzzer nothing.
#pragma once

#if defined(__clang__)
#define ZARN_NO_COVERAGE __attribute__((no_sanitize("coverage")))
#else
#define ZARN_NO_COVERAGE
#endif
