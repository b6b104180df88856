/*
 * Runs the print dialog that comes before printing: it chooses between the current view and a
 * range of scenes, shows and edits the printed size and the scale, sets the range of tiled sheets
 * and the quality, and stores the choices in the static CPrintOptions and in the application
 * profile. The constructor reads the profile, inspects the view's model and camera, and builds and
 * binds the controls, but InitDialog must run before the dialog is shown to fill them. Each
 * handler writes its option or length and then calls UpdateControls. UpdateControls recomputes the
 * sizes and the sheet count with the print view and enables or disables the dependent controls.
 * Lengths are held in inches; only the text fields use the units chosen in the lists.
 */
#include "viewer/PrintDlg.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <algorithm>
#include <cmath>
#include <utility>

#include "components/Component.h"
#include "database/LengthFormatter.h"
#include "database/PrintOptions.h"
#include "model/ZephyronModel.h"
#include "platform/mfc/MessageBox.h"
#include "platform/mfc/WinApp.h"
#include "platform/mfc/WxText.h"
#include "settings/Camera.h"
#include "settings/PageList.h"
#include "support/StringTable.h"
#include "topology/SectionPlane.h"
#include "viewer/RenderPrintView.h"

// The position of each entry is its index in every unit list and the unit number saved in the
// profile; indexes outside 0 to 4 are clamped before use.
const PrintUnitFactor PrintUnitFactors[5] = {
    {"Inches", 1.0},
    {"Feet", 12.0},
    {"Millimeters", 0.03937007874015748},
    {"Centimeters", 0.39370078740157477},
    {"Meters", 39.37007874015748},
};

namespace {

// The one profile section that holds every entry this dialog reads or writes.
constexpr wchar_t kSection[] = L"PrintOptions";
// Lengths at or below this are typing slips, not sizes.
constexpr double kSmallestLength = 0.001;

// Looks the text up in the application's string table and converts the result to a wxString for
// the controls.
wxString Tr(const char* text)
{
    return ToWxString(orbisk::utils::TranslateString(text).GetString());
}

// With no application object the fallback is returned, so reading the profile never fails.
int ProfileInt(const wchar_t* entry, int fallback)
{
    CWinApp* app = AfxGetApp();
    return app ? app->GetProfileInt(kSection, entry, fallback) : fallback;
}

// With no application object the value is not written.
void WriteProfileInt(const wchar_t* entry, int value)
{
    if (CWinApp* app = AfxGetApp())
        app->WriteProfileInt(kSection, entry, value);
}

// An out-of-range unit index is clamped, so -1 reads as inches and 7 reads as meters.
double UnitFactor(int unit)
{
    return PrintUnitFactors[std::clamp(unit, 0, 4)].inchesPerUnit;
}

}  // namespace

// The unnamed bool is ignored. The profile is read first, then the view is inspected, then the
// controls are built; none of this puts values into the controls.
CPrintDlg::CPrintDlg(bool, CRenderPrintView* view, uint32_t flags, wxWindow* parent)
    : wxDialog(parent, wxID_ANY, Tr("Print")), m_view(view), m_flags(flags)
{
    ReadProfile();
    InitFromView();
    BuildControls();
}

CPrintDlg::~CPrintDlg() = default;

// Each unit is clamped to 0 to 4 so that it can index PrintUnitFactors. A printed size is replaced
// only when its string parses, using the same unit argument 0 that WritePrintedSize formats with;
// otherwise it keeps its member default of 0.
void CPrintDlg::ReadProfile()
{
    m_drawingUnits = std::clamp(ProfileInt(L"drawingUnits", 0), 0, 4);
    m_modelUnits = std::clamp(ProfileInt(L"modelUnits", 0), 0, 4);
    m_widthUnits = std::clamp(ProfileInt(L"widthUnits", 0), 0, 4);
    m_heightUnits = std::clamp(ProfileInt(L"heightUnits", 0), 0, 4);
    CWinApp* app = AfxGetApp();
    if (!app)
        return;
    double inches = 0.0;
    // The first parse leaves its result in inches, but the second parse overwrites that same
    // variable, so each assignment follows its own parse directly.
    if (CLengthFormatter::ParseLength(app->GetProfileString(kSection, L"printWidth", L"0.0"), inches, 0, 0))
        m_printedWidth = inches;
    if (CLengthFormatter::ParseLength(app->GetProfileString(kSection, L"printHeight", L"0.0"), inches, 0, 0))
        m_printedHeight = inches;
}

