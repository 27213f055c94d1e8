/*
 * Shared helpers of the picture iterator. One part picks a stamp effect chain by picture size
 * class. The other turns "object.variable" references into calls of the virtual GetVariable and
 * SetVariable.
 */
#include "gallery/ImageIterator.h"

#include "templates/TemplateVariableName.h"

int CImageIterator::GetSizeClass(int width, int height)
{
    struct Limit
    {
        int width;
        int height;
    };
    static constexpr Limit kLimits[] = {{200, 200}, {600, 600}};
    int sizeClass = 0;
    for (const Limit& limit : kLimits)
    {
        // Each limit is tested in turn, so the first one both sides fall under gives the class.
        // For example, 450×150 fails (200, 200) but passes (600, 600), giving 1, while 700×100
        // passes neither, giving 2.
        if (width < limit.width && height < limit.height) return sizeClass;
        ++sizeClass;
    }
    return sizeClass;
}

CImageEffectCompound& CImageIterator::GetStampEffect(int width, int height)
{
    // GetSizeClass returns only 0, 1 or 2, so the index stays within the three chains.
    return *m_stampEffects[static_cast<size_t>(GetSizeClass(width, height))];
}

std::shared_ptr<const CImageEffect> CImageIterator::ShareStampEffect(int width, int height)
{
    return m_stampEffects[static_cast<size_t>(GetSizeClass(width, height))];
}

CString CImageIterator::GetCurrentURL() { return CString(); }

bool CImageIterator::GetVariableByName(const CString& reference, CVariant& out)
{
    CTemplateVariableName name;
    name.Parse(reference);
    return GetVariable(name.GetObjectName(), name.GetVariableName(), out);
}

void CImageIterator::SetVariableByName(const CString& reference, const CVariant& value)
{
    const CString text(reference);
    const int dot = text.Find(L'.');
    // Find gives -1 when there is no ".", and 0 when it leads; neither case stores anything.
    if (dot <= 0) return;
    SetVariable(text.Left(dot), text.Mid(dot + 1), value);
}
