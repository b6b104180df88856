/*
 * Pages are made in the client area and kept in the order added. SelectPage tells the outgoing
 * page before hiding it and the incoming page after showing it, then reports each change to the
 * subclass through OnPageShown.
 */
#include "ui/StackedDialog.h"

#include "ui/StackedPage.h"

CStackedDialog::CStackedDialog(int placeholderId) : m_nPlaceholderId(placeholderId) {}

CStackedDialog::~CStackedDialog() = default;

int CStackedDialog::AddPage(CStackedPage* page)
{
    wxWindow* area = GetClientArea();
    // Nothing is added on failure, so a returned index always matches the page's place in m_pages.
    if (!page || !area || !page->Create(area))
        return -1;
    m_pages.push_back(page);
    const wxWindow* placeholder = area->FindWindow(m_nPlaceholderId);
    // A missing placeholder, or an id that finds the area itself, puts the page at the origin.
    const wxPoint at = placeholder && placeholder != area ? placeholder->GetPosition() : wxPoint(0, 0);
    page->Move(at);
    page->Enable();
    page->UpdateTooltips();
    return static_cast<int>(m_pages.size()) - 1;
}

void CStackedDialog::SelectPage(CStackedPage* page)
{
    // Reselecting the current page fires no hide and show pair.
    if (page == m_pCurPage)
        return;
    if (CStackedPage* old = m_pCurPage) {
        old->OnHidden();
        old->Hide();
        OnPageShown(old, false);
        m_pCurPage = nullptr;
    }
    if (!page)
        return;
    // The page is painted before OnShown, so it never shows stale contents.
    page->Show();
    page->Refresh();
    page->Update();
    page->OnShown();
    OnPageShown(page, true);
    m_pCurPage = page;
}

void CStackedDialog::RefreshCurrentPage(CZephyronModel* model)
{
    if (m_pCurPage)
        m_pCurPage->Refresh(model);
}

void CStackedDialog::OnShowWindow(bool show)
{
    CZpDialog::OnShowWindow(show);
    for (CStackedPage* page : m_pages)
        page->OnHostShow(show);
}

void CStackedDialog::OnDestroy()
{
    // The pages are the concrete panel's; their windows go with the panel's.
    m_pages.clear();
    m_pCurPage = nullptr;
    CZpDialog::OnDestroy();
}
