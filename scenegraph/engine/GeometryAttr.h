#pragma once
// The engine's geometry as data: vertex formats, index arrays and the geometry attribute that a
// geometry node draws. Drawing the arrays is the drawing code's; nothing here calls GL.
//
// Vertices are interleaved in one float array, per vertex the position (x, y, z), then the normal
// (x, y, z) when the format has normals, then the texture coordinate (s, t or s, t, r, q) when it
// has one. A packed normal takes one float's four bytes instead of three floats: x, y and z as
// signed bytes (-127 .. 127 for -1 .. 1, as GL reads GL_BYTE normals), then a zero byte, which
// keeps the four bytes a finite float. getData(), getStrideBytes() and the component offsets feed glVertexPointer,
// glNormalPointer and glTexCoordPointer directly.
//
// Arrays marked static never change once drawn: they are drawn from GL buffers filled on their
// first draw, so that GL does not take in a copy of them at every draw, and from then on they are
// kept only there (the getters read them back from the buffer, with its context current). Those
// buffers belong to the context of the replay that first drew them; after their array dies they
// are deleted at a later replay of that context.

#include <cstdint>
#include <vector>

#include "scenegraph/engine/Attr.h"

namespace Gap::Gfx {

// What each vertex holds: a position always, a normal and one texture-coordinate set optionally.
class igVertexFormat {
public:
    // Texture-coordinate types, as the renderer passes them.
    static constexpr int kTextureCoordinates2 = 0;  // s, t
    static constexpr int kTextureCoordinates4 = 3;  // s, t, r, q (projective)
    // None: what getTextureCoordinateType gives without them.
    static constexpr int kNoTextureCoordinates = -1;

    constexpr igVertexFormat() = default;
    // Positions only: the form of every line geometry.
    static constexpr igVertexFormat positions() { return igVertexFormat(); }

    void setNormals(bool normals) { m_normals = normals; }
    bool hasNormals() const { return m_normals; }
    // Normals packed in one float each (see above), for large arrays whose normals need no more.
    void setPackedNormals(bool packed) { m_packedNormals = packed; }
    bool hasPackedNormals() const { return m_normals && m_packedNormals; }
    // One set of the type; false, and unchanged, for another type.
    bool setTextureCoordinates(int type);
    void clearTextureCoordinates() { m_textureComponents = 0; }
    bool hasTextureCoordinates() const { return m_textureComponents != 0; }
    // kTextureCoordinates2 or 4; kNoTextureCoordinates without texture coordinates.
    int getTextureCoordinateType() const;
    // 0, 2 or 4.
    int getTextureCoordinateComponents() const { return m_textureComponents; }

    // Offsets in floats from the start of a vertex; -1 for what the format lacks.
    static constexpr int getPositionOffset() { return 0; }
    int getNormalOffset() const { return m_normals ? 3 : -1; }
    int getTextureCoordinateOffset() const { return m_textureComponents ? 3 + getNormalFloats() : -1; }
    int getFloatsPerVertex() const { return 3 + getNormalFloats() + m_textureComponents; }

    bool operator==(const igVertexFormat&) const = default;

private:
    int getNormalFloats() const { return !m_normals ? 0 : m_packedNormals ? 1 : 3; }

    bool m_normals = false;
    bool m_packedNormals = false;
    int m_textureComponents = 0;
};

// Vertex indices, 32 bits each (GL_UNSIGNED_INT).
class igIndexArray : public Core::igObject {
    IG_DECLARE_META(igIndexArray)
public:
    ~igIndexArray() override;
    // Indices that will not change: drawn from a GL buffer (see above).
    void setStatic(bool on) { m_static = on; }
    bool isStatic() const { return m_static; }
    // The GL buffer of static indices bound as the element array, made and filled when missing;
    // 0, and nothing bound, for indices that are not static or none.
    uint32_t bindBuffer() const;

