/*
 * Builds the File page's controls at fixed positions and fills them from a CFilePageValues read
 * out of a model. The constructor reads the current model before any control exists, so the values
 * wait in m_values and the thumbnail in m_pendingThumbnail until OnInitDialog makes the controls
 * and writes both in. After that, Refresh reads the given model again, writes the values into the
 * controls and disables every control that could change one. ShowThumbnailOrText runs after each
 * thumbnail change to decide whether the preview or the "Thumbnail" text is visible.
 */
#include "ui/FilePP.h"

#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <algorithm>
#include <utility>

#include "database/CurrentModel.h"
#include "image/CWinBmp.h"
#include "model/ZephyronModel.h"
#include "platform/mfc/WxText.h"
#include "support/StringTable.h"
#include "ui/ImagePreview.h"
#include "ui/PanelHost.h"
#include "ui/ThumbnailBitmaps.h"
#include "ui/Translated.h"
#include "ui/controls/Label.h"

using orbisk::utils::TranslateString;

namespace {

// The label is not kept anywhere: it stays as a child of parent.
void BoldLabel(wxWindow* parent, int id, const char* text, const wxPoint& at)
{
    auto* label = new CLabel;
    label->Create(parent, id, Translated(text), at);
    label->SetBold(true);
}

// The file the model was opened from: the document keeps its full path, the model only the
// file's name.
CString FullPathOf(const CZephyronModel* model)
{
    IPanelHost* host = GetPanelHost();
    return host ? host->GetDocumentPath(model) : CString();
}

}  // namespace

// This runs before OnInitDialog, so UpdateFromModel only fills m_values and parks the thumbnail as
// pending.
CFilePP::CFilePP() : CStackedPage(kTemplateId)
{
    UpdateFromModel(GetCurrentZephyronModel());
}

bool CFilePP::OnInitDialog()
{
    CStackedPage::OnInitDialog();
    SetSize(wxSize(363, 286));
    BoldLabel(this, kGeneralLabelId, "General", wxPoint(6, 4));
    const int labelX = 10;
    const int boxX = 90;
    const int boxWidth = 262;
    new wxStaticText(this, wxID_ANY, Translated("Location:"), wxPoint(labelX, 26));
    m_pLocation =
        new wxTextCtrl(this, kLocationId, wxString(), wxPoint(boxX, 22), wxSize(boxWidth, -1), wxTE_READONLY);
    new wxStaticText(this, wxID_ANY, Translated("Version:"), wxPoint(labelX, 54));
    m_pVersion =
        new wxTextCtrl(this, kVersionId, wxString(), wxPoint(boxX, 50), wxSize(100, -1), wxTE_READONLY);
    new wxStaticText(this, wxID_ANY, Translated("Size:"), wxPoint(labelX, 82));
    m_pSize = new wxTextCtrl(this, kSizeId, wxString(), wxPoint(boxX, 78), wxSize(160, -1), wxTE_READONLY);
    // The id row is not used by this program.
    new wxStaticText(this, kIdLabelId, Translated("id:"), wxPoint(labelX, 110));
    new wxTextCtrl(this, kIdBoxId, wxString(), wxPoint(boxX, 106), wxSize(100, -1), wxTE_READONLY);
    // Both are hidden because the description row below takes the same position, at y 110 and 106.
    FindWindow(kIdLabelId)->Hide();
    FindWindow(kIdBoxId)->Hide();
    new wxStaticText(this, wxID_ANY, Translated("Description:"), wxPoint(labelX, 110));
    m_pDescription = new wxTextCtrl(this, kDescriptionId, wxString(), wxPoint(boxX, 106), wxSize(160, 70),
                                    wxTE_MULTILINE | wxTE_READONLY);
    m_pThumbnail = new CImagePreview;
    m_pThumbnail->Create(this, kThumbnailId, wxString(), wxPoint(258, 106), wxSize(94, 70));
    m_pThumbnailText = new wxStaticText(this, kThumbnailTextId, Translated("Thumbnail"), wxPoint(280, 134));
    m_pRedefineThumbnail = new wxCheckBox(this, kRedefineThumbnailId,
                                          Translated("Redefine thumbnail on save"), wxPoint(boxX, 182));

    BoldLabel(this, kAlignmentLabelId, "Alignment", wxPoint(6, 206));
    new wxStaticText(this, wxID_ANY, Translated("Glue to:"), wxPoint(labelX, 232));
    wxArrayString kinds;
    for (const char* kind : {"None", "Any", "Horizontal", "Vertical", "Sloped"})
        kinds.Add(Translated(kind));
    m_pGlueTo = new wxChoice(this, kGlueToId, wxPoint(boxX, 228), wxSize(110, -1), kinds);
    m_pCutOpening = new wxCheckBox(this, kCutOpeningId, Translated("Cut opening"), wxPoint(210, 232));
    // Both check boxes keep their whole text on the page's last row.
    m_pAlwaysFaceCamera =
        new wxCheckBox(this, kAlwaysFaceCameraId, Translated("Always face camera"), wxPoint(labelX, 260));
    // This box goes at x 210, or 12 pixels past the first box's right edge if that is further
    // right. A first box ending at 230 puts this one at 242; one ending at 150 leaves it at 210.
    m_pShadowsFaceSun =
        new wxCheckBox(this, kShadowsFaceSunId, Translated("Shadows face sun"),
                       wxPoint(std::max(210, m_pAlwaysFaceCamera->GetRect().GetRight() + 12), 260));

    // A thumbnail set by the constructor, or by any SetThumbnail call made before the preview
    // existed, is shown only here.
    if (m_bThumbnailPending)
        SetThumbnail(m_pendingThumbnail.Get());
    WriteValuesToControls();
    ShowThumbnailOrText();
    return true;
}

