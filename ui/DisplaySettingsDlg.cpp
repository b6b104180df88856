/*
 * Builds and runs the display settings panel: a row of image buttons for face style, x-ray and
 * dashed back edges, check boxes for edge features with four number boxes, and two choice lists.
 * Each control writes straight into the current model's rendering options (or the shadow settings,
 * for sun shading) and redraws the views through CurrentSettings; nothing waits for a confirming
 * button. The panel keeps a copy of each option in members: SyncFromOptions and notifications fill
 * them from the options, WriteControls and UpdateControlStates push them into the controls, and
 * ReadControls pulls them back. Number boxes are applied only when typing ends, on losing the
 * focus or on Enter, while Escape puts back the option's value.
 */
#include "ui/DisplaySettingsDlg.h"

#include <algorithm>

#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/statline.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "platform/mfc/MessageBox.h"
#include "platform/mfc/WxText.h"
#include "settings/RenderingOptions.h"
#include "settings/ShadowInfo.h"
#include "support/NotificationCenter.h"
#include "support/StringTable.h"
#include "ui/CurrentSettings.h"
#include "support/FlagScope.h"
#include "ui/Translated.h"
#include "ui/controls/ButtonImageST.h"

namespace {

using orbisk::utils::CNotificationCenter;
using orbisk::utils::TranslateString;
using Options = CRenderingOptions;

// These are the notices StartListening subscribes to and OnNotification answers; StopListening and
// the destructor drop the panel from all of them at once.
const char* const kNotifications[] = {kRenderingOptionsChangeNotification, kResynchUINotification,
                                      kShadowNotification};

// The panel's contents in pixels (151 x 161 dialog units).
constexpr int kContentsWidth = 232;
constexpr int kContentsHeight = 276;
// Image buttons are square, and the left positions in CreateControls step by this size.
constexpr int kButtonSize = 26;
constexpr int kCheckLeft = 8;
constexpr int kBoxLeft = 150;

}  // namespace

// Valid range of each number box, indexed by NumberBox. CreateControls takes the id from the row
// at a box's index and ReadControls checks the box at each index against its row, so the rows must
// stay in NumberBox order. ReadControls rejects a value outside minimum..maximum, for example 25
// for depth cue width.
const CDisplaySettingsDlg::BoxInfo CDisplaySettingsDlg::kBoxes[kBoxCount] = {
    {kEndpointLengthId, 1, 99},
    {kDepthCueWidthId, 1, 20},
    {kExtensionLengthId, 0, 99},
    {kProfileWidthId, 1, 20},
};

CDisplaySettingsDlg::CDisplaySettingsDlg() = default;

// Removes the panel from every notice whether or not StartListening ran.
CDisplaySettingsDlg::~CDisplaySettingsDlg()
{
    CNotificationCenter::GetInstance().RemoveObserverFromAll(this);
}

bool CDisplaySettingsDlg::Create(wxWindow* parent)
{
    return CZpDialog::Create(parent, TranslateString("Display Settings"),
                             wxSize(kContentsWidth, kContentsHeight), kTemplateId);
}

// Maps an Edge Color list item to the options' mode: item 0 gives mode 1, item 1 gives 0, item 2
// gives 2, and any other item falls back to mode 1.
int CDisplaySettingsDlg::EdgeColorModeOfItem(int item)
{
    switch (item) {
        case 1: return 0;
        case 2: return 2;
        default: return 1;
    }
}

// Inverse of EdgeColorModeOfItem, so mode 1 selects item 0 and a mode outside 0..2 also selects
// item 0; item 0 → mode 1 → item 0 round-trips, as do the other two items.
int CDisplaySettingsDlg::ItemOfEdgeColorMode(int mode)
{
    switch (mode) {
        case 0: return 1;
        case 2: return 2;
        default: return 0;
    }
}

