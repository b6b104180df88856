/*
 * Builds the buffered context before the CDC base, so that CDC can wrap the buffer: the detail
 * base chooses the drawing surface, and the destructor flushes the drawing to the target.
 */
#include "ui/controls/BtnMemDC.h"

#include <wx/dcbuffer.h>
#include <wx/dcprint.h>

#include "platform/mfc/PixelExactDrawing.h"

namespace detail {

BtnMemDCBuffer::BtnMemDCBuffer(CDC& target)
{
    wxDC& dc = target.GetWxDC();
    // A printer context gets no buffer, and Surface then hands back the target itself.
    if (dc.IsKindOf(wxCLASSINFO(wxPrinterDC)))
        return;
    m_buffer = std::make_unique<wxBufferedDC>(&dc, dc.GetSize());
}

BtnMemDCBuffer::~BtnMemDCBuffer() = default;

wxDC& BtnMemDCBuffer::Surface(CDC& target) const
{
    return m_buffer ? static_cast<wxDC&>(*m_buffer) : target.GetWxDC();
}

}  // namespace detail

CBtnMemDC::CBtnMemDC(CDC& target)
    : detail::BtnMemDCBuffer(target),
      CDC(Surface(target)),
      m_pTarget(target),
      m_bOffscreen(m_buffer != nullptr)
{
    UsePixelExactDrawing(GetWxDC());
}

CBtnMemDC::~CBtnMemDC()
{
    // The buffer copies itself to the target as it goes.
    if (m_buffer)
        m_buffer->UnMask();
}
