// A terminal command's complaint: one line on standard error after the
// program's name.
#pragma once

#include <QString>

#include <cstdio>

inline void complain(const QString& text)
{
    std::fprintf(stderr, "zelvanor: %s\n", qPrintable(text));
}