// Creates every control at fixed positions in the client area and stores each in its member, then
// fits the panel to them. OnInitDialog binds handlers only afterwards and uses these members
// directly, so all of them must be set here.
void CDisplaySettingsDlg::CreateControls()
{
    wxWindow* area = GetClientArea();
    struct ButtonInfo {
        CButtonImageST** button;
        int id;
        int image;
        const char* tooltip;
        int left;
    };
    // Seven buttons sit in a row at y 4: x-ray at 4, back edges at 30, then, after a 6-pixel gap,
    // the face styles and textured at 62, 88, 114, 140 and 166. Textured is kept in its own member
    // apart from m_faceButtons because it shares the shaded mode.
    const ButtonInfo buttons[] = {
        {&m_xRayButton, kXRayId, 432, "Display the model with globally transparent faces", 4},
        {&m_backEdgesButton, kBackEdgesId, 480, "Display the model with back edges dashed", 4 + kButtonSize},
        {&m_faceButtons[0], kWireframeId, 424, "Display only edges in the model", 4 + 2 * kButtonSize + 6},
        {&m_faceButtons[1], kHiddenLineId, 427, "Hide all back edges and face colors in the model.",
         4 + 3 * kButtonSize + 6},
        {&m_faceButtons[2], kShadedId, 428, "Display the model with solid colored faces.",
         4 + 4 * kButtonSize + 6},
        {&m_texturedButton, kTexturedId, 430, "Display the model with textured faces",
         4 + 5 * kButtonSize + 6},
        {&m_faceButtons[3], kMonochromeId, 473, "Display the model with only front and back face colors",
         4 + 6 * kButtonSize + 6},
    };
    // Each button is created, given its image and translated tooltip, and only then written
    // through the stored member pointer.
    for (const ButtonInfo& info : buttons) {
        auto* button = new CButtonImageST;
        button->Create(area, info.id, wxEmptyString, wxPoint(info.left, 4), wxSize(kButtonSize, kButtonSize));
        button->LoadImages("VPNG", info.image);
        button->SetTooltipText(TranslateString(info.tooltip));
        *info.button = button;
    }
    // The details image is loaded later by SetDetailsButtonState. This first position, 232 - 26 -
    // 2 = 204, is redone by LayoutContents for the real width.
    m_detailsButton = new CButtonImageST;
    m_detailsButton->Create(area, kDetailsId, wxEmptyString, wxPoint(kContentsWidth - kButtonSize - 2, 4),
                            wxSize(kButtonSize, kButtonSize));

    // The rows take the height their boxes and lists need at the user's font and theme.
    int y = 4 + kButtonSize + 8;
    m_edgesBox = new wxCheckBox(area, kEdgesId, Translated("Edges"), wxPoint(kCheckLeft, y));
    m_jitterBox = new wxCheckBox(area, kJitterId, Translated("&Jitter"), wxPoint(kBoxLeft, y));
    // Edges and Jitter share the first row at y 38; the next row starts 2 pixels below that row's
    // height.
    y += RowHeight({m_edgesBox, m_jitterBox}, 0) + 2;
    struct EdgeRow {
        wxCheckBox** check;
        int id;
        const char* title;
        NumberBox box;
    };
    // Each edge feature gets an indented check box at x 20 and its number box at x 150 on one row.
    // The box goes into m_boxes at its NumberBox index, with the id that kBoxes holds for that
    // index.
    const EdgeRow rows[] = {
        {&m_profilesBox, kProfilesId, "&Profiles", kProfileWidthBox},
        {&m_depthCueBox, kDepthCueId, "&Depth cue", kDepthCueWidthBox},
        {&m_extensionBox, kExtensionId, "&Extension", kExtensionLengthBox},
        {&m_endpointsBox, kEndpointsId, "Endpoints", kEndpointLengthBox},
    };
    for (const EdgeRow& row : rows) {
        *row.check = new wxCheckBox(area, row.id, Translated(row.title));
        // wxTE_PROCESS_ENTER makes Enter arrive as wxEVT_TEXT_ENTER, which OnInitDialog routes to
        // OnOK.
        m_boxes[row.box] = new wxTextCtrl(area, kBoxes[row.box].id, wxEmptyString, wxDefaultPosition,
                                          wxSize(50, -1), wxTE_PROCESS_ENTER);
        const int height = RowHeight({*row.check, m_boxes[row.box]}, 0);
        PlaceInRow(*row.check, kCheckLeft + 12, y, height);
        PlaceInRow(m_boxes[row.box], kBoxLeft, y, height);
        y += height;
    }
    // The separator line marks where the reduced panel ends: OnInitDialog takes the line's bottom
    // for m_reducedHeight, so the edge rows above it stay visible when details are hidden.
    y += 6;
    m_line = new wxStaticLine(area, kReducedLineId, wxPoint(4, y), wxSize(kContentsWidth - 8, 2));
    y += 2 + 6;

    struct ListRow {
        wxChoice** list;
        int id;
        const char* title;
        std::initializer_list<const char*> items;
    };
    // Adds a title and a 124-wide choice at x 100 on row y, then moves y past the row. Items are
    // appended in order, so their indices are what EdgeColorModeOfItem maps and what m_quality
    // stores.
    const auto addList = [&](const ListRow& row) {
        auto* title = new wxStaticText(area, wxID_ANY, Translated(row.title));
        *row.list = new wxChoice(area, row.id, wxDefaultPosition, wxSize(124, -1));
        for (const char* item : row.items)
            (*row.list)->Append(Translated(item));
        const int height = RowHeight({title, *row.list}, 0);
        PlaceInRow(title, kCheckLeft, y, height);
        PlaceInRow(*row.list, 100, y, height);
        y += height + 4;
    };
    addList({&m_edgeColorList, kEdgeColorId, "Edge Color:", {"All same", "By material", "By axis"}});
    m_sunShadingBox =
        new wxCheckBox(area, kSunShadingId, Translated("Use sun for shading"), wxPoint(kCheckLeft, y));
    y += m_sunShadingBox->GetSize().y + 4;
    m_transparencyBox =
        new wxCheckBox(area, kTransparencyId, Translated("Enable transparency"), wxPoint(kCheckLeft, y));
    y += m_transparencyBox->GetSize().y + 6;
    addList({&m_qualityList, kQualityId, "Quality:", {"Faster", "Medium", "Nicer"}});
    // After fitting, LayoutContents moves the details button and the line to the area's actual
    // width.
    FitContentsToControls(4);
    LayoutContents(area->GetSize());
}

