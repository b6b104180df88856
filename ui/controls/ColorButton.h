#pragma once
// CColorButton: an owner-drawn button whose face shows a colour, optionally lightened toward
// white, or a swatch at the left end beside its caption. Colour 0 means none: the face is
// the button face. It has a one-colour border.

#include "ui/controls/ButtonST.h"

class CColorButton : public CButtonST {
public:
    CColorButton();

    // Store and repaint when the value changed (the mix compares exactly).
    virtual void SetColor(COLORREF colour);
    virtual void SetSwatchBesideText(bool beside) { m_bSwatchBesideText = beside; }
    virtual void SetKeepColorWhenDisabled(bool keep) { m_bKeepColorWhenDisabled = keep; }
    // 0 shows the colour itself, 1 white; each channel c becomes c + (1 - c) x mix.
    virtual void SetMix(double mix);
    virtual bool KeepsColorWhenDisabled() const { return m_bKeepColorWhenDisabled; }

    COLORREF GetColor() const { return m_crColor; }
    // The colour the face shows when the button is enabled or keeps its colour: the colour
    // lightened by the mix.
    COLORREF GetMixedColor() const;

protected:
    void DrawPicture(CDC& dc, const wxString& caption, const wxRect& item, wxRect& captionRect, bool pressed,
                     bool disabled) override;
    void MeasureCaption(CDC& dc, const wxString& caption, wxRect& rect) override;

    COLORREF m_crColor = 0;
    double m_dMix = 0.0;
    bool m_bSwatchBesideText = false;
    bool m_bKeepColorWhenDisabled = false;
};
