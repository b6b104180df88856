#pragma once
// CViewerApp: the viewer's application object. Start-up installs the process-wide hooks
// (CAppServices), parses the command line, chooses the language and loads the localised
// resources, sets up the graphics configuration, the profile and the four recent files,
// registers the one document template and opens the first document, then shows the window
// and, when asked, starts the slideshow. Exit undoes it in a fixed order, the hooks last.
//
// Beside it, the process-wide accessors through which the rest of the program reaches the
// shell: the current model view and the redraw of the active document's views (the profile's
// are the platform application's, platform/mfc/WinApp.h). The dialogs and panels reach it
// through IPanelHost, which the application implements.

#include <optional>

#include "platform/mfc/WinApp.h"
#include "platform/win32/Icon.h"
#include "support/ResourceLoader.h"
#include "ui/PanelHost.h"
#include "viewer/AppServices.h"
#include "viewer/OpenFileChooser.h"

class CModelInfoDlg;
class CDisplaySettingsDlg;
class CShadowPS;
class CZphView;
class IZphView;

class CViewerApp : public CWinApp, public IPanelHost {
public:
    // The document template's resource id and string.
    static constexpr unsigned kDocTemplateId = 303;

    CViewerApp();
    ~CViewerApp() override;

    bool InitInstance() override;
    int ExitInstance() override;
    bool OnIdle(long count) override;

    // New document, then "Resynch UI Notification" with the current model.
    void OnFileNew() override;
    // Every open, from the menu, the recent files or a file dropped on the window, tells the
    // panels that the document changed once the document knows its path.
    CDocument* OpenDocumentFile(const wchar_t* pathName) override;
    // Asks for a model file and opens it; nothing happens when the user cancels.
    void OnFileOpen();
    // Where File > Open starts: the current model's folder, else the folder of the file opened
    // last, with a closing separator; empty when there is neither.
    CString GetOpenFileFolder();
    // Opens the recent file of the command (57616 onwards); an entry that no longer opens is
    // removed. False for a command outside the list.
    bool OnOpenRecentFile(unsigned commandId);

    // The settings panels, made on first use over the main window and kept until exit (or until
    // the main window takes them with it); null without a main window.
    CShadowPS* GetShadowPanel();
    CDisplaySettingsDlg* GetDisplaySettingsPanel();
    // The shadow panel exists and shows.
    bool IsShadowPanelVisible() const override;
    bool IsDisplaySettingsPanelVisible() const;
    // Window menu: each shows its panel when hidden and hides it when shown.
    void OnToggleShadowSettings() override;
    void OnToggleDisplaySettings();
    // Window menu: the preferences, modal.
    void OnPreferences();
    // Help > About: the About box, modal.
    void OnAppAbout();

    // Null outside InitInstance .. ExitInstance.
    CAppServices* GetServices() { return m_services ? &*m_services : nullptr; }

    // The Model Info window, made on first use over the main window.
    CModelInfoDlg* GetModelInfoPanel();
    // Shows the Model Info window on the page of that name (empty: the page it shows).
    void ShowModelInfo(const CString& pageName);
    bool IsModelInfoVisible() const;
    // Window > Model Info: hides the window when it is visible, else shows it.
    void OnToggleModelInfo();
    // The Standard toolbar's Model Info button.
    void OnShowModelInfoDisplayPage();

    // Destroys the panels while the main window still stands, so that each keeps its place and
    // whether it was shown; the main window calls it as it closes.
    void DestroyPanels();

    // IPanelHost, over the main frame, its active view and document.
    CZphView* GetActiveModelView() override;
    void UpdateDocumentViews() override;
    CString GetDocumentPath(const CZephyronModel* model) override;
    bool OfferKeyToMainView(const wxKeyEvent& event) override;
    CGLCanvas* GetViewWindow() override;
    void RecreateView() override;

private:
    // Shows again the panels shown when the program last ended, where they were, top first so
    // that those stacked line up and stack again.
    void RestorePanels();

    orbisk::utils::ResourceLoader m_resourceLoader;
    std::optional<CAppServices> m_services;
    // A window of the main window's: the toolkit deletes it once destroyed.
    CModelInfoDlg* m_pModelInfoDlg = nullptr;
    CShadowPS* m_pShadowPanel = nullptr;
    CDisplaySettingsDlg* m_pDisplaySettingsPanel = nullptr;
};

CViewerApp* GetViewerApp();

// The override when one is set, else the main window's active view; null when there is none.
IZphView* GetCurrentZphView();
// Sets, or with null clears, the override; returns the view given.
IZphView* SetCurrentZphView(IZphView* view);
// The override alone; null when none is set.
IZphView* GetCurrentZphViewOverride();
// The main frame's active model view, whatever the override.
CZphView* GetActivPlumoraView();
// Redraws every view of the active document.
void UpdateActiveDocumentViews();

// The cursor of an id of the application's cursor table, null when there is none.
HCURSOR GetViewerCursor(int id);
// Shows the cursor over the active view (over the main window without one); null changes
// nothing.
void SetCursorIfValid(HCURSOR cursor);
