#pragma once
// Where our text meets std::filesystem::path. A path on this system is a
// string of bytes, and our text reaches the system as UTF-8; these two
// convert without the C locale. (The path's wide constructor and its
// wstring() go through the locale, and with no LANG set they throw on any
// name that is not ASCII.) Use them wherever a CString becomes a path or a
// path becomes a CString.

#include <filesystem>

#include "core/String.h"

// The path of the UTF-8 bytes of the text.
std::filesystem::path ToFileSystemPath(const CString& path);

// The text of the path's bytes read as UTF-8; bytes that are not valid
// UTF-8 become U+FFFD, as everywhere in CString::FromUtf8.
CString FromFileSystemPath(const std::filesystem::path& path);
