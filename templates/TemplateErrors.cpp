/*
 * Converts stream positions into span positions and raises template errors whose why text needs no
 * formatting.
 */
#include "templates/TemplateErrors.h"

#include <algorithm>
#include <climits>

int ToSpanPosition(std::streampos position)
{
    const std::streamoff offset = position;
    if (offset < 0) return -1;
    return static_cast<int>(std::min<std::streamoff>(offset, INT_MAX));
}

void ThrowTemplateError(unsigned whyId)
{
    throw CTemplateParsingException(LoadStringText(whyId));
}
