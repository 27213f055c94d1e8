#pragma once
// A style: a style sheet with its images, described by an XML descriptor in
// a "Styles" folder:
//
//   <style css="style.css" name="..." folder="blue" group="..." default="1"/>
//
// The folder must be relative and stay inside the descriptor's folder.

#include "core/String.h"

// A folder of style files that a site gets a copy of: the folder name
// inside within (ending with "/"), out of which its files must not come.
struct CStyleFolder
{
    CString within;
    CString name;

    CString GetPath() const { return within + name; }
};

class CGalleryStyle
{
public:
    CGalleryStyle() = default;
    // Reads a descriptor. A document that cannot be loaded raises the XML
    // helpers' error; a missing "style" root element, or a folder that is
    // absolute or climbs out with "..", a template error.
    explicit CGalleryStyle(const CString& descriptorPath);

    // The style sheet's file name as the descriptor gives it.
    const CString& GetCss() const { return m_css; }
    // The folder attribute as given.
    const CString& GetFolder() const { return m_folder; }
    // The descriptor's own folder (with its "/") followed by the folder.
    const CString& GetFolderPath() const { return m_folderPath; }
    // The same as the site copies it: the folder inside the descriptor's.
    CStyleFolder GetStyleFolder() const { return {m_descriptorFolder, m_folder}; }
    const CString& GetName() const { return m_name; }
    // The family of the style; a template's group selects its styles by an
    // exact comparison.
    const CString& GetGroup() const { return m_group; }
    // A style that a new gallery takes when nothing else is chosen.
    bool IsDefault() const { return m_default; }

private:
    CString m_css;
    CString m_folder;
    CString m_folderPath;
    CString m_descriptorFolder; // with its "/"
    CString m_name;
    CString m_group;
    bool m_default = false;
};
