#pragma once
// Whole files in and out. A write goes to a new file beside the target,
// which then replaces it, so readers see either the old content or the new,
// never a part; the target keeps its permission bits.

#include <string>
#include <string_view>

#include "core/String.h"

// 0 on success, else the errno of the step that failed (the target is then
// unchanged and no stray file is left behind).
int WriteFileAtomically(const CString& path, std::string_view content);

// 0 and the file's bytes in content, else the errno of the failure.
int ReadFileContent(const CString& path, std::string& content);
