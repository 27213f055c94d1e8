#pragma once
// What a loaded project names that is not on disk now: picture files (a
// disk that is not mounted, a folder renamed for a while) and layouts or
// styles whose files the catalog lacks. The project keeps every such entry
// as it was read and writes it back at each save; the views, the previews
// and the site leave the pictures out and use a layout and style that
// stand in meanwhile. Filled by CGalleryProject::GetMissingContent; read by the open
// notice and the deployment's warning.

#include <vector>

#include "core/String.h"

struct CMissingContent
{
    // Picture entries of every gallery whose files are away.
    int m_pictureCount = 0;
    // Their folders on this system, each once, in the order the project
    // lists them.
    std::vector<CString> m_pictureFolders;
    // Of those entries, the ones whose paths name no folder of this system
    // (a drive letter or a network share of another one: C:\Photos\x.jpg),
    // and their folders as written, each once (the path itself when it has
    // no folder part).
    int m_foreignPictureCount = 0;
    std::vector<CString> m_foreignFolders;
    // Stored layout (template) and style keys whose files are away
    // (IsDescriptorAway), each once, in gallery order.
    std::vector<CString> m_templates;
    std::vector<CString> m_styles;
    // What shows meanwhile instead of each of them, in the same order: the
    // one of its file name that answers to it, else the catalog's first, by
    // key and display name.
    struct CStandIn
    {
        CString m_key;
        CString m_name;
    };
    std::vector<CStandIn> m_templateStandIns;
    std::vector<CStandIn> m_styleStandIns;
    // Where the catalog looked for layouts and styles: the folders beside
    // the project and the program's own.
    CString m_templatesBesideProject;
    CString m_programTemplates;
    CString m_stylesBesideProject;
    CString m_programStyles;

    bool IsEmpty() const { return m_pictureCount == 0 && m_templates.empty() && m_styles.empty(); }
};

// A few sentences for the user: how many pictures are missing and where
// (the first folder or two), how many are in folders of another system,
// which layouts and styles are away: those of this system with where they
// are and what shows meanwhile (the first few folders and stand-ins, the
// rest counted), those written on another system with where they were
// looked for; and that they are kept in the project and show again when
// their files are back. Each name and folder is shortened to a length a
// line can show. Empty when nothing is missing.
CString DescribeMissingContent(const CMissingContent& missing);

// What a layout or style that is away is called meanwhile (the report, the
// menus): its descriptor's file name without ".xml".
CString MissingDescriptorName(const CString& key);
