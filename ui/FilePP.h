#pragma once
// CFilePP: the File page of the Model Info window. It shows where the current model's file is,
// the version that wrote it, its size and description, its thumbnail, and how the model behaves
// as a component (gluing, cutting an opening, facing the camera and the sun). Every value is
// read-only here: the controls that could change one are disabled.

#include "database/Dib.h"
#include "ui/FilePageValues.h"
#include "ui/StackedPage.h"

class CImagePreview;
class wxCheckBox;
class wxChoice;
class wxStaticText;
class wxTextCtrl;

class CFilePP : public CStackedPage {
public:
    static constexpr int kTemplateId = 244;
    // Control ids.
    enum : int {
        kThumbnailId = 1299,
        kThumbnailTextId = 1300,
        kAlwaysFaceCameraId = 1308,
        kShadowsFaceSunId = 1328,
        kGeneralLabelId = 1383,
        kAlignmentLabelId = 1384,
        kIdBoxId = 2121,
        kVersionId = 2122,
        kDescriptionId = 2127,
        kGlueToId = 2128,
        kCutOpeningId = 2134,
        kLocationId = 2220,
        kSizeId = 2221,
        kIdLabelId = 2257,
        kRedefineThumbnailId = 2344,
    };

    // The values of the current model, shown once the page is made.
    CFilePP();

    // The model's values into the controls, then the editable ones disabled.
    void Refresh(CZephyronModel* model) override;
    // The thumbnail to show (null: the "Thumbnail" text instead).
    void SetThumbnail(CDib* image);

    const CFilePageValues& GetValues() const { return m_values; }

protected:
    bool OnInitDialog() override;

private:
    void UpdateFromModel(CZephyronModel* model);
    void WriteValuesToControls();
    void ShowThumbnailOrText();

    CFilePageValues m_values;
    CZephyronModel* m_pModel = nullptr;
    wxTextCtrl* m_pLocation = nullptr;
    wxTextCtrl* m_pVersion = nullptr;
    wxTextCtrl* m_pSize = nullptr;
    wxTextCtrl* m_pDescription = nullptr;
    wxCheckBox* m_pRedefineThumbnail = nullptr;
    wxCheckBox* m_pCutOpening = nullptr;
    wxCheckBox* m_pAlwaysFaceCamera = nullptr;
    wxCheckBox* m_pShadowsFaceSun = nullptr;
    wxChoice* m_pGlueTo = nullptr;
    CImagePreview* m_pThumbnail = nullptr;
    wxStaticText* m_pThumbnailText = nullptr;
    // The thumbnail waits here until the preview exists.
    CDibRef m_pendingThumbnail;
    bool m_bThumbnailPending = false;
};
