#pragma once
// An image iterator over a made-up gallery, for tests of the template
// sections and the HTML writers: pages named <base><number><extension>
// (no number for page 0), page variables per page number, other variables
// by object and name (objects compare ignoring case, as templates write
// them), visible elements by name, and pictures that fill the slots
// registered in the binding pass the way a gallery does: own slots in order
// of their first id, references at a fixed place within blocks.
// Every registration, Next and SetVariable is logged.

#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "gallery/ImageIterator.h"
#include "gallery/PictureInfo.h"

class CFakeImageIterator : public CImageIterator
{
public:
    // Pictures of the gallery; the test owns nothing else to keep alive.
    void AddPicture(const CString& path, int rotation = 0)
    {
        m_pictures.push_back(std::make_unique<CFilePictureInfo>(path, rotation));
    }
    void SetVariableValue(const CString& object, const CString& name, const CVariant& value)
    {
        m_variables[Key(object, name)] = value;
    }
    void SetPageVariableValue(int page, const CString& name, const CVariant& value)
    {
        m_pageVariables[{page, Lower(name)}] = value;
    }

    int page = 0;
    int pageCount = 1;
    // The picture count reported; AddPicture's count when negative.
    int pictureCount = -1;
    CString pageBase = L"index";
    CString pageExtension = L".html";
    std::set<CString> visible;
    std::vector<std::string> log;

    void Reset() override
    {
        m_slots.clear();
        m_slotIds.clear();
        m_ownSlots = 0;
        m_cursor = 0;
    }
    void Next() override
    {
        log.push_back("next");
        ++m_cursor;
    }
    bool HasCurrent() override { return CurrentPictureIndex() >= 0; }
    const CString& GetCurrentPicturePath(CString& path) override
    {
        const CPictureInfo* picture = GetCurrentPicture();
        path = picture ? picture->GetPath() : CString();
        return path;
    }
    bool GetPageVariable(int pageNumber, const CString& name, CVariant& out) override
    {
        const auto it = m_pageVariables.find({pageNumber, Lower(name)});
        if (it == m_pageVariables.end()) return false;
        out = it->second;
        return true;
    }
    bool GetVariable(const CString& object, const CString& name, CVariant& out) override
    {
        if (EqualsNoCase(object.str(), L"page")) return GetPageVariable(page, name, out);
        const auto it = m_variables.find(Key(object, name));
        if (it == m_variables.end()) return false;
        out = it->second;
        return true;
    }
    void SetVariable(const CString& object, const CString& name, const CVariant& value) override
    {
        log.push_back(("set " + object.ToUtf8() + "." + name.ToUtf8() + "=" + value.ToText().ToUtf8()));
        if (EqualsNoCase(object.str(), L"page"))
        {
            if (value.IsEmpty())
                m_pageVariables.erase({page, Lower(name)});
            else
                SetPageVariableValue(page, name, value);
        }
        else
        {
            SetVariableValue(object, name, value);
        }
    }
    void RegisterPicture(const CString& id) override
    {
        log.push_back("own " + id.ToUtf8());
        if (m_slots.try_emplace(Lower(id), m_ownSlots, 0).second) ++m_ownSlots;
        m_slotIds.push_back(Lower(id));
    }
    void RegisterPictureReference(const CString& id, int reference, int blockSize) override
    {
        log.push_back("reference " + id.ToUtf8() + " " + std::to_string(reference) + " " +
                      std::to_string(blockSize));
        m_slots.try_emplace(Lower(id), reference, blockSize);
        m_slotIds.push_back(Lower(id));
    }
    int GetPicturesPerPage() override { return m_ownSlots; }
    int GetCurrentPage() override { return page; }
    int GetPageCount() override { return pageCount; }
    int GetPictureCount() override
    {
        return pictureCount >= 0 ? pictureCount : static_cast<int>(m_pictures.size());
    }
    CString GetPageFileName(int pageNumber) override
    {
        CString name = pageBase;
        if (pageNumber != 0) name.AppendFormat(L"%d", pageNumber);
        return name + pageExtension;
    }
    bool IsLastPage() override { return (page + 1) * m_ownSlots >= GetPictureCount(); }
    bool IsVisible(const CString& element) override { return visible.count(element) != 0; }
    void SetPage(int pageNumber) override
    {
        page = pageNumber;
        m_cursor = 0;
    }
    CPictureInfo* GetCurrentPicture() override
    {
        const int index = CurrentPictureIndex();
        return index >= 0 ? m_pictures[static_cast<size_t>(index)].get() : nullptr;
    }

private:
    static CString Lower(CString text) { return text.MakeLower(); }
    static std::pair<CString, CString> Key(const CString& object, const CString& name)
    {
        return {Lower(object), Lower(name)};
    }

    int CurrentPictureIndex() const
    {
        if (m_cursor < 0 || m_cursor >= static_cast<int>(m_slotIds.size())) return -1;
        const auto [slot, blockSize] = m_slots.at(m_slotIds[static_cast<size_t>(m_cursor)]);
        int start = m_ownSlots * page;
        if (blockSize != 0) start -= start % blockSize;
        const int index = start + slot;
        if (index < 0 || index >= static_cast<int>(m_pictures.size())) return -1;
        return index;
    }

    std::vector<std::unique_ptr<CFilePictureInfo>> m_pictures;
    std::map<std::pair<CString, CString>, CVariant> m_variables;
    std::map<std::pair<int, CString>, CVariant> m_pageVariables;
    std::map<CString, std::pair<int, int>> m_slots;
    std::vector<CString> m_slotIds;
    int m_ownSlots = 0;
    int m_cursor = 0;
};
