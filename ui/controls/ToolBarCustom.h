#pragma once
// CToolBarCustom: a toolbar built from a table of button records, its pictures taken from the
// program's image resources into four image lists: small (16 x 16) and large (24 x 24), each
// normal and disabled. A record with command id 0 is a separator and takes no picture.

#include <memory>
#include <string>
#include <vector>

#include <wx/imaglist.h>

#include "platform/mfc/String.h"
#include "ui/controls/ToolBarEx.h"

struct ToolBarButtonRecord {
    int commandId = 0;
    int smallImageId = 0;
    int largeImageId = 0;
    // The resource type of the pictures; null for a separator.
    const wchar_t* imageType = nullptr;
};

class CToolBarCustom : public CToolBarEx {
public:
    CToolBarCustom();
    ~CToolBarCustom() override;

    // The folder the image resources come from; empty for the program's own images.
    void SetImageFolder(std::wstring folder) { m_imageFolder = std::move(folder); }

    // Makes the buttons of the records with their pictures at the size the flag asks for;
    // the title is the floating bar's caption. The result of loading the pictures.
    bool LoadButtons(const CString& title, int count, const ToolBarButtonRecord* records, bool small);

    bool LoadBarImages() override;
    int GetLargeButtonWidth() const override { return 24 + 7; }
    int GetSmallButtonWidth() const override { return 16 + 7; }

    virtual void CreateImageLists();
    virtual void DeleteImageLists();
    // The picture of the file, greyed when not enabled, appended to the list: its index,
    // -1 without a list or a picture.
    virtual int AddIconFromFile(wxImageList* list, const std::wstring& path, bool enabled);
    virtual int AddIconFromResource(wxImageList* list, int resourceId, const CString& resourceType, bool enabled);
    virtual bool ReplaceIconFromResource(int index, wxImageList* list, int resourceId, const CString& resourceType,
                                         bool enabled);

    wxImageList* GetSmallImages() const { return m_ilSmall.get(); }
    wxImageList* GetLargeImages() const { return m_ilLarge.get(); }
    wxImageList* GetSmallDisabledImages() const { return m_ilSmallDisabled.get(); }
    wxImageList* GetLargeDisabledImages() const { return m_ilLargeDisabled.get(); }
    const CString& GetTitle() const { return m_title; }
    // The size of the buttons' pictures: 16 or 24 pixels square.
    wxSize GetButtonImageSize() const;

private:
    // A picture of the list's size for a button whose image did not decode, so the buttons
    // after it keep their own pictures.
    void AddBlank(wxImageList* list);
    std::wstring FindImage(int resourceId, const CString& resourceType) const;

    bool m_bCustomImages = false;
    std::unique_ptr<wxImageList> m_ilSmall;
    std::unique_ptr<wxImageList> m_ilLarge;
    std::unique_ptr<wxImageList> m_ilSmallDisabled;
    std::unique_ptr<wxImageList> m_ilLargeDisabled;
    // Per button, in order, its index in the image lists; -1 for a separator.
    std::vector<int> m_imageIndexes;
    std::vector<int> m_commands;
    std::wstring m_imageFolder;
    CString m_title;
};
