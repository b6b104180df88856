/*
 * Gives the drawing tests GL helpers: pixel colours, clearing, reading single pixels and checks
 * with a per-channel tolerance. It also snapshots a fixed set of GL state, checks error flags and
 * stack depths, and compares images while allowing edges one pixel aside. GLStateIsClean compares
 * the current state against a baseline in a function-local static, tagged with the gtest test that
 * recorded it. RecordGLStateBeforeDrawing must run during the same test for that baseline to be
 * used; otherwise the values of a new context are expected.
 */
#include "tests/support/GLPixelCheck.h"

#include <GL/gl.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <iterator>
#include <ostream>
#include <sstream>

GLPixel GLPixel::FromFloats(float r, float g, float b, float a)
{
    // lround rounds halves away from zero, so 0.5f gives 127.5 and then 128.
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
    // Scales each 8-bit channel back to 0..1, so 128 becomes about 0.502.
    glClearColor(color.r / 255.0f, color.g / 255.0f, color.b / 255.0f, color.a / 255.0f);
    glClearDepth(1.0);
    glClearStencil(0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
}

GLPixel ReadGLPixel(int x, int y)
{
    std::array<std::uint8_t, 4> rgba{};
    // A 1 x 1 rectangle read bottom row first, so y counts up from the bottom of the window.
    ReadGLPixels({x, y, 1, 1}, GLPixelLayout::RGBA, GLRowOrder::BottomFirst, rgba);
    return {rgba[0], rgba[1], rgba[2], rgba[3]};
}

::testing::AssertionResult PixelNear(const GLPixel& actual, const GLPixel& expected, int tolerance)
{
    // The channels are widened to int before subtracting, so the difference cannot wrap. With
    // tolerance 2, an actual 253 against an expected 255 passes and 252 fails.
    const auto near = [tolerance](std::uint8_t a, std::uint8_t b) {
        return std::abs(int(a) - int(b)) <= tolerance;
    };
    if (near(actual.r, expected.r) && near(actual.g, expected.g) && near(actual.b, expected.b) &&
        near(actual.a, expected.a))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "pixel " << actual << " is not within " << tolerance << " of " << expected;
}

namespace {

struct Capability {
    GLenum cap;
    const char* name;
};

// Entry i of this table fills enabled[i] of a snapshot, so the order is part of the snapshot's
// layout; the static_assert keeps the table within the array.
constexpr Capability kCheckedCapabilities[] = {
    {GL_ALPHA_TEST, "alpha test"},
    {GL_BLEND, "blending"},
    {GL_COLOR_LOGIC_OP, "colour logic op"},
    {GL_COLOR_MATERIAL, "colour material"},
    {GL_CULL_FACE, "face culling"},
    {GL_DEPTH_TEST, "depth test"},
    {GL_FOG, "fog"},
    {GL_LIGHTING, "lighting"},
    {GL_LIGHT0, "light 0"},
    {GL_LIGHT1, "light 1"},
    {GL_LINE_SMOOTH, "line smoothing"},
    {GL_LINE_STIPPLE, "line stipple"},
    {GL_NORMALIZE, "normalize"},
    {GL_POINT_SMOOTH, "point smoothing"},
    {GL_POLYGON_OFFSET_FILL, "polygon offset (fill)"},
    {GL_POLYGON_OFFSET_LINE, "polygon offset (line)"},
    {GL_POLYGON_SMOOTH, "polygon smoothing"},
    {GL_POLYGON_STIPPLE, "polygon stipple"},
    {GL_RESCALE_NORMAL, "rescale normal"},
    {GL_SCISSOR_TEST, "scissor test"},
    {GL_STENCIL_TEST, "stencil test"},
    {GL_TEXTURE_1D, "1D texturing"},
    {GL_TEXTURE_2D, "2D texturing"},
    {GL_TEXTURE_GEN_S, "texture generation s"},
    {GL_TEXTURE_GEN_T, "texture generation t"},
    {GL_CLIP_PLANE0, "clip plane 0"},
    {GL_CLIP_PLANE1, "clip plane 1"},
    {GL_CLIP_PLANE2, "clip plane 2"},
    {GL_CLIP_PLANE3, "clip plane 3"},
    {GL_CLIP_PLANE4, "clip plane 4"},
    {GL_CLIP_PLANE5, "clip plane 5"},
};
static_assert(std::size(kCheckedCapabilities) <= GLStateSnapshot::kCapabilities);

GLint GetInteger(GLenum name)
{
    GLint value = 0;
    glGetIntegerv(name, &value);
    return value;
}

GLfloat GetFloat(GLenum name)
{
    GLfloat value = 0.0f;
    glGetFloatv(name, &value);
    return value;
}

// The bits of the context's stencil buffer. A mask is read back as the driver keeps it (all
// ones may come back as the buffer's bits, or as the largest integer): only these bits of it
// compare.
GLint StencilBufferMask()
{
    const GLint bits = GetInteger(GL_STENCIL_BITS);
    // With 8 bits this gives 255. From 31 bits on it gives -1, every bit set, so that 1 is never
    // shifted into the sign bit.
    return bits >= 31 ? -1 : (1 << bits) - 1;
}

GLStateSnapshot::Stencil GetStencil(GLenum function, GLenum reference, GLenum valueMask, GLenum fail,
                                    GLenum depthFail, GLenum depthPass)
{
    // Only the value mask is cut to the buffer's bits, so 0xFFFFFFFF and 0xFF read back from two
    // drivers compare equal on an 8-bit buffer.
    return {GetInteger(function), GetInteger(reference), GetInteger(valueMask) & StencilBufferMask(),
            GetInteger(fail),     GetInteger(depthFail), GetInteger(depthPass)};
}

std::ostream& operator<<(std::ostream& out, const GLStateSnapshot::Stencil& stencil)
{
    return out << std::hex << "function 0x" << stencil.function << std::dec << " ref " << stencil.reference
               << std::hex << " mask 0x" << stencil.valueMask << " ops 0x" << stencil.fail << "/0x"
               << stencil.depthFail << "/0x" << stencil.depthPass << std::dec;
}

void CompareStencil(std::ostream& out, const char* face, const GLStateSnapshot::Stencil& now,
                    const GLStateSnapshot::Stencil& then)
{
    if (now != then)
        out << face << " stencil " << now << ", was " << then << "; ";
}

// The state the current test's drawing starts from, and the test it belongs to.
struct Baseline {
    const ::testing::TestInfo* test = nullptr;
    GLStateSnapshot state;
};

Baseline& CurrentBaseline()
{
    // There is one baseline for the process, and each RecordGLStateBeforeDrawing call overwrites
    // it.
    static Baseline baseline;
    return baseline;
}

const ::testing::TestInfo* CurrentTest()
{
    return ::testing::UnitTest::GetInstance()->current_test_info();
}

}  // namespace

GLStateSnapshot GLStateSnapshot::Take()
{
    GLStateSnapshot state;
    for (size_t i = 0; i < std::size(kCheckedCapabilities); ++i)
        state.enabled[i] = glIsEnabled(kCheckedCapabilities[i].cap) == GL_TRUE;
    state.blendSource = GetInteger(GL_BLEND_SRC);
    state.blendDestination = GetInteger(GL_BLEND_DST);
    state.depthFunction = GetInteger(GL_DEPTH_FUNC);
    GLboolean depthMask = GL_FALSE;
    glGetBooleanv(GL_DEPTH_WRITEMASK, &depthMask);
    state.depthMask = depthMask == GL_TRUE;
    state.stencilFront = GetStencil(GL_STENCIL_FUNC, GL_STENCIL_REF, GL_STENCIL_VALUE_MASK, GL_STENCIL_FAIL,
                                    GL_STENCIL_PASS_DEPTH_FAIL, GL_STENCIL_PASS_DEPTH_PASS);
    state.stencilBack = GetStencil(GL_STENCIL_BACK_FUNC, GL_STENCIL_BACK_REF, GL_STENCIL_BACK_VALUE_MASK,
                                   GL_STENCIL_BACK_FAIL, GL_STENCIL_BACK_PASS_DEPTH_FAIL,
                                   GL_STENCIL_BACK_PASS_DEPTH_PASS);
    state.polygonOffsetFactor = GetFloat(GL_POLYGON_OFFSET_FACTOR);
    state.polygonOffsetUnits = GetFloat(GL_POLYGON_OFFSET_UNITS);
    state.pointSize = GetFloat(GL_POINT_SIZE);
    state.lineWidth = GetFloat(GL_LINE_WIDTH);
    // The environment mode is read straight into the int member by glGetTexEnviv.
    glGetTexEnviv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, &state.textureEnvMode);
    state.texture1D = GetInteger(GL_TEXTURE_BINDING_1D);
    state.texture2D = GetInteger(GL_TEXTURE_BINDING_2D);
    state.matrixMode = GetInteger(GL_MATRIX_MODE);
    return state;
}

