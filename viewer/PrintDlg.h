#pragma once
// CPrintDlg: the print dialog of the application, shown before the system's printer dialog.
// It chooses between printing the current view and a range of scenes, shows and edits the
// printed size and the scale (a length on paper for a length in the model), the range of
// sheets of a tiled print and the quality, and writes the choices into the print options
// (database/PrintOptions.h). Every size it shows is computed with the print view, which knows
// the model window and the printer's page.
//
// Lengths are inches inside; each length field shows its value in the unit of its list
// (PrintUnitFactors), and the four units are kept in the profile ("PrintOptions").

#include <wx/dialog.h>

#include <cstdint>

class CRenderPrintView;
class wxCheckBox;
class wxChoice;
class wxRadioButton;
class wxTextCtrl;
class wxStaticText;

// The units of the dialog's length fields: inches per unit.
struct PrintUnitFactor {
    const char* text;
    double inchesPerUnit;
};
extern const PrintUnitFactor PrintUnitFactors[5];

// The dialog flags the application view passes.
enum PrintDialogFlags : uint32_t {
    PD_NOSELECTION = 0x00000004,
    PD_PAGENUMS = 0x00000002,
    PD_NOPAGENUMS = 0x00000008,
    PD_HIDEPRINTTOFILE = 0x00100000,
    PD_USEDEVMODECOPIESANDCOLLATE = 0x00040000,
    PD_ENABLEPRINTTEMPLATE = 0x00004000,
};

class CPrintDlg : public wxDialog {
public:
    // Control ids of the dialog's own part.
    enum ControlId {
        kSceneGroup = 1072,
        kCurrentView = 1257,
        kScenes = 1258,
        kSceneFrom = 1155,
        kSceneTo = 1156,
        kSizeGroup = 1272,
        kFitToPage = 2455,
        kModelExtents = 1275,
        kPageSizeLabel = 1279,
        kWidthLabel = 1266,
        kWidth = 2328,
        kWidthUnits = 2399,
        kHeightLabel = 1267,
        kHeight = 2329,
        kHeightUnits = 2398,
        kScaleLabel = 1278,
        kInPrintLabel = 1268,
        kInPrint = 2450,
        kInPrintUnits = 2452,
        kInModelLabel = 1269,
        kInModel = 2451,
        kInModelUnits = 2453,
        kAllSheets = 1056,
        kSheetRange = 1058,
        kSheetFrom = 1157,
        kSheetTo = 1158,
        kQualityLabel = 1277,
        kQuality = 1276,
        kVectorMode = 1261,
        kSectionSlice = 1274,
    };

    // Reads the units and the last printed size from the profile and sets itself up from the
    // print view (null: every computation is skipped and the sheet count is 1). The controls
    // are made at once; their values are written by InitDialog.
    CPrintDlg(bool setupOnly, CRenderPrintView* view, uint32_t flags, wxWindow* parent);
    ~CPrintDlg() override;

    // The controls take the options and the sizes; the title says "Print Preview" with the
    // preview flag.
    void InitDialog();
    void UpdateControls();
    // Sheets of a print at the ratio (paper length per model length).
    int CountTiledPages(double ratio);

    // After the dialog.
    int GetPrintRange() const { return m_printRange; }
    int GetSceneFrom() const { return m_sceneFrom; }
    int GetSceneTo() const { return m_sceneTo; }
    int GetSheetFrom() const { return m_sheetFrom; }
    int GetSheetTo() const { return m_sheetTo; }
    uint32_t GetFlags() const { return m_flags; }
    void SetPreview(bool preview) { m_preview = preview; }
    bool IsPreview() const { return m_preview; }
    bool IsScaleEligible() const { return m_scaleEligible; }
    bool HasNoScenes() const { return m_noScenes; }
    double GetPrintedWidth() const { return m_printedWidth; }
    double GetPrintedHeight() const { return m_printedHeight; }

    // The handlers of the controls, as the controls call them (tests call them the same way).
    void OnKillFocusInPrint();
    void OnKillFocusInModel();
    void OnKillFocusWidth();
    // The scale at which the printed width shows the whole window.
    void ScaleFromPrintedWidth();
    void OnKillFocusHeight();
    void OnInPrintUnits();
    void OnInModelUnits();
    void OnWidthUnits();
    void OnHeightUnits();
    void OnQuality();
    void OnFitToPage();
    void OnModelExtents();
    void OnVectorMode();
    void OnSectionSlice();
    void OnCurrentView();
    void OnScenes();

    // The dialog's data into its fields; false (the dialog stays open) for a scene range
    // outside the model's scenes, which the user is told.
    bool TransferDataFromWindow() override;

private:
    void BuildControls();
    void InitFromView();
    void ReadProfile();
    void WritePrintedSize();
    // The printed size from the scale pair.
    void SizeFromScale();
    // A length field read in its unit; false when the text does not parse.
    bool ReadLength(int id, int unit, double& inches);
    void ShowLength(int id, int unit, double inches);
    void Enable(int id, bool on);
    int SelectedUnit(wxChoice* list) const;

    CRenderPrintView* m_view;
    uint32_t m_flags;
    int m_printRange = 0;
    int m_sceneFrom = 0;
    int m_sceneTo = 999;
    int m_sceneCount = 0;
    bool m_noScenes = false;
    int m_sheetFrom = 1;
    int m_sheetTo = 1;
    bool m_preview = false;
    int m_drawingUnits = -1;
    int m_modelUnits = -1;
    int m_widthUnits = -1;
    int m_heightUnits = -1;
    double m_printedWidth = 0.0;
    double m_printedHeight = 0.0;
    double m_aspect = 1.0;
    bool m_hasSection = false;
    bool m_sectionFacing = false;
    bool m_scaleEligible = false;
    bool m_scenesChosen = false;
    // Set while UpdateControls runs: it writes controls whose events would call it again.
    bool m_updating = false;

    wxRadioButton* m_currentView = nullptr;
    wxRadioButton* m_scenes = nullptr;
    wxTextCtrl* m_sceneFromText = nullptr;
    wxTextCtrl* m_sceneToText = nullptr;
    wxCheckBox* m_fitToPage = nullptr;
    wxCheckBox* m_modelExtents = nullptr;
    wxTextCtrl* m_width = nullptr;
    wxChoice* m_widthUnitList = nullptr;
    wxTextCtrl* m_height = nullptr;
    wxChoice* m_heightUnitList = nullptr;
    wxTextCtrl* m_inPrint = nullptr;
    wxChoice* m_inPrintUnitList = nullptr;
    wxTextCtrl* m_inModel = nullptr;
    wxChoice* m_inModelUnitList = nullptr;
    wxRadioButton* m_allSheets = nullptr;
    wxRadioButton* m_sheetRange = nullptr;
    wxTextCtrl* m_sheetFromText = nullptr;
    wxTextCtrl* m_sheetToText = nullptr;
    wxChoice* m_quality = nullptr;
    wxCheckBox* m_vectorMode = nullptr;
    wxCheckBox* m_sectionSlice = nullptr;
};
