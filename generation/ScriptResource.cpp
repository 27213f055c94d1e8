/*
 * Writes the named script resource between script tags, or just the tags when it is not found.
 */
#include "generation/ScriptResource.h"

#include <ostream>

#include "core/Resources.h"

void WriteScriptResource(const char* name, std::ostream& out)
{
    out << "<script type=\"text/javascript\" >";
    if (const auto script = FindResource(CString::FromUtf8(name), L"js")) out << *script;
    out << "</script>";
}
