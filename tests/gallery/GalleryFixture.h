#pragma once
// Galleries under test: a small layout and two styles written into a scratch
// folder, their catalog, and a project stand-in that owns the galleries and
// answers the gallery manager's questions the way the project does (a new
// gallery takes the largest index plus one; the parent is found by
// searching every gallery's children; deleting a gallery first removes its
// item from the parent).

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>

#include "core/String.h"
#include "gallery/Gallery.h"
#include "gallery/GalleryCatalog.h"
#include "gallery/GalleryManager.h"
#include "support/ScratchFolder.h"

class CFakeGalleryManager : public CGalleryManager
{
public:
    CFakeGalleryManager(CGalleryTemplateCatalog& templates, CGalleryStyleCatalog& styles)
        : m_templates(templates), m_styles(styles)
    {
    }
    ~CFakeGalleryManager()
    {
        // Children first would leave dangling items in their parents; the
        // galleries go together, so the items need no bookkeeping.
        m_galleries.clear();
    }

    bool IsIdle() const override { return m_idle; }
    CString GetTitle() const override { return m_title; }
    CGallery* GetGallery(int index) const override
    {
        const auto found = m_galleries.find(index);
        return found == m_galleries.end() ? nullptr : found->second.get();
    }
    int AddGallery() override
    {
        const int index = m_galleries.empty() ? 0 : m_galleries.rbegin()->first + 1;
        m_galleries[index] = std::make_unique<CGallery>(m_templates, m_styles, *this);
        return index;
    }
    void DeleteGallery(int index) override
    {
        ++m_deleted;
        if (CGallery* parent = GetParentGallery(index)) parent->RemoveChildGallery(index);
        m_galleries.erase(index);
    }
    void SetCurrentGallery(int index) override { m_current = index; }
    void CheckTemplateKey(const CString&) const override {}
    void CheckStyleKey(const CString&) const override {}
    const CDescriptorFolders& GetTemplateFolders() const override { return m_noFolders; }
    const CDescriptorFolders& GetStyleFolders() const override { return m_noFolders; }
    int GetGalleryIndex(const CGallery* gallery) const override
    {
        for (const auto& [index, held] : m_galleries)
            if (held.get() == gallery) return index;
        return -1;
    }
    int GetRootGalleryIndex() const override { return 0; }
    CGallery* GetParentGallery(int index) const override
    {
        if (index == GetRootGalleryIndex()) return nullptr;
        for (const auto& [candidate, gallery] : m_galleries)
        {
            std::set<int> children;
            gallery->GetChildGalleries(children);
            if (children.count(index) != 0) return gallery.get();
        }
        return nullptr;
    }

    // A new gallery made a child (at the back) of parent.
    CGallery& AddChild(int parent, int& index)
    {
        index = AddGallery();
        GetGallery(parent)->AddChildGallery(index, false);
        return *GetGallery(index);
    }

    bool m_idle = true;
    CString m_title = L"Trip";
    int m_current = -1;
    int m_deleted = 0;

private:
    CGalleryTemplateCatalog& m_templates;
    CGalleryStyleCatalog& m_styles;
    std::map<int, std::unique_ptr<CGallery>> m_galleries;
    const CDescriptorFolders m_noFolders;
};

// Two layouts and two styles:
//   "album": index.html (multipage, 12 picture slots), picture.html
//            (multipage, 1 slot), about.html (no slots);
//   "grid":  index.html (4 slots, new pictures at the front), picture.html;
//   "blue" (default) and "night".
class CGalleryFixture
{
public:
    CGalleryFixture() : m_manager(m_catalog.GetTemplates(), m_catalog.GetStyles())
    {
        namespace fs = std::filesystem;
        fs::create_directories(m_folder / "Templates/album");
        fs::create_directories(m_folder / "Templates/grid");
        fs::create_directories(m_folder / "Styles/blue");
        fs::create_directories(m_folder / "Styles/night");
        m_folder.Write("Templates/album.xml", R"(<template name="Album" folder="album" group="g">
  <page file="index.html" multipage="1"/><page file="picture.html" multipage="1"/><page file="about.html"/>
</template>)");
        m_folder.Write("Templates/album/index.html", PictureSlots("thumb", 12));
        m_folder.Write("Templates/album/picture.html", PictureSlots("big", 1));
        m_folder.Write("Templates/album/about.html", "<html>about</html>");
        m_folder.Write("Templates/grid.xml", R"(<template name="Grid" folder="grid" group="g">
  <page file="index.html" multipage="1" add_order="front"/><page file="picture.html" multipage="1"/>
</template>)");
        m_folder.Write("Templates/grid/index.html", PictureSlots("cell", 4));
        m_folder.Write("Templates/grid/picture.html", PictureSlots("big", 1));
        m_folder.Write("Styles/blue.xml", R"(<style css="blue.css" name="Blue" folder="blue" group="g" default="1"/>)");
        m_folder.Write("Styles/night.xml", R"(<style css="night.css" name="Night" folder="night" group="g"/>)");
        // Only these: the program's own layouts would change which one
        // comes first.
        m_catalog.AddTemplate(AlbumKey());
        m_catalog.AddTemplate(GridKey());
        m_catalog.AddStyle(BlueKey());
        m_catalog.AddStyle(NightKey());
    }

    CString Path(const std::string& name) const { return CString(m_folder / name); }
    CString AlbumKey() const { return Path("Templates/album.xml"); }
    CString GridKey() const { return Path("Templates/grid.xml"); }
    CString BlueKey() const { return Path("Styles/blue.xml"); }
    CString NightKey() const { return Path("Styles/night.xml"); }
    const CScratchFolder& Folder() const { return m_folder; }
    CGalleryCatalog& Catalog() { return m_catalog; }
    CFakeGalleryManager& Manager() { return m_manager; }

    // The root gallery (index 0) on the album layout's index page.
    CGallery& Root()
    {
        if (!m_manager.GetGallery(0))
        {
            m_manager.AddGallery();
            m_manager.GetGallery(0)->SetTemplate(AlbumKey());
        }
        return *m_manager.GetGallery(0);
    }

    // Adds picture items whose files need not exist, without the editing
    // operations (no cover is made).
    static void AddItems(CGallery& gallery, int count, const std::string& prefix = "/pictures/p")
    {
        for (int i = 0; i < count; ++i)
            gallery.GetPictures().AddFile(CString(prefix + std::to_string(i) + ".jpg"), 0, false);
    }

    // A page template with that many picture sections.
    static std::string PictureSlots(const std::string& id, int count)
    {
        std::string page = "<html><body>";
        for (int i = 1; i <= count; ++i)
            page += "<%picture id='" + id + std::to_string(i) + "' width='120' height='90' href='#'%>";
        return page + "</body></html>";
    }

private:
    CScratchFolder m_folder;
    CGalleryCatalog m_catalog;
    CFakeGalleryManager m_manager;
};
