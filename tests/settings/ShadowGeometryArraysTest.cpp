// Shadow geometry recorded into arrays and drawn from them colours the pixels that the same
// primitives and matrices sent straight to GL colour: runs of quads and triangles with a
// primitive cut short, polygons between them, vertices outside any primitive, placements pushed
// and popped around their geometry, nested, repeated and not.

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "platform/wgl/GLStateScope.h"
#include "settings/ShadowGeometryArrays.h"
#include "tests/support/OffscreenGLTest.h"

namespace {

// Where a script's primitives go.
class Drawing {
public:
    // Each script runs twice, once through StraightToGL and once through IntoArrays, so both
    // receive exactly the same calls.
    virtual ~Drawing() = default;
    virtual void Begin(GLenum mode) = 0;
    virtual void Vertex(double x, double y) = 0;
    // Points handed over at once: x, y and z each.
    virtual void Vertices(const std::vector<float>& xyz) = 0;
    virtual void End() = 0;
    virtual void Push(double dx, double dy, double turn) = 0;
    virtual void Pop() = 0;

protected:
    // Turned a quarter turn per unit of turn about the origin, then moved.
    static void Matrix(double dx, double dy, double turn, double m[16])
    {
        // A turn of 1 gives a quarter turn (c 0, s 1); any other value gives no turn. The
        // column-major array puts dx and dy in elements 12 and 13, where GL expects translation.
        // With turn 1, (6, 0) maps to (0, 6) before the move.
        const double c = turn == 1 ? 0 : 1;
        const double s = turn == 1 ? 1 : 0;
        const double values[16] = {c, s, 0, 0, -s, c, 0, 0, 0, 0, 1, 0, dx, dy, 0, 1};
        std::copy(values, values + 16, m);
    }
};

class StraightToGL : public Drawing {
public:
    void Begin(GLenum mode) override { glBegin(mode); }
    void Vertex(double x, double y) override { glVertex3d(x, y, 0.0); }
    void Vertices(const std::vector<float>& xyz) override
    {
        // Only whole triples are drawn; a trailing partial triple is ignored.
        for (size_t i = 0; i + 2 < xyz.size(); i += 3)
            glVertex3f(xyz[i], xyz[i + 1], xyz[i + 2]);
    }
    void End() override { glEnd(); }
    void Push(double dx, double dy, double turn) override
    {
        double m[16];
        Matrix(dx, dy, turn, m);
        glMatrixMode(GL_MODELVIEW);
        // Pushed before multiplying, so Pop restores the matrix from before this placement.
        glPushMatrix();
        glMultMatrixd(m);
    }
    void Pop() override
    {
        glMatrixMode(GL_MODELVIEW);
        glPopMatrix();
    }
};

class IntoArrays : public Drawing {
public:
    explicit IntoArrays(CShadowGeometryArrays& arrays) : m_arrays(arrays) {}
    void Begin(GLenum mode) override { m_arrays.Begin(mode); }
    void Vertex(double x, double y) override { m_arrays.Vertex(x, y, 0.0); }
    // Passes the number of points, size / 3, so an empty list passes zero.
    void Vertices(const std::vector<float>& xyz) override { m_arrays.Vertices(xyz.data(), xyz.size() / 3); }
    void End() override { m_arrays.End(); }
    void Push(double dx, double dy, double turn) override
    {
        double m[16];
        Matrix(dx, dy, turn, m);
        m_arrays.PushMatrix(m);
    }
    void Pop() override { m_arrays.PopMatrix(); }

private:
    CShadowGeometryArrays& m_arrays;
};

// The corners go in counterclockwise order starting from (x, y).
void Quad(Drawing& d, double x, double y, double size)
{
    d.Vertex(x, y);
    d.Vertex(x + size, y);
    d.Vertex(x + size, y + size);
    d.Vertex(x, y + size);
}

struct Case {
    const char* name;
    std::function<void(Drawing&)> script;
    // vertices is the vertex count expected after Finish; repeats is the number of placements
    // expected to reuse earlier vertices.
    size_t vertices;
    int repeats;
};

class ShadowGeometryArraysTest : public OffscreenGLTest {
protected:
    std::vector<GLubyte> Pixels() const
    {
        // Four bytes per pixel for RGBA.
        std::vector<GLubyte> pixels(static_cast<size_t>(Width()) * Height() * 4);
        ReadTightlyPackedPixels(0, 0, Width(), Height(), GL_RGBA, pixels.data());
        return pixels;
    }
    std::vector<GLubyte> Draw(const std::function<void()>& draw) const
    {
        // Uses a white background and one drawing colour. glFinish makes sure drawing is done
        // before the pixels are read.
        glClearColor(1, 1, 1, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        glColor4ub(40, 90, 40, 255);
        draw();
        glColor4ub(255, 255, 255, 255);
        glFinish();
        return Pixels();
    }
};

}  // namespace

TEST_F(ShadowGeometryArraysTest, RecordedGeometryColoursThePixelsItsPrimitivesColourStraight)
{
    const Case cases[] = {
        {"quads run on, one cut short",
         [](Drawing& d) {
             d.Begin(GL_QUADS);
             Quad(d, 2, 2, 8);
             Quad(d, 12, 2, 8);
             // This fifth vertex leaves the second quad short and is dropped, so 12 vertices
             // remain: three quads of four.
             d.Vertex(40, 40);
             d.End();
             d.Begin(GL_QUADS);
             Quad(d, 22, 2, 8);
             d.End();
         },
         12, 0},
        {"triangles around a pentagon, vertices outside any primitive",
         [](Drawing& d) {
             // Vertices outside any primitive are not kept. The count is 13 = 3 + 5 + 3 + 2, with
             // the fourth triangle vertex dropped.
             d.Vertex(60, 60);
             d.Begin(GL_TRIANGLES);
             d.Vertex(2, 30);
             d.Vertex(14, 30);
             d.Vertex(8, 44);
             d.End();
             d.Begin(GL_POLYGON);
             d.Vertex(20, 30);
             d.Vertex(32, 30);
             d.Vertex(36, 40);
             d.Vertex(26, 48);
             d.Vertex(16, 40);
             d.End();
             d.Vertex(60, 0);
             d.Begin(GL_TRIANGLES);
             d.Vertex(40, 30);
             d.Vertex(52, 30);
             d.Vertex(46, 44);
             d.Vertex(50, 50);
             d.End();
             d.Begin(GL_LINES);
             d.Vertex(2, 60);
             d.Vertex(60, 58);
             d.End();
         },
         13, 0},
        {"vertices handed over at once, outside a primitive and running on into one",
         [](Drawing& d) {
             // Both points outside a primitive are dropped. Of the seven triangle vertices only
             // six make whole triangles, and the empty call adds nothing, so the count is 6 + 4 =
             // 10.
             d.Vertices({60, 60, 0, 0, 60, 0});
             d.Begin(GL_TRIANGLES);
             d.Vertex(2, 30);
             d.Vertices({14, 30, 0, 8, 44, 0, 40, 30, 0, 52, 30, 0, 46, 44, 0, 50, 50, 0});
             d.End();
             d.Begin(GL_QUADS);
             d.Vertices({});
             d.Vertices({20, 2, 0, 28, 2, 0, 28, 10, 0, 20, 10, 0});
             d.End();
         },
         10, 0},
        {"placements repeated, turned and nested",
         [](Drawing& d) {
             // A tile is a quad and a triangle, seven vertices, placed under a matrix of its own.
             auto tile = [&d](double dx, double dy, double turn) {
                 d.Push(dx, dy, turn);
                 d.Begin(GL_QUADS);
                 Quad(d, 0, 0, 6);
                 d.End();
                 d.Begin(GL_TRIANGLES);
                 d.Vertex(0, 7);
                 d.Vertex(6, 7);
                 d.Vertex(3, 10);
                 d.End();
                 d.Pop();
             };
             tile(2, 2, 0);
             tile(14, 2, 0);
             tile(36, 2, 1);
             // A holder of two tiles, placed twice: the second holder repeats the first whole, as
             // each tile in a holder repeats the first tile.
             for (double y : {20.0, 40.0}) {
                 d.Push(2, y, 0);
                 tile(0, 0, 0);
                 tile(14, 0, 0);
                 d.Begin(GL_QUADS);
                 Quad(d, 30, 0, 4);
                 d.End();
                 d.Pop();
             }
             // Different vertices under the same matrix: no repeat.
             d.Push(50, 50, 0);
             // The count is 15 = 7 + 4 + 4: one tile, the holder's quad and this quad, so repeated
             // placements add no vertices.
             d.Begin(GL_QUADS);
             Quad(d, 0, 0, 5);
             d.End();
             d.Pop();
         },
         15, 7},
    };
    // Coordinates are in pixels, so the scripts' numbers name pixel positions.
    UsePixelProjection();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StraightToGL straight;
        const std::vector<GLubyte> expected = Draw([&] { c.script(straight); });
        CShadowGeometryArrays arrays;
        IntoArrays into(arrays);
        c.script(into);
        // Finish is called before IsBuffered and the counts are read.
        arrays.Finish();
        EXPECT_TRUE(arrays.IsBuffered());
        EXPECT_EQ(arrays.GetVertexCount(), c.vertices);
        EXPECT_EQ(arrays.GetRepeatedPlacements(), c.repeats);
        const std::vector<GLubyte> drawn = Draw([&] { arrays.Draw(); });
        // The result must match drawing straight, pixel for pixel.
        EXPECT_EQ(drawn, expected);
        // Something was drawn, and drawing again changes nothing.
        EXPECT_NE(drawn, Draw([] {}));
        EXPECT_EQ(Draw([&] { arrays.Draw(); }), expected);
    }
}
