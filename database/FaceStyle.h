#pragma once
// The face styles a view draws in, and the passes a frame draws its faces in: the numbers the
// display settings keep (their rendering mode, a 32-bit value of the model file) and the
// questions the drawing asks of them. Everything that draws by style asks here, so a new style
// is one entry and the places that draw it.
//
// X-ray and "shaded with textures" are not modes of their own: X-ray is a switch beside the
// mode, and textures show in the shaded modes while the textures switch is on.

#include <cstdint>

struct FaceStyle {
    enum Mode : int32_t {
        kWireframe = 0,
        kHiddenLine = 1,
        kShaded = 2,
        // Accepted and drawn as shaded; nothing of ours sets it.
        kShadedAlternate = 3,
        // Textures were a mode of their own in older records; reading turns it into shaded with
        // textures shown, but a current record may still hold it, and it draws as shaded.
        kLegacyShadedWithTextures = 4,
        kMonochrome = 5,
    };

    // Values a record may hold; the validity check mends any other.
    static constexpr bool IsValid(int32_t mode) { return mode >= kWireframe && mode <= kMonochrome; }
    // Wireframe draws edges only (a selected face still shows).
    static constexpr bool ShowsFaces(int32_t mode) { return mode != kWireframe; }
    // Faces painted in the background colour, unlit, so that they only hide what is behind them.
    static constexpr bool IsHiddenLine(int32_t mode) { return mode == kHiddenLine; }
    // The sun or the camera light shades the faces (hidden line lights them evenly instead).
    static constexpr bool IsLit(int32_t mode) { return mode != kHiddenLine; }
    // Faces take their materials' colours and transparency; monochrome draws the front and
    // back colours only.
    static constexpr bool UsesMaterials(int32_t mode) { return mode != kMonochrome; }
    // Textured materials show their images while the display settings' textures switch is on.
    static constexpr bool ShowsTextures(int32_t mode, bool texturesShown)
    {
        return texturesShown && mode != kWireframe && mode != kHiddenLine && mode != kMonochrome;
    }
    // Wireframe and hidden line show nothing without their edges.
    static constexpr bool NeedsEdges(int32_t mode) { return mode == kWireframe || mode == kHiddenLine; }
};

// What the element drawing draws of the faces in a pass of the frame.
struct DrawPass {
    enum Pass : int32_t { kEverything = 0, kOpaqueFaces = 1, kTransparentFaces = 2 };

    static constexpr bool DrawsOpaque(int32_t pass) { return pass != kTransparentFaces; }
    // The model draw draws its labels (text and dimensions) only when it draws the whole model
    // in one pass. When the frame splits the model into passes, the labels are the frame's own
    // step after the transparent faces and the stroked edges, which would otherwise cover them.
    static constexpr bool DrawsLabelsWithModel(int32_t pass) { return pass == kEverything; }
};

// The stencil shadow pass being drawn: none, the ambient pass over the whole model, or the lit
// pass where the stencil count says a surface is out of every shadow volume.
struct ShadowPass {
    enum Pass : int32_t { kNone = 0, kAmbient = 1, kLit = 2 };
};
