#pragma once
// CFileDialogEx: the file-open (or save) dialog with a resizable frame, which opens in the
// folder that the initial file name names. The name may be written with "/" or "\": both
// separate folders, and the folder part (up to and including the last separator, kept written
// with "\") becomes the initial folder while the rest is preselected as the file name.
//
// The filter is written as the framework writes it: "Description|*.ext|...", with or without
// the closing "||".

#include <wx/window.h>

#include "platform/mfc/MessageBox.h"
#include "platform/mfc/String.h"
#include "platform/win32/WinTypes.h"

class CFileDialogEx {
public:
    // The flags of the framework's file dialogs that carry over.
    static constexpr DWORD kFlagOverwritePrompt = 0x00000002;
    static constexpr DWORD kFlagHideReadOnly = 0x00000004;
    static constexpr DWORD kFlagAllowMultiSelect = 0x00000200;
    static constexpr DWORD kFlagPathMustExist = 0x00000800;
    static constexpr DWORD kFlagFileMustExist = 0x00001000;
    static constexpr DWORD kFlagEnableSizing = 0x00800000;
    // The longest file name the name buffer holds.
    static constexpr int kMaxFileName = 259;

    CFileDialogEx(bool openFileDialog, const wchar_t* defaultExt = nullptr, const wchar_t* fileName = nullptr,
                  DWORD flags = 0, const wchar_t* filter = nullptr, wxWindow* parent = nullptr);

    // IDOK when the user chose a file, IDCANCEL otherwise.
    int DoModal();

    // The folder the dialog opens in, as the initial name gave it ("\" separators, ending in
    // one); empty when the name had no folder.
    const CString& GetInitialDir() const { return m_strInitialDir; }
    // The folder as the system writes it ("/" separators).
    CString GetDialogFolder() const;
    // The preselected name before DoModal, the chosen file's name after it.
    const CString& GetFileName() const { return m_strFileName; }
    // The chosen file's full path; empty before a successful DoModal.
    const CString& GetPathName() const { return m_strPathName; }
    DWORD GetFlags() const { return m_flags; }
    // The filter in the toolkit's form.
    CString GetWildcard() const;

private:
    bool m_bOpen;
    CString m_strDefaultExt;
    CString m_strFileName;
    CString m_strFilter;
    DWORD m_flags;
    wxWindow* m_pParent;
    CString m_strInitialDir;
    CString m_strPathName;
};
