#pragma once
// A wizard as a sheet of pages in a fixed order, one shown at a time, with
// Back, Next, Finish and Cancel. The pages decide where Next and Back lead;
// the sheet moves between them, keeps the buttons the shown page asked for
// and ends the wizard. The desktop program's window shows what the sheet
// says (CWizardSheetView) and forwards the buttons to it.

#include <functional>
#include <vector>

#include "core/String.h"

// The buttons a page asks for, as flags.
inline constexpr unsigned kWizardBack = 0x1;
inline constexpr unsigned kWizardNext = 0x2;
inline constexpr unsigned kWizardFinish = 0x4;
inline constexpr unsigned kWizardDisabledFinish = 0x8;

// What OnWizardNext and OnWizardBack return besides a page id.
inline constexpr int kWizardNeighbour = 0;
inline constexpr int kWizardStay = -1;

// What a page may ask of its sheet.
class CWizardSheet
{
public:
    virtual ~CWizardSheet() = default;
    virtual void SetWizardButtons(unsigned buttons) = 0;
    // Shows the page with that id (when it accepts).
    virtual void ShowPage(int pageId) = 0;
    // Ends the wizard: after a cancel the page had to finish first, or when
    // a page closes it by itself.
    virtual void EndWizard(bool finished) = 0;
    // Takes back a cancel that came too late to stop the page's work (the
    // work had ended meanwhile): the wizard goes on with the page's buttons.
    virtual void CancelOvertaken() = 0;
};

class CWizardPage
{
public:
    enum class ECancel { Close, Later };

    explicit CWizardPage(int id, CString headerTitle = {}, CString headerSubtitle = {})
        : m_id(id), m_headerTitle(std::move(headerTitle)), m_headerSubtitle(std::move(headerSubtitle))
    {
    }
    virtual ~CWizardPage() = default;
    CWizardPage(const CWizardPage&) = delete;
    CWizardPage& operator=(const CWizardPage&) = delete;

    int GetId() const { return m_id; }
    // Interior pages show a header band with these texts; exterior pages
    // (empty title) show their own large title instead.
    bool IsInterior() const { return !m_headerTitle.IsEmpty(); }
    const CString& GetHeaderTitle() const { return m_headerTitle; }
    const CString& GetHeaderSubtitle() const { return m_headerSubtitle; }

    void Attach(CWizardSheet& sheet) { m_sheet = &sheet; }

    // Each time the page is about to be shown; false refuses.
    virtual bool OnSetActive() { return true; }
    // kWizardNeighbour, kWizardStay or the id of the page to show.
    virtual int OnWizardNext() { return kWizardNeighbour; }
    virtual int OnWizardBack() { return kWizardNeighbour; }
    // True lets the wizard finish.
    virtual bool OnWizardFinish() { return true; }
    // Close lets the wizard close now; Later means the page first winds
    // down work in progress and ends the wizard itself (EndWizard).
    virtual ECancel OnQueryCancel() { return ECancel::Close; }

    // The desktop program's page refreshes its controls from the page's
    // state when this is called.
    void SetChangeListener(std::function<void()> listener) { m_changed = std::move(listener); }

protected:
    void Changed()
    {
        if (m_changed) m_changed();
    }
    CWizardSheet& Sheet() { return *m_sheet; }

private:
    int m_id;
    CString m_headerTitle;
    CString m_headerSubtitle;
    CWizardSheet* m_sheet = nullptr;
    std::function<void()> m_changed;
};

// What the sheet's window shows.
class CWizardSheetView
{
public:
    virtual ~CWizardSheetView() = default;
    virtual void ShowPageAt(int index) = 0;
    // The buttons as flags; cancelEnabled false while a cancel winds down.
    virtual void UpdateButtons(unsigned buttons, bool cancelEnabled) = 0;
    virtual void CloseWizard(bool finished) = 0;
};

class CWizardSheetLogic : public CWizardSheet
{
public:
    // The pages in the sheet's order (not owned; they outlive the sheet's use).
    explicit CWizardSheetLogic(std::vector<CWizardPage*> pages);

    void SetView(CWizardSheetView* view) { m_view = view; }
    // Shows the first page.
    void Start();

    void Next();
    void Back();
    void Finish();
    void Cancel();

    int GetCurrentIndex() const { return m_current; }
    int GetCurrentId() const;
    CWizardPage* GetCurrentPage() const;
    unsigned GetButtons() const { return m_buttons; }
    bool IsCancelling() const { return m_cancelling; }
    bool IsEnded() const { return m_ended; }
    bool IsFinished() const { return m_finished; }
    int IndexOf(int pageId) const;

    void SetWizardButtons(unsigned buttons) override;
    void ShowPage(int pageId) override;
    void EndWizard(bool finished) override;
    void CancelOvertaken() override;

private:
    void Go(int result, int neighbour);
    void Activate(int index);

    std::vector<CWizardPage*> m_pages;
    CWizardSheetView* m_view = nullptr;
    int m_current = -1;
    unsigned m_buttons = 0;
    bool m_cancelling = false;
    bool m_ended = false;
    bool m_finished = false;
};