GLStateSnapshot GLStateSnapshot::Initial()
{
    // The members left at their defaults, with every capability off, polygon offset 0 and no bound
    // texture, already hold a new context's values.
    GLStateSnapshot state;
    state.blendSource = GL_ONE;
    state.blendDestination = GL_ZERO;
    state.depthFunction = GL_LESS;
    state.depthMask = true;
    // Either face: always passing, every bit compared, nothing kept.
    state.stencilFront = {GL_ALWAYS, 0, StencilBufferMask(), GL_KEEP, GL_KEEP, GL_KEEP};
    state.stencilBack = state.stencilFront;
    state.pointSize = 1.0f;
    state.lineWidth = 1.0f;
    state.textureEnvMode = GL_MODULATE;
    state.matrixMode = GL_MODELVIEW;
    return state;
}

std::string GLStateSnapshot::DifferencesFrom(const GLStateSnapshot& before) const
{
    std::ostringstream out;
    for (size_t i = 0; i < std::size(kCheckedCapabilities); ++i)
        if (enabled[i] != before.enabled[i])
            out << kCheckedCapabilities[i].name << " " << (enabled[i] ? "left on" : "left off") << "; ";
    // Integer states are printed in hex, since most are GL enum values; the bool depthMask is
    // promoted to 0 or 1.
    const auto compare = [&out](const char* name, int now, int then) {
        if (now != then)
            out << name << " 0x" << std::hex << now << ", was 0x" << then << std::dec << "; ";
    };
    compare("blend source", blendSource, before.blendSource);
    compare("blend destination", blendDestination, before.blendDestination);
    compare("depth function", depthFunction, before.depthFunction);
    compare("depth mask", depthMask, before.depthMask);
    CompareStencil(out, "front", stencilFront, before.stencilFront);
    CompareStencil(out, "back", stencilBack, before.stencilBack);
    // Floats are compared exactly, since they are read back from what drawing code set.
    const auto compareFloat = [&out](const char* name, float now, float then) {
        if (now != then)
            out << name << " " << now << ", was " << then << "; ";
    };
    compareFloat("polygon offset factor", polygonOffsetFactor, before.polygonOffsetFactor);
    compareFloat("polygon offset units", polygonOffsetUnits, before.polygonOffsetUnits);
    compareFloat("point size", pointSize, before.pointSize);
    compareFloat("line width", lineWidth, before.lineWidth);
    compare("texture environment mode", textureEnvMode, before.textureEnvMode);
    compare("1D texture", texture1D, before.texture1D);
    compare("2D texture", texture2D, before.texture2D);
    compare("matrix mode", matrixMode, before.matrixMode);
    return out.str();
}

