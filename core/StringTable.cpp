/*
 * Looks up a string by id with a binary search over the generated table, which must stay sorted by
 * id.
 */
#include "core/FormattedString.h"

#include <algorithm>
#include <iterator>

namespace {

struct StringRow
{
    unsigned id;
    const char* text;
};

// Sorted by id by the generator.
constexpr StringRow kStrings[] = {
#include "StringTable.inc"
};

} // namespace

CString LoadStringText(unsigned id)
{
    const auto it = std::lower_bound(std::begin(kStrings), std::end(kStrings), id,
                                     [](const StringRow& row, unsigned key) { return row.id < key; });
    // An unknown id gives an empty string.
    if (it == std::end(kStrings) || it->id != id) return CString();
    return CString::FromUtf8(it->text);
}
