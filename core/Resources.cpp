/*
 * Looks up the compiled-in resources by type and name in a static table and hands out views of
 * their bytes, which stay valid for the program's life. Callers can stream an HTML resource by
 * number or save any resource to a file.
 */
#include "core/Resources.h"

#include "core/FileContent.h"

namespace {

struct CResourceEntry
{
    const char* type;
    const char* name;
    const unsigned char* bytes;
    unsigned size;
};

#include "ResourceTable.inc"

} // namespace

std::optional<std::string_view> FindResource(const CString& name, const CString& type)
{
    // The table ends at the first entry whose type is null.
    for (const CResourceEntry* e = kResourceTable; e->type; ++e)
        if (EqualsNoCase(CString(e->type).str(), type.str()) && EqualsNoCase(CString(e->name).str(), name.str()))
            return std::string_view(reinterpret_cast<const char*>(e->bytes), e->size);
    return std::nullopt;
}

void WriteResourceToStream(unsigned id, std::ostream& out)
{
    // The number is formatted as decimal text, so id 246 looks up the "html" resource named "246".
    if (const auto bytes = FindResource(CFormattedString(L"%u", id), L"html"))
        out.write(bytes->data(), static_cast<std::streamsize>(bytes->size()));
}

bool SaveResourceToFile(const CString& name, const CString& type, const CString& file)
{
    const auto bytes = FindResource(name, type);
    // A resource is written again whenever its file is missing.
    return bytes && WriteFileAtomicallyUnsynced(file, *bytes) == 0;
}
