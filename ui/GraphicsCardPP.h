#pragma once
// CGraphicsCardPP: the OpenGL page of the preferences: the pixel formats the graphics card
// offers for the view window, hardware acceleration and the maximum texture size, and the
// "OpenGL Details" dialog (CGraphicsCardDlg). Applying a new format or acceleration stores the
// choice in the graphics configuration and makes the view again at once with one monitor; with
// more, the change waits for the next start.
//
// The formats come from the device context of the main frame's view window, taken for each
// enumeration and released after it.

#include <functional>
#include <memory>

#include "platform/wgl/PixelFormatProvider.h"
#include "ui/StackedPage.h"
#include "view/GLConfigUtils.h"

class CGraphicsCardListCtrl;
class CLabel;
class wxButton;
class wxCheckBox;
class wxStaticText;

class CGraphicsCardPP : public CStackedPage {
public:
    static constexpr int kTemplateId = 310;
    // Control ids.
    static constexpr int kAcceleratedId = 1024;
    static constexpr int kMaxTextureSizeId = 1387;
    static constexpr int kFastFeedbackId = 1386;
    static constexpr int kFormatListId = 1206;
    static constexpr int kDetailsId = 1205;
    static constexpr int kSettingsHeadingId = 1381;
    static constexpr int kCapabilitiesHeadingId = 1382;

    // The device context the formats are read from; null when there is none. Released when the
    // page drops it.
    using DeviceContextSource = std::function<std::unique_ptr<IPixelFormatProvider>()>;
    // Installs the source (the application the view window's, a test one that lists its own
    // formats; an empty function for none). Returns the previous source.
    static DeviceContextSource SetDeviceContextSource(DeviceContextSource source);
    // The active view window's own device context, for as long as the caller holds it.
    static std::unique_ptr<IPixelFormatProvider> GetViewWindowDeviceContext();

    explicit CGraphicsCardPP(wxWindow* parent = nullptr);
    ~CGraphicsCardPP() override;

    // Saves the page, then writes the fast-feedback preference.
    void Apply() override;
    // The save of the page's values (the dialog data exchange's saving direction).
    void SaveSettings();

    // Fills the list of formats; with pickBest the best one becomes the selection.
    void FillList(bool pickBest);

    // The controls' handlers; tests drive them as the controls' events do.
    void OnAcceleratedClicked();
    void OnFastFeedbackClicked();
    void OnMaxTextureSizeClicked();
    // The clicked row of the list becomes the selection.
    void OnListClicked(int row);
    void OnDetails();

    int GetSelectedFormat() const { return m_selectedFormat; }
    int GetSelectedRow() const { return m_selectedRow; }
    bool IsFastFeedbackVerified() const { return m_fastFeedbackVerified; }
    const PixelFormatCandidateList& GetCandidates() const { return m_candidates; }
    CGraphicsCardListCtrl* GetFormatList() const { return m_list; }
    wxCheckBox* GetAcceleratedBox() const { return m_acceleratedBox; }
    wxCheckBox* GetMaxTextureSizeBox() const { return m_maxTextureSizeBox; }
    wxCheckBox* GetFastFeedbackBox() const { return m_fastFeedbackBox; }

    // Places the controls for the page's size: the list takes the room the check boxes and the
    // details button leave. The page's minimum size (GetMinSize) shows every control whole.
    void LayoutControls();

protected:
    bool OnInitDialog() override;
    // Enter does not close the page.
    void OnOK() override {}

private:
    std::unique_ptr<IPixelFormatProvider> AcquireDeviceContext() const;
    int FastFeedbackRequest() const;

    int m_accelerated = 0;
    int m_acceleratedAtSetup = 0;
    int m_maxTextureSize = 0;
    int m_maxTextureSizeAtSetup = 0;
    bool m_reversedPick = false;
    bool m_reversedPickAtSetup = false;
    int m_selectedFormat = 0;
    int m_selectedFormatAtSetup = 0;
    int m_selectedRow = -1;
    bool m_fastFeedbackVerified = false;
    // The page itself selects a row: the list's selection event is no click.
    bool m_selecting = false;
    int m_fastFeedbackPreference = 1;
    PixelFormatCandidateList m_candidates;

    wxCheckBox* m_acceleratedBox = nullptr;
    wxCheckBox* m_maxTextureSizeBox = nullptr;
    wxCheckBox* m_fastFeedbackBox = nullptr;
    CGraphicsCardListCtrl* m_list = nullptr;
    wxButton* m_detailsButton = nullptr;
    CLabel* m_settingsHeading = nullptr;
    CLabel* m_capabilitiesHeading = nullptr;
};
