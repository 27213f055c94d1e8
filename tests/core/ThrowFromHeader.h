#pragma once
// A failure raised by code in a header: the compiler names the header as it
// found it through the include path, which ccache rewrites too.

#include "core/Exceptions.h"

inline void ThrowFromHeader() { THROW_UNEXPECTED(L"From a header."); }
