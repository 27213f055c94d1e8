#include "generation/ContentGenerator.h"

#include <cmath>

void CContentGeneratorStringConverter::PageHeader(CImageIterator&, std::ostream&) {}

void CContentGeneratorStringConverter::TextSpan(CImageIterator&, const char*, const char*, const char*, int, bool,
                                                std::ostream&)
{
}

void CContentGeneratorStringConverter::Picture(CImageIterator&, const char*, const char*, const char*, const char*,
                                               bool, const char*, std::ostream&)
{
}

void CContentGeneratorStringConverter::NavigationTable(CImageIterator&, int, const CNavigationTableTexts&,
                                                       std::ostream&)
{
}

void CContentGeneratorStringConverter::ConvertToString(const CVariant& value, CString& out) const
{
    CVariant copy = value;
    // Only the day is shown. The whole part of a DATE names the day on both
    // sides of day 0 (-1.25 is the day before 1899-12-30, at 06:00), so the
    // time is dropped towards zero; a floor would move an early date to the
    // day before.
    if (copy.GetType() == VT_DATE) copy = CVariant::FromDate(std::trunc(copy.GetDate()));
    CVariant text;
    if (copy.ChangeType(VT_BSTR, text) == S_OK)
        out = text.GetString();
    else
        out.Empty();
}

void CContentGeneratorStringConverter::ImageReference(CImageIterator&, const char*, const char*, const char*,
                                                      const char*, const char*, const char*, const char*,
                                                      std::ostream&)
{
}

void CContentGeneratorStringConverter::TextReference(CImageIterator&, const char*, const char*, const char*,
                                                     const char*, const char*, const char*, std::ostream&)
{
}

void CContentGeneratorStringConverter::Banner(const char*, const char*, std::ostream&) {}

void CContentGeneratorStringConverter::Advertisement(CImageIterator&, const char*, std::ostream&) {}
