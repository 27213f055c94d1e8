#pragma once
// The wait cursor of the preview panes: shown over the whole program while a
// view's logic makes a page (views/BusyIndicator.h).

// Ours
#include "views/BusyIndicator.h"

class CBusyCursor : public CBusyIndicator
{
public:
    // Calls come in pairs; wx counts nested ones.
    void ShowBusy(bool busy) override;
};
