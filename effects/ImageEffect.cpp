/*
 * A compound runs its members in order, each one taking the previous member's name or picture.
 */
#include "effects/ImageEffect.h"

void CImageEffectCompound::Add(std::unique_ptr<CImageEffect> effect)
{
    // A null effect is ignored, so no member is ever null.
    if (effect) m_effects.push_back(std::move(effect));
}

void CImageEffectCompound::RemoveAll() { m_effects.clear(); }

CString CImageEffectCompound::GetResultFileName(const CString& name) const
{
    CString result = name;
    for (const auto& effect : m_effects) result = effect->GetResultFileName(result);
    return result;
}

void CImageEffectCompound::Apply(CImageEffectSource& source) const
{
    for (const auto& effect : m_effects) effect->Apply(source);
}
