// Marks a function whose loops a fuzz build leaves out of its coverage tracing: plain byte
// arithmetic over megabytes, where a trace call for every compare costs more than the work and
// tells the fuzzer nothing. Never inlined, so that its loops stay out of its callers' tracing.
// SPDX-License-Identifier: MIT
#pragma once

#if defined(__clang__)
#define ZARN_NO_COVERAGE __attribute__((no_sanitize("coverage"), noinline))
#else
#define ZARN_NO_COVERAGE
#endif