void CDisplaySettingsDlg::LayoutContents(const wxSize& area)
{
    // The details button keeps to the right edge and the line spans the panel, at whatever
    // width a stack of panels gives it.
    if (m_detailsButton)
        m_detailsButton->Move(area.x - kButtonSize - 2, m_detailsButton->GetPosition().y);
    // The null checks allow a call before CreateControls has made these controls.
    if (m_line)
        m_line->SetSize(area.x - 8, m_line->GetSize().y);
}

bool CDisplaySettingsDlg::OnInitDialog()
{
    // Order matters here: the base class first, then the controls, then the handlers that use
    // them, and last the sizes and values.
    CZpDialog::OnInitDialog();
    CreateControls();
    wxWindow* area = GetClientArea();
    // One handler on the client area serves every image button; ids it does not know are skipped
    // on to other handlers.
    area->Bind(wxEVT_BUTTON, [this](wxCommandEvent& event) {
        switch (event.GetId()) {
            case kWireframeId:
            case kHiddenLineId:
            case kShadedId:
            case kTexturedId:
            case kMonochromeId: OnFaceStyle(event.GetId()); break;
            case kXRayId: OnXRay(); break;
            case kBackEdgesId: OnBackEdges(); break;
            case kDetailsId: OnToggleDetails(); break;
            default: event.Skip(); break;
        }
    });
    // Sun shading and transparency have their own handlers. Any other check box id goes to
    // OnEdgeCheck, which ignores ids that are not edge features.
    area->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent& event) {
        switch (event.GetId()) {
            case kSunShadingId: OnSunShading(); break;
            case kTransparencyId: OnTransparency(); break;
            default: OnEdgeCheck(event.GetId()); break;
        }
    });
    m_edgeColorList->Bind(wxEVT_CHOICE,
                          [this](wxCommandEvent& event) { OnEdgeColorChosen(event.GetSelection()); });
    m_qualityList->Bind(wxEVT_CHOICE,
                        [this](wxCommandEvent& event) { OnQualityChosen(event.GetSelection()); });
    // Each number box marks typing when its text changes and applies on losing the focus (after
    // skipping, so the focus change itself goes ahead). Enter applies every typed box.
    for (int i = 0; i < kBoxCount; ++i) {
        const auto box = static_cast<NumberBox>(i);
        m_boxes[i]->Bind(wxEVT_TEXT, [this, box](wxCommandEvent&) { OnNumberBoxChanged(box); });
        m_boxes[i]->Bind(wxEVT_KILL_FOCUS, [this, box](wxFocusEvent& event) {
            event.Skip();
            OnNumberBoxKillFocus(box);
        });
        m_boxes[i]->Bind(wxEVT_TEXT_ENTER, [this](wxCommandEvent&) { OnOK(); });
        // The panel leaves Escape to a writable box: here it cancels what was typed.
        m_boxes[i]->Bind(wxEVT_KEY_DOWN, [this](wxKeyEvent& event) {
            if (event.GetKeyCode() == WXK_ESCAPE)
                OnCancel();
            else
                event.Skip();
        });
    }

    // Escape anywhere in the panel drops what was typed, also where the panel hides itself.
    Bind(wxEVT_CHAR_HOOK, [this](wxKeyEvent& event) {
        // A char hook sees Escape before the focused control does; skipping afterwards lets the
        // key go on to the box or the panel.
        if (event.GetKeyCode() == WXK_ESCAPE)
            RestorePendingBoxes();
        event.Skip();
    });

    m_detailsButton->SetFlatLook(false);
    SetDetailsButtonState();
    // GetExpandedHeight uses this as the hidden-details height: the client area's top plus the
    // line's bottom plus 2. Until this line it is 0.
    m_reducedHeight = area->GetPosition().y + m_line->GetRect().GetBottom() + 2;
    // Applies the stored expansion state, then fills every control from the current options.
    SetExpanded(m_bExpanded);
    SyncFromOptions();
    return true;
}