void CPrintDlg::WritePrintedSize()
{
    CWinApp* app = AfxGetApp();
    if (!app)
        return;
    const CLengthFormatter formatter;
    // Four more digits than the fields show, so that a saved size read back by ReadProfile differs
    // little from the value that was stored.
    const int precision = CLengthFormatter::GetDefaultPrecision() + 4;
    app->WriteProfileString(kSection, L"printWidth",
                            formatter.FormatTrimmed(m_printedWidth, 0, precision, 0, false));
    app->WriteProfileString(kSection, L"printHeight",
                            formatter.FormatTrimmed(m_printedHeight, 0, precision, 0, false));
}

// Sets the scene range and the flags that depend only on the model and the camera. It is called
// once, from the constructor, and each call resets the scale adjustment to 1 before it may choose
// the isometric factor.
void CPrintDlg::InitFromView()
{
    if (!m_view)
        return;
    // Page numbers are allowed again and the print template flag is set, whatever the caller
    // passed.
    m_flags = (m_flags & ~PD_NOPAGENUMS) | PD_ENABLEPRINTTEMPLATE;
    CZephyronModel* model = m_view->GetModel();
    m_sceneFrom = 1;
    CPageList* scenes = model ? model->GetPageList() : nullptr;
    m_sceneCount = scenes ? scenes->GetCount() : 0;
    m_sceneTo = m_sceneCount;
    // A model with no scenes is treated as having one scene so that the range 1 to 1 stays valid;
    // m_noScenes lets InitDialog disable the scene controls.
    if (m_sceneCount == 0) {
        m_sceneCount = m_sceneTo = 1;
        m_noScenes = true;
    }

    CDrawingElement* section = model ? model->GetActiveSectionPlane() : nullptr;
    m_hasSection = section != nullptr;
    // Without an active section plane the section-slice option is switched off, so it cannot carry
    // over from an earlier print.
    if (!m_hasSection)
        CPrintOptions::SetSectionSlice(false);
    CPrintOptions::SetScaleAdjustment(1.0);

    const CViewDefinition* definition = m_view->GetViewDefinition();
    // A perspective camera has no single scale, so m_scaleEligible and m_sectionFacing keep their
    // false defaults and UpdateControls disables the scale fields.
    if (definition->GetCamera().IsPerspective())
        return;
    const orbisk::geometry::CUnitVector3d direction = definition->GetCamera().GetDirection();
    if (auto* plane = As<CSectionPlane>(section)) {
        const orbisk::geometry::CUnitVector3d normal(plane->GetPlane().a, plane->GetPlane().b,
                                                     plane->GetPlane().c);
        // The view looks straight at the section when its direction is parallel to the plane's
        // normal; this lets the scale fields be used for a section slice even when the view is not
        // axis-aligned.
        m_sectionFacing = direction.IsParallelTo(normal);
    }
    // Tolerance for the direction tests below. A component above 1 - t means that the view looks
    // along an axis.
    constexpr double t = 0.000001;
    const double d[3] = {std::fabs(direction.x), std::fabs(direction.y), std::fabs(direction.z)};
    if (d[0] > 1 - t || d[1] > 1 - t || d[2] > 1 - t) {
        m_scaleEligible = true;
    } else if (std::all_of(d, d + 3, [](double v) { return std::fabs(v - 0.57735026919) < t; })) {
        // Isometric: model lengths along the axes print shortened by this factor.
        m_scaleEligible = true;
        CPrintOptions::SetScaleAdjustment(1.2247448714);
    }
}

