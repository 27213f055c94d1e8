#pragma once
// The project's two catalogs: the templates and the styles found as XML
// descriptors in "Templates" and "Styles" folders next to the project file
// and next to the program. Each is keyed by the descriptor's full path
// exactly as it stands (the file system tells letter cases apart) and
// ordered by that key, so catalog order is path order. Galleries refer to
// their template and style by key and keep pointers to the two maps, which
// live as long as the catalog.

#include <functional>
#include <map>

#include "core/String.h"
#include "gallery/GalleryStyle.h"
#include "gallery/GalleryTemplate.h"

using CGalleryTemplateCatalog = std::map<CString, CGalleryTemplate>;
using CGalleryStyleCatalog = std::map<CString, CGalleryStyle>;

class CGalleryCatalog
{
public:
    // Calls back with the full path of every "*.xml" file (the extension in
    // any case) directly in the folder, in the order the file system lists
    // them. A folder that does not exist yields no calls.
    static void EnumerateXmlFiles(const CString& folder, const std::function<void(const CString&)>& callback);

    // Reads the descriptor unless the catalog holds its path already.
    void AddTemplate(const CString& fullPath);
    void AddStyle(const CString& fullPath);

    // The "Templates" folder next to the project file, then the program's.
    void LoadTemplates(const CString& projectFilePath);
    void LoadProgramTemplates();
    // The same for "Styles".
    void LoadStyles(const CString& projectFilePath);
    void LoadProgramStyles();

    // The template stored under exactly that key, else the one with the
    // smallest key; an empty catalog is an internal failure.
    CGalleryTemplate& GetTemplate(const CString& key);

    CGalleryTemplateCatalog& GetTemplates() { return m_templates; }
    const CGalleryTemplateCatalog& GetTemplates() const { return m_templates; }
    CGalleryStyleCatalog& GetStyles() { return m_styles; }
    const CGalleryStyleCatalog& GetStyles() const { return m_styles; }

    void Clear();

private:
    CGalleryTemplateCatalog m_templates;
    CGalleryStyleCatalog m_styles;
};
