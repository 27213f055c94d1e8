#include "templates/TemplateErrors.h"

void ThrowTemplateError(unsigned whyId)
{
    throw CTemplateParsingException(LoadStringText(whyId));
}
