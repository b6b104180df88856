/*
 * Runs the OpenGL preferences page. OnInitDialog records the current acceleration, texture-size,
 * reversed-pick and pixel-format settings twice: once as editable values and once as *AtSetup
 * baselines. The check boxes and the list then edit the values, and FillList asks GLConfigUtils
 * for the formats matching the current acceleration. SaveSettings compares the values with the
 * baselines, writes only what changed, recreates the view or warns about a restart, and then makes
 * the values the new baselines. The device context comes from a replaceable process-wide source,
 * and each use takes a fresh one that is released at the end of its scope.
 */
#include "ui/GraphicsCardPP.h"

#include <algorithm>
#include <utility>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include "database/TextureSizeLimit.h"
#include "model/ZephyronModel.h"
#include "platform/mfc/MessageBox.h"
#include "platform/mfc/WinApp.h"
#include "platform/mfc/WxText.h"
#include "platform/wgl/GLCanvas.h"
#include "platform/wgl/GLWindowDC.h"
#include "platform/win32/SystemInfo.h"
#include "support/StringTable.h"
#include "ui/CurrentSettings.h"
#include "ui/GraphicsCardDlg.h"
#include "ui/PanelHost.h"
#include "ui/Translated.h"
#include "ui/controls/GraphicsCardListCtrl.h"
#include "ui/controls/Label.h"

namespace {

using orbisk::utils::TranslateString;

constexpr char kFastFeedbackWarning[] =
    "Zephyron has checked your computer for compatibility with Fast\nFeedback, and can't be sure it will "
    "work "
    "properly.\n\nIf you turn on Fast Feedback anyway, you may see rendering problems\nwhen using tools like "
    "the "
    "Circle Tool. If you do, turn Fast Feedback\noff again.";

// The page's layout in pixels: the list below the headings and check boxes, the details button
// below the list, both a margin away from the page's right and bottom edges.
constexpr int kCardListLeft = 4;
constexpr int kCardListTop = 100;
constexpr int kCardListMinHeight = 140;
constexpr int kCardMargin = 6;

constexpr char kRestartMessage[] = "The OpenGL changes will not take effect until Zephyron is restarted.";

// A function-local static, so the source exists on first use and is shared by every page.
CGraphicsCardPP::DeviceContextSource& DeviceContextSourceHook()
{
    static CGraphicsCardPP::DeviceContextSource source;
    return source;
}

// Sum of the colour and alpha bits; SaveSettings uses it to spot 16-bit formats.
int ColourBits(const PIXELFORMATDESCRIPTOR& pfd)
{
    return pfd.cRedBits + pfd.cGreenBits + pfd.cBlueBits + pfd.cAlphaBits;
}

}  // namespace

CGraphicsCardPP::DeviceContextSource CGraphicsCardPP::SetDeviceContextSource(DeviceContextSource source)
{
    // Returns the old source so a caller can restore it later.
    return std::exchange(DeviceContextSourceHook(), std::move(source));
}

std::unique_ptr<IPixelFormatProvider> CGraphicsCardPP::GetViewWindowDeviceContext()
{
    IPanelHost* host = GetPanelHost();
    // No panel host or no view window yields null, which callers treat as having no device
    // context.
    CGLCanvas* window = host ? host->GetViewWindow() : nullptr;
    if (!window)
        return nullptr;
    return std::make_unique<CGLWindowDC>(*window);
}

CGraphicsCardPP::CGraphicsCardPP(wxWindow* parent) : CStackedPage(kTemplateId, parent) {}

CGraphicsCardPP::~CGraphicsCardPP() = default;

std::unique_ptr<IPixelFormatProvider> CGraphicsCardPP::AcquireDeviceContext() const
{
    const DeviceContextSource& source = DeviceContextSourceHook();
    // An empty source gives null, the same as having no view window.
    return source ? source() : nullptr;
}

