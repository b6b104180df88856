/*
 * Builds the Credits page and keeps it current. OnInitDialog creates the labels, the authors line,
 * a virtual list and a hidden button, then subscribes to component and contributor notifications.
 * Rebuild refreshes both the authors line and m_rows, which the virtual list reads back when it
 * draws. A component notification of kind 0 rebuilds at once; kind 1 only marks the page and
 * repaints, and OnPaint then rebuilds. The destructor removes the page from all notifications.
 */
#include "support/NotificationNames.h"
#include "ui/CreditsPropPage.h"

#include <wx/button.h>
#include <wx/listctrl.h>
#include <wx/stattext.h>

#include <algorithm>

#include "database/ComponentNotification.h"
#include "database/ContributorManager.h"
#include "database/CurrentModel.h"
#include "model/ZephyronModel.h"
#include "platform/mfc/WxText.h"
#include "support/NotificationCenter.h"
#include "support/StringTable.h"
#include "ui/Translated.h"
#include "ui/controls/Label.h"
#include "ui/controls/StaticEx.h"

using orbisk::utils::CNotificationCenter;
using orbisk::utils::TranslateString;

namespace {

}  // namespace

// The list's items carry no text: it comes from the page's rows when the list draws them.
class CreditsPropPage::CComponentList : public wxListCtrl {
public:
    CComponentList(CreditsPropPage& page, const wxPoint& at, const wxSize& size)
        : wxListCtrl(&page, kComponentListId, at, size, wxLC_REPORT | wxLC_VIRTUAL | wxLC_SINGLE_SEL),
          m_page(page)
    {
    }

protected:
    // Called by the list for each cell it draws; SetItemCount bounds item, and an index outside
    // the current rows gives an empty cell.
    wxString OnGetItemText(long item, long column) const override
    {
        const std::vector<CComponentAuthorRow>& rows = m_page.GetRows();
        if (item < 0 || item >= static_cast<long>(rows.size()))
            return wxString();
        const CString& text = column == 0 ? rows[item].name : rows[item].authors;
        return ToWxString(text.GetString());
    }

private:
    CreditsPropPage& m_page;
};

CreditsPropPage::CreditsPropPage() : CStackedPage(kTemplateId) {}

CreditsPropPage::~CreditsPropPage()
{
    // Undoes the two AddObserver calls made in OnInitDialog.
    CNotificationCenter::GetInstance().RemoveObserverFromAll(this);
}

bool CreditsPropPage::OnInitDialog()
{
    CStackedPage::OnInitDialog();
    SetSize(wxSize(363, 286));
    auto bold = [this](int id, const char* text, const wxPoint& at) {
        auto* label = new CLabel;
        label->Create(this, id, Translated(text), at);
        label->SetBold(true);
    };
    bold(kModelAuthorsLabelId, "Model Authors", wxPoint(6, 4));
    m_pAuthorsLine = new StaticEx;
    // Ellipsized at the end when the label outgrows 345 pixels; the full list shows in the tooltip
    // set by UpdateModelAuthors.
    m_pAuthorsLine->Create(this, kAuthorsLineId, Translated("Authors: Unknown"), wxPoint(12, 26), wxSize(345, -1),
                           wxST_ELLIPSIZE_END);
    bold(kComponentAuthorsLabelId, "Component Authors", wxPoint(6, 56));
    m_pList = new CComponentList(*this, wxPoint(6, 78), wxSize(351, 170));
    // Claiming credit is the modeller's business: the button stays hidden and does nothing.
    m_pClaimCredit = new wxButton(this, kClaimCreditId, Translated("Claim Credit"), wxPoint(6, 254));
    m_pClaimCredit->Hide();
    // Needs m_pList to exist, since the widths come from its text extent and client size.
    InitColumns();
    m_pList->Bind(wxEVT_LIST_COL_END_DRAG, [this](wxListEvent& event) {
        if (event.GetColumn() == 0)
            CallAfter([this] { OnComponentColumnResized(m_pList->GetColumnWidth(0)); });
        event.Skip();
    });
    Bind(wxEVT_PAINT, &CreditsPropPage::OnPaint, this);
    CNotificationCenter::GetInstance().AddObserver(kComponentNotification, this);
    CNotificationCenter::GetInstance().AddObserver(kContributorNotification, this);
    return true;
}

