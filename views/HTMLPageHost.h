#pragma once
// Standard headers
#include <string>

// What a view's logic needs of the pane that shows its page: replace the page
// with a whole HTML document. The wx side implements it over a WebKit view;
// tests implement it with a recorder. The page never touches the disk.
class CHTMLPageHost
{
public:
    virtual ~CHTMLPageHost() = default;
    virtual void Load(const std::string& utf8Html) = 0;
};
