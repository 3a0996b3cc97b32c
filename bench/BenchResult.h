// One figure of a benchmark against its target, as the line scripts/bench
// gathers into its table: "result: FIGURE | VALUE | TARGET | met".
#pragma once

#include <cstdio>

// `value` and `target` are printed with `format` (a printf format for one double).
inline bool reportResult(
    const char* figure, double value, const char* relation, double target, const char* format, bool met)
{
    char shownValue[64];
    char shownTarget[64];
    std::snprintf(shownValue, sizeof shownValue, format, value);
    std::snprintf(shownTarget, sizeof shownTarget, format, target);
    std::printf(
        "result: %s | %s | %s %s | %s\n", figure, shownValue, relation, shownTarget, met ? "met" : "MISSED");
    std::fflush(stdout);
    return met;
}
