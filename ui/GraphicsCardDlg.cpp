/*
 * Builds a read-only dialog of OpenGL facts at construction time. The vendor, renderer, version
 * and GLU version are queried from whatever GL context is current. The pixel format line is
 * composed from the provider's format number and its description. Each value is stored in a member
 * for the getters and shown in a two-column grid of label and value, with an OK button below.
 */
#include "ui/GraphicsCardDlg.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <algorithm>
#include <string>

#include <wx/sizer.h>
#include <wx/stattext.h>

#include "platform/mfc/WxText.h"
#include "support/StringTable.h"
#include "ui/Translated.h"
#include "view/GLConfigUtils.h"

namespace {

}  // namespace

CGraphicsCardDlg::CGraphicsCardDlg(wxWindow* parent, IPixelFormatProvider* dc)
    : wxDialog(parent, kTemplateId, Translated("OpenGL Details"))
{
    // A null string from GL becomes empty text rather than a null dereference.
    auto text = [](const GLubyte* value) {
        return value ? wxString::FromUTF8(reinterpret_cast<const char*>(value)) : wxString();
    };
    m_vendor = text(glGetString(GL_VENDOR));
    m_renderer = text(glGetString(GL_RENDERER));
    m_version = text(glGetString(GL_VERSION));
    m_gluVersion = text(gluGetString(GLU_VERSION));
    if (dc) {
        const int format = dc->GetPixelFormat();
        PIXELFORMATDESCRIPTOR pfd;
        std::wstring description;
        // A format of 0 or below, or a failed description, leaves the description empty, so the
        // line reads just the number and a comma, for example "0,".
        if (format > 0 && dc->DescribePixelFormat(format, &pfd) > 0)
            description = GLConfigUtils::DescribeFormat(pfd);
        // Tabs become commas so the whole description fits on one line; format 7 with description
        // "a\tb" shows "7,a,b".
        std::replace(description.begin(), description.end(), L'\t', L',');
        m_pixelFormat = wxString::Format("%d,", format) + ToWxString(description);
    }
    // Two columns with 8-pixel gaps across and 4 down.
    auto* sizer = new wxFlexGridSizer(2, wxSize(8, 4));
    const struct {
        const char* title;
        int id;
        const wxString* value;
    } rows[] = {
        {"Vendor:", kVendorId, &m_vendor},
        {"Renderer:", kRendererId, &m_renderer},
        {"Version:", kVersionId, &m_version},
        {"GLU Version:", kGluVersionId, &m_gluVersion},
        {"Pixel Format:", kPixelFormatId, &m_pixelFormat},
    };
    for (const auto& row : rows) {
        sizer->Add(new wxStaticText(this, wxID_ANY, Translated(row.title)));
        // Only the value texts carry the control ids; the titles use wxID_ANY.
        sizer->Add(new wxStaticText(this, row.id, *row.value));
    }
    auto* outer = new wxBoxSizer(wxVERTICAL);
    outer->Add(sizer, 1, wxALL | wxEXPAND, 8);
    outer->Add(CreateButtonSizer(wxOK), 0, wxALL | wxALIGN_RIGHT, 8);
    SetSizerAndFit(outer);
}