    // New entries are 0 (all of them once the indices were kept only in their buffer). The room
    // grows to the count and no further: a caller that grows the array step by step doubles the
    // count itself, and one that grows it to a known size gets no spare half.
    void setCount(int count)
    {
        unbuffer();
        const size_t size = count < 0 ? 0 : static_cast<size_t>(count);
        if (size > m_indices.capacity())
            m_indices.reserve(size);
        m_indices.resize(size);
        m_maxKnown = false;
    }
    int getCount() const { return m_bufferedCount >= 0 ? m_bufferedCount : static_cast<int>(m_indices.size()); }
    void set(int index, uint32_t value)
    {
        if (m_bufferedCount >= 0)
            return;
        m_indices[static_cast<size_t>(index)] = value;
        m_maxKnown = false;
    }
    uint32_t get(int index) const;
    // Replaces the whole array.
    void setIndices(const uint32_t* indices, int count);
    // Takes a whole array built elsewhere without copying it.
    void adopt(std::vector<uint32_t>&& indices);
    // The largest index, for checking against a vertex count; 0 when empty. Kept until the
    // indices may have changed, so that drawing a large static array does not scan it each time.
    uint32_t getMaxIndex() const;
    // Writable: the largest index is found again afterwards. Null once the indices are kept
    // only in their buffer.
    uint32_t* data()
    {
        m_maxKnown = false;
        return m_indices.data();
    }
    const uint32_t* data() const { return m_indices.data(); }

private:
    // Drops the buffer; indices kept only there are gone.
    void unbuffer();

    std::vector<uint32_t> m_indices;
    mutable uint32_t m_max = 0;
    mutable bool m_maxKnown = false;
    bool m_static = false;
    mutable uint32_t m_buffer = 0;
    mutable const void* m_bufferContext = nullptr;
    // The count once the indices are kept only in their buffer; -1 while the array holds them.
    mutable int m_bufferedCount = -1;
};

}  // namespace Gap::Gfx

namespace Gap::Attrs {

// Primitive types, as the renderer passes them.
enum igPrimitiveType : int {
    kPrimitiveNone = 0,            // nothing to draw
    kPrimitiveLines = 1,           // two vertices each
    kPrimitiveLineStrips = 2,      // strip lengths give each strip's vertices
    kPrimitiveTriangles = 3,       // three vertices each
    kPrimitiveTriangleStrips = 4,  // strip lengths give each strip's vertices
};

// A set of primitives over one interleaved vertex array, drawn by the geometry node that holds
// it. Without an index array the primitives take the vertices in order; with one they take the
// vertices the indices name, in index order. Strips follow one another: strip i starts where
// strip i - 1 ends.
class igGeometryAttr : public igAttr {
    IG_DECLARE_META(igGeometryAttr)
public:
    ~igGeometryAttr() override;
    // Vertices (a mirror's: its texture coordinates) that will not change once drawn: drawn from a
    // GL buffer (see above). keepArray: the array stays here too, for callers that read it through
    // getData every frame.
    void setStatic(bool on, bool keepArray = false)
    {
        m_static = on;
        m_keepArray = keepArray;
    }
    bool isStatic() const { return m_static; }

    // Replaces the vertices with vertexCount zeroed ones of the format, in one array; the
    // primitives, strip lengths and index array are kept. False, and unchanged, for a negative
    // count.
    bool configure(const Gfx::igVertexFormat& format, int vertexCount);
    // Takes vertices already interleaved in the format, without zeroing or copying them: the
    // way to hand over a large array built elsewhere. False, and unchanged, when the array does
    // not hold a whole number of vertices or holds more than an int counts.
    // bound: the box of the positions, when the maker has it already; it spares a pass over a
    // large static array when the array goes to its buffer. Writes through the setters or
    // getData() forget it.
    bool adopt(const Gfx::igVertexFormat& format, std::vector<float>&& vertices,
               const Math::igAABox* bound = nullptr);
    // The other side of the source's triangles, sharing its positions and normals: the back side
    // of faces, whose vertices differ from the front's only in the normals' direction and the
    // texture coordinates. The normals read back reversed; this attribute's own array holds only
    // its texture coordinates (two or four a vertex, by the type, as the source has vertices;
    // none for kNoTextureCoordinates, the back of faces drawn without a texture).
    // Drawn, it lights its triangles with GL's two-sided lighting, which reverses the normals of
    // the back-facing triangles that are the only ones a back side shows. It takes the source's
    // index array too, so that both sides draw the same triangles. The source's vertices must not
    // change afterwards. False, and unchanged, for a null source, a source without
    // normals or one that mirrors another, an unknown type or a wrong number of coordinates.
    bool mirror(igGeometryAttr* source, int textureType, std::vector<float>&& textureCoordinates);
    // Null unless this attribute mirrors another.
    igGeometryAttr* getMirrorSource() const { return m_mirror.get(); }
    // Primitives over the source's vertices as they are, picked by this attribute's own index
    // array: some of a large array drawn without copying them. The vertices read back as the
    // source's; this attribute's own array stays empty, and the source's vertices must not change
    // afterwards. The primitives and the index array are kept. False, and unchanged, for a null
    // source, this attribute itself, or a source that mirrors or shares another.
    bool share(igGeometryAttr* source);
    // Null unless this attribute shares another's vertices.
    igGeometryAttr* getSharedSource() const { return m_shared.get(); }
    const Gfx::igVertexFormat& getVertexFormat() const { return m_format; }
    int getVertexCount() const { return m_vertexCount; }