bool CGraphicsCardPP::OnInitDialog()
{
    m_fastFeedbackPreference = GLConfigUtils::GetUseFastFeedback();
    m_accelerated = m_acceleratedAtSetup = GLConfigUtils::GetCurrentConfig()->accelerated;
    m_reversedPick = m_reversedPickAtSetup = GLConfigUtils::GetReversedPick(false);
    // An override of -1 means no maximum texture size; any other value shows the box ticked.
    m_maxTextureSize = m_maxTextureSizeAtSetup = GetMaxTextureSizeOverride() != -1 ? 1 : 0;
    CStackedPage::OnInitDialog();

    m_settingsHeading = new CLabel;
    m_settingsHeading->Create(this, kSettingsHeadingId, Translated("OpenGL Settings"), wxPoint(4, 4));
    m_acceleratedBox =
        new wxCheckBox(this, kAcceleratedId, Translated("Use &hardware acceleration"), wxPoint(12, 26));
    m_maxTextureSizeBox =
        new wxCheckBox(this, kMaxTextureSizeId, Translated("Use &maximum texture size"), wxPoint(12, 48));
    m_fastFeedbackBox =
        new wxCheckBox(this, kFastFeedbackId, Translated("Use &fast feedback"), wxPoint(12, 70));
    m_capabilitiesHeading = new CLabel;
    m_capabilitiesHeading->Create(this, kCapabilitiesHeadingId, Translated("Capabilities"), wxPoint(4, 78));
    m_list = new CGraphicsCardListCtrl;
    m_list->Create(this, kFormatListId, wxPoint(kCardListLeft, kCardListTop),
                   wxSize(276, kCardListMinHeight));
    m_detailsButton =
        new wxButton(this, kDetailsId, Translated("&Details"), wxPoint(196, 246), wxSize(84, -1));
    SetSize(wxSize(286, 280));

    {
        const std::unique_ptr<IPixelFormatProvider> dc = AcquireDeviceContext();
        // Without a device context or a hardware format, acceleration is forced off and cannot be
        // turned on.
        if (!dc || !GLConfigUtils::HasHardwarePixelFormat(*dc)) {
            m_accelerated = 0;
            m_acceleratedBox->Enable(false);
        }
    }
    // The format in use becomes both the selection and the baseline, so an untouched page saves no
    // format.
    m_selectedFormat = m_selectedFormatAtSetup = GLConfigUtils::GetCurrentConfig()->pixelFormat;
    m_acceleratedBox->SetValue(m_accelerated != 0);
    m_maxTextureSizeBox->SetValue(m_maxTextureSize != 0);
    m_list->SetupColumns();

    // Hidden, yet its value still drives FastFeedbackRequest and the saved preference.
    m_fastFeedbackBox->Hide();
    // false keeps the configured format selected instead of picking the best one.
    FillList(false);
    m_fastFeedbackBox->SetValue(m_fastFeedbackPreference != 0);
    m_settingsHeading->SetBold(true);
    m_capabilitiesHeading->SetBold(true);

    // The list's columns fit their texts: the page is at least as wide as they need.
    int width =
        std::max(m_list->GetMinimumWidth(), m_detailsButton->GetSize().x) + kCardListLeft + kCardMargin;
    for (const wxWindow* control : GetChildren())
        if (control != m_list)
            width = std::max(width, control->GetRect().GetRight() + 1 + kCardMargin);
    // With a 23-pixel button this is 100 + 140 + 6 + 23 + 6 = 275.
    const int height =
        kCardListTop + kCardListMinHeight + kCardMargin + m_detailsButton->GetSize().y + kCardMargin;
    SetMinSize(wxSize(width, height));
    SetSize(GetMinSize());
    LayoutControls();

    // One handler serves all the check boxes; other ids are skipped so later handlers still see
    // them.
    Bind(wxEVT_CHECKBOX, [this](wxCommandEvent& event) {
        switch (event.GetId()) {
            case kAcceleratedId: OnAcceleratedClicked(); break;
            case kFastFeedbackId: OnFastFeedbackClicked(); break;
            case kMaxTextureSizeId: OnMaxTextureSizeClicked(); break;
            default: event.Skip(); break;
        }
    });
    m_detailsButton->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnDetails(); });
    // Skip lets the list's own handling continue; m_selecting filters out selections the page
    // makes itself.
    m_list->Bind(wxEVT_LIST_ITEM_SELECTED, [this](wxListEvent& event) {
        event.Skip();
        if (!m_selecting)
            OnListClicked(static_cast<int>(event.GetIndex()));
    });
    return true;
}

void CGraphicsCardPP::LayoutControls()
{
    if (!m_list || !m_detailsButton)
        return;
    const wxSize size = GetClientSize();
    const wxSize button = m_detailsButton->GetSize();
    // The button sits a margin above the bottom edge, and the list stretches from its top down to
    // a margin above the button.
    const int buttonTop = size.y - kCardMargin - button.y;
    m_detailsButton->Move(size.x - kCardMargin - button.x, buttonTop);
    m_list->SetSize(kCardListLeft, kCardListTop, size.x - kCardListLeft - kCardMargin,
                    buttonTop - kCardMargin - kCardListTop);
    m_list->FitColumns();
}

