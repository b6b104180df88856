#pragma once
// What every shader of a scene reads of the frame being drawn: the model and its display
// settings, the view's level-of-detail features and pixel size, which faces the pass draws, the
// model's bounds (found once a frame, when a shader first needs them) and the view's frustum.

#include <cstdint>

#include "scenegraph/ViewRecord.h"
#include "scenegraph/engine/Math.h"

class CRenderingOptions;
class CZephyronModel;

namespace zephyron::graphics {

struct ShaderContext {
    // Feature bits of the view's level of detail.
    static constexpr int32_t kTextures = 2;
    static constexpr int32_t kStencilShadowsOnFaces = 0x40;
    static constexpr int32_t kEdgeEffects = 0x80;
    static constexpr int32_t kSortedTransparencyAndBackEdges = 0x100;

    // Face-drawing modes.
    static constexpr int32_t kFacesOnly = 0;
    static constexpr int32_t kHighlightOnly = 1;
    static constexpr int32_t kFacesAndHighlight = 2;

    CZephyronModel* model = nullptr;
    CRenderingOptions* settings = nullptr;
    int32_t frameCounter = 0;
    int32_t featureMask = -1;
    // 0 at full detail.
    float pixelSize = 0.0f;
    int32_t faceDrawingMode = kFacesAndHighlight;
    // Face groups whose sides differ only in colour are drawn in one pass, lit on both sides;
    // off, every group is drawn a side at a time (the same pixels, for comparing the two).
    bool sidesTogether = true;
    // Empty (minimum x above maximum x) until a shader finds them in the frame.
    Gap::Math::igVec3f boundsMin{1.0f, 0.0f, 0.0f};
    Gap::Math::igVec3f boundsMax{-1.0f, 0.0f, 0.0f};
    ViewRecord view;

    bool HasBounds() const { return boundsMin[0] <= boundsMax[0]; }
    void ResetBounds()
    {
        boundsMin = {1.0f, 0.0f, 0.0f};
        boundsMax = {-1.0f, 0.0f, 0.0f};
    }
};

}  // namespace zephyron::graphics