// Creates every control with its ControlId so that Enable, ShowLength and ReadLength can find it
// by id. The controls are laid out in four groups and each event is bound to its member handler.
void CPrintDlg::BuildControls()
{
    auto* top = new wxBoxSizer(wxVERTICAL);
    auto text = [this](int id) {
        return new wxTextCtrl(this, id, wxString(), wxDefaultPosition, wxSize(90, -1));
    };
    auto units = [this](int id) {
        auto* list = new wxChoice(this, id);
        for (int i = 0; i < 5; ++i)
            list->Append(Tr(PrintUnitFactors[i].text));
        return list;
    };
    auto label = [this](int id, const char* caption) { return new wxStaticText(this, id, Tr(caption)); };

    // wxRB_GROUP on the first button makes the two radio buttons exclude each other; the sheet
    // radio buttons below form a second group.
    auto* sceneBox = new wxStaticBoxSizer(wxHORIZONTAL, this, Tr("Tabbed Scene Print Range"));
    m_currentView = new wxRadioButton(this, kCurrentView, Tr("Current view"), wxDefaultPosition,
                                      wxDefaultSize, wxRB_GROUP);
    m_scenes = new wxRadioButton(this, kScenes, Tr("Scenes"));
    m_sceneFromText = text(kSceneFrom);
    m_sceneToText = text(kSceneTo);
    sceneBox->Add(m_currentView, 0, wxALL, 4);
    sceneBox->Add(m_scenes, 0, wxALL, 4);
    sceneBox->Add(label(wxID_ANY, "from:"), 0, wxALL | wxALIGN_CENTER_VERTICAL, 4);
    sceneBox->Add(m_sceneFromText, 0, wxALL, 4);
    sceneBox->Add(label(wxID_ANY, "to:"), 0, wxALL | wxALIGN_CENTER_VERTICAL, 4);
    sceneBox->Add(m_sceneToText, 0, wxALL, 4);
    top->Add(sceneBox, 0, wxEXPAND | wxALL, 6);

    auto* sizeBox = new wxStaticBoxSizer(wxVERTICAL, this, Tr("Print Size"));
    m_fitToPage = new wxCheckBox(this, kFitToPage, Tr("Fit to page"));
    m_modelExtents = new wxCheckBox(this, kModelExtents, Tr("Use model extents"));
    auto* checks = new wxBoxSizer(wxHORIZONTAL);
    checks->Add(m_fitToPage, 0, wxALL, 4);
    checks->Add(m_modelExtents, 0, wxALL, 4);
    sizeBox->Add(checks);
    // Four columns per row: a group label, or a spacer that keeps the columns aligned, then the
    // field's own label, the text field and its unit list.
    auto* grid = new wxFlexGridSizer(4, 4, 4);
    m_width = text(kWidth);
    m_widthUnitList = units(kWidthUnits);
    m_height = text(kHeight);
    m_heightUnitList = units(kHeightUnits);
    m_inPrint = text(kInPrint);
    m_inPrintUnitList = units(kInPrintUnits);
    m_inModel = text(kInModel);
    m_inModelUnitList = units(kInModelUnits);
    grid->Add(label(kPageSizeLabel, "Page size"));
    grid->Add(label(kWidthLabel, " Width"));
    grid->Add(m_width);
    grid->Add(m_widthUnitList);
    grid->AddSpacer(0);
    grid->Add(label(kHeightLabel, " Height"));
    grid->Add(m_height);
    grid->Add(m_heightUnitList);
    grid->Add(label(kScaleLabel, "Scale"));
    grid->Add(label(kInPrintLabel, "In the printout"));
    grid->Add(m_inPrint);
    grid->Add(m_inPrintUnitList);
    grid->AddSpacer(0);
    grid->Add(label(kInModelLabel, "In Zephyron"));
    grid->Add(m_inModel);
    grid->Add(m_inModelUnitList);
    sizeBox->Add(grid, 0, wxALL, 4);
    top->Add(sizeBox, 0, wxEXPAND | wxALL, 6);

    auto* sheetBox = new wxStaticBoxSizer(wxHORIZONTAL, this, Tr("Tiled Sheet Print Range"));
    m_allSheets =
        new wxRadioButton(this, kAllSheets, Tr("&All"), wxDefaultPosition, wxDefaultSize, wxRB_GROUP);
    m_sheetRange = new wxRadioButton(this, kSheetRange, Tr("Pa&ges"));
    m_sheetFromText = text(kSheetFrom);
    m_sheetToText = text(kSheetTo);
    sheetBox->Add(m_allSheets, 0, wxALL, 4);
    sheetBox->Add(m_sheetRange, 0, wxALL, 4);
    sheetBox->Add(label(wxID_ANY, "&from:"), 0, wxALL | wxALIGN_CENTER_VERTICAL, 4);
    sheetBox->Add(m_sheetFromText, 0, wxALL, 4);
    sheetBox->Add(label(wxID_ANY, "&to:"), 0, wxALL | wxALIGN_CENTER_VERTICAL, 4);
    sheetBox->Add(m_sheetToText, 0, wxALL, 4);
    top->Add(sheetBox, 0, wxEXPAND | wxALL, 6);

    auto* qualityRow = new wxBoxSizer(wxHORIZONTAL);
    m_quality = new wxChoice(this, kQuality);
    // The quality list follows the order of PrintQualityFactors, so the selected index is the
    // preset number that CPrintOptions stores.
    for (const PrintQualityFactor& preset : PrintQualityFactors)
        m_quality->Append(Tr(preset.text));
    qualityRow->Add(label(kQualityLabel, "Print Quality"), 0, wxALL | wxALIGN_CENTER_VERTICAL, 4);
    qualityRow->Add(m_quality, 0, wxALL, 4);
    top->Add(qualityRow, 0, wxALL, 6);
    m_vectorMode = new wxCheckBox(this, kVectorMode, Tr("Use high accuracy HLR"));
    m_sectionSlice = new wxCheckBox(this, kSectionSlice, Tr("2-D section slice only"));
    top->Add(m_vectorMode, 0, wxALL, 4);
    top->Add(m_sectionSlice, 0, wxALL, 4);
    top->Add(CreateStdDialogButtonSizer(wxOK | wxCANCEL), 0, wxEXPAND | wxALL, 6);
    SetSizerAndFit(top);

    using Handler = void (CPrintDlg::*)();
    // Each text field runs its handler when it loses focus, which is when a typed length is taken.
    const std::pair<wxTextCtrl*, Handler> edits[] = {{m_inPrint, &CPrintDlg::OnKillFocusInPrint},
                                                     {m_inModel, &CPrintDlg::OnKillFocusInModel},
                                                     {m_width, &CPrintDlg::OnKillFocusWidth},
                                                     {m_height, &CPrintDlg::OnKillFocusHeight}};
    for (const auto& edit : edits) {
        const Handler handler = edit.second;
        edit.first->Bind(wxEVT_KILL_FOCUS, [this, handler](wxFocusEvent& event) {
            // Skip lets wxWidgets finish its own focus handling before the handler runs.
            event.Skip();
            (this->*handler)();
        });
    }
    // The lists, check boxes and radio buttons are bound on the dialog by control id, so each
    // event finds its handler however deep the control sits in the sizers.
    const std::pair<int, Handler> lists[] = {{kInPrintUnits, &CPrintDlg::OnInPrintUnits},
                                             {kInModelUnits, &CPrintDlg::OnInModelUnits},
                                             {kWidthUnits, &CPrintDlg::OnWidthUnits},
                                             {kHeightUnits, &CPrintDlg::OnHeightUnits},
                                             {kQuality, &CPrintDlg::OnQuality}};
    for (const auto& list : lists) {
        const Handler handler = list.second;
        Bind(
            wxEVT_CHOICE, [this, handler](wxCommandEvent&) { (this->*handler)(); }, list.first);
    }
    const std::pair<int, Handler> boxes[] = {{kVectorMode, &CPrintDlg::OnVectorMode},
                                             {kModelExtents, &CPrintDlg::OnModelExtents},
                                             {kFitToPage, &CPrintDlg::OnFitToPage},
                                             {kSectionSlice, &CPrintDlg::OnSectionSlice}};
    for (const auto& box : boxes) {
        const Handler handler = box.second;
        Bind(
            wxEVT_CHECKBOX, [this, handler](wxCommandEvent&) { (this->*handler)(); }, box.first);
    }
    Bind(
        wxEVT_RADIOBUTTON, [this](wxCommandEvent&) { OnCurrentView(); }, kCurrentView);
    Bind(
        wxEVT_RADIOBUTTON, [this](wxCommandEvent&) { OnScenes(); }, kScenes);
}

