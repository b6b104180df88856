#pragma once
// CRenderItemBufferView: the hidden model view that draws an item buffer. It has no window,
// only a memory GL context of its own, and always draws immediately in drawing mode 1: faces
// black, every edge in the colour of its item id, on black. Each render takes the owner's model
// and camera, draws one frame at the buffer's size and reads the pixels back, then makes the
// owner's context current again.

#include <cstdint>

#include "view/ZphView.h"

class CRenderItemBufferView : public CZphView {
public:
    // Makes the memory context (1024 x 1024 to start with; each render resizes it) and sets up
    // its fixed GL state. Without a context the view draws nothing.
    CRenderItemBufferView(IModelView* owner, bool hardwareAccelerated);
    ~CRenderItemBufferView() override;

    // The item buffer is always drawn immediately.
    bool UseSceneGraph() override { return false; }
    // Takes the new model at once with the owner's camera; nothing for the same model.
    void SetModel(CZephyronModel* model) override;
    bool IsHardwareAccelerated() override { return m_hardwareAccelerated; }

    // Draws width x height pixels (RGBA, rows bottom-up) into pixels; 0.
    int RenderInto(int width, int height, uint8_t* pixels);

private:
    // The owner's view definition, eye and direction.
    void SyncCamera();

    IModelView* m_owner;
    bool m_hardwareAccelerated;
};
