#include "tests/support/GLPixelCheck.h"

#include <GL/gl.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <ostream>
#include <sstream>

GLPixel GLPixel::FromFloats(float r, float g, float b, float a)
{
    const auto channel = [](float value) { return static_cast<std::uint8_t>(std::lround(value * 255.0f)); };
    return {channel(r), channel(g), channel(b), channel(a)};
}

std::ostream& operator<<(std::ostream& out, const GLPixel& pixel)
{
    return out << "(" << int(pixel.r) << ", " << int(pixel.g) << ", " << int(pixel.b) << ", " << int(pixel.a)
               << ")";
}

void ClearGLBuffers(const GLPixel& color)
{
    glClearColor(color.r / 255.0f, color.g / 255.0f, color.b / 255.0f, color.a / 255.0f);
    glClearDepth(1.0);
    glClearStencil(0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
}

GLPixel ReadGLPixel(int x, int y)
{
    std::array<std::uint8_t, 4> rgba{};
    ReadGLPixels({x, y, 1, 1}, GLPixelLayout::RGBA, GLRowOrder::BottomFirst, rgba);
    return {rgba[0], rgba[1], rgba[2], rgba[3]};
}

::testing::AssertionResult PixelNear(const GLPixel& actual, const GLPixel& expected, int tolerance)
{
    const auto near = [tolerance](std::uint8_t a, std::uint8_t b) {
        return std::abs(int(a) - int(b)) <= tolerance;
    };
    if (near(actual.r, expected.r) && near(actual.g, expected.g) && near(actual.b, expected.b) &&
        near(actual.a, expected.a))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "pixel " << actual << " is not within " << tolerance << " of " << expected;
}

::testing::AssertionResult GLStateIsClean()
{
    struct Stack {
        GLenum depth;
        const char* name;
        GLint initial;
    };
    static constexpr Stack stacks[] = {
        {GL_ATTRIB_STACK_DEPTH, "attribute", 0},     {GL_CLIENT_ATTRIB_STACK_DEPTH, "client attribute", 0},
        {GL_MODELVIEW_STACK_DEPTH, "model-view", 1}, {GL_PROJECTION_STACK_DEPTH, "projection", 1},
        {GL_TEXTURE_STACK_DEPTH, "texture", 1},      {GL_NAME_STACK_DEPTH, "name", 0},
    };
    std::ostringstream problems;
    // Several error flags may be set at once; each glGetError call returns and clears one.
    // The bound keeps a lost context (which reports forever) from looping.
    for (int flag = 0; flag < 8; ++flag) {
        const GLenum error = glGetError();
        if (error == GL_NO_ERROR)
            break;
        problems << "GL error 0x" << std::hex << error << std::dec << " pending; ";
    }
    for (const Stack& stack : stacks) {
        GLint depth = -1;
        glGetIntegerv(stack.depth, &depth);
        if (depth != stack.initial)
            problems << "the " << stack.name << " stack is " << depth << " deep, not " << stack.initial
                     << "; ";
    }
    if (problems.tellp() == 0)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << problems.str();
}

namespace {

// Whether the pixel at (x, y) of one image is within 2 per channel of a pixel at most one
// pixel away in the other.
bool MatchesNearby(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b, int width, int height,
                   int x, int y)
{
    const std::uint8_t* p = &a[(size_t(y) * width + x) * 4];
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) {
            const int nx = x + dx;
            const int ny = y + dy;
            if (nx < 0 || ny < 0 || nx >= width || ny >= height)
                continue;
            const std::uint8_t* q = &b[(size_t(ny) * width + nx) * 4];
            if (std::abs(p[0] - q[0]) <= 2 && std::abs(p[1] - q[1]) <= 2 && std::abs(p[2] - q[2]) <= 2)
                return true;
        }
    return false;
}

}  // namespace

int CountUnmatchedPixels(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b, int width,
                         int height)
{
    int unmatched = 0;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const size_t i = (size_t(y) * width + x) * 4;
            if (std::abs(a[i] - b[i]) <= 1 && std::abs(a[i + 1] - b[i + 1]) <= 1 && std::abs(a[i + 2] - b[i + 2]) <= 1)
                continue;
            unmatched += !MatchesNearby(b, a, width, height, x, y) || !MatchesNearby(a, b, width, height, x, y);
        }
    return unmatched;
}
