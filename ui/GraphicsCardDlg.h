#pragma once
// CGraphicsCardDlg: "OpenGL Details" of the graphics-card page: the vendor, renderer and
// versions of the current GL context, and the view's pixel format with its description.

#include <wx/dialog.h>

#include "platform/wgl/PixelFormatProvider.h"

class CGraphicsCardDlg : public wxDialog {
public:
    static constexpr int kTemplateId = 318;
    static constexpr int kVendorId = 1044;
    static constexpr int kRendererId = 1045;
    static constexpr int kVersionId = 1046;
    static constexpr int kGluVersionId = 1047;
    static constexpr int kPixelFormatId = 1035;

    // The texts come from the current GL context and the pixel format of the device context.
    CGraphicsCardDlg(wxWindow* parent, IPixelFormatProvider* dc);

    const wxString& GetVendor() const { return m_vendor; }
    const wxString& GetRenderer() const { return m_renderer; }
    const wxString& GetVersion() const { return m_version; }
    const wxString& GetGluVersion() const { return m_gluVersion; }
    const wxString& GetPixelFormatText() const { return m_pixelFormat; }

private:
    wxString m_vendor;
    wxString m_renderer;
    wxString m_version;
    wxString m_gluVersion;
    wxString m_pixelFormat;
};
