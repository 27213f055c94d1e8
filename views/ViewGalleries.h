#pragma once
// The logic of the galleries view, the navigator through the project's
// gallery tree: a 3 × 3 grid of cards around the current gallery (its parent
// above, its siblings beside it, up to three children below). A click on a
// card makes its gallery current; each card's menu inserts a parent, adds a
// child or removes the gallery. The view writes its page itself and shows
// it through the page host; every command ends in a notification that the
// frame routes back into UpdateProject. UI thread only.
//
// Covers are made on the project's cover workers: a card whose cover is
// not made yet shows a placeholder (and stays usable), and the page is
// drawn again when the cover comes (HINT_COVER_MADE).

#include <cstdint>
#include <map>
#include <memory>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "core/CacheFolder.h"
#include "core/String.h"
#include "core/TempFolder.h"
#include "gallery/GalleryProject.h"
#include "generation/CommandGenerators.h"
#include "generation/PictureMenu.h"
#include "views/BusyIndicator.h"
#include "views/ContentURLLoader.h"
#include "views/ExternalDispatchCommands.h"
#include "views/HTMLPageHost.h"
#include "views/ViewGalleriesCard.h"
#include "views/ViewGalleriesFrameImages.h"
#include "views/ViewNotifications.h"

class CGalleryTreeNode;

// The calls behind a card's menu: RemoveGallery(n), AddChildGallery(n) and
// AddParentGallery(n) with the card's gallery index.
class CGalleriesPictureMenuCommandGenerator : public CPictureMenuCommandGenerator
{
public:
    explicit CGalleriesPictureMenuCommandGenerator(int galleryIndex) : m_galleryIndex(galleryIndex) {}
    void WriteCommand(int command, const char* elementId, std::string& out) const override;

private:
    int m_galleryIndex;
};

inline constexpr int kCommandRemoveGallery = 280;

class CViewGalleries : public CGalleryProjectConsumer,
                       public CViewGalleriesExternalDispatchCommands,
                       public CContentURLLoader
{
public:
    CViewGalleries(CHTMLPageHost& host, CViewNotifier& notifier);

    // The menus its cards show.
    static CPictureMenuTables GetMenuTables();

    // Shows the wait cursor while the page is made (none until given).
    void SetBusyIndicator(CBusyIndicator* busy) { m_busy = busy; }

    // The pane's client size and the width of a vertical scroll bar. A page
    // already drawn is drawn again when the cards' size changes: the first
    // drawing may come before the pane has its final size, and cards fitted
    // to a taller pane sit below its visible part.
    void SetPaneSize(int clientWidth, int clientHeight, int scrollBarWidth);

    // --- CGalleryProjectConsumer ---------------------------------------------
    // Redraws for every hint with HINT_VIEW_GALLERIES, and for any other hint
    // after which a card on the page would show another cover (pictures
    // added from the folder view, the first picture turned or moved).
    void UpdateView(int hint, CGalleryProject* project) override;
    // The frame's entry for this view's notifications. HINT_COVER_MADE draws
    // the page again when a card waits for that cover, and goes no further.
    void UpdateProject(int code, const CNotificationArgument& argument, CGalleryProject* project);
    void UpdateProject(int code, std::intptr_t argument, CGalleryProject* project) override;

    // --- Commands of the page (window.external) and its links ---------------
    // Each takes only a gallery that has a card on the page shown.
    void AddChildGallery(std::int32_t galleryIndex) override;
    void AddParentGallery(std::int32_t galleryIndex) override;
    void RemoveGallery(std::int32_t galleryIndex) override;
    void SetCurrentGallery(std::int32_t galleryIndex) override;
    // "gl_<n>": SetCurrentGallery(n); other links do nothing.
    void LoadURL(const CString& url) override;

    // The galleries with a card on the page shown.
    const std::set<int>& GetShownGalleries() const { return m_shownGalleries; }
    // Whether a card of the page shown waits for its cover.
    bool AwaitsCovers() const { return !m_awaitedCovers.empty(); }

private:
    void Draw(CGalleryProject& project);
    void WriteCard(std::ostream& out, CGalleryProject& project, CGalleryTreeNode* node, bool current,
                   const CGalleriesGridGeometry& geometry);
    std::string WriteCover(CGalleryProject& project, CGalleryTreeNode& node, const CGalleriesGridGeometry& geometry);
    // The cover fitted to the card when it is there; else asks for it
    // (first of all covers) and gives an empty path. Throws why a cover
    // could not be made.
    CString GetFittedCover(CGalleryProject& project, const CString& cover, const CGalleriesGridGeometry& geometry);
    void Command(std::int32_t galleryIndex, int code, const char* name);
    bool ShownCoversChanged(CGalleryProject& project) const;
    // The card menu, its strips drawn at the first drawing rather than with
    // the window: they need the picture library and the icon theme, which
    // the window's first show need not wait for.
    const CPictureMenu& CardMenu(bool shortMenu);

    CHTMLPageHost& m_host;
    CViewNotifier& m_notifier;
    CBusyIndicator* m_busy = nullptr;
    CTempFolder m_menuImages;
    CPictureMenu m_fullMenu;
    CPictureMenu m_shortMenu;
    bool m_menusMade = false;
    CViewGalleriesFrameImages m_frameImages;
    std::set<int> m_shownGalleries;
    // The cover each card of the page shown was drawn from, by gallery.
    std::map<int, CString> m_shownCovers;
    // The fitted covers the cards of the page shown wait for.
    std::set<CString> m_awaitedCovers;
    // The fitted covers of the page shown, shown or awaited: never pruned
    // while shown.
    std::vector<CCacheFileHold> m_fittedHolds;
    CGalleryProject* m_project = nullptr; // the frame's, given with every hint
    int m_clientWidth = 320;
    int m_clientHeight = 300;
    int m_scrollBarWidth = 0;
};