// Puts the profile units, the options and the computed sizes into the controls. The high-accuracy
// and section-slice boxes are hidden but still given values and states.
void CPrintDlg::InitDialog()
{
    m_vectorMode->Hide();
    m_sectionSlice->Hide();
    // The dialog closes up round what is left, leaving no empty strip under its buttons.
    if (wxSizer* sizer = GetSizer())
        sizer->SetSizeHints(this);
    SetTitle(Tr(m_preview ? "Print Preview" : "Print"));
    m_widthUnitList->SetSelection(m_widthUnits);
    m_heightUnitList->SetSelection(m_heightUnits);
    m_inPrintUnitList->SetSelection(m_drawingUnits);
    m_inModelUnitList->SetSelection(m_modelUnits);
    // The stored quality is clamped to a valid preset index before it selects a list entry.
    m_quality->SetSelection(std::clamp(CPrintOptions::GetPrintQuality(), 0, 4));
    m_sceneFromText->SetValue(wxString::Format("%d", m_sceneFrom));
    m_sceneToText->SetValue(wxString::Format("%d", m_sceneTo));
    m_currentView->SetValue(m_printRange == 0);
    m_scenes->SetValue(m_printRange == 1);
    m_allSheets->SetValue(true);
    // With no scenes, both range buttons and both scene fields are disabled, so only the current
    // view can be printed.
    if (m_noScenes)
        for (int id : {kCurrentView, kScenes, kSceneFrom, kSceneTo})
            Enable(id, false);
    Enable(kSectionSlice, m_hasSection);

    if (m_view) {
        // The return value is not used; the call reads the printer's page and may set the quality
        // adjustment before the page size is read below.
        m_view->GetFitToPageScale();
        m_aspect = m_view->GetAspectRatio();
        if (CPrintOptions::GetFitToPage()) {
            m_printedWidth = m_view->GetPageWidth();
            m_printedHeight = m_view->GetPageHeight();
        }
        // The printed size keeps the model window's shape inside the box it describes.
        const double x = m_printedWidth * m_aspect;
        if (x < m_printedHeight)
            m_printedHeight = x;
        else if (m_aspect > 0)
            m_printedWidth = m_printedHeight / m_aspect;
    }
    // UpdateControls runs before the check boxes are set, which works because it reads the options
    // from CPrintOptions and not from the boxes.
    UpdateControls();
    m_vectorMode->SetValue(CPrintOptions::GetVectorMode());
    m_fitToPage->SetValue(CPrintOptions::GetFitToPage());
    m_modelExtents->SetValue(CPrintOptions::GetModelExtents());
    m_sectionSlice->SetValue(CPrintOptions::GetSectionSlice());
    // The fitted size is saved at once, so ReadProfile sees it the next time the dialog opens.
    WritePrintedSize();
}

