#pragma once
// Named values of a gallery, a page, a picture or a picture list. Names
// compare ignoring case: each is stored folded to lower case, and entries
// are enumerated in the UTF-16 ordinal order of the folded names (the order
// the project file lists them in). Values are copied in and out.

#include <map>

#include "core/String.h"
#include "core/Utf16Order.h"
#include "core/Variant.h"

class CVariableBag
{
public:
    using Map = std::map<CString, CVariant, CUtf16OrdinalLess>;

    // When the name has an entry, value becomes a copy of it and the result
    // is true; otherwise value is left as it was and the result is false.
    bool GetVariable(const CString& name, CVariant& value) const;
    // Creates or replaces the entry (type and value).
    void SetVariable(const CString& name, const CVariant& value);

    // Entries in order: folded name -> value.
    Map::const_iterator begin() const { return m_values.begin(); }
    Map::const_iterator end() const { return m_values.end(); }
    size_t GetCount() const { return m_values.size(); }
    bool IsEmpty() const { return m_values.empty(); }

    // The name as it is stored (lower case).
    static CString FoldName(const CString& name);

    // The one shared bag without entries, handed out where an item has no
    // variables of its own.
    static const CVariableBag& GetEmptyBag();

private:
    Map m_values;
};
