// libFuzzer target over the template parser: every input must end in a tree
// or in a template error with a placed span inside the input, never in a
// crash, a hang, a leak or any other exception.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

#include "core/Exceptions.h"
#include "templates/TemplateSection.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
    CCompoundTemplateSection root;
    try
    {
        root.Parse(in);
        std::string dump;
        root.Dump(dump);
    }
    catch (const CTemplateParsingException& e)
    {
        const long begin = e.GetErrorBegin();
        const long end = e.GetErrorEnd();
        const bool placed = begin != 0 || end != 0;
        const bool inside = begin >= 0 && begin <= static_cast<long>(size) &&
                            (end == -1 || (begin <= end && end <= static_cast<long>(size)));
        if (!placed || !inside) std::abort();
    }
    return 0;
}
