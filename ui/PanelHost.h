#pragma once
// IPanelHost: what the dialogs and panels ask of the application that shows them: its active
// model view and document, the redraw of the document's views, the keys a panel passes on to
// the main window, the shadow panel that the shadow bar shows and hides, and the view window
// whose pixel formats the graphics-card page lists and which a new format makes again.
//
// The viewer's application implements it; a panel finds it through GetPanelHost when it needs
// it, never keeping it. Under any other application (a test that makes a panel on its own)
// there is none, and each caller then does what it does without a main window: no view, no
// document, nothing redrawn and no key passed on.

#include "platform/mfc/String.h"

class CGLCanvas;
class CZephyronModel;
class CZphView;
class wxKeyEvent;

class IPanelHost {
public:
    virtual ~IPanelHost() = default;

    // The main window's active model view, never the one an offscreen render stands in for it
    // while it runs; null when there is none.
    virtual CZphView* GetActiveModelView() = 0;
    // Redraws every view of the active document.
    virtual void UpdateDocumentViews() = 0;
    // The file the active document read the model from, with its folder; empty when the
    // active document does not hold that model.
    virtual CString GetDocumentPath(const CZephyronModel* model) = 0;
    // A key pressed in a panel: to the active view's tools first, as if pressed and released
    // in the view, then to the main window's shortcuts. True when one of them took it.
    virtual bool OfferKeyToMainView(const wxKeyEvent& event) = 0;

    // The shadow settings panel: whether it shows, and showing it when hidden (made on first
    // use) or hiding it when shown.
    virtual bool IsShadowPanelVisible() const = 0;
    virtual void OnToggleShadowSettings() = 0;

    // The active view's window; null without one.
    virtual CGLCanvas* GetViewWindow() = 0;
    // Makes the active view again, with the graphics configuration as it is now stored.
    virtual void RecreateView() = 0;
};

// The application's, when the application is one; null otherwise.
IPanelHost* GetPanelHost();
