#pragma once
// A template (a layout): a set of HTML page templates described by an XML
// descriptor in a "Templates" folder. The descriptor names the template, the
// folder of its page files, the family of styles that suit it and its pages:
//
//   <template name="..." folder="..." group="...">
//     <page file="index.html" multipage="1" add_order="front"/> ...
//   </template>
//
// "page" elements count at any depth, in document order; a page without a
// file is passed over. Without a folder, the page files lie beside the
// descriptor. The folder and the page files must be relative and stay
// inside the descriptor's folder: a layout must not make the program read
// or publish other folders of the user. The names are checked as text when
// the descriptor is read, and where the files are read under the rule of
// core/ConfinedPath.h: the layout folder is reached from the descriptor's
// folder, and each page file from the layout folder, without leaving it.

#include <vector>

#include "core/String.h"
#include "platform/FileDescriptor.h"

class CCompoundTemplateSection;

// One page template of a template; its file name is also the kind by which
// code asks for a page.
class CGalleryTemplatePage
{
public:
    CGalleryTemplatePage(const CString& file, bool multipage, bool addToFront)
        : m_file(file), m_multipage(multipage), m_addToFront(addToFront)
    {
    }

    const CString& GetFile() const { return m_file; }
    // Generated once per page of pictures (numbered pages).
    bool IsMultipage() const { return m_multipage; }
    // The number of picture slots the page holds, filled by the gallery;
    // 0 = not yet computed.
    int GetPicturesPerPage() const { return m_picturesPerPage; }
    void SetPicturesPerPage(int count) { m_picturesPerPage = count; }
    // Pictures added while this page is shown go to the front of the list.
    bool IsAddToFront() const { return m_addToFront; }

private:
    CString m_file;
    bool m_multipage = false;
    int m_picturesPerPage = 0;
    bool m_addToFront = false;
};

class CGalleryTemplate
{
public:
    CGalleryTemplate() = default;
    CGalleryTemplate(const CGalleryTemplate&) = default;
    CGalleryTemplate& operator=(const CGalleryTemplate&) = default;
    virtual ~CGalleryTemplate() = default;

    // Reads a descriptor. A document that cannot be loaded raises the XML
    // helpers' error; a missing "template" root element, or a folder or page
    // file that is absolute or climbs out with "..", a template error.
    void Parse(const CString& descriptorPath);

    // The first page whose file is kind (exact comparison), else the first
    // page; a template without pages raises "Could not access template.".
    CGalleryTemplatePage& FindPage(const CString& kind);
    const CGalleryTemplatePage& FindPage(const CString& kind) const;
    bool HasPage(const CString& kind) const;
    // Folder path + the file of FindPage(kind); the descriptor's folder +
    // the file when the descriptor names no folder.
    CString GetPagePath(const CString& kind) const;
    // The page file of FindPage(kind), open for reading, when it is a file
    // of the layout's own (see above); invalid when it is missing or leaves.
    CFileDescriptor OpenPageFile(const CString& kind) const;
    // Parses the page file of FindPage(kind) into root. A file that cannot
    // be opened, or that leaves the layout's folder, raises a file error
    // naming GetPagePath(kind); template errors pass through.
    void ParsePage(const CString& kind, CCompoundTemplateSection& root) const;

    std::vector<CGalleryTemplatePage>& GetPages() { return m_pages; }
    const std::vector<CGalleryTemplatePage>& GetPages() const { return m_pages; }
    const CString& GetName() const { return m_name; }
    // Where the page files lie, ending with "/"; empty when the descriptor
    // names no folder.
    const CString& GetFolderPath() const { return m_folderPath; }
    const CString& GetGroup() const { return m_group; }

private:
    std::vector<CGalleryTemplatePage> m_pages;
    CString m_name;
    CString m_folderPath;
    CString m_group;
    CString m_folder;           // the folder attribute as given
    CString m_descriptorFolder; // where the descriptor lies, without a final "/"
};