// Returns the full height when expanded, and also while m_reducedHeight is still 0, before
// OnInitDialog has measured it.
int CDisplaySettingsDlg::GetExpandedHeight(bool expanded)
{
    return expanded || m_reducedHeight == 0 ? m_nFullHeight : m_reducedHeight;
}

// Subscribes once to each of the three notices; a second call while listening adds nothing.
void CDisplaySettingsDlg::StartListening()
{
    if (IsListening())
        return;
    for (const char* name : kNotifications)
        CNotificationCenter::GetInstance().AddObserver(name, this);
    SetListeningFlag(true);
}

// A call while not listening leaves the subscriptions as they are.
void CDisplaySettingsDlg::StopListening()
{
    if (!IsListening())
        return;
    CNotificationCenter::GetInstance().RemoveObserverFromAll(this);
    SetListeningFlag(false);
}

// Maps a control id to its image button, or null for any other id. The face ids map to
// m_faceButtons in the order wireframe, hidden line, shaded, monochrome.
CButtonImageST* CDisplaySettingsDlg::GetButton(int id) const
{
    switch (id) {
        case kXRayId: return m_xRayButton;
        case kBackEdgesId: return m_backEdgesButton;
        case kWireframeId: return m_faceButtons[0];
        case kHiddenLineId: return m_faceButtons[1];
        case kShadedId: return m_faceButtons[2];
        case kTexturedId: return m_texturedButton;
        case kMonochromeId: return m_faceButtons[3];
        case kDetailsId: return m_detailsButton;
        default: return nullptr;
    }
}

wxCheckBox* CDisplaySettingsDlg::GetCheckBox(int id) const
{
    switch (id) {
        case kEdgesId: return m_edgesBox;
        case kProfilesId: return m_profilesBox;
        case kDepthCueId: return m_depthCueBox;
        case kExtensionId: return m_extensionBox;
        case kEndpointsId: return m_endpointsBox;
        case kJitterId: return m_jitterBox;
        case kSunShadingId: return m_sunShadingBox;
        case kTransparencyId: return m_transparencyBox;
        default: return nullptr;
    }
}

// Returns a reference so that callers can write through it; kProfileWidthBox, like any box not
// listed, is the profile width.
int& CDisplaySettingsDlg::BoxValue(NumberBox box)
{
    switch (box) {
        case kEndpointLengthBox: return m_endpointLength;
        case kDepthCueWidthBox: return m_depthCueWidth;
        case kExtensionLengthBox: return m_extensionLength;
        default: return m_profileWidth;
    }
}

// A number box is usable only while its feature's check box is on.
bool CDisplaySettingsDlg::BoxEnabled(NumberBox box) const
{
    switch (box) {
        case kEndpointLengthBox: return m_endpoints;
        case kDepthCueWidthBox: return m_depthCue;
        case kExtensionLengthBox: return m_extension;
        default: return m_profiles;
    }
}

// Brings an option's value into the box's range before the panel shows it: endpoint length to
// 1..99, the two widths to 1..20, and extension length only upward from 0. For example, a depth
// cue width of 0 shows as 1.
int CDisplaySettingsDlg::OptionsBoxValue(const CRenderingOptions& options, NumberBox box) const
{
    switch (box) {
        case kEndpointLengthBox: return std::clamp(options.GetEndpointLength(), 1, 99);
        case kDepthCueWidthBox: return std::clamp(options.GetDepthCueWidth(), 1, 20);
        case kExtensionLengthBox: return std::max(options.GetExtensionLength(), 0);
        default: return std::clamp(options.GetProfileWidth(), 1, 20);
    }
}

// Sets m_faceStyleIndex (0 wireframe, 1 hidden line, 2 shaded, 3 monochrome) from a rendering
// mode; an unknown mode counts as shaded. The legacy textured mode also turns m_textured on, and
// no mode turns it off.
void CDisplaySettingsDlg::SetFaceStyleFromMode(int mode)
{
    switch (mode) {
        case FaceStyle::kWireframe: m_faceStyleIndex = 0; break;
        case FaceStyle::kHiddenLine: m_faceStyleIndex = 1; break;
        case FaceStyle::kLegacyShadedWithTextures:
            m_faceStyleIndex = 2;
            m_textured = true;
            break;
        case FaceStyle::kMonochrome: m_faceStyleIndex = 3; break;
        default: m_faceStyleIndex = 2; break;
    }
}

