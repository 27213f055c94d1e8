#pragma once
// What a loaded project names that is not on disk now: picture files (a
// disk that is not mounted, a folder renamed for a while) and layouts or
// styles missing from the catalog. The project keeps every such entry as
// it was read and writes it back at each save; the views, the previews and
// the site leave the pictures out and use the default layout and style
// meanwhile. Filled by CGalleryProject::GetMissingContent; read by the open
// notice and the deployment's warning.

#include <vector>

#include "core/String.h"

struct CMissingContent
{
    // Picture entries of every gallery whose files are away.
    int m_pictureCount = 0;
    // Their folders, each once, in the order the project lists them.
    std::vector<CString> m_pictureFolders;
    // Stored layout (template) and style keys that the catalog lacks, each
    // once, in gallery order.
    std::vector<CString> m_templates;
    std::vector<CString> m_styles;

    bool IsEmpty() const { return m_pictureCount == 0 && m_templates.empty() && m_styles.empty(); }
};

// One or two sentences for the user: how many pictures are missing and
// where (the first folder or two), which layouts and styles, and that they
// are kept in the project and show again when their files are back. Empty
// when nothing is missing.
CString DescribeMissingContent(const CMissingContent& missing);

// What a layout or style that is away is called meanwhile (the report, the
// menus): its descriptor's file name without ".xml".
CString MissingDescriptorName(const CString& key);
