/*
 * Describes vertex layouts, index arrays and the geometry attribute that interleaves positions,
 * normals and texture coordinates in one float array. A geometry attribute either owns its
 * vertices, mirrors a source (its own array holds only texture coordinates, and normals read back
 * negated), or shares a source's vertices outright. configure, adopt, mirror and share validate
 * first, then drop any GL buffer and reset the source links, so a failed call changes nothing.
 * Once vertices live only in a buffer, m_vertices is empty, reads go through readFloats to the
 * buffer, and the bound comes from m_bufferedBound.
 */
#include "scenegraph/engine/GeometryAttr.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <utility>

namespace Gap::Gfx {

IG_DEFINE_META(igIndexArray, Core::igObject)

bool igVertexFormat::setTextureCoordinates(int type)
{
    // Type constants map to component counts, e.g. kTextureCoordinates4 (3) gives 4; any other
    // value leaves the count as it was.
    switch (type) {
        case kTextureCoordinates2: m_textureComponents = 2; return true;
        case kTextureCoordinates4: m_textureComponents = 4; return true;
        default: return false;
    }
}

int igVertexFormat::getTextureCoordinateType() const
{
    // Any count but 2 or 4, including 0 after clearTextureCoordinates, gives
    // kNoTextureCoordinates.
    switch (m_textureComponents) {
        case 2: return kTextureCoordinates2;
        case 4: return kTextureCoordinates4;
        default: return kNoTextureCoordinates;
    }
}

igIndexArray::~igIndexArray()
{
    // The buffer can only be deleted by a replay of the context that made it, so it is handed over
    // rather than deleted here.
    Attrs::igDeferBufferDelete(m_buffer, m_bufferContext);
}

void igIndexArray::unbuffer()
{
    Attrs::igDeferBufferDelete(m_buffer, m_bufferContext);
    m_buffer = 0;
    // A non-negative buffered count means the vector's contents were released; resetting the count
    // to -1 makes getCount read the vector's size again.
    if (m_bufferedCount >= 0)
        m_indices.clear();
    m_bufferedCount = -1;
    m_maxKnown = false;
}

void igIndexArray::setIndices(const uint32_t* indices, int count)
{
    // Unbuffering first keeps a stale buffered count from masking the new indices.
    unbuffer();
    if (!indices || count <= 0) {
        m_indices.clear();
        return;
    }
    m_indices.assign(indices, indices + count);
}

void igIndexArray::adopt(std::vector<uint32_t>&& indices)
{
    unbuffer();
    m_indices = std::move(indices);
}

uint32_t igIndexArray::getMaxIndex() const
{
    if (!m_maxKnown) {
        // Scans once and caches in the mutable fields until set, setCount, data or unbuffer clears
        // m_maxKnown; e.g. {4, 9, 2} gives 9.
        m_max = m_indices.empty() ? 0 : *std::max_element(m_indices.begin(), m_indices.end());
        m_maxKnown = true;
    }
    return m_max;
}

}  // namespace Gap::Gfx