// Copies every option into the members and then into the controls. It does nothing before
// CreateControls (m_edgesBox is null) or without the model's options. m_textured is read before
// SetFaceStyleFromMode, so the legacy textured mode overrides the textures flag. Without shadow
// settings, m_sunShading keeps its last value.
void CDisplaySettingsDlg::SyncFromOptions()
{
    CRenderingOptions* options = CurrentSettings::GetRenderingOptions();
    if (!options || !m_edgesBox)
        return;
    m_jitter = options->GetJitter();
    m_edges = options->GetEdgeDisplay() != 0;
    m_extension = options->GetExtension();
    m_profiles = options->GetProfiles();
    m_extensionLength = OptionsBoxValue(*options, kExtensionLengthBox);
    m_depthCue = options->GetDepthCue();
    m_profileWidth = OptionsBoxValue(*options, kProfileWidthBox);
    m_depthCueWidth = OptionsBoxValue(*options, kDepthCueWidthBox);
    m_endpointLength = OptionsBoxValue(*options, kEndpointLengthBox);
    m_endpoints = options->GetEndpoints();
    m_xRay = options->GetXRay();
    m_backEdges = options->GetBackEdges();
    m_transparency = options->GetTransparencyEnabled();
    m_textured = options->GetTexturesShown();
    m_quality = options->GetTransparencySort();
    SetFaceStyleFromMode(options->GetRenderingMode());
    m_edgeColorMode = options->GetEdgeColorMode();
    if (CShadowInfo* shadows = CurrentSettings::GetShadowInfo())
        m_sunShading = shadows->GetUseSunForShading();
    WriteControls();
    UpdateControlStates();
}

void CDisplaySettingsDlg::WriteControls()
{
    // ChangeValue writes text without a change event, and the flag keeps OnNumberBoxChanged and
    // the list handlers from taking these writes for user input.
    CFlagScope updating(m_updatingText);
    m_jitterBox->SetValue(m_jitter);
    m_edgesBox->SetValue(m_edges);
    m_extensionBox->SetValue(m_extension);
    m_endpointsBox->SetValue(m_endpoints);
    m_profilesBox->SetValue(m_profiles);
    m_depthCueBox->SetValue(m_depthCue);
    m_transparencyBox->SetValue(m_transparency);
    m_sunShadingBox->SetValue(m_sunShading);
    for (int i = 0; i < kBoxCount; ++i)
        m_boxes[i]->ChangeValue(wxString::Format("%d", BoxValue(static_cast<NumberBox>(i))));
    SelectLists();
}

void CDisplaySettingsDlg::SelectLists()
{
    CFlagScope updating(m_updatingText);
    m_edgeColorList->SetSelection(ItemOfEdgeColorMode(m_edgeColorMode));
    // A quality value outside the list's items leaves the selection as it was.
    if (m_quality >= 0 && m_quality < static_cast<int>(m_qualityList->GetCount()))
        m_qualityList->SetSelection(m_quality);
}

// Reads every check box, then parses the four boxes in NumberBox order. The first box that is not
// an integer within its kBoxes range gets a message, the focus and a full selection, and the call
// returns false; boxes before it are already stored, later ones are not. For example, "abc" or 0
// in depth cue width reports the range 1 to 20.
bool CDisplaySettingsDlg::ReadControls()
{
    m_jitter = m_jitterBox->GetValue();
    m_edges = m_edgesBox->GetValue();
    m_extension = m_extensionBox->GetValue();
    m_endpoints = m_endpointsBox->GetValue();
    m_profiles = m_profilesBox->GetValue();
    m_depthCue = m_depthCueBox->GetValue();
    m_transparency = m_transparencyBox->GetValue();
    m_sunShading = m_sunShadingBox->GetValue();
    for (int i = 0; i < kBoxCount; ++i) {
        const BoxInfo& info = kBoxes[i];
        long value = 0;
        if (!m_boxes[i]->GetValue().ToLong(&value) || value < info.minimum || value > info.maximum) {
            CString message;
            message.Format(TranslateString("Please enter an integer between %d and %d.").GetString(),
                           info.minimum, info.maximum);
            AfxMessageBox(message, MB_OK | MB_ICONEXCLAMATION);
            m_boxes[i]->SetFocus();
            m_boxes[i]->SelectAll();
            return false;
        }
        BoxValue(static_cast<NumberBox>(i)) = static_cast<int>(value);
    }
    return true;
}

