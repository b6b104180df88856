#pragma once
// igVisualContext: the engine's view of the surface it draws into. The engine draws into whatever
// OpenGL context is current on the thread: it makes no context and never makes one current. A
// visual context therefore only records the handles it is given (window, device context,
// rendering context; opaque to the engine, null when not given), keeps the window contexts the
// caller describes (their sizes), and issues the few GL calls of a surface: viewport, depth range,
// the projection and view matrices, drawing an image and reading pixels back.
//
// Window coordinates are GL's: (0, 0) is the bottom-left pixel, y up. Images run row 0 on top (as
// Image.h says), so drawImage puts row 0 at the top of its rectangle and readPixels stores the
// rectangle's top row as row 0; the two are inverses.
//
// Matrices follow the engine's row-vector convention (Math.h), which in memory is the column-major
// layout glLoadMatrixf takes, so they are loaded as they are.

#include <vector>

#include "scenegraph/engine/Core.h"
#include "scenegraph/engine/Image.h"
#include "scenegraph/engine/Math.h"

namespace Gap::Gfx {

// What a window context is made with. Only the size is read; the other fields keep the values a
// caller that wants the defaults passes, so a record made with a size alone is the usual one.
struct igWindowContextRecord {
    int width = 0;
    int height = 0;
    // Requested buffer depths; -1: whatever the current context has.
    int colorBits = -1;
    int alphaBits = -1;
    int depthBits = -1;
    int stencilBits = -1;
    // Requested refresh rate; -1: the display's.
    float refreshRate = -1.0f;
    // Reserved: 0.
    int flags = 0;
    void* userData = nullptr;
};

// Matrix slots of setMatrix and getMatrix.
enum igMatrixSlot : int {
    kProjectionMatrix = 0,
    kViewMatrix = 1,
};

class igVisualContext : public Core::igObject {
    IG_DECLARE_META(igVisualContext)
public:
    // Its GL context goes with it, and the geometry buffers made for it: none is deleted later.
    ~igVisualContext() override;
    // The handles of the surface, recorded for the caller; the engine never dereferences them.
    void setWindowHandle(void* window) { m_window = window; }
    void setDeviceContext(void* deviceContext) { m_deviceContext = deviceContext; }
    void setRenderingContext(void* renderingContext) { m_renderingContext = renderingContext; }
    void* getWindowHandle() const { return m_window; }
    void* getDeviceContext() const { return m_deviceContext; }
    void* getRenderingContext() const { return m_renderingContext; }

    // A new window context of the record's size, which becomes the current one; its id is above 0.
    // 0 for a negative side or one above igImage::kMaxSide. A side of 0 is taken: a window may
    // not have its size yet when its GL starts.
    int createWindowContext(const igWindowContextRecord& record);
    // Forgets the window context; when it was the current one, none is current. Unknown ids: nothing.
    void destroyWindowContext(int id);
    // False for an unknown id or a size createWindowContext refuses.
    bool resizeWindowContext(int id, int width, int height);
    // 0 when none.
    int getCurrentWindowContext() const { return m_current; }

    // kFailure when no window context exists or no GL context is current on the thread;
    // kSuccess otherwise. The engine must not issue GL calls before this has succeeded.
    igResult initialize();
    bool isInitialized() const { return m_initialized; }

    // glViewport and glDepthRange; kFailure (nothing set) for a negative size.
    igResult setViewport(int x, int y, int width, int height, float nearDepth, float farDepth);
    // The last viewport set; all zero (depths 0 and 1) before the first.
    void getViewport(int& x, int& y, int& width, int& height, float& nearDepth, float& farDepth) const;
    // Index 0 the width, 1 the height of the current window context; 0 without one or for any
    // other index.
    int getSize(int index) const;

    // kFailure for a slot outside igMatrixSlot. Setting only records; applyMatrices loads.
    igResult setMatrix(int slot, const Math::igMatrix44f& matrix);
    // The identity for an unknown slot or one never set.
    const Math::igMatrix44f& getMatrix(int slot) const;
    // The camera of the frame, as the matrix that takes world to eye (the renderer passes its
    // view matrix), kept for what asks where the eye is; it loads nothing. kFailure, and nothing
    // changed, for a singular matrix.
    igResult setCameraMatrix(const Math::igMatrix44f& camera);
    const Math::igMatrix44f& getCameraMatrix() const { return m_camera; }
    // The eye in world coordinates.
    const Math::igVec3f& getEyePosition() const { return m_eye; }
    // Loads the projection into GL_PROJECTION and the view into GL_MODELVIEW, leaving the matrix
    // mode at GL_MODELVIEW. The two arguments are reserved (the first and last slot of a range
    // the engine always loads whole); pass 0, 0.
    void applyMatrices(int firstSlot, int lastSlot);

    // Draws the image's pixels into the rectangle whose bottom-left corner is (x, y): row 0 at
    // the top, one pixel per image pixel, only the part of the image the rectangle covers. The
    // pixels replace what is there (no depth or stencil test, blending, fog or texturing for the
    // picture); the GL state is as it was afterwards. False, with nothing drawn, for a null or
    // empty image, an unknown context id, a size below 1 or one larger than the image, or before
    // initialize.
    bool drawImage(const igImage* image, int contextId, int x, int y, int width, int height);
    // Reads the current window context's pixels at the rectangle (bottom-left corner (x, y)) into
    // the image, which keeps its format and takes the rectangle's size, its rows getRowBytes()
    // apart when that covers a row of the rectangle (so set the width first for packed rows);
    // row 0 is the rectangle's top row. False, with the image unchanged, for a
    // null image, a rectangle that is empty or leaves the window context, an image format GL
    // cannot read, or before initialize.
    bool readPixels(int x, int y, int width, int height, igImage* into);

private:
    struct WindowContext {
        int id;
        int width;
        int height;
        igWindowContextRecord record;
    };
    WindowContext* find(int id);
    const WindowContext* find(int id) const;

    void* m_window = nullptr;
    void* m_deviceContext = nullptr;
    void* m_renderingContext = nullptr;
    std::vector<WindowContext> m_windowContexts;
    int m_nextId = 1;
    int m_current = 0;
    bool m_initialized = false;
    int m_viewport[4] = {0, 0, 0, 0};
    float m_depthRange[2] = {0.0f, 1.0f};
    Math::igMatrix44f m_matrices[2];
    Math::igMatrix44f m_camera;
    Math::igVec3f m_eye;
};

}  // namespace Gap::Gfx