// A null list or a list with no selection counts as unit 0, inches.
int CPrintDlg::SelectedUnit(wxChoice* list) const
{
    const int selection = list ? list->GetSelection() : wxNOT_FOUND;
    return selection == wxNOT_FOUND ? 0 : selection;
}

// An id with no matching window is ignored, so id lists may name controls that the dialog lacks.
void CPrintDlg::Enable(int id, bool on)
{
    if (wxWindow* control = FindWindow(id))
        control->Enable(on);
}

// ChangeValue, unlike SetValue, sends no text event, so showing a length does not start another
// update. The value is formatted from inches into the given unit.
void CPrintDlg::ShowLength(int id, int unit, double inches)
{
    auto* field = dynamic_cast<wxTextCtrl*>(FindWindow(id));
    if (!field)
        return;
    const CLengthFormatter formatter;
    field->ChangeValue(
        ToWxString(formatter.FormatTrimmed(inches, 0, CLengthFormatter::GetDefaultPrecision(), unit, false)
                       .GetString()));
}

// Parses the field's text as a length in the field's unit and returns it in inches. When parsing
// fails, the caller leaves its stored values alone.
bool CPrintDlg::ReadLength(int id, int unit, double& inches)
{
    auto* field = dynamic_cast<wxTextCtrl*>(FindWindow(id));
    if (!field)
        return false;
    return CLengthFormatter::ParseLength(CString(FromWxString(field->GetValue()).c_str()), inches, 0, unit);
}