void CreditsPropPage::Refresh(CZephyronModel* model)
{
    // A null model leaves the page as it was.
    if (!model)
        return;
    Rebuild(model);
    if (m_pClaimCredit)
        m_pClaimCredit->Disable();
}

void CreditsPropPage::OnNotification(const char* name, void* payload)
{
    // Nothing happens before OnInitDialog has built the list, or without a payload.
    if (!m_pList || !payload)
        return;
    const std::string_view notification(name);
    if (notification == kComponentNotification) {
        const int32_t kind = static_cast<const ComponentNotification*>(payload)->kind;
        if (kind == 0) {
            Rebuild(GetCurrentZephyronModel());
        } else if (kind == 1) {
            // Kind 1 only marks and repaints; the rebuild runs in OnPaint, so several such notices
            // before one paint cost a single rebuild.
            m_bDeferredRefresh = true;
            wxPanel::Refresh();
        }
        return;
    }
    if (notification == kContributorNotification) {
        const int32_t code = static_cast<const CContributorNotificationInfo*>(payload)->code;
        // Codes from kLastModifierStored to kModifiedChanged, both inclusive, disable the button.
        if (code >= CContributorNotificationInfo::kLastModifierStored &&
            code <= CContributorNotificationInfo::kModifiedChanged)
            m_pClaimCredit->Disable();
    }
}

void CreditsPropPage::OnComponentColumnResized(int width)
{
    // 16 pixels are held back: a client width of 340 with column 0 at 120 leaves 204 for Authors,
    // never below 0.
    const int rest = m_pList->GetClientSize().x - width - 16;
    m_pList->SetColumnWidth(1, std::max(rest, 0));
}

void CreditsPropPage::Rebuild(CZephyronModel* model)
{
    if (!m_pList)
        return;
    UpdateModelAuthors(model);
    FillComponentRows(model);
}

void CreditsPropPage::UpdateModelAuthors(CZephyronModel* model)
{
    m_pAuthorsLine->SetLabel(
        ToWxString((TranslateString("Author(s): ") + GetModelAuthorsTextLimited(model, kAuthorsLineLimit)).GetString()));
    m_pAuthorsLine->SetTooltipText(GetModelAuthorsText(model));
}

void CreditsPropPage::FillComponentRows(CZephyronModel* model)
{
    // A null model empties the rows.
    m_rows = model ? CollectComponentAuthorRows(*model) : std::vector<CComponentAuthorRow>();
    // The virtual list learns only the count; the text is fetched later through OnGetItemText.
    m_pList->SetItemCount(static_cast<long>(m_rows.size()));
    m_pList->Refresh();
}

void CreditsPropPage::InitColumns()
{
    const wxString component = Translated("Component");
    const int textWidth = m_pList->GetTextExtent(component).x;
    // Column 0 fits its heading plus 16 pixels; column 1 gets the client width minus the heading
    // and 32 more, at least 0.
    m_pList->InsertColumn(0, component, wxLIST_FORMAT_LEFT, textWidth + 16);
    m_pList->InsertColumn(1, Translated("Authors"), wxLIST_FORMAT_LEFT,
                          std::max(m_pList->GetClientSize().x - textWidth - 32, 0));
}

void CreditsPropPage::OnPaint(wxPaintEvent& event)
{
    // The flag is cleared first, so each marked repaint rebuilds once.
    if (m_bDeferredRefresh) {
        m_bDeferredRefresh = false;
        Rebuild(GetCurrentZephyronModel());
    }
    // Skip lets normal painting go on.
    event.Skip();
}
