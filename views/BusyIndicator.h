#pragma once
// The wait cursor while a view makes a page on the UI thread (pictures are
// made or fitted on the way). The view's window shows it; the logic holds a
// CBusyScope for the work's duration, so that calls come in pairs, also when
// the work throws.

class CBusyIndicator
{
public:
    virtual ~CBusyIndicator() = default;
    // Work starts (true) or ends (false).
    virtual void ShowBusy(bool busy) = 0;
};

class CBusyScope
{
public:
    // No indicator: nothing shows.
    explicit CBusyScope(CBusyIndicator* indicator) : m_indicator(indicator)
    {
        if (m_indicator) m_indicator->ShowBusy(true);
    }
    ~CBusyScope()
    {
        if (m_indicator) m_indicator->ShowBusy(false);
    }
    CBusyScope(const CBusyScope&) = delete;
    CBusyScope& operator=(const CBusyScope&) = delete;

private:
    CBusyIndicator* m_indicator;
};
