#pragma once
// The writer shared by the preview panes: the deployed markup, with the
// preview's security policy and the page script of the preview menus at the
// head of every page, the project's texts and link addresses as a preview
// shows them (PreviewHtml.h), no banner and
// no advertisement blocks, and a GetCurrentURL that returns the address the
// view's iterator gives. Processed pictures go to the preview cache and are
// reused (the base writer's choices); a page names them by their file://
// address, so that any character of a folder's name loads.
//
// Picture menus: the derived writer writes the menu's items; the trigger is
// the menu's own (PictureMenu.h).

#include "generation/ContentGeneratorBase.h"

class CContentGeneratorViews : public CContentGeneratorBase
{
public:
    // The security policy, the page script of the menus ("Preview"), then
    // the base page head.
    void PageHeader(CImageIterator& vars, std::ostream& out) override;
    void Banner(const char* width, const char* height, std::ostream& out) override;

protected:
    CContentGeneratorViews() = default;

    void WriteAdvertisementBlock(const CString& html, std::ostream& out) override;
    // PreviewPageText.
    CString ShownText(const CString& text) const override;
    // The address PreviewLinkAddress gives, escaped; no attribute (the link
    // leads nowhere) where it gives none.
    void WriteHrefAttribute(std::ostream& out, const std::string& href) override;
    // The iterator's current URL as a double-quoted script string, escaped
    // (it may carry a followed link's query).
    void WriteCurrentURL(CImageIterator& vars, std::ostream& out) override;
    void WritePictureMenu(std::ostream& out, const char* id) override;
    void WritePictureMenuTrigger(std::ostream& out, const char* id) override;
    // The picture's file:// address (LocalFileAddress).
    CString GetImageURL(const CString& path) override;

    // The menu of the picture slot id, written before the picture.
    virtual void WritePictureMenuItems(std::ostream& out, const char* id) = 0;
};
