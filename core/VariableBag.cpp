/*
 * Every name is folded to lower case by FoldName before it reaches the map, so reads and writes
 * that differ only in case use one entry.
 */
#include "core/VariableBag.h"

CString CVariableBag::FoldName(const CString& name)
{
    CString folded = name;
    folded.MakeLower();
    return folded;
}

bool CVariableBag::GetVariable(const CString& name, CVariant& value) const
{
    const auto it = m_values.find(FoldName(name));
    if (it == m_values.end()) return false;
    value = it->second;
    return true;
}

void CVariableBag::SetVariable(const CString& name, const CVariant& value) { m_values[FoldName(name)] = value; }

const CVariableBag& CVariableBag::GetEmptyBag()
{
    static const CVariableBag empty;
    return empty;
}
