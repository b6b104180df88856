#include "viewer/PlayAnimation.h"

#include <wx/frame.h>
#include <wx/toplevel.h>
#include <wx/sizer.h>

#include "database/IZphView.h"
#include "platform/mfc/WxText.h"
#include "support/StringTable.h"
#include "ui/controls/ImageResources.h"
#include "view/Slideshow.h"

namespace {

constexpr char kPause[] = "Pause";
constexpr char kPlayCaption[] = "Play";
constexpr char kStop[] = "Stop";
constexpr int kPlayButtonSize = 32;

CPlayAnimation* g_open = nullptr;

using orbisk::utils::TranslateString;

}  // namespace

CPlayAnimation::CPlayAnimation(wxWindow* parent, IZphView* view, CSlideshow* slideshow)
    : wxDialog(parent, wxID_ANY, ToWxString(TranslateString(kPlayCaption).GetString()), wxDefaultPosition,
               wxDefaultSize,
               // A small tool window over the main window's corner: no caption, so the window
               // manager adds no title bar and no maximise button over the view.
               wxBORDER_SIMPLE | wxFRAME_TOOL_WINDOW | wxFRAME_FLOAT_ON_PARENT),
      m_view(view),
      m_slideshow(slideshow)
{
    m_playPause.Create(this, kPlayPauseButton, wxString(), wxDefaultPosition,
                       wxSize(kPlayButtonSize, kPlayButtonSize));
    m_stop.Create(this, wxID_CANCEL, wxString(), wxDefaultPosition, wxSize(kPlayButtonSize, kPlayButtonSize));
    ShowPlayPause(kPause, kPauseIcon);
    m_stop.LoadImages(kImageResourceTypePng, kStopIcon);
    m_stop.SetTooltipText(TranslateString(kStop));
    m_stop.Refresh();
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    row->Add(&m_playPause, 0, wxALL, 4);
    row->Add(&m_stop, 0, wxALL, 4);
    SetSizerAndFit(row);

    m_playPause.Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnPlayPause(); });
    m_stop.Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { Stop(); });
    Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent&) { Stop(); });
    Bind(wxEVT_CHAR_HOOK, [this](wxKeyEvent& event) {
        if (event.GetKeyCode() == WXK_ESCAPE)
            Stop();
        else
            event.Skip();
    });
}

CPlayAnimation::~CPlayAnimation()
{
    if (g_open == this)
        g_open = nullptr;
}

CPlayAnimation* CPlayAnimation::Open(wxWindow* viewWindow, IZphView* view, CSlideshow* slideshow)
{
    if (!view || !slideshow)
        return nullptr;
    if (g_open)
        g_open->Stop();
    auto* control = new CPlayAnimation(viewWindow ? wxGetTopLevelParent(viewWindow) : nullptr, view, slideshow);
    g_open = control;
    // At the view's top-left corner, where the screen has it: over the picture, never over the
    // menus or bars above it, where a click meant for a menu would pause the show. A window
    // manager may place a new window itself on showing it, so the place is given again once
    // shown.
    const auto place = [control, viewWindow] {
        if (viewWindow)
            control->Move(viewWindow->GetScreenPosition());
    };
    place();
    control->Show();
    place();
    control->StartOnView();
    return control;
}

CPlayAnimation* CPlayAnimation::GetOpen()
{
    return g_open;
}

void CPlayAnimation::StartOnView()
{
    m_view->SetAnimation(m_slideshow);
    // Its first step shows the first scene; one that ends at once has been released by the view.
    if (!m_slideshow->Step(m_view) && m_view->GetAnimation() == m_slideshow)
        m_view->SetAnimation(nullptr);
}

void CPlayAnimation::OnPlayPause()
{
    // The slideshow is the view's: it may have ended meanwhile.
    if (!m_view || m_view->GetAnimation() != m_slideshow)
        return;
    if (m_view->IsAnimationPaused()) {
        m_view->PauseAnimation(false);
        ShowPlayPause(kPause, kPauseIcon);
    } else {
        m_view->PauseAnimation(true);
        ShowPlayPause(kPlayCaption, kPlayIcon);
    }
}

void CPlayAnimation::Stop()
{
    if (m_view && m_slideshow && m_view->GetAnimation() == m_slideshow)
        m_view->SetAnimation(nullptr);
    m_slideshow = nullptr;
    m_view = nullptr;
    if (g_open == this)
        g_open = nullptr;
    Destroy();
}

void CPlayAnimation::ShowPlayPause(const char* caption, int icon)
{
    const CString text = TranslateString(caption);
    m_playPause.SetLabel(ToWxString(text.GetString()));
    m_playPause.ShowCaption(false);
    m_playPause.SetTooltipText(text);
    m_playPause.LoadImages(kImageResourceTypePng, icon);
    m_playPause.Refresh();
}
