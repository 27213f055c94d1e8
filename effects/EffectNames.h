#pragma once
// The pieces from which effects build their output names. The names are
// cache keys of files on disk, so these rules must never change. Numbers in
// names are written with ToBase32 (core/NumberText.h).

#include <cstdint>

#include "core/String.h"

// base is the name before the last "." of its last path element, ext the
// rest with the "."; a last element without "." gives the whole name and an
// empty ext.
struct CResultName
{
    CString base;
    CString ext;
};
CResultName SplitResultName(const CString& name);

// The sum of the text's UTF-16 code units, wrapping around in 32 bits.
uint32_t SumUtf16Units(const CString& text);

// n written as a signed 32-bit decimal.
CString ToSignedDecimal(uint32_t n);
