#pragma once
// Renders a parsed page the way the site generation does for one page:
// select the page, forget the slots, bind, select the page again (which
// rewinds the slot cursor), generate.

#include <sstream>
#include <string>

#include "support/FakeImageIterator.h"
#include "templates/TemplateSection.h"

inline std::string RenderPage(CCompoundTemplateSection& root, CFakeImageIterator& vars, CContentGenerator& host)
{
    vars.SetPage(vars.page);
    vars.Reset();
    root.Bind(vars, host);
    vars.SetPage(vars.page);
    std::ostringstream out;
    root.Generate(vars, host, out);
    return out.str();
}

// Parses text into a new root and renders it for vars' current page.
inline std::string RenderTemplate(const std::string& text, CFakeImageIterator& vars, CContentGenerator& host)
{
    std::istringstream in(text);
    CCompoundTemplateSection root;
    root.Parse(in);
    return RenderPage(root, vars, host);
}
