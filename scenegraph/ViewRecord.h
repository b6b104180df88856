#pragma once

namespace zephyron::graphics {

// What the view tells the scene of its frustum each frame: the aspect ratio, then the frustum
// window (left, bottom, right, top), then the same four values at the near plane.
struct ViewRecord {
    float aspect = 0.0f;
    float window[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    float nearWindow[4] = {0.0f, 0.0f, 0.0f, 0.0f};
};
static_assert(sizeof(ViewRecord) == 36, "nine floats");

}  // namespace zephyron::graphics