// Derives enabled and held-down states from the members and the current options. X-ray is disabled
// in wireframe, and back edges are enabled only where the options draw plain edges with faces, or
// when there are no options.
void CDisplaySettingsDlg::UpdateControlStates()
{
    if (!m_edgesBox)
        return;
    CRenderingOptions* options = CurrentSettings::GetRenderingOptions();
    m_xRayButton->Enable(m_faceStyleIndex != 0);
    const bool backEdgesEnabled = !options || options->DrawsPlainEdgesWithFaces();
    m_backEdgesButton->Enable(backEdgesEnabled);
    // All five style buttons are released first so that only one ends up held: textured when
    // shaded with textures, otherwise the face button at the index clamped to 0..3.
    for (CButtonImageST* button : m_faceButtons)
        button->SetHeldDown(false, true);
    m_texturedButton->SetHeldDown(false, true);
    CButtonImageST* current = m_faceStyleIndex == 2 && m_textured
                                  ? m_texturedButton
                                  : m_faceButtons[std::clamp(m_faceStyleIndex, 0, 3)];
    current->SetHeldDown(true, true);
    const int mode = options ? options->GetRenderingMode() : FaceStyle::kShaded;
    // X-ray shows as held only in a mode that shows faces, and back edges only while enabled, even
    // when the stored flag is on.
    m_xRayButton->SetHeldDown(m_xRay && FaceStyle::ShowsFaces(mode), true);
    m_backEdgesButton->SetHeldDown(m_backEdges && backEdgesEnabled, true);
    for (int i = 0; i < kBoxCount; ++i)
        m_boxes[i]->Enable(BoxEnabled(static_cast<NumberBox>(i)));
    // The quality list matters only with x-ray or transparency on.
    m_qualityList->Enable(m_xRay || m_transparency);
    GetClientArea()->Refresh();
}

void CDisplaySettingsDlg::OnToggleDetails()
{
    SetExpanded(!IsExpanded());
    SetDetailsButtonState();
}

// Sets the details button's tooltip and image to match IsExpanded, so it has to run after any
// change of expansion.
void CDisplaySettingsDlg::SetDetailsButtonState()
{
    const bool expanded = IsExpanded();
    m_detailsButton->SetTooltipText(TranslateString(expanded ? "Hide Details" : "Show Details"));
    m_detailsButton->LoadImages("VPNG", expanded ? 463 : 464);
    m_detailsButton->Refresh();
}

// Applies a face-style button at once. Shaded and textured both set the shaded mode and differ
// only in textures shown; an id that is not a face style changes nothing.
void CDisplaySettingsDlg::OnFaceStyle(int buttonId)
{
    CRenderingOptions* options = CurrentSettings::GetRenderingOptions();
    if (!options)
        return;
    switch (buttonId) {
        case kWireframeId:
            options->SetRenderingMode(FaceStyle::kWireframe);
            m_faceStyleIndex = 0;
            break;
        case kHiddenLineId:
            options->SetRenderingMode(FaceStyle::kHiddenLine);
            m_faceStyleIndex = 1;
            break;
        case kShadedId:
        case kTexturedId:
            options->SetRenderingMode(FaceStyle::kShaded);
            options->SetTexturesShown(buttonId == kTexturedId);
            m_textured = buttonId == kTexturedId;
            m_faceStyleIndex = 2;
            break;
        case kMonochromeId:
            options->SetRenderingMode(FaceStyle::kMonochrome);
            m_faceStyleIndex = 3;
            break;
        default: return;
    }
    UpdateControlStates();
    CurrentSettings::UpdateViews();
}

void CDisplaySettingsDlg::OnXRay()
{
    CRenderingOptions* options = CurrentSettings::GetRenderingOptions();
    if (!options)
        return;
    // The new state is the opposite of the button's held state, not of the stored flag.
    m_xRay = !m_xRayButton->IsHeldDown();
    options->SetXRay(m_xRay);
    // X-ray and dashed back edges exclude each other.
    if (m_xRay && options->GetBackEdges()) {
        options->SetBackEdges(false);
        m_backEdges = false;
    }
    UpdateControlStates();
    CurrentSettings::UpdateViews();
}

// Mirror of OnXRay: turning dashed back edges on turns x-ray off, in both the options and the
// member.
void CDisplaySettingsDlg::OnBackEdges()
{
    CRenderingOptions* options = CurrentSettings::GetRenderingOptions();
    if (!options)
        return;
    m_backEdges = !m_backEdgesButton->IsHeldDown();
    options->SetBackEdges(m_backEdges);
    if (m_backEdges && options->GetXRay()) {
        options->SetXRay(false);
        m_xRay = false;
    }
    UpdateControlStates();
    CurrentSettings::UpdateViews();
}

