#pragma once
// The files compiled into the program: resources/<type>/<name>.<ext>, found
// by type and name (ignoring case) without the extension. HTML pages and
// scripts of the views are of type "html" and named by their number
// (resources/html/246.html); pictures are of type "png" (resources/png/new_gallery.png).

#include <optional>
#include <ostream>
#include <string_view>

#include "core/String.h"

// The bytes of the resource; nothing when there is none.
std::optional<std::string_view> FindResource(const CString& name, const CString& type);

// Writes the bytes of the HTML resource of that number to out, unchanged; a
// missing resource writes nothing.
void WriteResourceToStream(unsigned id, std::ostream& out);

// Writes the resource's bytes to file, replacing it whole; false when the
// resource is missing or the write failed (the file is then as it was).
bool SaveResourceToFile(const CString& name, const CString& type, const CString& file);
