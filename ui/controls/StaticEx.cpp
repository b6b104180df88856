/*
 * Keeps a background colour, a text colour and a tooltip text for a wxStaticText. The colours
 * reach the window whenever it exists, and the tooltip is made on first use; both wait for Create.
 */
#include "ui/controls/StaticEx.h"

#include <wx/tooltip.h>

#include "platform/mfc/WxColour.h"
#include "platform/mfc/WxText.h"
#include "platform/win32/SystemInfo.h"

StaticEx::StaticEx() : m_crBack(GetSysColor(COLOR_BTNFACE)), m_crFore(GetSysColor(COLOR_BTNTEXT)) {}

StaticEx::~StaticEx() = default;

bool StaticEx::Create(wxWindow* parent, wxWindowID id, const wxString& text, const wxPoint& position,
                      const wxSize& size, long style)
{
    if (!wxStaticText::Create(parent, id, text, position, size, style))
        return false;
    // Colours set before Create were only stored; they reach the window here.
    ApplyColours();
    return true;
}

void StaticEx::SetBackgroundColor(COLORREF colour)
{
    m_crBack = colour;
    ApplyColours();
}

void StaticEx::SetTextColor(COLORREF colour)
{
    m_crFore = colour;
    ApplyColours();
}

void StaticEx::ApplyColours()
{
    if (!GetHandle())
        return;
    SetBackgroundColour(m_crBack != 0 ? ToWxColour(m_crBack) : wxNullColour);
    SetForegroundColour(m_crFore != 0 ? ToWxColour(m_crFore) : wxNullColour);
    Refresh();
}

bool StaticEx::EnsureTooltip()
{
    if (m_pTooltip)
        return true;
    if (!GetHandle())
        return false;
    // The placeholder text is replaced at once by SetTooltipText.
    m_pTooltip = new wxToolTip("Tooltip");
    SetToolTip(m_pTooltip);
    return true;
}

void StaticEx::SetTooltipText(const CString& text)
{
    m_strTooltip = text;
    // Before Create the text is stored, but neither the tip nor the active flag changes.
    if (!EnsureTooltip())
        return;
    m_bTooltipActive = !text.IsEmpty();
    // A tip without text never shows: that is how a single tooltip is switched off.
    m_pTooltip->SetTip(m_bTooltipActive ? ToWxString(text.GetString()) : wxString());
}