// 0 means unticked, 1 ticked and verified, and 2 ticked but unverified.
int CGraphicsCardPP::FastFeedbackRequest() const
{
    if (!m_fastFeedbackBox->GetValue())
        return 0;
    return m_fastFeedbackVerified ? 1 : 2;
}

void CGraphicsCardPP::FillList(bool pickBest)
{
    m_candidates.clear();
    const std::unique_ptr<IPixelFormatProvider> dc = AcquireDeviceContext();
    if (dc) {
        // The first enumeration only decides whether fast feedback is verified, which
        // FastFeedbackRequest then needs, so the order matters.
        GLConfigRecord request{0, m_accelerated, 24, 8, 16, 8, 1};
        m_fastFeedbackVerified = GLConfigUtils::GetCompatibleGLDevCaps(*dc, request, m_candidates) > 0;
        request.swapCopy = FastFeedbackRequest();
        // The second enumeration adds to the same list; duplicates are removed afterwards.
        GLConfigUtils::GetCompatibleGLDevCaps(*dc, request, m_candidates);
        GLConfigUtils::RemoveDuplicateFormats(m_candidates, m_selectedFormat);
        if (pickBest) {
            // The best candidate replaces the selection even if the user chose another.
            m_selectedFormat = GLConfigUtils::PickBestFormat(m_candidates);
        } else if (std::none_of(
                       m_candidates.begin(), m_candidates.end(),
                       [this](const PixelFormatCandidate& c) { return c.format == m_selectedFormat; })) {
            // The format in use shows even when the request would not offer it.
            PixelFormatCandidate info;
            if (GLConfigUtils::GetPixelFormatInfo(*dc, m_selectedFormat, info))
                m_candidates.push_back(info);
        }
        // Sorted after the append so a re-added format lands in number order.
        GLConfigUtils::SortFormatsByNumber(m_candidates);
    }
    // Restores the flag rather than clearing it, so nested calls from OnListClicked keep it set.
    const bool wasSelecting = m_selecting;
    m_selecting = true;
    // The list returns the row that shows the selected format.
    m_selectedRow = m_list->ShowFormats(m_candidates, m_selectedFormat);
    m_selecting = wasSelecting;
}

void CGraphicsCardPP::SaveSettings()
{
    m_accelerated = m_acceleratedBox->GetValue() ? 1 : 0;
    m_maxTextureSize = m_maxTextureSizeBox->GetValue() ? 1 : 0;
    m_fastFeedbackPreference = FastFeedbackRequest();
    if (m_reversedPick != m_reversedPickAtSetup)
        GLConfigUtils::SetReversedPick(m_reversedPick);
    bool texturesChanged = false;
    if (m_maxTextureSize != m_maxTextureSizeAtSetup) {
        // A ticked box writes 0 and an unticked one writes -1, both to the in-memory override and
        // to the profile.
        const int value = m_maxTextureSize ? 0 : -1;
        SetMaxTextureSizeOverride(value);
        WriteAppProfileInt(L"Textures", L"MaxGLSize", value);
        texturesChanged = true;
    }
    const bool formatChanged = m_selectedFormat != m_selectedFormatAtSetup;
    const bool accelerationChanged = m_accelerated != m_acceleratedAtSetup;
    const auto selected =
        std::find_if(m_candidates.begin(), m_candidates.end(),
                     [this](const PixelFormatCandidate& c) { return c.format == m_selectedFormat; });
    // The choice is stored only if the selected format is among the current candidates.
    if ((formatChanged || accelerationChanged) && selected != m_candidates.end())
        GLConfigUtils::SavePixelFormatChoice(selected->format, selected->pfd);
    if (accelerationChanged)
        GLConfigUtils::SetAccelerated(m_accelerated != 0);
    // A texture-only change releases the model's GL resources and redraws the views without
    // recreating them.
    if (!formatChanged && !accelerationChanged) {
        if (texturesChanged) {
            if (CZephyronModel* model = CurrentSettings::GetModel())
                model->ReleaseGLResources();
            CurrentSettings::UpdateViews();
        }
    } else {
        // With exactly one monitor the view is recreated now; otherwise the user is told to
        // restart.
        if (GetSystemMetrics(SM_CMONITORS) == 1) {
            if (IPanelHost* host = GetPanelHost())
                host->RecreateView();
        } else {
            AfxMessageBox(TranslateString(kRestartMessage), MB_OK);
        }
        // Warns when acceleration was just turned on with a format whose colour and alpha bits
        // total 16 and which has 8 stencil bits.
        if (accelerationChanged && m_accelerated && selected != m_candidates.end() &&
            ColourBits(selected->pfd) == 16 && selected->pfd.cStencilBits == 8)
            AfxMessageBox(TranslateString(GLConfigUtils::kColorWarning), MB_OK);
    }
    // New baselines, so applying again without changes writes nothing.
    m_acceleratedAtSetup = m_accelerated;
    m_maxTextureSizeAtSetup = m_maxTextureSize;
    m_reversedPickAtSetup = m_reversedPick;
    m_selectedFormatAtSetup = m_selectedFormat;
}