    // Vertex setters and getters ignore an index outside 0 .. vertexCount - 1 (getters give
    // zeros), and what the format lacks.
    void setPosition(int vertex, const Math::igVec3f& position);
    Math::igVec3f getPosition(int vertex) const;
    // count packed (x, y, z) points from vertex first on; those past the end are dropped.
    void setPositions(int first, const float* xyz, int count);
    void setNormal(int vertex, const Math::igVec3f& normal);
    Math::igVec3f getNormal(int vertex) const;
    // Two components; with a four-component format r = 0 and q = 1.
    void setTextureCoordinate(int vertex, float s, float t);
    // Four components; a two-component format keeps s and t.
    void setTextureCoordinate(int vertex, const Math::igVec4f& stq);
    // The format's components, the rest 0.
    Math::igVec4f getTextureCoordinate(int vertex) const;

    // The interleaved array: getVertexCount() x getStrideFloats() floats. A mirror or a sharing
    // attribute holds no such array, nor a static one once drawn: read their vertices through the
    // getters above.
    float* getData()
    {
        m_boundKnown = false;
        return m_vertices.data();
    }
    const float* getData() const { return m_vertices.data(); }
    int getStrideFloats() const { return m_format.getFloatsPerVertex(); }
    int getStrideBytes() const { return getStrideFloats() * static_cast<int>(sizeof(float)); }
    // In floats from the start of a vertex; -1 for what the format lacks.
    int getPositionOffset() const { return Gfx::igVertexFormat::getPositionOffset(); }
    int getNormalOffset() const { return m_format.getNormalOffset(); }
    int getTextureCoordinateOffset() const { return m_format.getTextureCoordinateOffset(); }

    // Strip types get count strip lengths, all 0 until set. False, and unchanged, for an unknown
    // type or a negative count.
    bool setPrimitives(int type, int count);
    int getPrimitiveType() const { return m_primitiveType; }
    int getPrimitiveCount() const { return m_primitiveCount; }
    // Ignored for a strip outside 0 .. count - 1 or a negative length.
    void setStripLength(int strip, int length);
    int getStripLength(int strip) const;
    // getPrimitiveCount() lengths for strip types, else null.
    const int* getStripLengths() const { return m_stripLengths.empty() ? nullptr : m_stripLengths.data(); }

    // Held with one reference; null removes it.
    void setIndexArray(Gfx::igIndexArray* indices) { m_indices = indices; }
    Gfx::igIndexArray* getIndexArray() const { return m_indices.get(); }

    // Runs of consecutive vertices, each a first vertex and a count, that the primitives take in
    // place of all the vertices in order, when there is no index array: some of a large shared
    // array named by where each stretch starts and ends, rather than vertex by vertex. A run that
    // starts where the last one ends joins it. Clearing keeps the room for the next runs.
    void clearRuns()
    {
        m_runFirsts.clear();
        m_runCounts.clear();
        m_runEnd = 0;
        m_runElements = 0;
    }
    void addRun(int first, int count);
    int getRunCount() const { return static_cast<int>(m_runFirsts.size()); }
    int getRunFirst(int run) const { return m_runFirsts[static_cast<size_t>(run)]; }
    int getRunLength(int run) const { return m_runCounts[static_cast<size_t>(run)]; }