void CDisplaySettingsDlg::OnEdgeCheck(int checkId)
{
    CRenderingOptions* options = CurrentSettings::GetRenderingOptions();
    // Reads all controls first, so a bad number in any box stops this check change from reaching
    // the options. Only the option of the clicked check box is written.
    if (!options || !ReadControls())
        return;
    switch (checkId) {
        // Edge display is stored as 1 or 0.
        case kEdgesId: options->SetEdgeDisplay(m_edges ? 1 : 0); break;
        case kProfilesId: options->SetProfiles(m_profiles); break;
        case kDepthCueId: options->SetDepthCue(m_depthCue); break;
        case kExtensionId: options->SetExtension(m_extension); break;
        case kEndpointsId: options->SetEndpoints(m_endpoints); break;
        case kJitterId: options->SetJitter(m_jitter); break;
        default: return;
    }
    UpdateControlStates();
    CurrentSettings::UpdateViews();
}

void CDisplaySettingsDlg::OnEdgeColorChosen(int index)
{
    // Ignores selections that SelectLists makes while it writes.
    if (m_updatingText)
        return;
    CRenderingOptions* options = CurrentSettings::GetRenderingOptions();
    if (!options)
        return;
    m_edgeColorMode = EdgeColorModeOfItem(index);
    options->SetEdgeColorMode(m_edgeColorMode);
    CurrentSettings::UpdateViews();
}

void CDisplaySettingsDlg::OnQualityChosen(int index)
{
    if (m_updatingText)
        return;
    CRenderingOptions* options = CurrentSettings::GetRenderingOptions();
    if (!options)
        return;
    // The item index is stored unchanged as the transparency sort value, so the items Faster,
    // Medium and Nicer are the option's 0, 1 and 2.
    m_quality = index;
    options->SetTransparencySort(index);
    CurrentSettings::UpdateViews();
}

void CDisplaySettingsDlg::OnSunShading()
{
    // The member follows the check box even without shadow settings; in that case nothing is
    // redrawn.
    m_sunShading = m_sunShadingBox->GetValue();
    CShadowInfo* shadows = CurrentSettings::GetShadowInfo();
    if (!shadows)
        return;
    shadows->SetUseSunForShading(m_sunShading);
    CurrentSettings::UpdateViews();
}

void CDisplaySettingsDlg::OnTransparency()
{
    CRenderingOptions* options = CurrentSettings::GetRenderingOptions();
    // Redraws only when the option actually changes; the member follows the check box either way.
    m_transparency = m_transparencyBox->GetValue();
    if (!options || options->GetTransparencyEnabled() == m_transparency)
        return;
    options->SetTransparencyEnabled(m_transparency);
    CurrentSettings::UpdateViews();
}

void CDisplaySettingsDlg::OnNumberBoxChanged(NumberBox box)
{
    // Only real typing marks a box; writes made while m_updatingText is set don't count.
    if (!m_updatingText)
        m_typing[box] = true;
}

// Writes one box's stored value, already checked by ReadControls, into its option and redraws.
void CDisplaySettingsDlg::ApplyBox(NumberBox box)
{
    CRenderingOptions* options = CurrentSettings::GetRenderingOptions();
    if (!options)
        return;
    switch (box) {
        case kEndpointLengthBox: options->SetEndpointLength(m_endpointLength); break;
        case kDepthCueWidthBox: options->SetDepthCueWidth(m_depthCueWidth); break;
        case kExtensionLengthBox: options->SetExtensionLength(m_extensionLength); break;
        default: options->SetProfileWidth(m_profileWidth); break;
    }
    UpdateControlStates();
    CurrentSettings::UpdateViews();
}

// Shows the option's current value in a box the user has not typed into, and leaves the box alone
// when its value already matches.
void CDisplaySettingsDlg::RefreshBoxFromOptions(NumberBox box)
{
    CRenderingOptions* options = CurrentSettings::GetRenderingOptions();
    if (!options)
        return;
    const int value = OptionsBoxValue(*options, box);
    if (value == BoxValue(box))
        return;
    BoxValue(box) = value;
    CFlagScope updating(m_updatingText);
    m_boxes[box]->ChangeValue(wxString::Format("%d", value));
}

void CDisplaySettingsDlg::OnNumberBoxKillFocus(NumberBox box)
{
    // Without typing, losing the focus only refreshes the box from the options.
    if (!m_typing[box]) {
        RefreshBoxFromOptions(box);
        return;
    }
    // The flag is cleared before ReadControls, so a rejected value is not tried again when the box
    // next loses the focus; it is refreshed from the options instead.
    m_typing[box] = false;
    if (ReadControls())
        ApplyBox(box);
}

void CDisplaySettingsDlg::OnOK()
{
    // Enter applies every typed box in NumberBox order and stops at the first rejected value. That
    // box's flag is already cleared, while later boxes keep theirs.
    for (int i = 0; i < kBoxCount; ++i) {
        const auto box = static_cast<NumberBox>(i);
        if (!m_typing[box])
            continue;
        m_typing[box] = false;
        if (!ReadControls())
            return;
        ApplyBox(box);
    }
}

