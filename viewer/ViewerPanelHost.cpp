// The application as the host of its dialogs and panels (IPanelHost): what they ask of the main
// frame, its active view and its document.

#include <wx/event.h>

#include "platform/mfc/FrameWnd.h"
#include "platform/wgl/GLCanvas.h"
#include "viewer/MainFrame.h"
#include "viewer/MenuBar.h"
#include "viewer/ViewerApp.h"
#include "viewer/ViewerDoc.h"
#include "viewer/ViewerView.h"

CZphView* CViewerApp::GetActiveModelView()
{
    return GetActivPlumoraView();
}

void CViewerApp::UpdateDocumentViews()
{
    UpdateActiveDocumentViews();
}

CString CViewerApp::GetDocumentPath(const CZephyronModel* model)
{
    CFrameWnd* frame = AfxGetMainWnd();
    auto* document = frame ? dynamic_cast<CViewerDoc*>(frame->GetActiveDocument()) : nullptr;
    if (!document || &document->GetModel() != model)
        return CString();
    return document->GetPathName();
}

bool CViewerApp::OfferKeyToMainView(const wxKeyEvent& event)
{
    auto* frame = dynamic_cast<CMainFrame*>(AfxGetMainWnd());
    if (!frame)
        return false;
    // The view's tools first, as if the key had been pressed in the view; the release
    // follows at once, since the view never sees the key come up.
    if (auto* view = dynamic_cast<CBaseGLView*>(frame->GetActiveView()); view && view->GetWindow()) {
        wxWindow* window = view->GetWindow();
        wxKeyEvent down(event);
        down.SetEventType(wxEVT_KEY_DOWN);
        down.SetEventObject(window);
        down.SetId(window->GetId());
        const bool used = window->GetEventHandler()->ProcessEvent(down);
        wxKeyEvent up(down);
        up.SetEventType(wxEVT_KEY_UP);
        window->GetEventHandler()->ProcessEvent(up);
        if (used)
            return true;
    }
    // Then the main window's shortcuts.
    const int modifiers = event.GetModifiers() & (wxMOD_ALT | wxMOD_CONTROL | wxMOD_SHIFT);
    for (const wxAcceleratorEntry& entry : GetMainAccelerators()) {
        if (entry.GetKeyCode() != event.GetKeyCode() || entry.GetFlags() != modifiers)
            continue;
        wxCommandEvent command(wxEVT_MENU, entry.GetCommand());
        command.SetEventObject(frame);
        frame->GetEventHandler()->ProcessEvent(command);
        return true;
    }
    return false;
}

CGLCanvas* CViewerApp::GetViewWindow()
{
    auto* frame = dynamic_cast<CMainFrame*>(AfxGetMainWnd());
    auto* view = frame ? dynamic_cast<CViewerView*>(frame->GetActiveView()) : nullptr;
    return view ? view->GetWindow() : nullptr;
}

void CViewerApp::RecreateView()
{
    CViewerView::UpdateView();
}