// The one place where the derived values and the enabled states are recomputed. The m_updating
// guard stops it from re-entering while it writes controls. It returns at once without a view.
void CPrintDlg::UpdateControls()
{
    if (!m_view || m_updating)
        return;
    m_updating = true;
    // The units are read back from the lists and saved, so the profile always holds the units last
    // shown.
    m_drawingUnits = SelectedUnit(m_inPrintUnitList);
    m_modelUnits = SelectedUnit(m_inModelUnitList);
    m_widthUnits = SelectedUnit(m_widthUnitList);
    m_heightUnits = SelectedUnit(m_heightUnitList);
    WriteProfileInt(L"drawingUnits", m_drawingUnits);
    WriteProfileInt(L"modelUnits", m_modelUnits);
    WriteProfileInt(L"widthUnits", m_widthUnits);
    WriteProfileInt(L"heightUnits", m_heightUnits);
    CPrintOptions::SetPrintQuality(m_quality->GetSelection() == wxNOT_FOUND ? 0 : m_quality->GetSelection());

    m_view->GetFitToPageScale();
    m_aspect = m_view->GetAspectRatio();
    double w = 0.0;
    double h = 0.0;
    m_view->GetModelWindowSize(&w, &h);
    // With fit to page, the printed size becomes the largest box of the window's shape that fits
    // the page, and the scale becomes 1 unit in print to w * adjustment / printed width in the
    // model. For example, page 8.5 x 11 and window 10 x 5 give ph/h = 2.2 > pw/w = 0.85, so the
    // printed size is 8.5 x 4.25 and the model size is about 1.18.
    if (CPrintOptions::GetFitToPage() && w > 0 && h > 0) {
        const double pw = m_view->GetPageWidth();
        const double ph = m_view->GetPageHeight();
        if (ph / h > pw / w) {
            m_printedWidth = pw;
            m_printedHeight = pw * m_aspect;
        } else {
            m_printedHeight = ph;
            m_printedWidth = ph / m_aspect;
        }
        CPrintOptions::SetSizeInPrint(1.0f);
        if (m_printedWidth > 0)
            CPrintOptions::SetSizeInModel(
                static_cast<float>(CPrintOptions::GetScaleAdjustment() * w / m_printedWidth));
    }
    ShowLength(kInPrint, m_drawingUnits, CPrintOptions::GetSizeInPrint());
    ShowLength(kInModel, m_modelUnits, CPrintOptions::GetSizeInModel());
    ShowLength(kWidth, m_widthUnits, m_printedWidth);
    ShowLength(kHeight, m_heightUnits, m_printedHeight);

    const double sizeInModel = CPrintOptions::GetSizeInModel();
    // The paper-per-model ratio comes from the scale pair, with 1 used when the model size is not
    // positive. The sheet range is reset to all sheets on every update, replacing any range that
    // was typed.
    const int sheets = CountTiledPages(sizeInModel > 0 ? CPrintOptions::GetSizeInPrint() / sizeInModel : 1.0);
    m_sheetFrom = 1;
    m_sheetTo = sheets;
    m_sheetFromText->ChangeValue("1");
    m_sheetToText->ChangeValue(wxString::Format("%d", sheets));

    const bool fit = CPrintOptions::GetFitToPage();
    for (int id : {kAllSheets, kSheetRange, kSheetFrom, kSheetTo})
        Enable(id, !m_scenesChosen && !fit);
    // The scale can be edited only when it is not forced by fitting and the view has one true
    // scale: axis-aligned or isometric, or a section slice seen face-on.
    const bool scale = !fit && (m_scaleEligible || (CPrintOptions::GetSectionSlice() && m_sectionFacing));
    for (int id :
         {kInPrint, kInPrintUnits, kInModel, kInModelUnits, kScaleLabel, kInPrintLabel, kInModelLabel})
        Enable(id, scale);
    for (int id : {kWidth, kWidthUnits, kHeight, kHeightUnits, kPageSizeLabel, kWidthLabel, kHeightLabel})
        Enable(id, !fit);
    // In vector mode the quality preset does not apply, so it and its label are disabled.
    Enable(kQualityLabel, !CPrintOptions::GetVectorMode());
    Enable(kQuality, !CPrintOptions::GetVectorMode());
    WritePrintedSize();
    m_updating = false;
}

