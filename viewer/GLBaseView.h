#pragma once
// CBaseGLView: a document view that is at the same time the model view. Its window is a GL
// canvas, a child of the frame. OpenGL starts on that window at the first update, with the
// pixel format the graphics configuration chooses, and failures are told to the user once;
// OpenGL ends when the window goes. Painting draws one frame of the model view.

#include "platform/mfc/Document.h"
#include "platform/mfc/Object.h"
#include "view/ZphView.h"

#include <memory>

class CGLCanvas;
class CGLWindowDC;
class wxWindow;
class wxSizeEvent;
class wxTimer;

class CBaseGLView : public CView, public CZphView {
    DECLARE_DYNAMIC(CBaseGLView)
public:
    CBaseGLView();
    // Destroys the window when it still exists.
    ~CBaseGLView() override;

    // Makes the view's window in the parent and joins the document; false when the display
    // offers no GL window or OnCreate refuses.
    bool Create(wxWindow* parent, CDocument* document);
    // Ends OpenGL (OnDestroy), then destroys the window. Safe to call twice.
    void DestroyWindow();

    // Called when the window exists; -1 ends creation.
    virtual int OnCreate() { return 0; }
    // The framework's first update, then OpenGL when the model view has no context yet.
    virtual void OnInitialUpdate();
    // The redraw of the document's UpdateAllViews.
    void OnUpdate(CView* sender, intptr_t hint, CObject* hintObject) override;
    virtual bool InitializeOpenGL();
    virtual void TerminateOpenGL();
    // Draws one frame into the window.
    virtual void OnDraw();
    // The window's client size changed.
    virtual void OnSize(int width, int height);
    // The window is going: OpenGL ends.
    virtual void OnDestroy();

    // The GL configuration was reset at start-up because the stored data were invalid.
    bool GetGLSettingsReset() const { return m_settingsReset; }
    bool IsAcceleratedFormat() const { return m_acceleratedFormat; }
    // The device context of the view's window context, null without a context.
    CGLWindowDC* GetGLDC() const;
    CGLCanvas* GetWindow() const { return m_window; }

    // OpenGL started before the first update, on the window shown while the document reads its
    // file; the first update then does the rest of what follows a start. False, with the error
    // kept for the first update to tell, when it does not start.
    bool StartOpenGLEarly();
    // Runs the toolkit's events until the window, shown and laid out, has its first paint (the
    // background: the model comes with the first update), for a moment at most.
    void PaintBackgroundWhenPlaced();

    // The window's parent is about to be laid out again and to give the window another size:
    // frames wait for that size (a moment at most), so that none is drawn at the old one.
    void HoldFramesUntilResized();

    // The context error code of the last OpenGL start, 0 when none.
    int m_error = 0;

protected:
    // Connects the window's messages to the view; run again when the window is replaced.
    virtual void BindWindowEvents();
    // The first frame of the model has been drawn. Nothing by default.
    virtual void OnFirstModelFrame() {}
    // Asks the window for a paint. Before the window's first paint it asks nothing: showing
    // the window paints it, and a paint asked for before that is a frame of a large model
    // drawn for nobody to see.
    void RequestPaint();

    bool m_acceleratedFormat = false;
    bool m_settingsReset = false;
    CGLCanvas* m_window = nullptr;

private:
    // The canvas again, on the frame-buffer configuration of the chosen pixel format; false
    // when the display cannot make one.
    bool RecreateWindowForFormat(CGLWindowDC& dc, int pixelFormat);
    void OnWindowSize(wxSizeEvent& event);
    void ReleaseHeldFrames();
    // A frame of the background alone, before the first update.
    void PaintBackground();

    bool m_destroyed = false;
    // The last OpenGL start failed because the window never came on the screen.
    bool m_windowNotShown = false;
    // The window has had its first paint.
    bool m_painted = false;
    // A paint came that no frame has answered yet.
    bool m_framePending = false;
    // The first update has come: frames draw the model.
    bool m_updated = false;
    bool m_modelFrameDrawn = false;
    // OpenGL was started, or failed to start, by StartOpenGLEarly, and the first update has
    // not come yet.
    bool m_openGLStartedEarly = false;
    bool m_openGLFailedEarly = false;
    bool m_backgroundPainted = false;
    // Frames wait for a client size other than the held one.
    bool m_framesHeld = false;
    int m_heldWidth = 0;
    int m_heldHeight = 0;
    std::unique_ptr<wxTimer> m_holdLimit;
};