    // The vertices (or indices) the primitives take: 2 per line, 3 per triangle, the strip lengths
    // summed.
    int64_t getElementCount() const;
    // The primitives stay inside the vertices and indices (or take what the runs hold, all inside
    // the vertices), so drawing reads nothing past either array; the drawing code checks this
    // before it hands the arrays to GL.
    bool isConsistent() const;

    // Adds every position, whether or not a primitive uses it.
    bool extendBound(Math::igAABox& box) const override;

    // Draws the primitives into the current GL context through vertex arrays (the client array
    // switches it needs are left on; the caller saves and restores the client state). Nothing
    // for inconsistent counts.
    virtual void draw() const;

private:
    // The primitives, once the arrays are set.
    void drawPrimitives() const;
    float* vertex(int index) { return m_vertices.data() + static_cast<size_t>(index) * getStrideFloats(); }
    const float* vertex(int index) const
    {
        return m_vertices.data() + static_cast<size_t>(index) * getStrideFloats();
    }
    bool isVertex(int index) const { return index >= 0 && index < m_vertexCount; }
    // Where a vertex's texture coordinate lies in this attribute's floats: in the vertex, or in a
    // mirror's own array.
    size_t textureCoordinateAt(int index) const
    {
        return m_mirror ? static_cast<size_t>(index) * m_format.getTextureCoordinateComponents()
                        : static_cast<size_t>(index) * getStrideFloats() + getTextureCoordinateOffset();
    }
    // count of this attribute's own floats from first on, from the array or, once the array is kept
    // only in its buffer, from the buffer.
    void readFloats(size_t first, int count, float* out) const;
    void readBufferFloats(size_t first, int count, float* out) const;
    // Before the array goes into the buffer to be kept only there: the bound of its positions.
    void keepBufferedBound();
    // Kept only in the buffer: the array is freed (keepBufferedBound went first).
    void releaseVertices();

    Gfx::igVertexFormat m_format;
    int m_vertexCount = 0;
    std::vector<float> m_vertices;
    int m_primitiveType = kPrimitiveNone;
    int m_primitiveCount = 0;
    std::vector<int> m_stripLengths;
    std::vector<int> m_runFirsts;
    std::vector<int> m_runCounts;
    // The vertex after the furthest run, and the vertices the runs take.
    int m_runEnd = 0;
    int64_t m_runElements = 0;
    Core::igRef<Gfx::igIndexArray> m_indices;
    // The attribute whose positions and normals a mirror shares; m_vertices then holds only the
    // texture coordinates.
    Core::igRef<igGeometryAttr> m_mirror;
    // The attribute whose vertices this one's primitives take; m_vertices is then empty.
    Core::igRef<igGeometryAttr> m_shared;
    bool m_static = false;
    bool m_keepArray = false;
    mutable uint32_t m_buffer = 0;
    mutable const void* m_bufferContext = nullptr;
    // Set once the vertices are kept only in the buffer; m_vertices is then empty.
    bool m_buffered = false;
    Math::igAABox m_bufferedBound;
    // m_bufferedBound holds the positions' box already, handed over with them.
    bool m_boundKnown = false;

    // Binds the GL buffer of static vertices, made and filled when missing, and answers where
    // their array starts for the pointer calls: the buffer's start, or the array itself (with no
    // buffer bound) when not static.
    const float* bindVertices() const;
    // New vertices: the buffer of the old ones goes.
    void dropBuffer();
};

// GL buffers belong to the context they were made in, and the names of two contexts can be
// alike. A replay names its scene's context (its visual context) while it runs: buffers are made
// for that context, and those handed over for deletion are deleted only by a replay of theirs.
// Outside a replay the context is null.
void igSetReplayContext(const void* context);
const void* igGetReplayContext();
// A unit normal packed in one float's bytes, and back (see the top of this file).
float igPackNormal(const float normal[3]);
Math::igVec3f igUnpackNormal(float packed);

// Hands a buffer of the context over to be deleted at its next replay.
void igDeferBufferDelete(uint32_t buffer, const void* context);
// Deletes the handed-over buffers of the replaying context.
void igDeleteDeferredBuffers();
// The context is gone, and its buffers with it: none of them is to be deleted any more.
void igForgetDeferredBuffers(const void* context);

}  // namespace Gap::Attrs
