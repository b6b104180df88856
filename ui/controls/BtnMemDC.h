#pragma once
// CBtnMemDC: the off-screen device context an owner-drawn control paints one frame into.
// Drawing goes to a bitmap of the target's size, copied to the target once when the object
// goes, so the control never flickers. A printer's context is drawn on directly.

#include <memory>

#include "platform/mfc/DC.h"

class wxBufferedDC;

namespace detail {
// Holds the buffer before CDC is built over it.
struct BtnMemDCBuffer {
    explicit BtnMemDCBuffer(CDC& target);
    ~BtnMemDCBuffer();
    wxDC& Surface(CDC& target) const;
    std::unique_ptr<wxBufferedDC> m_buffer;
};
}  // namespace detail

class CBtnMemDC : private detail::BtnMemDCBuffer, public CDC {
public:
    explicit CBtnMemDC(CDC& target);
    // Copies the drawing to the target.
    ~CBtnMemDC() override;
    CBtnMemDC(const CBtnMemDC&) = delete;
    CBtnMemDC& operator=(const CBtnMemDC&) = delete;

    bool IsOffscreen() const { return m_bOffscreen; }

private:
    CDC& m_pTarget;
    bool m_bOffscreen;
};
