#pragma once
// CVisualContextHolder: a view's binding of one engine visual context to the GL context the view
// draws into (a window's or a memory context's). The engine draws into whatever GL context is
// current, so the holder only works while the view's context is current; the handles it is given
// are recorded for the engine and never used to make a context current.
//
// Rectangles are in pixels of the visual context, their (x, y) the bottom-left corner in GL window
// coordinates. Images are the image library's (rows top row first, blue before red).

#include <memory>

namespace orbisk::imageutils {
class ImageRep;
}
namespace Gap::Gfx {
class igVisualContext;
}
class CGLCanvas;
class CGLWindowDC;
struct HGLRC__;
using HGLRC = HGLRC__*;

namespace zephyron::graphics {

// The surface a visual context is realised on. The window and device-context handles are our
// platform's stand-ins for HWND and HDC: the GL window and its device context. A null handle is
// not given (a memory context has none of the three).
struct VisualContextDesc {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    CGLCanvas* hwnd = nullptr;
    CGLWindowDC* hdc = nullptr;
    HGLRC hglrc = nullptr;
};

struct DrawImageRect {
    float x = 0.0f;
    float y = 0.0f;
    float width = 0.0f;
    float height = 0.0f;
};

class CVisualContextHolder {
public:
    CVisualContextHolder();
    // Destroys the window context and releases the visual context (whose rendering-context handle
    // is cleared first: the GL context belongs to the view).
    ~CVisualContextHolder();
    CVisualContextHolder(const CVisualContextHolder&) = delete;
    CVisualContextHolder& operator=(const CVisualContextHolder&) = delete;

    // A new visual context with a window context of desc's size; it replaces the held one and its
    // viewport is set (SetViewportSize). False, and the holder unchanged, when the window context
    // cannot be made or the engine fails to initialise (no GL context current).
    bool Realize(const VisualContextDesc& desc);
    // Right after glViewport with the same values: the window context takes width x height and the
    // engine viewport becomes (0, 0, width, height), depths 0 to 1. x and y are not used. Nothing
    // without a visual context.
    void SetViewportSize(int x, int y, int width, int height);
    // The window context's width and height; 0, 0 without a visual context.
    void GetSize(float& width, float& height) const;
    // Draws the image's top-left rect.width x rect.height pixels with their bottom-left corner at
    // (rect.x, rect.y). False for a null image or one without pixels, a rectangle that is empty or
    // larger than the image, a format other than RGB (0) or RGBA (1), or without a visual context.
    bool DrawImage(const DrawImageRect& rect, orbisk::imageutils::ImageRep* image);
    // Reads the pixels of the rectangle into the image's top-left rect.width x rect.height
    // pixels, top row first, in the image's format; the image's other pixels are kept. False,
    // with the image unchanged, for the same cases as DrawImage and for a rectangle that leaves
    // the window context.
    bool ReadImage(const DrawImageRect& rect, orbisk::imageutils::ImageRep* image);

    Gap::Gfx::igVisualContext* GetVisualContext() const;
    int GetContextId() const;

private:
    struct State;
    std::unique_ptr<State> m_state;
};

}  // namespace zephyron::graphics
