/*
 * Turns framework-style file dialog arguments into a wxFileDialog. The constructor splits the
 * initial name into folder and file. DoModal maps the flags and filter to the toolkit's style and
 * wildcard, shows the dialog, and on OK stores the chosen path and name for the getters.
 */
#include "ui/controls/FileDialogEx.h"

#include <algorithm>
#include <string>

#include <wx/filedlg.h>
#include <wx/filename.h>

#include "platform/mfc/WxText.h"

CFileDialogEx::CFileDialogEx(bool openFileDialog, const wchar_t* defaultExt, const wchar_t* fileName, DWORD flags,
                             const wchar_t* filter, wxWindow* parent)
    : m_bOpen(openFileDialog),
      m_strDefaultExt(defaultExt ? defaultExt : L""),
      m_strFilter(filter ? filter : L""),
      m_flags(flags),
      m_pParent(parent)
{
    std::wstring name = fileName ? fileName : L"";
    std::replace(name.begin(), name.end(), L'/', L'\\');
    // Both separators are now backslashes, so the last one ends the folder: "data/maps\city.shp"
    // gives folder "data\maps\" and name "city.shp".
    const size_t last = name.rfind(L'\\');
    if (last == std::wstring::npos) {
        m_strFileName = CString(name);
        return;
    }
    m_strInitialDir = CString(std::wstring_view(name).substr(0, last + 1));
    // The name buffer holds at most 259 characters and its terminator.
    m_strFileName = CString(std::wstring_view(name).substr(last + 1, kMaxFileName));
}

CString CFileDialogEx::GetDialogFolder() const
{
    std::wstring folder = m_strInitialDir.GetString();
    std::replace(folder.begin(), folder.end(), L'\\', L'/');
    return CString(folder);
}

CString CFileDialogEx::GetWildcard() const
{
    std::wstring filter = m_strFilter.GetString();
    // "Shapefiles|*.shp||" becomes "Shapefiles|*.shp", the wildcard form wxFileDialog takes.
    while (!filter.empty() && filter.back() == L'|')
        filter.pop_back();
    return CString(filter);
}

int CFileDialogEx::DoModal()
{
    // Only three framework flags have a toolkit style here; the others leave the style unchanged.
    long style = m_bOpen ? wxFD_OPEN : wxFD_SAVE;
    if (m_flags & kFlagFileMustExist)
        style |= wxFD_FILE_MUST_EXIST;
    if (m_flags & kFlagOverwritePrompt)
        style |= wxFD_OVERWRITE_PROMPT;
    if (m_flags & kFlagAllowMultiSelect)
        style |= wxFD_MULTIPLE;
    // Recorded so that GetFlags reports the resizable frame after the call.
    m_flags |= kFlagEnableSizing;
    wxFileDialog dialog(m_pParent, wxFileSelectorPromptStr, ToWxString(GetDialogFolder().GetString()),
                        ToWxString(m_strFileName.GetString()), ToWxString(GetWildcard().GetString()), style);
    if (dialog.ShowModal() != wxID_OK)
        return IDCANCEL;
    wxFileName chosen(dialog.GetPath());
    // A saved file without an extension takes the default one.
    if (!m_bOpen && !chosen.HasExt() && !m_strDefaultExt.IsEmpty())
        chosen.SetExt(ToWxString(m_strDefaultExt.GetString()));
    m_strPathName = CString(FromWxString(chosen.GetFullPath()));
    m_strFileName = CString(FromWxString(chosen.GetFullName()));
    return IDOK;
}
