/*
 * Gives each page of a stacked panel its window and default behavior. Create makes the panel,
 * sends Enter and Escape to OnOK and OnCancel, and then runs OnInitDialog. Tooltips come from
 * GetTooltipText, looked up by control id.
 */
#include "ui/StackedPage.h"

#include "platform/mfc/WxText.h"

CStackedPage::CStackedPage(int templateId, wxWindow* parent) : m_nTemplateId(templateId), m_pParent(parent) {}

CStackedPage::~CStackedPage() = default;

bool CStackedPage::Create(wxWindow* parent)
{
    if (!parent)
        return false;
    // Made hidden: the stacked panel shows one page at a time.
    Hide();
    if (!wxPanel::Create(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL))
        return false;
    m_pParent = parent;
    // The hook sees keys before the focused control does. Skip passes each key on, so controls
    // still receive Enter and Escape after OnOK or OnCancel has run.
    Bind(wxEVT_CHAR_HOOK, [this](wxKeyEvent& event) {
        if (event.GetKeyCode() == WXK_RETURN || event.GetKeyCode() == WXK_NUMPAD_ENTER)
            OnOK();
        else if (event.GetKeyCode() == WXK_ESCAPE)
            OnCancel();
        event.Skip();
    });
    return OnInitDialog();
}

CString CStackedPage::GetTooltipText(UINT)
{
    return CString();
}

void CStackedPage::Apply()
{
    SetModified(FALSE);
}

void CStackedPage::UpdateTooltips()
{
    UpdateTooltipsOf(this);
}

void CStackedPage::UpdateTooltipsOf(wxWindow* window)
{
    // Walks the whole window tree depth first, so controls nested in child panels get tooltips
    // too. A control whose text is empty keeps whatever tooltip it already had.
    for (wxWindow* child : window->GetChildren()) {
        const CString text = GetTooltipText(static_cast<UINT>(child->GetId()));
        if (!text.IsEmpty())
            child->SetToolTip(ToWxString(text.GetString()));
        UpdateTooltipsOf(child);
    }
}
