#pragma once

#include "platform/wgl/GLPixelReader.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

// One RGBA pixel as 8-bit channels.
struct GLPixel {
    std::uint8_t r = 0;
    std::uint8_t g = 0;
    std::uint8_t b = 0;
    std::uint8_t a = 0;

    // From channels in 0..1, as glColor and glClearColor take them.
    static GLPixel FromFloats(float r, float g, float b, float a = 1.0f);

    friend bool operator==(const GLPixel&, const GLPixel&) = default;
};

std::ostream& operator<<(std::ostream& out, const GLPixel& pixel);

// The opaque plain colours the drawing tests paint with.
inline constexpr GLPixel kWhitePixel{255, 255, 255, 255};
inline constexpr GLPixel kBlackPixel{0, 0, 0, 255};
inline constexpr GLPixel kRedPixel{255, 0, 0, 255};
inline constexpr GLPixel kGreenPixel{0, 255, 0, 255};
inline constexpr GLPixel kBluePixel{0, 0, 255, 255};

// Clears colour (to that colour), depth (to the far plane) and stencil (to 0) of the
// current context.
void ClearGLBuffers(const GLPixel& color);

// The pixel at (x, y) in GL window coordinates ((0, 0) is bottom-left) of the current
// context's read buffer.
GLPixel ReadGLPixel(int x, int y);

// Every channel within the tolerance: the rasteriser may round a channel by one or two.
::testing::AssertionResult PixelNear(const GLPixel& actual, const GLPixel& expected, int tolerance = 2);

// The GL state a drawing must give back: the enable bits, blend function, depth function and
// mask, stencil function and operations of both faces, polygon offset, point size and line
// width, texture environment mode, bound 1D and 2D textures and matrix mode of the current
// context.
struct GLStateSnapshot {
    static constexpr int kCapabilities = 32;

    // What glStencilFuncSeparate and glStencilOpSeparate set for one face.
    struct Stencil {
        int function = 0;
        int reference = 0;
        int valueMask = 0;
        int fail = 0;
        int depthFail = 0;
        int depthPass = 0;

        friend bool operator==(const Stencil&, const Stencil&) = default;
    };

    bool enabled[kCapabilities] = {};
    int blendSource = 0;
    int blendDestination = 0;
    int depthFunction = 0;
    bool depthMask = false;
    Stencil stencilFront;
    Stencil stencilBack;
    float polygonOffsetFactor = 0.0f;
    float polygonOffsetUnits = 0.0f;
    float pointSize = 0.0f;
    float lineWidth = 0.0f;
    int textureEnvMode = 0;
    int texture1D = 0;
    int texture2D = 0;
    int matrixMode = 0;

    // The state of the current context.
    static GLStateSnapshot Take();
    // What a new context starts with (the current context's, for the stencil buffer's bits).
    static GLStateSnapshot Initial();
    // One line per value that differs from the other snapshot's; empty when none does.
    std::string DifferencesFrom(const GLStateSnapshot& before) const;
};

// Takes the state the test's drawing starts from: GLStateIsClean compares against it until the
// test ends. The offscreen fixture and the view set-up call it; a test that sets up more state
// before its drawing calls it again. Without it, a test's drawing starts from a new context.
void RecordGLStateBeforeDrawing();

// No GL error pending, the attribute, client-attribute, matrix and name stacks back at their
// initial depths, and the state of GLStateSnapshot as the test's drawing found it (see
// RecordGLStateBeforeDrawing): what every drawing routine must leave behind.
::testing::AssertionResult GLStateIsClean();
// The same against a state taken by the test.
::testing::AssertionResult GLStateIsClean(const GLStateSnapshot& before);

// The pixels of two images of one size (four bytes a pixel, rows packed) that differ by more
// than 1 in a colour channel and whose colour is found within 2 per channel at most one pixel
// away in the other image neither one way nor the other: the same picture drawn with another
// frustum may step an edge a pixel aside, nothing more.
int CountUnmatchedPixels(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b, int width,
                         int height);