// Multiplies the window by the ratio, and by the scale adjustment when the view is scale-eligible
// and not fitted, and counts the pages across times the pages down. For example, ratio 0.5, window
// 40 x 20 and page 8.5 x 11 give 3 columns times 1 row, which is 3 sheets.
int CPrintDlg::CountTiledPages(double ratio)
{
    if (!m_view)
        return 1;
    if (m_scaleEligible && !CPrintOptions::GetFitToPage())
        ratio *= CPrintOptions::GetScaleAdjustment();
    double w = 0.0;
    double h = 0.0;
    m_view->GetModelWindowSize(&w, &h);
    return CRenderPrintView::SheetsFor(ratio * w, m_view->GetPageWidth()) *
           CRenderPrintView::SheetsFor(ratio * h, m_view->GetPageHeight());
}

// The model size is held at no less than kSmallestLength to avoid dividing by zero. For example, 1
// inch in print to 48 inches in the model, adjustment 1 and a window 480 wide give a printed width
// of 10.
void CPrintDlg::SizeFromScale()
{
    if (!m_view)
        return;
    double w = 0.0;
    double h = 0.0;
    m_view->GetModelWindowSize(&w, &h);
    const double factor = CPrintOptions::GetScaleAdjustment() * CPrintOptions::GetSizeInPrint() /
                          std::max(double(CPrintOptions::GetSizeInModel()), kSmallestLength);
    m_printedWidth = factor * w;
    m_printedHeight = factor * h;
}

// A value at or below kSmallestLength is dropped, but the size is still recomputed and the
// controls rewritten, so the field shows the stored value again.
void CPrintDlg::OnKillFocusInPrint()
{
    double inches = 0.0;
    if (!ReadLength(kInPrint, m_drawingUnits, inches))
        return;
    if (inches > kSmallestLength)
        CPrintOptions::SetSizeInPrint(static_cast<float>(inches));
    SizeFromScale();
    UpdateControls();
}

void CPrintDlg::OnKillFocusInModel()
{
    double inches = 0.0;
    if (!ReadLength(kInModel, m_modelUnits, inches))
        return;
    if (inches > kSmallestLength)
        CPrintOptions::SetSizeInModel(static_cast<float>(inches));
    SizeFromScale();
    UpdateControls();
}

// For example, a window 100 wide printed 10 wide with adjustment 1 gives a scale of 1 in print to
// 10 in the model.
void CPrintDlg::ScaleFromPrintedWidth()
{
    // One unit in print is as much of the model as the printed width takes of the window.
    double w = 0.0;
    double h = 0.0;
    if (m_view)
        m_view->GetModelWindowSize(&w, &h);
    CPrintOptions::SetSizeInPrint(1.0f);
    CPrintOptions::SetSizeInModel(
        static_cast<float>(w / (m_printedWidth / CPrintOptions::GetScaleAdjustment())));
}

// The height follows the window's shape. A value that is too small changes nothing, but
// UpdateControls rewrites the field.
void CPrintDlg::OnKillFocusWidth()
{
    double inches = 0.0;
    if (!ReadLength(kWidth, m_widthUnits, inches))
        return;
    if (inches > kSmallestLength) {
        m_printedWidth = inches;
        m_printedHeight = inches * m_aspect;
        ScaleFromPrintedWidth();
    }
    UpdateControls();
}

void CPrintDlg::OnKillFocusHeight()
{
    double inches = 0.0;
    if (!ReadLength(kHeight, m_heightUnits, inches))
        return;
    // A non-positive aspect would make the division meaningless, so the height is then left
    // unchanged.
    if (inches > kSmallestLength && m_aspect > 0) {
        m_printedHeight = inches;
        m_printedWidth = inches / m_aspect;
        ScaleFromPrintedWidth();
    }
    UpdateControls();
}

// The number shown stays the same while its unit changes, so the stored length changes. For
// example, 1 inch becomes 1 centimeter, stored as 0.3937 inches, which OnKillFocusInPrint then
// turns into a new printed size.
void CPrintDlg::OnInPrintUnits()
{
    // The number shown stays and is read in the new unit.
    const double shown = CPrintOptions::GetSizeInPrint() / UnitFactor(m_drawingUnits);
    m_drawingUnits = SelectedUnit(m_inPrintUnitList);
    ShowLength(kInPrint, m_drawingUnits, UnitFactor(m_drawingUnits) * shown);
    OnKillFocusInPrint();
}

void CPrintDlg::OnInModelUnits()
{
    const double shown = CPrintOptions::GetSizeInModel() / UnitFactor(m_modelUnits);
    m_modelUnits = SelectedUnit(m_inModelUnitList);
    ShowLength(kInModel, m_modelUnits, UnitFactor(m_modelUnits) * shown);
    OnKillFocusInModel();
}

