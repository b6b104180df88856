#pragma once
// CDisplaySettingsDlg: the "Display Settings" panel: the face style, X-ray and back edges as a
// row of picture buttons, the edge effects with their widths and lengths, the edge colour, the
// sun's shading and transparency with its quality. Every change goes straight to the current
// model's rendering options (or its shadow settings for the sun), and the panel follows
// changes made elsewhere (menus, styles, scenes) through their notices while it is active.
//
// The details button reduces the panel to its upper part, the buttons and the edge effects,
// and expands it again. A number box applies what was typed into it when it loses the focus
// or on Enter; a value outside its range is refused with a message and stays in the box,
// unapplied; Escape puts back the applied values of every box.

#include "support/Observer.h"
#include "ui/ZpDialog.h"

class CButtonImageST;
class CRenderingOptions;
class wxCheckBox;
class wxChoice;
class wxStaticLine;
class wxTextCtrl;

class CDisplaySettingsDlg : public CZpDialog, public orbisk::utils::IObserver {
public:
    static constexpr int kTemplateId = 365;
    // Control ids.
    static constexpr int kXRayId = 1008;
    static constexpr int kBackEdgesId = 1013;
    static constexpr int kWireframeId = 1005;
    static constexpr int kHiddenLineId = 1006;
    static constexpr int kShadedId = 1007;
    static constexpr int kTexturedId = 1027;
    static constexpr int kMonochromeId = 1287;
    static constexpr int kDetailsId = 1306;
    static constexpr int kEdgesId = 1327;
    static constexpr int kProfilesId = 1031;
    static constexpr int kProfileWidthId = 1033;
    static constexpr int kDepthCueId = 1043;
    static constexpr int kDepthCueWidthId = 1040;
    static constexpr int kExtensionId = 1030;
    static constexpr int kExtensionLengthId = 1032;
    static constexpr int kEndpointsId = 1041;
    static constexpr int kEndpointLengthId = 1028;
    static constexpr int kJitterId = 1009;
    static constexpr int kReducedLineId = 1310;
    static constexpr int kEdgeColorId = 1311;
    static constexpr int kSunShadingId = 1313;
    static constexpr int kTransparencyId = 1316;
    static constexpr int kQualityId = 1312;

    // The number boxes, in the order Enter applies them.
    enum NumberBox {
        kEndpointLengthBox,
        kDepthCueWidthBox,
        kExtensionLengthBox,
        kProfileWidthBox,
        kBoxCount
    };

    CDisplaySettingsDlg();
    ~CDisplaySettingsDlg() override;

    // Makes the panel, hidden, over the parent.
    bool Create(wxWindow* parent);

    CString GetProfileSection() const override { return L"DovaviDisplaySettings"; }
    void StartListening() override;
    void StopListening() override;
    void RefreshContents() override { SyncFromOptions(); }
    int GetExpandedHeight(bool expanded) override;

    void SyncFromOptions();
    void UpdateControlStates();
    void SetFaceStyleFromMode(int mode);
    void OnToggleDetails();

    // The controls' handlers; tests drive them as the controls' events do.
    void OnFaceStyle(int buttonId);
    void OnXRay();
    void OnBackEdges();
    void OnEdgeCheck(int checkId);
    void OnEdgeColorChosen(int index);
    void OnQualityChosen(int index);
    void OnSunShading();
    void OnTransparency();
    // A number box's text changed, or it lost the focus.
    void OnNumberBoxChanged(NumberBox box);
    void OnNumberBoxKillFocus(NumberBox box);
    // Enter: every box with a pending typed value is applied.
    void OnOK();
    // Escape: every box shows its applied value again, and the panel hides.
    void OnCancel();

    void OnNotification(const char* name, void* payload) override;

    // The edge colour mode of the options for a list item, and back.
    static int EdgeColorModeOfItem(int item);
    static int ItemOfEdgeColorMode(int mode);

    int GetFaceStyleIndex() const { return m_faceStyleIndex; }
    bool IsTyping(NumberBox box) const { return m_typing[box]; }
    CButtonImageST* GetButton(int id) const;
    wxCheckBox* GetCheckBox(int id) const;
    wxTextCtrl* GetNumberBox(NumberBox box) const { return m_boxes[box]; }
    wxChoice* GetEdgeColorList() const { return m_edgeColorList; }
    wxChoice* GetQualityList() const { return m_qualityList; }
    int GetReducedHeight() const { return m_reducedHeight; }

protected:
    bool OnInitDialog() override;
    void LayoutContents(const wxSize& area) override;

private:
    struct BoxInfo {
        int id;
        int minimum;
        int maximum;
    };
    static const BoxInfo kBoxes[kBoxCount];

    void CreateControls();
    // The panel's values into the controls.
    void WriteControls();
    // The controls' values into the panel's; false, after the range message and with the
    // focus back in the box, when a number box holds no number inside its range.
    bool ReadControls();
    int& BoxValue(NumberBox box);
    bool BoxEnabled(NumberBox box) const;
    // The setter of a box's value on the options.
    void ApplyBox(NumberBox box);
    // A box shows its options' value when nothing typed is pending there.
    void RefreshBoxFromOptions(NumberBox box);
    int OptionsBoxValue(const CRenderingOptions& options, NumberBox box) const;
    void SelectLists();
    void SetDetailsButtonState();
    // Every box with a pending typed value shows its applied value again.
    void RestorePendingBoxes();

    bool m_jitter = false;
    bool m_edges = false;
    bool m_extension = false;
    bool m_endpoints = false;
    bool m_profiles = false;
    bool m_depthCue = false;
    bool m_transparency = false;
    bool m_sunShading = false;
    int m_extensionLength = 0;
    int m_profileWidth = 1;
    int m_depthCueWidth = 1;
    int m_endpointLength = 1;
    int m_faceStyleIndex = 2;
    bool m_textured = false;
    bool m_xRay = false;
    bool m_backEdges = false;
    int m_edgeColorMode = 1;
    int m_quality = 0;
    int m_reducedHeight = 0;
    bool m_updatingText = false;
    bool m_typing[kBoxCount] = {};

    CButtonImageST* m_xRayButton = nullptr;
    CButtonImageST* m_backEdgesButton = nullptr;
    CButtonImageST* m_faceButtons[4] = {};
    CButtonImageST* m_texturedButton = nullptr;
    CButtonImageST* m_detailsButton = nullptr;
    wxCheckBox* m_edgesBox = nullptr;
    wxCheckBox* m_profilesBox = nullptr;
    wxCheckBox* m_depthCueBox = nullptr;
    wxCheckBox* m_extensionBox = nullptr;
    wxCheckBox* m_endpointsBox = nullptr;
    wxCheckBox* m_jitterBox = nullptr;
    wxTextCtrl* m_boxes[kBoxCount] = {};
    wxStaticLine* m_line = nullptr;
    wxChoice* m_edgeColorList = nullptr;
    wxCheckBox* m_sunShadingBox = nullptr;
    wxCheckBox* m_transparencyBox = nullptr;
    wxChoice* m_qualityList = nullptr;
};
