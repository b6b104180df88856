#pragma once
// CImagePreview: a colour button that shows a bitmap inside its frame, shrunk to fit the first
// time it is drawn and centred; without a bitmap it is a plain colour button. The File page of
// the Model Info window shows the model's thumbnail with it. It keeps its look when disabled.

#include <memory>

#include "ui/PreviewGeometry.h"
#include "ui/controls/ColorButton.h"

namespace orbisk::bmputils {
class CWinBmp;
}

class CImagePreview : public CColorButton {
public:
    CImagePreview();
    ~CImagePreview() override;

    // Takes the bitmap (null: none); it is laid out again at the next drawing.
    void SetBitmap(std::unique_ptr<orbisk::bmputils::CWinBmp> bitmap);
    const orbisk::bmputils::CWinBmp* GetBitmap() const { return m_pBitmap.get(); }
    // Where the bitmap sits from the inner area's top-left, once drawn.
    int GetOffsetX() const { return m_nOffsetX; }
    int GetOffsetY() const { return m_nOffsetY; }

    bool KeepsColorWhenDisabled() const override { return true; }

protected:
    void DrawPicture(CDC& dc, const wxString& caption, const wxRect& item, wxRect& captionRect, bool pressed,
                     bool disabled) override;

private:
    std::unique_ptr<orbisk::bmputils::CWinBmp> m_pBitmap;
    bool m_bLaidOut = false;
    int m_nOffsetX = 0;
    int m_nOffsetY = 0;
};
