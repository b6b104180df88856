#pragma once
// CButtonImageST: an owner-drawn button that shows a picture decoded from an image resource,
// centred at its own size, over the hovered face colour; a greyed copy shows while the
// button is disabled.

#include <memory>
#include <string>

#include "ui/controls/ButtonST.h"

namespace orbisk::bmputils {
class CWinBmp;
}

class CButtonImageST : public CButtonST {
public:
    CButtonImageST();
    ~CButtonImageST() override;

    // Decodes the image twice: flattened onto the face for the normal picture, greyed for the
    // disabled one. A copy that does not decode is left empty, and that state then shows no
    // picture. An empty folder searches the program's own images.
    void LoadImages(const std::string& resourceType, int resourceId, const std::wstring& folder = {});
    virtual void ReleaseImages();

    const orbisk::bmputils::CWinBmp* GetImage() const { return m_pImage.get(); }
    const orbisk::bmputils::CWinBmp* GetDisabledImage() const { return m_pDisabledImage.get(); }

protected:
    void DrawPicture(CDC& dc, const wxString& caption, const wxRect& item, wxRect& captionRect, bool pressed,
                     bool disabled) override;

private:
    std::unique_ptr<orbisk::bmputils::CWinBmp> m_pImage;
    std::unique_ptr<orbisk::bmputils::CWinBmp> m_pDisabledImage;
};