namespace Gap::Attrs {

IG_DEFINE_META(igGeometryAttr, igAttr)

float igPackNormal(const float normal[3])
{
    int8_t bytes[4] = {0, 0, 0, 0};
    for (int i = 0; i < 3; ++i)
        bytes[i] = static_cast<int8_t>(std::lround(std::clamp(normal[i], -1.0f, 1.0f) * 127.0f));
    float packed = 0.0f;
    // memcpy moves the bytes without breaking aliasing rules, as a pointer cast would.
    std::memcpy(&packed, bytes, sizeof(packed));
    return packed;
}

Math::igVec3f igUnpackNormal(float packed)
{
    int8_t bytes[4];
    std::memcpy(bytes, &packed, sizeof(bytes));
    // Not renormalized: byte 127 gives 1.0, -64 gives about -0.504.
    return {bytes[0] / 127.0f, bytes[1] / 127.0f, bytes[2] / 127.0f};
}

igGeometryAttr::~igGeometryAttr()
{
    igDeferBufferDelete(m_buffer, m_bufferContext);
}

void igGeometryAttr::dropBuffer()
{
    igDeferBufferDelete(m_buffer, m_bufferContext);
    m_buffer = 0;
    m_buffered = false;
    // An adopted bound is forgotten along with the buffer; adopt sets it again afterwards.
    m_boundKnown = false;
}

void igGeometryAttr::keepBufferedBound()
{
    if (m_boundKnown)
        return;
    m_bufferedBound.makeEmpty();
    // Mirrors and sharers hold no positions here, and zero vertices would make v[0] unreadable;
    // both leave the box empty, which extendBound skips.
    if (m_mirror || m_shared || m_vertexCount <= 0)
        return;
    // Millions of vertices on a large model's first frame: plain minimum and maximum over the
    // floats, as the box's extend would take them, without a box built for each vertex.
    const size_t stride = getStrideFloats();
    const float* v = m_vertices.data();
    // Seeding from the first vertex avoids infinities as starting values.
    float low[3] = {v[0], v[1], v[2]};
    float high[3] = {v[0], v[1], v[2]};
    // With stride 6 and 1000 vertices the loop visits offsets 6, 12, ... 5994.
    const float* end = v + static_cast<size_t>(m_vertexCount) * stride;
    for (v += stride; v < end; v += stride) {
        for (int i = 0; i < 3; ++i) {
            low[i] = std::min(low[i], v[i]);
            high[i] = std::max(high[i], v[i]);
        }
    }
    m_bufferedBound.set(Math::igVec3f(low[0], low[1], low[2]), Math::igVec3f(high[0], high[1], high[2]));
}

void igGeometryAttr::releaseVertices()
{
    // Swapping with an empty vector frees the capacity, which clear would keep.
    std::vector<float>().swap(m_vertices);
    m_buffered = true;
}

void igGeometryAttr::readFloats(size_t first, int count, float* out) const
{
    // A buffered array is empty here, so the read goes to the GL buffer, with its context current.
    if (m_buffered) {
        readBufferFloats(first, count, out);
        return;
    }
    std::copy_n(m_vertices.data() + first, count, out);
}

bool igGeometryAttr::configure(const Gfx::igVertexFormat& format, int vertexCount)
{
    if (vertexCount < 0)
        return false;
    dropBuffer();
    // Clearing both links makes the attribute own its vertices again; primitives and indices stay.
    m_mirror = nullptr;
    m_shared = nullptr;
    m_format = format;
    m_vertexCount = vertexCount;
    // assign keeps the capacity, so a per-frame attribute refilled at the same size does not
    // allocate again.
    m_vertices.assign(static_cast<size_t>(vertexCount) * format.getFloatsPerVertex(), 0.0f);
    return true;
}

bool igGeometryAttr::adopt(const Gfx::igVertexFormat& format, std::vector<float>&& vertices,
                           const Math::igAABox* bound)
{
    const size_t stride = static_cast<size_t>(format.getFloatsPerVertex());
    const size_t count = vertices.size() / stride;
    // Stride is at least 3, so no division by zero; e.g. stride 8 and 600 floats give 75 vertices,
    // 601 floats fail.
    if (vertices.size() % stride != 0 || count > static_cast<size_t>(std::numeric_limits<int>::max()))
        return false;
    dropBuffer();
    m_mirror = nullptr;
    m_shared = nullptr;
    m_format = format;
    m_vertexCount = static_cast<int>(count);
    m_vertices = std::move(vertices);
    // Set after dropBuffer, which cleared m_boundKnown; with no vertices the bound stays unknown.
    if (bound && count > 0) {
        m_bufferedBound = *bound;
        m_boundKnown = true;
    }
    return true;
}

bool igGeometryAttr::mirror(igGeometryAttr* source, int textureType, std::vector<float>&& textureCoordinates)
{
    Gfx::igVertexFormat format;
    // Full normals make hasNormals true for getNormal; the format is only stored once every check
    // passes.
    format.setNormals(true);
    if (!source || source == this || source->m_mirror || source->m_shared || !source->m_format.hasNormals())
        return false;
    // kNoTextureCoordinates leaves 0 components, so textureCoordinates must then be empty.
    if (textureType != Gfx::igVertexFormat::kNoTextureCoordinates && !format.setTextureCoordinates(textureType))
        return false;
    const size_t components = static_cast<size_t>(format.getTextureCoordinateComponents());
    // E.g. 100 source vertices with kTextureCoordinates4 need exactly 400 floats.
    if (textureCoordinates.size() != static_cast<size_t>(source->m_vertexCount) * components)
        return false;
    dropBuffer();
    m_mirror = source;
    m_shared = nullptr;
    m_format = format;
    m_vertexCount = source->m_vertexCount;
    m_vertices = std::move(textureCoordinates);
    // Takes a reference to the same index array object, so both sides draw the same triangles.
    m_indices = source->m_indices;
    return true;
}

bool igGeometryAttr::share(igGeometryAttr* source)
{
    if (!source || source == this || source->m_mirror || source->m_shared)
        return false;
    dropBuffer();
    m_mirror = nullptr;
    m_shared = source;
    // The source's format keeps strides and offsets matching the floats read through it.
    m_format = source->m_format;
    m_vertexCount = source->m_vertexCount;
    // Kept room: an attribute shared again and again by a frame's batches allocates nothing.
    m_vertices.clear();
    return true;
}

void igGeometryAttr::setPosition(int index, const Math::igVec3f& position)
{
    // Mirrors, sharers and buffered attributes hold no writable positions here, so the write is
    // dropped.
    if (!isVertex(index) || m_mirror || m_shared || m_buffered)
        return;
    m_boundKnown = false;
    std::copy_n(position._data, 3, vertex(index));
}

Math::igVec3f igGeometryAttr::getPosition(int index) const
{
    if (!isVertex(index))
        return {};
    if (m_mirror)
        return m_mirror->getPosition(index);
    if (m_shared)
        return m_shared->getPosition(index);
    Math::igVec3f v;
    readFloats(static_cast<size_t>(index) * getStrideFloats(), 3, v._data);
    return v;
}

void igGeometryAttr::setPositions(int first, const float* xyz, int count)
{
    if (!xyz || first < 0 || m_mirror || m_shared || m_buffered)
        return;
    m_boundKnown = false;
    // E.g. 10 vertices, first 8, count 5: end is 10, two points are written and three dropped; a
    // negative count writes none.
    const int end = std::min(m_vertexCount, first + std::max(count, 0));
    for (int i = first; i < end; ++i, xyz += 3)
        std::copy_n(xyz, 3, vertex(i));
}

void igGeometryAttr::setNormal(int index, const Math::igVec3f& normal)
{
    if (!isVertex(index) || !m_format.hasNormals() || m_mirror || m_shared || m_buffered)
        return;
    // A packed normal takes the single float slot at the normal offset.
    if (m_format.hasPackedNormals())
        vertex(index)[getNormalOffset()] = igPackNormal(normal._data);
    else
        std::copy_n(normal._data, 3, vertex(index) + getNormalOffset());
}

Math::igVec3f igGeometryAttr::getNormal(int index) const
{
    if (!isVertex(index) || !m_format.hasNormals())
        return {};
    if (m_mirror) {
        const Math::igVec3f n = m_mirror->getNormal(index);
        // The back side's normals are the source's reversed.
        return {-n[0], -n[1], -n[2]};
    }
    if (m_shared)
        return m_shared->getNormal(index);
    Math::igVec3f n;
    if (m_format.hasPackedNormals()) {
        float packed = 0.0f;
        readFloats(static_cast<size_t>(index) * getStrideFloats() + getNormalOffset(), 1, &packed);
        return igUnpackNormal(packed);
    }
    readFloats(static_cast<size_t>(index) * getStrideFloats() + getNormalOffset(), 3, n._data);
    return n;
}

void igGeometryAttr::setTextureCoordinate(int index, float s, float t)
{
    setTextureCoordinate(index, Math::igVec4f(s, t, 0.0f, 1.0f));
}

void igGeometryAttr::setTextureCoordinate(int index, const Math::igVec4f& stq)
{
    // A mirror may set these, since its texture coordinates are its own array; a sharer has none.
    if (!isVertex(index) || !m_format.hasTextureCoordinates() || m_shared || m_buffered)
        return;
    // E.g. stride 8 (3 position, 3 normal, 2 texture): vertex 5 starts at 5 × 8 + 6 = 46; in a
    // two-component mirror, at 10.
    std::copy_n(stq._data, m_format.getTextureCoordinateComponents(), m_vertices.data() + textureCoordinateAt(index));
}

Math::igVec4f igGeometryAttr::getTextureCoordinate(int index) const
{
    Math::igVec4f result;
    if (!isVertex(index) || !m_format.hasTextureCoordinates())
        return result;
    // Mirrors are not delegated: their texture coordinates are their own.
    if (m_shared)
        return m_shared->getTextureCoordinate(index);
    readFloats(textureCoordinateAt(index), m_format.getTextureCoordinateComponents(), result._data);
    return result;
}

bool igGeometryAttr::setPrimitives(int type, int count)
{
    // The check relies on the primitive values running 0 to 4 without gaps.
    if (type < kPrimitiveNone || type > kPrimitiveTriangleStrips || count < 0)
        return false;
    m_primitiveType = type;
    m_primitiveCount = count;
    const bool strips = type == kPrimitiveLineStrips || type == kPrimitiveTriangleStrips;
    // Non-strip types keep no lengths, so getStripLengths gives null.
    m_stripLengths.assign(strips ? static_cast<size_t>(count) : 0, 0);
    return true;
}

void igGeometryAttr::setStripLength(int strip, int length)
{
    if (strip < 0 || strip >= static_cast<int>(m_stripLengths.size()) || length < 0)
        return;
    m_stripLengths[static_cast<size_t>(strip)] = length;
}

int igGeometryAttr::getStripLength(int strip) const
{
    if (strip < 0 || strip >= static_cast<int>(m_stripLengths.size()))
        return 0;
    return m_stripLengths[static_cast<size_t>(strip)];
}

int64_t igGeometryAttr::getElementCount() const
{
    switch (m_primitiveType) {
        // 64 bits hold large counts: 1,000,000,000 triangles give 3,000,000,000 elements.
        case kPrimitiveLines: return int64_t(m_primitiveCount) * 2;
        case kPrimitiveTriangles: return int64_t(m_primitiveCount) * 3;
        case kPrimitiveLineStrips:
        case kPrimitiveTriangleStrips: {
            int64_t sum = 0;
            // Lengths never set count as 0.
            for (int length : m_stripLengths)
                sum += length;
            return sum;
        }
        default: return 0;
    }
}

void igGeometryAttr::addRun(int first, int count)
{
    // first + count must fit an int: first = INT_MAX - 5 with count 6 is rejected.
    if (first < 0 || count <= 0 || count > std::numeric_limits<int>::max() - first)
        return;
    // (0, 10) then (10, 5) merge into (0, 15); a following (20, 5) starts a new run.
    if (!m_runFirsts.empty() && m_runFirsts.back() + m_runCounts.back() == first) {
        m_runCounts.back() += count;
    } else {
        m_runFirsts.push_back(first);
        m_runCounts.push_back(count);
    }
    // The maximum is taken because runs need not come in increasing order.
    m_runEnd = std::max(m_runEnd, first + count);
    m_runElements += count;
}

bool igGeometryAttr::isConsistent() const
{
    // The vertex count is copied from the source at setup; a source reconfigured later is caught
    // here.
    if (m_mirror && m_mirror->m_vertexCount != m_vertexCount)
        return false;
    if (m_shared && m_shared->m_vertexCount != m_vertexCount)
        return false;
    const int64_t elements = getElementCount();
    if (!m_indices && !m_runFirsts.empty())
        return elements == m_runElements && m_runEnd <= m_vertexCount;
    if (!m_indices)
        return elements <= m_vertexCount;
    if (elements > m_indices->getCount())
        return false;
    // An empty array passes, as elements is then at most 0; otherwise the largest index must name
    // a vertex.
    return m_indices->getCount() == 0 || int64_t(m_indices->getMaxIndex()) < m_vertexCount;
}

bool igGeometryAttr::extendBound(Math::igAABox& box) const
{
    if (m_mirror)
        return m_mirror->extendBound(box);
    if (m_shared)
        return m_shared->extendBound(box);
    if (m_buffered) {
        // A buffered attribute with no vertices has an empty bound and adds nothing, yet still
        // answers true.
        if (!m_bufferedBound.isEmpty()) {
            box.extend(m_bufferedBound._min);
            box.extend(m_bufferedBound._max);
        }
        return true;
    }
    // Unbuffered vertices are walked one by one from the array.
    for (int i = 0; i < m_vertexCount; ++i) {
        const float* v = vertex(i);
        box.extend(Math::igVec3f(v[0], v[1], v[2]));
    }
    return true;
}

}  // namespace Gap::Attrs
