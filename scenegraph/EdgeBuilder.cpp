#include "scenegraph/EdgeBuilder.h"

#include <algorithm>
#include <vector>

#include "platform/mfc/FreshPages.h"
#include "scenegraph/Conversions.h"
#include "scenegraph/engine/GeometryAttr.h"
#include "support/ParallelChunks.h"
#include "topology/Edge.h"
#include "topology/Vertex.h"

namespace zephyron::graphics {

using Gap::Core::igRef;

namespace {

// Edges a thread is worth starting for.
constexpr size_t kEdgeBuildChunkEdges = 16384;

bool EdgeBuildTakes(const CEdge* edge)
{
    return edge && edge->GetStart() && edge->GetEnd();
}

Gap::zephyron::EdgeProperty EdgeBuildKey(const CEdge& edge)
{
    Gap::zephyron::PolylineProperty element;
    GetElementProperty(&edge, &element);
    Gap::zephyron::EdgeProperty key;
    key.material = element.material;
    key.layer = element.layer;
    key.hidden = element.hidden;
    key.selected = element.selected;
    key.soft = edge.IsSoft(nullptr) ? 1 : 0;
    return key;
}

}  // namespace

void EdgeBuilder::AddEdge(CEdge* edge)
{
    if (EdgeBuildTakes(edge))
        Insert(EdgeBuildKey(*edge), edge);
}

void EdgeBuilder::AddEdges(const std::vector<CEdge*>& edges)
{
    m_edgeCount += static_cast<int>(AppendByKeys<CEdge, Gap::zephyron::EdgeProperty, Gap::zephyron::CompareEdgeProperty>(
        edges, kEdgeBuildChunkEdges, EdgeBuildTakes, EdgeBuildKey, [this](const Gap::zephyron::EdgeProperty& key) {
            igRef<Gap::zephyron::EdgeList>& list = m_edges[key];
            if (!list)
                list = Gap::zephyron::EdgeList::_instantiate();
            return list.get();
        }));
}

void EdgeBuilder::Insert(const Gap::zephyron::EdgeProperty& key, CEdge* edge)
{
    // Edges in a row mostly share their key: the last key's list is kept at hand.
    const Gap::zephyron::CompareEdgeProperty less;
    if (!m_last || less(key, m_lastKey) || less(m_lastKey, key)) {
        igRef<Gap::zephyron::EdgeList>& list = m_edges[key];
        if (!list)
            list = Gap::zephyron::EdgeList::_instantiate();
        m_last = list.get();
        m_lastKey = key;
    }
    m_last->append(edge);
    ++m_edgeCount;
}

igRef<Gap::Sg::igNode> EdgeBuilder::Build()
{
    igRef<Gap::Sg::igGroup> result = Gap::Sg::igGroup::_instantiate();
    const bool displayList = UseDisplayList(m_component);
    for (const auto& entry : m_edges) {
        // Named apart rather than bound, as the chunk workers below capture the list.
        const auto& key = entry.first;
        const auto& edges = entry.second;
        igRef<Gap::zephyron::EdgeGroup> group = Gap::zephyron::EdgeGroup::_instantiateFromPool();
        group->setProperty(key);
        // The list is kept with the group: not the room its appending doubled to.
        edges->trim();
        group->setEdgeList(edges.get());

        const int n = edges->getCount();
        // Made whole here and handed to the geometry: megabytes of fresh memory for a large
        // group, whose pages are mapped at once rather than a fault each.
        const auto count = static_cast<size_t>(n);
        std::vector<float> points;
        AssignOnFreshPages(points, 6 * count, 0.0f);
        // Runs of edges side by side, each into its own part of the array and a bound of its own.
        std::vector<Gap::Math::igAABox> bounds(static_cast<size_t>(orbisk::utils::ChunkCount(count, kEdgeBuildChunkEdges)));
        float* const data = points.data();
        orbisk::utils::ForEachChunk(count, kEdgeBuildChunkEdges, [&](int chunk, size_t begin, size_t end) {
            Gap::Math::igAABox& part = bounds[static_cast<size_t>(chunk)];
            float* out = data + 6 * begin;
            for (size_t i = begin; i < end; ++i) {
                const CEdge* edge = edges->get(static_cast<int>(i));
                for (const CVertex* vertex : {edge->GetStart(), edge->GetEnd()}) {
                    const auto& p = vertex->GetPosition();
                    const Gap::Math::igVec3f point = MakeVec3f(p.x, p.y, p.z);
                    part.extend(point);
                    *out++ = point[0];
                    *out++ = point[1];
                    *out++ = point[2];
                }
            }
        });
        Gap::Math::igAABox bound;
        for (const Gap::Math::igAABox& part : bounds)
            bound.extend(part);
        igRef<Gap::Attrs::igGeometryAttr> lines = Gap::Attrs::igGeometryAttr::_instantiate();
        lines->adopt(Gap::Gfx::igVertexFormat::positions(), std::move(points), &bound);
        lines->setPrimitives(Gap::Attrs::kPrimitiveLines, n);
        // Drawn from a GL buffer, by the group and by the edge shaders' batches over it, rather than
        // copied by GL at every draw, and kept only there.
        lines->setStatic(!displayList);

        igRef<Gap::zephyron::GeometryShader> geometry = Gap::zephyron::GeometryShader::_instantiateFromPool();
        if (displayList)
            geometry->setFlag(Gap::Sg::igNode::kDisplayListFlag);
        geometry->addAttr(lines.get());
        geometry->setBound(&bound);
        group->appendChild(geometry.get());
        result->appendChild(group.get());
    }
    return result;
}

}  // namespace zephyron::graphics