// As with the scale units, the number shown stays and the width in inches changes; the height
// follows the aspect. For example, 10 inches becomes 10 feet, which is 120 inches.
void CPrintDlg::OnWidthUnits()
{
    const int unit = SelectedUnit(m_widthUnitList);
    m_printedWidth = m_printedWidth / UnitFactor(m_widthUnits) * UnitFactor(unit);
    m_printedHeight = m_printedWidth * m_aspect;
    m_widthUnits = unit;
    UpdateControls();
}

void CPrintDlg::OnHeightUnits()
{
    const int unit = SelectedUnit(m_heightUnitList);
    m_printedHeight = m_printedHeight / UnitFactor(m_heightUnits) * UnitFactor(unit);
    if (m_aspect > 0)
        m_printedWidth = m_printedHeight / m_aspect;
    m_heightUnits = unit;
    UpdateControls();
}

void CPrintDlg::OnQuality()
{
    UpdateControls();
}

// Each check box handler writes its option first, because UpdateControls reads the options and not
// the boxes.
void CPrintDlg::OnFitToPage()
{
    CPrintOptions::SetFitToPage(m_fitToPage->GetValue());
    UpdateControls();
}

void CPrintDlg::OnModelExtents()
{
    CPrintOptions::SetModelExtents(m_modelExtents->GetValue());
    // Turning model extents on or off changes the model window, so the printed size is recomputed
    // from the current scale.
    SizeFromScale();
    UpdateControls();
}

void CPrintDlg::OnVectorMode()
{
    CPrintOptions::SetVectorMode(m_vectorMode->GetValue());
    UpdateControls();
}

void CPrintDlg::OnSectionSlice()
{
    CPrintOptions::SetSectionSlice(m_sectionSlice->GetValue());
    UpdateControls();
}

void CPrintDlg::OnCurrentView()
{
    m_scenesChosen = false;
    m_printRange = 0;
    Enable(kFitToPage, true);
    Enable(kModelExtents, true);
    UpdateControls();
}

// Scene printing always fits each scene to the page, so fit to page is forced on, model extents
// off, and both boxes are disabled until the current view is chosen again.
void CPrintDlg::OnScenes()
{
    m_scenesChosen = true;
    m_printRange = 1;
    Enable(kFitToPage, false);
    Enable(kModelExtents, false);
    CPrintOptions::SetFitToPage(true);
    CPrintOptions::SetModelExtents(false);
    m_fitToPage->SetValue(true);
    m_modelExtents->SetValue(false);
    UpdateControls();
}

// The range comes from the Scenes button, not from m_printRange. A scene range that fails to
// parse, or falls outside 1 to m_sceneCount, or runs backwards, keeps the dialog open.
bool CPrintDlg::TransferDataFromWindow()
{
    m_printRange = m_scenes->GetValue() ? 1 : 0;
    long from = 0;
    long to = 0;
    if (m_printRange == 1) {
        if (!m_sceneFromText->GetValue().ToLong(&from) || !m_sceneToText->GetValue().ToLong(&to) ||
            from < 1 || from > m_sceneCount || to < from || to > m_sceneCount) {
            CString message;
            message.Format(orbisk::utils::TranslateString("Invalid Scene Page Range.\nValid range %d to %d.")
                               .GetString(),
                           1, m_sceneCount);
            AfxMessageBox(message, MB_OK);
            return false;
        }
        m_sceneFrom = static_cast<int>(from);
        m_sceneTo = static_cast<int>(to);
    }
    // A sheet range is used only when Pages is chosen and the fields parse with 1 <= from <= to;
    // there is no upper bound here. Otherwise PD_PAGENUMS is cleared and the sheet range keeps the
    // values from UpdateControls.
    if (m_sheetRange->GetValue() && m_sheetFromText->GetValue().ToLong(&from) &&
        m_sheetToText->GetValue().ToLong(&to) && from >= 1 && to >= from) {
        m_sheetFrom = static_cast<int>(from);
        m_sheetTo = static_cast<int>(to);
        m_flags |= PD_PAGENUMS;
    } else {
        m_flags &= ~PD_PAGENUMS;
    }
    return true;
}
