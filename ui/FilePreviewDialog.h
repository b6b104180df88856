#pragma once
// CFilePreviewDialog: the open-file dialog with a "Preview" box to the right of the file list,
// which shows a picture of the selected file; "Not Available" stands in the box when there is
// none. CModelPreviewDialog is the one for model files: on every change of the selection it
// reads the selected file's stored thumbnail and description from its header, without loading
// the model, and shows them.
//
// It is a dialog of our own around the toolkit's file list, so the box sits beside the list as a
// real window of ours. Under the list the "File name" field, which has the keyboard when the
// dialog opens, shows the selected file's name and takes a typed name or path (relative to the
// list's folder); a folder typed there opens in the list. OK takes an existing file only; a
// name typed without extension also finds the file with the default extension.

#include <wx/dialog.h>
#include <wx/filectrl.h>

#include <memory>
#include <string>

#include <wx/stattext.h>

#include "platform/mfc/String.h"

class wxStaticText;
class wxTextCtrl;

namespace orbisk::bmputils {
class CWinBmp;
}

class CFilePreviewDialog : public wxDialog {
public:
    // filter: "text|patterns|text|patterns||" pairs, as file dialogs take them; an empty title
    // keeps "Open". The folder part of defaultName (up to its last separator) is where the list
    // opens, the rest the name preselected.
    CFilePreviewDialog(const CString& defaultName, const CString& title, const CString& filter,
                       wxWindow* parent);
    ~CFilePreviewDialog() override;

    // wxID_OK with a file chosen, else wxID_CANCEL.
    int DoModal();
    // The chosen (or, while the dialog runs, the selected) file's full path; empty for none.
    CString GetPathName() const;
    // Selects the file in the list, as a click would.
    void SelectPath(const CString& path);

    // What the box shows now.
    const orbisk::bmputils::CWinBmp* GetPreviewBitmap() const { return m_pPreview.get(); }
    const CString& GetPreviewDescription() const { return m_strDescription; }
    bool IsNotAvailableShown() const;
    // Draws the box's contents into a device context of its size.
    void PaintPreview(wxDC& dc);
    wxWindow* GetPreviewBox() const { return m_pPreviewBox; }
    wxFileCtrl* GetFileList() const { return m_pFileList; }
    wxWindow* GetDescriptionBox() const { return m_pDescription; }
    wxTextCtrl* GetFileNameField() const { return m_pFileName; }

protected:
    // The selection changed: GetPathName gives the new one.
    virtual void OnFileNameChange() {}
    // Replaces what the box shows (null: nothing) and repaints it.
    void SetPreview(std::unique_ptr<orbisk::bmputils::CWinBmp> bitmap, const CString& description);

    // "zph": tried when a typed name without extension names no file.
    CString m_strDefaultExtension;

private:
    void OnSelectionChanged(wxFileCtrlEvent& event);
    void OnFileActivated(wxFileCtrlEvent& event);
    void OnOK(wxCommandEvent& event);
    void OnInitDialog(wxInitDialogEvent& event);
    // The file OK would open now, empty when there is none.
    CString ChosenFile() const;
    // The field's name or path as a full path (a relative one in the list's folder, "~" the
    // home folder); empty when the field is.
    std::wstring TypedPath() const;
    void ShowDescription(const wxString& text);

    wxFileCtrl* m_pFileList = nullptr;
    wxTextCtrl* m_pFileName = nullptr;
    wxWindow* m_pPreviewBox = nullptr;
    wxStaticText* m_pNotAvailable = nullptr;
    wxStaticText* m_pDescription = nullptr;
    std::unique_ptr<orbisk::bmputils::CWinBmp> m_pPreview;
    CString m_strDescription;
    CString m_strSelected;
    // The folder the list opens in.
    CString m_strFolder;
    CString m_strChosen;
};

class CModelPreviewDialog : public CFilePreviewDialog {
public:
    CModelPreviewDialog(const CString& defaultName, const CString& title, const CString& filter,
                        wxWindow* parent);

protected:
    void OnFileNameChange() override { LoadThumbnail(); }

private:
    void LoadThumbnail();
};