void CDisplaySettingsDlg::RestorePendingBoxes()
{
    // Nothing typed stays behind to be applied later, when its box loses the focus.
    CRenderingOptions* options = CurrentSettings::GetRenderingOptions();
    for (int i = 0; i < kBoxCount; ++i) {
        const auto box = static_cast<NumberBox>(i);
        if (!m_typing[box])
            continue;
        m_typing[box] = false;
        // Each typed box takes the option's clamped value again, or keeps its last stored value
        // when there are no options, and its flag is cleared.
        if (options)
            BoxValue(box) = OptionsBoxValue(*options, box);
        CFlagScope updating(m_updatingText);
        m_boxes[box]->ChangeValue(wxString::Format("%d", BoxValue(box)));
    }
}

void CDisplaySettingsDlg::OnCancel()
{
    // Escape in a box drops what was typed and hides the panel.
    RestorePendingBoxes();
    ShowPanel(false);
}

// Keeps the members and controls in step with changes made elsewhere. A resync notice or property
// 0 reloads everything, the sun-shading notice updates only its check box, and each named property
// updates its member and rewrites the controls. Every handled property ends in
// UpdateControlStates; unknown properties return before it.
void CDisplaySettingsDlg::OnNotification(const char* name, void* payload)
{
    const std::string_view notice(name);
    if (notice == kResynchUINotification) {
        SyncFromOptions();
        return;
    }
    if (notice == kShadowNotification) {
        auto* change = static_cast<CShadowNotification*>(payload);
        // Only a use-sun-for-shading change that carries shadow settings touches the panel; other
        // shadow changes are ignored.
        if (change && change->code == CShadowNotification::kUseSunForShading && change->shadowInfo) {
            m_sunShading = change->shadowInfo->GetUseSunForShading();
            m_sunShadingBox->SetValue(m_sunShading);
        }
        return;
    }
    if (notice != kRenderingOptionsChangeNotification || !payload)
        return;
    const auto* change = static_cast<CRenderingOptionsChange*>(payload);
    const CRenderingOptions* options = change->options;
    if (!options)
        return;
    switch (change->property) {
        case 0: SyncFromOptions(); break;
        // Face style and textures change only members here; the button states follow from
        // UpdateControlStates below.
        case Options::kRenderingModeProperty: SetFaceStyleFromMode(options->GetRenderingMode()); break;
        case Options::kTexturesShownProperty: m_textured = options->GetTexturesShown(); break;
        case Options::kEdgeDisplayProperty:
            m_edges = options->GetEdgeDisplay() != 0;
            WriteControls();
            break;
        case Options::kEdgeColorModeProperty:
            m_edgeColorMode = options->GetEdgeColorMode();
            SelectLists();
            break;
        case Options::kJitterProperty:
            m_jitter = options->GetJitter();
            WriteControls();
            break;
        // 7 is the older number of the extension switch.
        case 7:
        case Options::kExtensionProperty:
            m_extension = options->GetExtension();
            WriteControls();
            break;
        case Options::kProfilesProperty:
            m_profiles = options->GetProfiles();
            WriteControls();
            break;
        case Options::kDepthCueProperty:
            m_depthCue = options->GetDepthCue();
            WriteControls();
            break;
        case Options::kEndpointsProperty:
            m_endpoints = options->GetEndpoints();
            WriteControls();
            break;
        case Options::kProfileWidthProperty:
            m_profileWidth = OptionsBoxValue(*options, kProfileWidthBox);
            WriteControls();
            break;
        case Options::kDepthCueWidthProperty:
            m_depthCueWidth = OptionsBoxValue(*options, kDepthCueWidthBox);
            WriteControls();
            break;
        case Options::kExtensionLengthProperty:
            m_extensionLength = OptionsBoxValue(*options, kExtensionLengthBox);
            WriteControls();
            break;
        case Options::kEndpointLengthProperty:
            m_endpointLength = OptionsBoxValue(*options, kEndpointLengthBox);
            WriteControls();
            break;
        case Options::kTransparencySortProperty:
            // Sort changes reload everything, which also refreshes the quality list's selection.
            UpdateControlStates();
            SyncFromOptions();
            break;
        case Options::kXRayProperty:
            m_xRay = options->GetXRay();
            SelectLists();
            WriteControls();
            break;
        case Options::kTransparencyEnabledProperty:
            m_transparency = options->GetTransparencyEnabled();
            SelectLists();
            WriteControls();
            break;
        case Options::kBackEdgesProperty:
            m_backEdges = options->GetBackEdges();
            WriteControls();
            break;
        default: return;
    }
    UpdateControlStates();
}
