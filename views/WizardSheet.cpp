/*
 * Moves a wizard between its pages without any windows. It keeps the current index, the buttons
 * the page last set, and the ended and cancelling states; it reports changes to an optional view.
 * Next and Back ask the current page for a target, which is either a page id, kWizardNeighbour or
 * kWizardStay, and activate that page. Cancel either ends the wizard or enters a cancelling state
 * that lasts until CancelOvertaken.
 */
#include "views/WizardSheet.h"

CWizardSheetLogic::CWizardSheetLogic(std::vector<CWizardPage*> pages) : m_pages(std::move(pages))
{
    // Every page gets the sheet, so it can set buttons and show pages from its own handlers.
    for (CWizardPage* page : m_pages) page->Attach(*this);
}

void CWizardSheetLogic::Start()
{
    if (!m_pages.empty()) Activate(0);
}

int CWizardSheetLogic::GetCurrentId() const
{
    const CWizardPage* page = GetCurrentPage();
    return page ? page->GetId() : 0;
}

CWizardPage* CWizardSheetLogic::GetCurrentPage() const
{
    return m_current >= 0 && m_current < static_cast<int>(m_pages.size()) ? m_pages[static_cast<size_t>(m_current)]
                                                                           : nullptr;
}

int CWizardSheetLogic::IndexOf(int pageId) const
{
    for (size_t i = 0; i < m_pages.size(); ++i)
        if (m_pages[i]->GetId() == pageId) return static_cast<int>(i);
    return -1;
}

void CWizardSheetLogic::Next()
{
    CWizardPage* page = GetCurrentPage();
    // A move is ignored after the end, while cancelling, or when the current page has not enabled
    // the button.
    if (!page || m_ended || m_cancelling || !(m_buttons & kWizardNext)) return;
    Go(page->OnWizardNext(), m_current + 1);
}

void CWizardSheetLogic::Back()
{
    CWizardPage* page = GetCurrentPage();
    if (!page || m_ended || m_cancelling || !(m_buttons & kWizardBack)) return;
    Go(page->OnWizardBack(), m_current - 1);
}

void CWizardSheetLogic::Finish()
{
    CWizardPage* page = GetCurrentPage();
    if (!page || m_ended || m_cancelling || !(m_buttons & kWizardFinish)) return;
    if (page->OnWizardFinish()) EndWizard(true);
}

void CWizardSheetLogic::Cancel()
{
    CWizardPage* page = GetCurrentPage();
    if (m_ended || m_cancelling) return;
    if (!page || page->OnQueryCancel() == CWizardPage::ECancel::Close)
    {
        EndWizard(false);
        return;
    }
    // If OnQueryCancel itself ended the wizard, the cancelling state is not entered.
    if (m_ended) return;
    m_cancelling = true;
    // While cancelling, the view shows all buttons disabled; the page's button flags are kept for
    // CancelOvertaken.
    if (m_view) m_view->UpdateButtons(0, false);
}

void CWizardSheetLogic::Go(int result, int neighbour)
{
    if (result == kWizardStay) return;
    // For example, kWizardNeighbour on page 1 activates page 2, and IDD_SELECT_FOLDER activates
    // page 1. An unknown id, or Back from page 0, gives an index out of range and nothing moves.
    const int index = result == kWizardNeighbour ? neighbour : IndexOf(result);
    if (index < 0 || index >= static_cast<int>(m_pages.size())) return;
    Activate(index);
}

void CWizardSheetLogic::Activate(int index)
{
    CWizardPage* page = m_pages[static_cast<size_t>(index)];
    const int previous = m_current;
    // The page sets its buttons while it becomes active; it is the current
    // page from then on, so that a report it starts finds it shown.
    m_current = index;
    if (!page->OnSetActive())
    {
        // A page that refuses activation leaves the previous page current and the view unchanged.
        m_current = previous;
        return;
    }
    if (m_view) m_view->ShowPageAt(index);
}

void CWizardSheetLogic::SetWizardButtons(unsigned buttons)
{
    m_buttons = buttons;
    // While cancelling, new button flags are only stored; CancelOvertaken shows them later.
    if (m_view && !m_cancelling) m_view->UpdateButtons(buttons, true);
}

void CWizardSheetLogic::ShowPage(int pageId)
{
    if (m_ended || m_cancelling) return;
    const int index = IndexOf(pageId);
    if (index >= 0) Activate(index);
}

void CWizardSheetLogic::EndWizard(bool finished)
{
    // Ending happens once; later calls keep the first result.
    if (m_ended) return;
    m_ended = true;
    m_finished = finished;
    if (m_view) m_view->CloseWizard(finished);
}

void CWizardSheetLogic::CancelOvertaken()
{
    if (m_ended || !m_cancelling) return;
    m_cancelling = false;
    // The wizard leaves the cancelling state and shows the buttons the page set last.
    if (m_view) m_view->UpdateButtons(m_buttons, true);
}