void CFilePP::Refresh(CZephyronModel* model)
{
    UpdateFromModel(model);
    // Before OnInitDialog no control exists, so the values wait in m_values for it to write them.
    if (!m_pLocation)
        return;
    WriteValuesToControls();
    // Each refresh disables the controls that could change a value, so the page only shows the
    // model's values.
    for (wxWindow* control :
         std::initializer_list<wxWindow*>{m_pGlueTo, m_pCutOpening, m_pRedefineThumbnail, m_pDescription,
                                          m_pAlwaysFaceCamera, m_pShadowsFaceSun})
        control->Disable();
    wxPanel::Refresh();
}

void CFilePP::SetThumbnail(CDib* image)
{
    if (!m_pThumbnail) {
        // Shown once the page's controls exist.
        m_pendingThumbnail = CDibRef(image);
        m_bThumbnailPending = true;
        return;
    }
    m_bThumbnailPending = false;
    // This takes the pending reference out and holds it until the call returns, because image may
    // point at the picture it keeps, as when OnInitDialog passes m_pendingThumbnail.Get().
    const CDibRef hold = std::exchange(m_pendingThumbnail, CDibRef());
    m_pThumbnail->SetBitmap(MakeThumbnailBitmapFromDib(image));
    ShowThumbnailOrText();
}

void CFilePP::UpdateFromModel(CZephyronModel* model)
{
    // A null model gives the empty page and no thumbnail, so the "Thumbnail" text shows instead of
    // the preview.
    ReadFilePageValues(model, model ? FullPathOf(model) : CString(), m_values);
    SetThumbnail(model ? model->GetThumbnail() : nullptr);
    m_pModel = model;
}

void CFilePP::WriteValuesToControls()
{
    m_pLocation->ChangeValue(ToWxString(m_values.location.GetString()));
    m_pVersion->ChangeValue(ToWxString(m_values.version.GetString()));
    m_pSize->ChangeValue(ToWxString(m_values.size.GetString()));
    m_pDescription->ChangeValue(ToWxString(m_values.description.GetString()));
    m_pRedefineThumbnail->SetValue(m_values.redefineThumbnail);
    m_pCutOpening->SetValue(m_values.cutsOpening);
    m_pAlwaysFaceCamera->SetValue(m_values.alwaysFaceCamera);
    m_pShadowsFaceSun->SetValue(m_values.shadowsFaceSun);
    // glueTo indexes the five kinds added in OnInitDialog, where 0 is "None".
    m_pGlueTo->SetSelection(m_values.glueTo);
}

void CFilePP::ShowThumbnailOrText()
{
    if (!m_pThumbnail)
        return;
    // With no bitmap the preview hides and the "Thumbnail" text shows in its place.
    const bool hasBitmap = m_pThumbnail->GetBitmap() != nullptr;
    m_pThumbnail->Show(hasBitmap);
    m_pThumbnailText->Show(!hasBitmap);
    m_pThumbnail->Refresh();
}
