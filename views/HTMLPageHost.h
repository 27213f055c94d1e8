#pragma once
// Standard headers
#include <string>

// What a view's logic needs of the pane that shows its page: replace the page
// with a whole HTML document, and put a picture made meanwhile in place of
// its placeholder without loading the page again (so that its scroll and an
// open editor stay). The wx side implements it over a WebKit view; tests
// implement it with a recorder. The page never touches the disk.
class CHTMLPageHost
{
public:
    virtual ~CHTMLPageHost() = default;
    virtual void Load(const std::string& utf8Html) = 0;
    // Every placeholder of the page shown that waits for the picture
    // (kPictureWaitAttribute, ContentGeneratorPreview.h) shows it now;
    // the page given to the last Load when it is still loading. A host that
    // shows no page has nothing to change.
    virtual void ShowMadePicture(const std::string& utf8Path) { (void)utf8Path; }
};
