#pragma once
// IFrameTools: what a model view's frame asks of the tools working in it. The tools sit above the
// views, so the frame reaches them only through this interface, which the tool manager
// implements; window views hand out their document's manager, other views have no tools.

class IZphView;

class IFrameTools {
public:
    virtual ~IFrameTools() = default;

    // The level-of-detail features the active tool wants kept while it is active; false, with
    // the features untouched, when no tool is active.
    virtual bool GetActiveToolFeatures(unsigned& features) = 0;
    // Whether the active tool draws its overlay straight into the front buffer after the frame
    // (while frames are slow) instead of into the frame.
    virtual bool UseXorOverlay() = 0;
    // The front-buffer overlay; frames asked for while it draws are dropped.
    virtual void DrawXorOverlay(IZphView* view) = 0;
    // The overlay drawn into the frame, over the model.
    virtual void DrawToolOverlay(IZphView* view) = 0;
};