void RecordGLStateBeforeDrawing()
{
    // The test pointer is stored so that a baseline left over from an earlier test is not used.
    CurrentBaseline() = {CurrentTest(), GLStateSnapshot::Take()};
}

::testing::AssertionResult GLStateIsClean()
{
    const Baseline& baseline = CurrentBaseline();
    // With no baseline from this test, the comparison falls back to a new context's state.
    const bool recorded = baseline.test != nullptr && baseline.test == CurrentTest();
    return GLStateIsClean(recorded ? baseline.state : GLStateSnapshot::Initial());
}

::testing::AssertionResult GLStateIsClean(const GLStateSnapshot& before)
{
    struct Stack {
        GLenum depth;
        const char* name;
        GLint initial;
    };
    // Each matrix stack starts holding one matrix; the attribute, client-attribute and name stacks
    // start empty.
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
        const GLint depth = GetInteger(stack.depth);
        if (depth != stack.initial)
            problems << "the " << stack.name << " stack is " << depth << " deep, not " << stack.initial
                     << "; ";
    }
    problems << GLStateSnapshot::Take().DifferencesFrom(before);
    // Nothing written to the stream means no error, no stack off its depth and no state
    // difference.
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
    // Only RGB is compared; alpha is ignored. The pixel is four bytes at (y * width + x) * 4.
    const std::uint8_t* p = &a[(size_t(y) * width + x) * 4];
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) {
            const int nx = x + dx;
            const int ny = y + dy;
            // Neighbours outside the image are skipped, so corner pixels have at most four
            // candidates.
            if (nx < 0 || ny < 0 || nx >= width || ny >= height)
                continue;
            const std::uint8_t* q = &b[(size_t(ny) * width + nx) * 4];
            // The bytes are promoted to int before subtracting, so std::abs sees the true signed
            // difference.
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
            // A pixel within 1 on each RGB channel at the same place counts as matched, and no
            // search is made.
            if (std::abs(a[i] - b[i]) <= 1 && std::abs(a[i + 1] - b[i + 1]) <= 1 && std::abs(a[i + 2] - b[i + 2]) <= 1)
                continue;
            // The pixel counts once if either image lacks a nearby match for the other's pixel.
            // When an edge is stepped one pixel aside, each side finds its colour one pixel over,
            // so it adds 0.
            unmatched += !MatchesNearby(b, a, width, height, x, y) || !MatchesNearby(a, b, width, height, x, y);
        }
    return unmatched;
}