void CGraphicsCardPP::Apply()
{
    SaveSettings();
    CString entry;
    // The entry is named "UseFastFeedback8".
    entry.Format(L"UseFastFeedback%d", 8);
    WriteAppProfileInt(L"Preferences", entry.GetString(), m_fastFeedbackPreference);
    CStackedPage::Apply();
}

void CGraphicsCardPP::OnAcceleratedClicked()
{
    SetModified(true);
    bool extension = false;
    if (const std::unique_ptr<IPixelFormatProvider> dc = AcquireDeviceContext())
        extension = GLConfigUtils::IsWGLExtensionSupported("WGL_ARB_pixel_format", dc.get());
    const int wasAccelerated = m_accelerated;
    m_accelerated = m_acceleratedBox->GetValue() ? 1 : 0;
    // Software formats draw the feedback by copying; accelerated ones are tried without first.
    m_fastFeedbackBox->SetValue(m_accelerated == 0);
    // Refills for the new acceleration and picks the best format.
    FillList(true);
    // Once the hardware request is verified, fast feedback is ticked again.
    if (m_fastFeedbackVerified && m_accelerated)
        m_fastFeedbackBox->SetValue(true);
    if (!extension && m_accelerated && !wasAccelerated)
        FillList(true);
    // May warn about unverified fast feedback; it also refills the list and marks the page
    // modified.
    OnFastFeedbackClicked();
}

void CGraphicsCardPP::OnFastFeedbackClicked()
{
    // The warning appears only when the box is ticked and the last enumeration did not verify fast
    // feedback.
    if (m_fastFeedbackBox->GetValue() && !m_fastFeedbackVerified)
        AfxMessageBox(TranslateString(kFastFeedbackWarning), MB_OK);
    FillList(true);
    SetModified(true);
}

void CGraphicsCardPP::OnMaxTextureSizeClicked()
{
    // Unticking needs no confirmation.
    if (!m_maxTextureSizeBox->GetValue())
        return;
    CString question = TranslateString(
        "Warning!  You may experience a significant slow down when using maximum texture size.\nIf you do "
        "not have "
        "a high end graphics card we recommend that you do not use this setting.");
    question += TranslateString("\nPrinted or exported textures may also appear blurrier than on screen.");
    question += TranslateString("\nContinue?");
    // Answering No unticks the box and leaves the page unmodified.
    if (AfxMessageBox(question, MB_YESNO) == IDYES)
        SetModified(true);
    else
        m_maxTextureSizeBox->SetValue(false);
}

void CGraphicsCardPP::OnListClicked(int row)
{
    // Rows outside the list are ignored.
    if (row < 0 || row >= m_list->GetItemCount())
        return;
    m_selectedRow = row;
    m_selectedFormat = m_list->GetRowFormat(row);
    const bool wasSelecting = m_selecting;
    m_selecting = true;
    // The guard stops the selection event raised by SelectRow from calling this handler again.
    m_list->SelectRow(row);
    m_selecting = wasSelecting;
    // Returning to the applied format does not clear an earlier modified state.
    if (m_selectedFormat != m_selectedFormatAtSetup)
        SetModified(true);
}

void CGraphicsCardPP::OnDetails()
{
    const std::unique_ptr<IPixelFormatProvider> dc = AcquireDeviceContext();
    // A null context leaves the dialog's pixel format text empty; the context is released after
    // the dialog closes.
    CGraphicsCardDlg dialog(this, dc.get());
    dialog.ShowModal();
}
