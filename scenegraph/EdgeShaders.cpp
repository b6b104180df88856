#include "scenegraph/EdgeShaders.h"

#include <algorithm>
#include <cmath>

#include "database/DrawingElement.h"
#include "database/Layer.h"
#include "model/ZephyronModel.h"
#include "platform/mfc/FreshPages.h"
#include "scenegraph/Conversions.h"
#include "scenegraph/engine/Traversal.h"
#include "scenegraph/ext/ExtAttrs.h"
#include "scenegraph/ext/Shading.h"
#include "settings/RenderingOptions.h"
#include "settings/ZphCS.h"
#include "support/ParallelChunks.h"
#include "support/SystemQueries.h"
#include "topology/Curve.h"
#include "topology/Edge.h"
#include "topology/EdgeUse.h"
#include "topology/Face.h"
#include "topology/Vertex.h"

namespace zephyron::graphics {

namespace Attrs = Gap::Attrs;
namespace Ext = Gap::zephyron;
namespace Sg = Gap::Sg;
using Gap::Math::igAABox;
using Gap::Math::igMatrix44f;
using Gap::Math::igVec3f;
using Factory = SceneAttributeFactory;

namespace {

// cos 45 degrees: edges closer than this to the line of sight are not extended, and only edges
// further than this from an edge's direction make a corner it extends past.
constexpr float kEdgesCos45 = 0.7071067811f;
// The square of the model tolerance (0.001): a direction this close to an axis runs along it.
constexpr float kEdgesAxisTolerance = 1e-6f;
constexpr float kEdgesBackAlpha = 0.25f;
constexpr int kEdgesStrokeKind = 1;
// How many edges ahead their objects are fetched.
constexpr int kEdgesPrefetch = 16;
// Edges a thread is worth starting for.
constexpr size_t kEdgesChunkEdges = 8192;

igVec3f EdgesPoint(const CVertex* vertex)
{
    const auto& p = vertex->GetPosition();
    return MakeVec3f(p.x, p.y, p.z);
}

// The colour of a group's lines in its material: its layer's when colouring by layer, else its
// own, else the one inherited on the stack; null when none has a colour.
Attrs::igColorAttr* EdgesMaterialColor(SceneAttributeFactory& attributes, const CRenderingOptions* settings,
                                       const Ext::EdgeProperty& key, Attrs::igAttrStackManager* stacks)
{
    CMaterial* material = settings && settings->IsColorByLayer()
                              ? (key.layer ? key.layer->GetMaterial() : nullptr)
                              : key.material;
    Ext::MaterialAttr* bundle =
        material ? attributes.GetMaterial(material) : stacks->top<Ext::MaterialAttr>();
    return bundle ? bundle->getColor() : nullptr;
}

Attrs::igColorAttr* EdgesBatchColor(SceneAttributeFactory& attributes, const CRenderingOptions* settings,
                                    const Ext::EdgeProperty& key, Attrs::igAttrStackManager* stacks, int slot)
{
    if (slot >= 0)
        return attributes.GetColor(slot);
    Attrs::igColorAttr* color = EdgesMaterialColor(attributes, settings, key, stacks);
    return color ? color : attributes.GetColor(Factory::kEdgeColor);
}

// The group's lines as the builder made them, two points of three floats an edge in list order;
// null when the group holds no such lines.
Attrs::igGeometryAttr* EdgesGroupLines(const Ext::EdgeGroup& group)
{
    const auto* lines = group.getChildCount() == 1 ? Gap::Core::igDynamicCast<Sg::igGeometry>(group.getChild(0))
                                                   : nullptr;
    auto* attr = lines && lines->getAttrCount() == 1
                     ? Gap::Core::igDynamicCast<Attrs::igGeometryAttr>(lines->getAttr(0))
                     : nullptr;
    const Ext::EdgeList* edges = group.getEdgeList();
    if (!attr || !edges || attr->getStrideFloats() != 3 || attr->getVertexCount() != 2 * edges->getCount() ||
        attr->getMirrorSource() || attr->getSharedSource())
        return nullptr;
    return attr;
}

// Draws every batch that holds lines, as one geometry each, with the attributes that addStyle
// appends to the group's list for its key.
template <class AddStyle>
void DrawEdgeBatches(const EdgeBatches& batches, Ext::EdgeGroup* group, Sg::igTraversal* traversal,
                     AddStyle addStyle)
{
    Attrs::igAttrStackManager* stacks = traversal->getAttrStackManager();
    Attrs::igAttrList* list = group->getAttrList();
    // The group's own bound holds its lines; extensions and jitter reach a few pixels past it,
    // which only matters for culling, and the group was not culled.
    const igAABox* bound = group->getBound();
    auto draw = [&](const EdgeStyleKey& key, const EdgeBatches::Batch& batch, Ext::GeometryShader* node) {
        node->setBound(bound);
        const int first = list->getCount();
        addStyle(key, batch, list);
        PushAttrs(stacks, list, first);
        traversal->dispatch(node);
        PopAttrs(stacks, list, first);
        list->truncate(first);
    };
    for (const auto& [key, batch] : batches.GetBatches()) {
        if (batch.node) {
            // The array is the node's capacity; the lines take its first points.
            batch.lines->setPrimitives(Attrs::kPrimitiveLines, batch.points / 2);
            draw(key, batch, batch.node);
        }
        if (batch.edgeNode) {
            // Only the indices written count, so that none left from another group is checked.
            if (!batch.edgeRuns)
                batch.edgeIndices->setCount(batch.edgePoints);
            batch.edgeLines->setPrimitives(Attrs::kPrimitiveLines, batch.edgePoints / 2);
            draw(key, batch, batch.edgeNode);
        }
    }
}

}  // namespace

// Batches -----------------------------------------------------------------------------------------

void EdgeBatches::NextFrame()
{
    m_used = 0;
    m_edgesUsed = 0;
    Clear();
}

void EdgeBatches::Clear(int expectedPoints, Attrs::igGeometryAttr* groupLines)
{
    for (auto& [key, batch] : m_batches)
        batch = Batch();
    m_expectedPoints = expectedPoints;
    m_groupLines = groupLines;
}

bool EdgeBatches::Reserve(Batch& batch, int points)
{
    // The most points an array of one node may hold, far beyond any model's edges.
    constexpr int64_t kMaxPoints = 1 << 28;
    constexpr int64_t kFirstPoints = 1024;
    if (batch.node && batch.points + int64_t{points} <= batch.capacity)
        return true;
    if (!batch.node) {
        if (m_used == m_nodes.size()) {
            Node node;
            node.node = Ext::GeometryShader::_instantiateFromPool();
            node.lines = Attrs::igGeometryAttr::_instantiate();
            node.color = Attrs::igColorAttr::_instantiate();
            node.node->addAttr(node.lines.get());
            m_nodes.push_back(std::move(node));
        }
        const Node& node = m_nodes[m_used++];
        batch.node = node.node.get();
        batch.lines = node.lines.get();
        batch.color = node.color.get();
        batch.data = batch.lines->getData();
        batch.capacity = batch.lines->getVertexCount();
        batch.points = 0;
        if (batch.capacity >= points)
            return true;
    }
    // A node grows with what its batches hold, never past the group's edges: most edges of a
    // large group fall in one style or in none (soft edges that are no profile), and sizing every
    // node for all of them kept arrays far larger than anything drawn. The nodes keep their room
    // from frame to frame, so the growing stops once the first frames have sized them.
    const int64_t needed = batch.points + int64_t{points};
    const int64_t limit =
        m_expectedPoints > 0 ? std::max(std::min<int64_t>(m_expectedPoints, kMaxPoints), needed) : kMaxPoints;
    int64_t capacity = batch.capacity;
    while (capacity < needed)
        capacity = std::max(2 * capacity, kFirstPoints);
    capacity = std::min(capacity, limit);
    if (capacity < needed)
        return false;
    // Growing the array clears it: the points wait aside meanwhile.
    m_moving.assign(batch.data, batch.data + 3 * static_cast<size_t>(batch.points));
    batch.lines->configure(Gap::Gfx::igVertexFormat::positions(), static_cast<int>(capacity));
    batch.data = batch.lines->getData();
    batch.capacity = static_cast<int>(capacity);
    std::copy(m_moving.begin(), m_moving.end(), batch.data);
    return true;
}

EdgeBatches::Batch& EdgeBatches::BatchOf(const EdgeStyleKey& key)
{
    if (!m_last || key != m_lastKey) {
        m_last = &m_batches[key];
        m_lastKey = key;
    }
    return *m_last;
}

bool EdgeBatches::ReserveEdge(Batch& batch)
{
    if (!batch.edgeNode) {
        if (m_edgesUsed == m_edgeNodes.size()) {
            EdgeNode node;
            node.node = Ext::GeometryShader::_instantiateFromPool();
            node.lines = Attrs::igGeometryAttr::_instantiate();
            node.indices = Gap::Gfx::igIndexArray::_instantiate();
            node.node->addAttr(node.lines.get());
            m_edgeNodes.push_back(std::move(node));
        }
        const EdgeNode& node = m_edgeNodes[m_edgesUsed++];
        if (!node.lines->share(m_groupLines))
            return false;
        node.lines->setIndexArray(nullptr);
        node.lines->clearRuns();
        batch.edgeNode = node.node.get();
        batch.edgeLines = node.lines.get();
        batch.edgeIndices = node.indices.get();
        batch.edgePoints = 0;
        batch.edgeRuns = true;
    }
    return batch.edgeRuns || GrowEdgeIndices(batch, batch.edgePoints + 2);
}

bool EdgeBatches::GrowEdgeIndices(Batch& batch, int points)
{
    constexpr int kMaxPoints = 1 << 28;
    constexpr int kFirstPoints = 1024;
    const int count = batch.edgeIndices->getCount();
    if (points <= count)
        return true;
    if (points > kMaxPoints)
        return false;
    // As the copied points grow; the indices keep their room from frame to frame, whatever count
    // a frame left them.
    const int limit = m_expectedPoints > 0 ? std::max(std::min(m_expectedPoints, kMaxPoints), points) : kMaxPoints;
    int room = count;
    while (room < points)
        room = std::max(2 * room, kFirstPoints);
    batch.edgeIndices->setCount(std::min(room, limit));
    return true;
}

void EdgeBatches::IndexRuns(Batch& batch)
{
    if (!GrowEdgeIndices(batch, batch.edgePoints))
        return;
    Attrs::igGeometryAttr* lines = batch.edgeLines;
    uint32_t* out = batch.edgeIndices->data();
    for (int run = 0; run < lines->getRunCount(); ++run) {
        for (int k = 0; k < lines->getRunLength(run); ++k)
            *out++ = static_cast<uint32_t>(lines->getRunFirst(run) + k);
    }
    lines->clearRuns();
    lines->setIndexArray(batch.edgeIndices);
    batch.edgeRuns = false;
}

void EdgeBatches::AddEdge(const EdgeStyleKey& key, int edge, const igVec3f& a, const igVec3f& b)
{
    if (!m_groupLines || edge < 0) {
        AddSegment(key, a, b);
        return;
    }
    AddEdges(BatchOf(key), edge, 1);
}

void EdgeBatches::AddEdges(Batch& batch, int first, int count)
{
    if (count <= 0 || !ReserveEdge(batch))
        return;
    if (batch.edgeRuns) {
        batch.edgeLines->addRun(2 * first, 2);
        batch.edgePoints += 2;
        // Edges of a style that alternate with other styles' make a run each: past a run for
        // every eight edges, indices take less room and GL fewer calls. The edges after the first
        // only lengthen its run, which never tips the balance.
        constexpr int kFewRuns = 1024;
        const int runs = batch.edgeLines->getRunCount();
        if (runs > kFewRuns && 8 * runs > batch.edgePoints / 2)
            IndexRuns(batch);
        if (batch.edgeRuns) {
            if (count > 1) {
                batch.edgeLines->addRun(2 * first + 2, 2 * (count - 1));
                batch.edgePoints += 2 * (count - 1);
            }
            return;
        }
        ++first;
        --count;
    }
    if (count <= 0)
        return;
    if (!GrowEdgeIndices(batch, batch.edgePoints + 2 * count)) {
        // Past the most a node holds: as many edges as fit, one at a time.
        for (int k = 0; k < count && GrowEdgeIndices(batch, batch.edgePoints + 2); ++k) {
            uint32_t* out = batch.edgeIndices->data() + batch.edgePoints;
            out[0] = 2 * static_cast<uint32_t>(first + k);
            out[1] = out[0] + 1;
            batch.edgePoints += 2;
        }
        return;
    }
    uint32_t* out = batch.edgeIndices->data() + batch.edgePoints;
    for (int k = 0; k < count; ++k) {
        out[0] = 2 * static_cast<uint32_t>(first + k);
        out[1] = out[0] + 1;
        out += 2;
    }
    batch.edgePoints += 2 * count;
}

void EdgeBatches::AddSegment(const EdgeStyleKey& key, const igVec3f& a, const igVec3f& b)
{
    Batch& batch = BatchOf(key);
    if (!Reserve(batch))
        return;
    float* out = batch.data + 3 * static_cast<size_t>(batch.points);
    out[0] = a[0];
    out[1] = a[1];
    out[2] = a[2];
    out[3] = b[0];
    out[4] = b[1];
    out[5] = b[2];
    batch.points += 2;
}

void EdgeBatches::Join(const Part& part)
{
    for (const Part::First& first : part.m_firsts) {
        const Part::Style& style = part.m_styles[first.style];
        Batch& batch = BatchOf(style.key);
        if (first.edges) {
            if (!m_groupLines)
                continue;
            for (size_t k = 0; k + 1 < style.runs.size(); k += 2)
                AddEdges(batch, style.runs[k], style.runs[k + 1]);
            continue;
        }
        const auto points = static_cast<int>(style.points.size() / 3);
        if (Reserve(batch, points)) {
            std::copy(style.points.begin(), style.points.end(),
                      batch.data + 3 * static_cast<size_t>(batch.points));
            batch.points += points;
            continue;
        }
        // Past the most a node holds: as many segments as fit, as one pass adds them.
        for (size_t k = 0; k + 6 <= style.points.size() && Reserve(batch); k += 6) {
            std::copy_n(style.points.begin() + static_cast<std::ptrdiff_t>(k), 6,
                        batch.data + 3 * static_cast<size_t>(batch.points));
            batch.points += 2;
        }
    }
}

void EdgeBatches::Part::Clear(bool byIndex)
{
    for (size_t i = 0; i < m_styleCount; ++i) {
        m_styles[i].points.clear();
        m_styles[i].runs.clear();
    }
    m_styleCount = 0;
    m_firsts.clear();
    m_last = nullptr;
    m_byIndex = byIndex;
}

EdgeBatches::Part::Style& EdgeBatches::Part::StyleOf(const EdgeStyleKey& key)
{
    if (m_last && m_last->key == key)
        return *m_last;
    // A group's edges fall in a few styles: looked for one by one.
    for (size_t i = 0; i < m_styleCount; ++i) {
        if (m_styles[i].key == key) {
            m_last = &m_styles[i];
            return *m_last;
        }
    }
    if (m_styleCount == m_styles.size())
        m_styles.emplace_back();
    m_last = &m_styles[m_styleCount++];
    m_last->key = key;
    return *m_last;
}

void EdgeBatches::Part::AddSegment(const EdgeStyleKey& key, const igVec3f& a, const igVec3f& b)
{
    Style& style = StyleOf(key);
    if (style.points.empty())
        m_firsts.push_back({static_cast<uint32_t>(&style - m_styles.data()), false});
    style.points.insert(style.points.end(), {a[0], a[1], a[2], b[0], b[1], b[2]});
}

void EdgeBatches::Part::AddEdge(const EdgeStyleKey& key, int edge, const igVec3f& a, const igVec3f& b)
{
    if (!m_byIndex || edge < 0) {
        AddSegment(key, a, b);
        return;
    }
    Style& style = StyleOf(key);
    if (style.runs.empty()) {
        m_firsts.push_back({static_cast<uint32_t>(&style - m_styles.data()), true});
    } else if (style.runs[style.runs.size() - 2] + style.runs.back() == edge) {
        ++style.runs.back();
        return;
    }
    style.runs.push_back(edge);
    style.runs.push_back(1);
}

int EdgeBatches::GetPointCount(const EdgeStyleKey& key) const
{
    auto found = m_batches.find(key);
    return found == m_batches.end() ? 0 : found->second.points + found->second.edgePoints;
}

// View --------------------------------------------------------------------------------------------

bool EdgeView::Build(Sg::igTraversal* t, const ShaderContext& context)
{
    traversal = Gap::Core::igDynamicCast<Sg::igCommonTraversal>(t);
    model = context.model;
    settings = context.settings;
    if (!traversal || !model || !settings || !traversal->getAttrStackManager())
        return false;
    modelView = traversal->getModelViewMatrix();
    if (!inverseModelView.invert(modelView))
        return false;
    projection = traversal->getProjectionMatrix();
    composite.multiply(modelView, projection);
    igMatrix44f inverseView;
    if (!inverseView.invert(traversal->getViewMatrix()))
        inverseView.makeIdentity();
    modelToWorld.multiply(modelView, inverseView);
    viewportWidth = traversal->getViewportWidth();
    viewportHeight = traversal->getViewportHeight();
    pixelSizeScale = Ext::PixelSizeScale::GetValue(t);
    pixelToModelScale = traversal->getPixelToModelScale();
    perspective = Gap::Math::igAlmostEqualf(projection(3, 3), 0.0f);

    const float w = inverseModelView(3, 3);
    eye = inverseModelView.getTranslation();
    if (std::fabs(w - 1.0f) > 0.001f && w != 0.0f)
        eye *= 1.0f / w;
    viewDirection = -igVec3f(inverseModelView(2, 0), inverseModelView(2, 1), inverseModelView(2, 2));

    const CZphCS* drawingAxes = model->GetDrawingAxes();
    for (int i = 0; i < 3; ++i) {
        if (drawingAxes) {
            const auto& axis = drawingAxes->GetAxis(i);
            axes[i] = MakeVec3f(axis.x, axis.y, axis.z);
        } else {
            axes[i] = igVec3f(i == 0, i == 1, i == 2);
        }
    }
    return true;
}

float EdgeView::Pixels(float n, const igVec3f& point) const
{
    return Sg::igCommonTraversal::computeModelSpaceDiameter(modelView, pixelToModelScale, perspective, point,
                                                            n * pixelSizeScale);
}

igVec3f EdgeView::Screen(const igVec3f& point) const
{
    const igVec3f clip = point.transformPoint(composite);
    const float halfWidth = 0.5f * static_cast<float>(viewportWidth);
    const float halfHeight = 0.5f * static_cast<float>(viewportHeight);
    return {clip[0] * halfWidth + halfWidth, clip[1] * halfHeight + halfHeight, clip[2] * 0.5f + 0.5f};
}

float EdgeView::Depth(const igVec3f& point) const
{
    // Linear in the distance e, 0 at the near plane and 1 at the far one, from the projection's
    // depth terms.
    const float e = point.transformPoint(modelView).length();
    const float a = projection(2, 2);
    const float b = projection(3, 2);
    if (perspective) {
        if (b == 0.0f)
            return 0.0f;
        const float c = (a + 1.0f) / 2.0f;
        return c + ((1.0f - a) / 2.0f * 2.0f * e * c) / b;
    }
    return (b + 1.0f) / 2.0f - a * e / 2.0f;
}

igVec3f EdgeView::SightAt(const igVec3f& point) const
{
    return perspective ? eye - point : viewDirection;
}

int EdgeView::AxisColorSlot(const igVec3f& direction) const
{
    // Unit length, so that the tolerance is one of angle: a short diagonal edge is no more an axis
    // edge than a long one.
    igVec3f world = direction.transformVector(modelToWorld);
    if (world.normalize() == 0.0f)
        return Factory::kEdgeColor;
    for (int i = 0; i < 3; ++i) {
        if (world.cross(axes[i]).lengthSquared() < kEdgesAxisTolerance)
            return Factory::kRedAxisColor + i;
    }
    return Factory::kEdgeColor;
}

// Facings ----------------------------------------------------------------------------------------

void EdgeFacing::SetNormal(int face, const igVec3f& normal)
{
    for (int i = 0; i < 3; ++i)
        normals[face][i] = static_cast<int16_t>(std::lround(std::clamp(normal[i], -1.0f, 1.0f) * 32767.0f));
}

igVec3f EdgeFacing::GetNormal(int face) const
{
    constexpr float kStep = 1.0f / 32767.0f;
    return igVec3f(normals[face][0] * kStep, normals[face][1] * kStep, normals[face][2] * kStep);
}

EdgeFacing EdgeFacing::Of(const CEdge* edge)
{
    EdgeFacing facing;
    const CEdgeUse* first = edge->GetFirstUse();
    const CEdgeUse* second = first ? first->GetPartner() : nullptr;
    if (!second || second == first)
        return facing;
    if (second->GetPartner() != first) {
        facing.kind = kOther;
        return facing;
    }
    int faces = 0;
    for (const CEdgeUse* use : {first, second}) {
        const CFace* face = As<CFace>(use->GetFace());
        if (!face)
            continue;
        const auto& n = face->GetPlane().GetNormal();
        const igVec3f normal = MakeVec3f(n.x, n.y, n.z);
        facing.SetNormal(faces++, use->IsReversed() ? -normal : normal);
    }
    // With one face the line of sight cannot meet faces from both sides.
    facing.kind = faces == 2 ? kTwoFaces : kOpen;
    return facing;
}

bool EdgeFacing::IsProfileFor(const CEdge* edge, const igVec3f& sight) const
{
    if (kind == kOpen)
        return true;
    // As the edge's own test: faces seen edge-on, within the tolerance, count for neither side.
    const float limit = sight.lengthSquared() * 1e-6f;
    if (kind == kOther || limit == 0.0f)
        return edge->IsSilhouetteFor(CEdge::CVector3d(sight[0], sight[1], sight[2]));
    const float a = sight.dot(GetNormal(0));
    const float b = sight.dot(GetNormal(1));
    return !(a * a >= limit && b * b >= limit && (a > 0.0f) != (b > 0.0f));
}

// Simple ------------------------------------------------------------------------------------------

bool EdgeShaderSimple::IsDrawn(const Ext::EdgeProperty& key, Attrs::igAttrStackManager* stacks) const
{
    if (key.selected)
        return true;
    const CRenderingOptions* settings = m_context.settings;
    if (!settings || settings->GetEdgeDisplay() == 0)
        return false;
    if (key.soft && !settings->IsHiddenGeometryShown())
        return false;
    return IsElementVisible(m_context, stacks, key.layer, key.hidden != 0);
}

int EdgeShaderSimple::Shade(Sg::igNode* node, Sg::igTraversal* traversal)
{
    auto* group = Gap::Core::igDynamicCast<Ext::EdgeGroup>(node);
    if (!IsEnabled() || !group || !traversal)
        return 0;
    Attrs::igAttrStackManager* stacks = traversal->getAttrStackManager();
    const Ext::EdgeProperty& key = group->getProperty();
    if (!IsDrawn(key, stacks))
        return 0;
    Attrs::igAttrList* list = group->getAttrList();
    AddColor(key, traversal, list);
    AddStipple(key, traversal, list);
    if (key.selected)
        AppendAttr(list, m_attributes.GetLineWidth(2));
    PushAttrs(stacks, list);
    const int result = Sg::igTraverseGroup(traversal, node);
    PopAttrs(stacks, list);
    list->removeAll();
    return result;
}

void EdgeShaderSimple::AddColor(const Ext::EdgeProperty& key, Sg::igTraversal* traversal,
                                Attrs::igAttrList* list)
{
    if (key.selected) {
        AppendAttr(list, m_attributes.GetColor(Factory::kSelectedColor));
        return;
    }
    const CRenderingOptions* settings = m_context.settings;
    if (!settings || settings->GetEdgeColorMode() != 0) {
        AppendAttr(list, m_attributes.GetColor(Factory::kEdgeColor));
        return;
    }
    CMaterial* material =
        settings->IsColorByLayer() ? (key.layer ? key.layer->GetMaterial() : nullptr) : key.material;
    Ext::MaterialAttr* bundle = material ? m_attributes.GetMaterial(material)
                                         : traversal->getAttrStackManager()->top<Ext::MaterialAttr>();
    if (!bundle) {
        AppendAttr(list, m_attributes.GetColor(Factory::kEdgeColor));
        return;
    }
    AppendAttr(list, bundle->getColor());
}

void EdgeShaderSimple::AddStipple(const Ext::EdgeProperty& key, Sg::igTraversal*, Attrs::igAttrList* list)
{
    if (!key.hidden && !key.soft)
        return;
    AppendAttr(list, m_attributes.GetLineStipple(key.hidden ? 1 : 0));
    AppendAttr(list, m_attributes.GetStateAttr(Factory::kLineStippleState, true));
}

// Back edges --------------------------------------------------------------------------------------

int EdgeShaderBackEdges::Shade(Sg::igNode* node, Sg::igTraversal* traversal)
{
    auto* group = Gap::Core::igDynamicCast<Ext::EdgeGroup>(node);
    if (!IsEnabled() || !group || !traversal || !group->getEdgeList())
        return 0;
    Attrs::igAttrStackManager* stacks = traversal->getAttrStackManager();
    const Ext::EdgeProperty& property = group->getProperty();
    EdgeView view;
    if (!IsDrawn(property, stacks) || !view.Build(traversal, m_context))
        return 0;

    const int colorMode = view.settings->GetEdgeColorMode();
    m_batches.Clear(2 * group->getEdgeList()->getCount());
    for (const CEdge* edge : *group->getEdgeList()) {
        if (!edge || !edge->GetStart() || !edge->GetEnd())
            continue;
        const igVec3f start = EdgesPoint(edge->GetStart());
        const igVec3f end = EdgesPoint(edge->GetEnd());
        int slot = Factory::kEdgeColor;
        if (edge->IsSelected())
            slot = Factory::kSelectedColor;
        else if (colorMode == 0)
            slot = -1;
        else if (colorMode == 2)
            slot = view.AxisColorSlot(end - start);
        m_batches.AddSegment({slot, -1, 1}, start, end);
    }

    DrawEdgeBatches(m_batches, group, traversal,
                    [&](const EdgeStyleKey& key, const EdgeBatches::Batch& batch, Attrs::igAttrList* list) {
                        // Dimmed in a colour of its own: the shared one is also drawn opaque, by the
                        // faces drawn in less detail among others.
                        Attrs::igColorAttr* shared =
                            EdgesBatchColor(m_attributes, view.settings, property, stacks, key.color);
                        if (!shared)
                            return;
                        batch.color->setColor(shared->getColor());
                        batch.color->setAlpha(kEdgesBackAlpha);
                        AppendAttr(list, batch.color);
                    });
    return 0;
}

// Fancy -------------------------------------------------------------------------------------------

bool EdgeShaderFancy::IsDrawn(const Ext::EdgeProperty& key, Attrs::igAttrStackManager* stacks) const
{
    const Effects& effects = m_effects;
    // Strokes draw the plain edges themselves, elsewhere.
    if (effects.strokes && !key.hidden && !key.soft)
        return false;
    if (key.selected)
        return true;
    if (!effects.edgesShown && !effects.profilesShown)
        return false;
    if (key.soft && !effects.hiddenShown && !effects.profilesShown)
        return false;
    return IsElementVisible(m_context, stacks, key.layer, key.hidden != 0);
}

void EdgeShaderFancy::ReadEffects()
{
    const CRenderingOptions& settings = *m_context.settings;
    Effects& effects = m_effects;
    effects.edgesShown = settings.GetEdgeDisplay() != 0;
    effects.profilesShown = settings.GetProfiles();
    effects.hiddenShown = settings.IsHiddenGeometryShown();
    effects.hideSoftEdges = settings.GetHideSoftEdges();
    effects.strokes = settings.GetEdgeKind() == kEdgesStrokeKind;
    effects.profileWidth = settings.GetProfileWidth();
    effects.extensionLength = settings.GetExtension() ? settings.GetExtensionLength() : 0;
    effects.depthCueWidth = settings.GetDepthCue() ? settings.GetDepthCueWidth() : 0;
    effects.endpointLength = settings.GetEndpoints() ? settings.GetEndpointLength() : 0;
    effects.jitter = settings.GetJitter();
    effects.colorMode = settings.GetEdgeColorMode();
}

void EdgeShaderFancy::PrepareShadersForTraversal()
{
    m_batches.NextFrame();
    std::erase_if(m_lists, [](const auto& entry) { return entry.second.edges->getRefCount() == 1; });
}

const std::vector<EdgeShaderFancy::CachedEdge>& EdgeShaderFancy::CacheOf(Ext::EdgeList* edges)
{
    ListCache& entry = m_lists[edges];
    if (!entry.edges || entry.cached.size() != static_cast<size_t>(edges->getCount())) {
        entry.edges = edges;
        AssignOnFreshPages(entry.cached, static_cast<size_t>(edges->getCount()), CachedEdge());
        // The facings only read the edges and their faces: runs of edges are done side by side.
        orbisk::utils::ForEachChunk(entry.cached.size(), kEdgesChunkEdges, [&](int, size_t begin, size_t end) {
            for (size_t i = begin; i < end; ++i) {
                const CEdge* edge = edges->get(static_cast<int>(i));
                CachedEdge& cached = entry.cached[i];
                if (!edge || !edge->GetStart() || !edge->GetEnd())
                    continue;
                cached.facing = EdgeFacing::Of(edge);
                cached.drawn = true;
            }
        });
    }
    return entry.cached;
}

int EdgeShaderFancy::Shade(Sg::igNode* node, Sg::igTraversal* traversal)
{
    auto* group = Gap::Core::igDynamicCast<Ext::EdgeGroup>(node);
    if (!IsEnabled() || !group || !traversal || !group->getEdgeList() || !m_context.settings)
        return 0;
    Attrs::igAttrStackManager* stacks = traversal->getAttrStackManager();
    const Ext::EdgeProperty& property = group->getProperty();
    ReadEffects();
    if (!IsDrawn(property, stacks) || !m_view.Build(traversal, m_context))
        return 0;

    Ext::EdgeList* edges = group->getEdgeList();
    const std::vector<CachedEdge>& cached = CacheOf(edges);
    const int count = edges->getCount();
    if (m_effects.profilesShown)
        FindProfiles(*edges, cached);
    Attrs::igGeometryAttr* lines = EdgesGroupLines(*group);
    m_batches.Clear(2 * count, lines);
    // Runs of edges are gathered side by side, each reading only the edges and the view, and
    // joined in order. Jitter draws from one sequence of random numbers in the order of the
    // edges: its groups are gathered in one run.
    const auto edgeCount = static_cast<size_t>(count);
    const size_t minimum = m_effects.jitter ? std::max<size_t>(edgeCount, 1) : kEdgesChunkEdges;
    const auto runs = static_cast<size_t>(orbisk::utils::ChunkCount(edgeCount, minimum));
    if (m_parts.size() < runs)
        m_parts.resize(runs);
    orbisk::utils::ForEachChunk(edgeCount, minimum, [&](int run, size_t begin, size_t end) {
        AddEdges(*edges, cached, lines != nullptr, begin, end, m_parts[static_cast<size_t>(run)]);
    });
    for (size_t run = 0; run < runs && edgeCount > 0; ++run)
        m_batches.Join(m_parts[run]);

    DrawEdgeBatches(
        m_batches, group, traversal,
        [&](const EdgeStyleKey& key, const EdgeBatches::Batch&, Attrs::igAttrList* list) {
            AppendAttr(list, EdgesBatchColor(m_attributes, m_view.settings, property, stacks, key.color));
            if (key.stipple != -1) {
                AppendAttr(list, m_attributes.GetLineStipple(key.stipple));
                AppendAttr(list, m_attributes.GetStateAttr(Factory::kLineStippleState, true));
            }
            int width = key.width;
            if (property.selected && width < 2)
                width = 2;
            if (width > 1)
                AppendAttr(list, m_attributes.GetLineWidth(width));
        });
    return 0;
}

int EdgeShaderFancy::ColorSlot(const CEdge* edge, const igVec3f& start, const igVec3f& end) const
{
    if (edge->IsSelected())
        return Factory::kSelectedColor;
    switch (m_effects.colorMode) {
        case 0: return -1;
        case 2: return m_view.AxisColorSlot(end - start);
        default: return Factory::kEdgeColor;
    }
}

void EdgeShaderFancy::FindProfiles(const Ext::EdgeList& edges, const std::vector<CachedEdge>& cached)
{
    // Each test reads only the edge, its faces and the view: runs of edges are tested side by side.
    m_profiles.assign(cached.size(), 0);
    orbisk::utils::ForEachChunk(cached.size(), kEdgesChunkEdges, [&](int, size_t begin, size_t end) {
        for (size_t i = begin; i < end; ++i) {
            if (!cached[i].drawn)
                continue;
            const CEdge* edge = edges.get(static_cast<int>(i));
            const igVec3f middle = (EdgesPoint(edge->GetStart()) + EdgesPoint(edge->GetEnd())) * 0.5f;
            m_profiles[i] = cached[i].facing.IsProfileFor(edge, m_view.SightAt(middle)) ? 1 : 0;
        }
    });
}

void EdgeShaderFancy::AddEdges(const Ext::EdgeList& edges, const std::vector<CachedEdge>& cached, bool lines,
                               size_t begin, size_t end, EdgeBatches::Part& out) const
{
    out.Clear(lines);
    for (size_t i = begin; i < end; ++i) {
        // The edges' flags are read live, one edge object each: asked for ahead, they arrive while
        // the edges before them are worked on.
        if (i + kEdgesPrefetch < end)
            __builtin_prefetch(edges.get(static_cast<int>(i + kEdgesPrefetch)));
        if (!cached[i].drawn)
            continue;
        const CEdge* edge = edges.get(static_cast<int>(i));
        const bool profile = m_effects.profilesShown && m_profiles[i] != 0;
        // Edge i is points 2i and 2i + 1 of the group's lines, which the builder made from its
        // vertices as these are: the points come from the vertices, as the lines are kept only in
        // GL's buffer, and the edge is drawn by its index into them.
        AddEdge(edge, lines ? static_cast<int>(i) : -1, profile, EdgesPoint(edge->GetStart()),
                EdgesPoint(edge->GetEnd()), out);
    }
}

void EdgeShaderFancy::AddEdge(const CEdge* edge, int index, bool profile, const igVec3f& start,
                              const igVec3f& end, EdgeBatches::Part& out) const
{
    const Effects& effects = m_effects;
    const bool selected = edge->IsSelected();

    if (edge->GetFlags() & CDrawingElement::kHidden) {
        if (selected || effects.hiddenShown)
            out.AddEdge({ColorSlot(edge, start, end), 1, 1}, index, start, end);
        return;
    }
    if (effects.hideSoftEdges && edge->IsSoft()) {
        if (profile) {
            if (!effects.strokes)
                AddFullEdge(edge, index, ColorSlot(edge, start, end), start, end, true, out);
        } else if (selected || effects.hiddenShown) {
            out.AddEdge({ColorSlot(edge, start, end), 0, 1}, index, start, end);
        }
        return;
    }
    AddFullEdge(edge, index, ColorSlot(edge, start, end), start, end, profile, out);
}

void EdgeShaderFancy::AddFullEdge(const CEdge* edge, int index, int colorSlot, const igVec3f& start,
                                  const igVec3f& end, bool profile, EdgeBatches::Part& out) const
{
    const Effects& effects = m_effects;
    FullEdge line;
    line.edge = edge;
    line.key = {colorSlot, -1, 1};
    if (profile)
        line.key.width = effects.profileWidth;
    else if (!effects.edgesShown && !edge->IsSelected())
        return;
    line.start = start;
    line.end = end;
    line.middle = (start + end) * 0.5f;
    // Only extensions and endpoint strokes run along the edge: a square root per edge spared.
    if (effects.extensionLength != 0 || effects.endpointLength > 1) {
        line.direction = end - start;
        line.length = line.direction.normalize();
    }

    if (effects.extensionLength != 0)
        Extend(line);
    if (effects.depthCueWidth >= 2)
        line.key.width = std::max(line.key.width,
                                  CEdge::GetDepthCueWidth(effects.depthCueWidth, m_view.Depth(line.middle)));
    if (effects.jitter)
        AddJittered(line.key, line.start, line.end, out);
    // Only the plain edges by index: they are most of a group's edges and their indices reach
    // over all its lines, while the profiles and the widths of depth cue are a few edges here and
    // there, whose indices would make GL take in every line between the first and the last.
    else if (!profile && line.key.width == 1 && line.start == start && line.end == end)
        out.AddEdge(line.key, index, start, end);
    else
        out.AddSegment(line.key, line.start, line.end);
    if (effects.endpointLength > 1)
        AddEndpointStrokes(line, out);
}

void EdgeShaderFancy::Extend(FullEdge& line) const
{
    const CEdge* edge = line.edge;
    const CCurve* curve = edge->GetCurve();
    const CVertex* ends[2] = {edge->GetStart(), edge->GetEnd()};
    // A curve's interior vertices are no corners.
    const bool qualifies[2] = {ends[0]->GetEdgeCount() >= 2 && (!curve || curve->GetFirstEdge() == edge),
                               ends[1]->GetEdgeCount() >= 2 && (!curve || curve->GetLastEdge() == edge)};
    if (!qualifies[0] && !qualifies[1])
        return;
    igVec3f seen = line.direction.transformVector(m_view.modelView);
    seen.normalize();
    const int pixels = m_effects.extensionLength;
    if (std::fabs(seen[2]) > kEdgesCos45 || pixels <= 0)
        return;
    if (2.0f * m_view.Pixels(1.0f, line.middle) * static_cast<float>(pixels) > line.length)
        return;

    // A corner: another edge at the vertex, off this edge's curve, at more than 45 degrees to it.
    auto cornerAt = [&](const CVertex* vertex) {
        for (int i = 0; i < vertex->GetEdgeCount(); ++i) {
            const CEdge* other = vertex->GetEdge(i);
            if (!other || other == edge || !other->GetStart() || !other->GetEnd())
                continue;
            if (curve && other->GetCurve() == curve)
                continue;
            igVec3f direction = EdgesPoint(other->GetEnd()) - EdgesPoint(other->GetStart());
            if (direction.normalize() != 0.0f && std::fabs(direction.dot(line.direction)) < kEdgesCos45)
                return true;
        }
        return false;
    };
    const float half = line.length / 2.0f;
    bool moved = false;
    for (int side = 0; side < 2; ++side) {
        if (!qualifies[side] || !cornerAt(ends[side]))
            continue;
        igVec3f& point = side == 0 ? line.start : line.end;
        const float step = m_view.Pixels(static_cast<float>(pixels), point);
        if (step > half)
            continue;
        point += line.direction * (side == 0 ? -step : step);
        moved = true;
    }
    if (moved) {
        line.middle = (line.start + line.end) * 0.5f;
        line.length = (line.end - line.start).length();
    }
}

void EdgeShaderFancy::AddJittered(const EdgeStyleKey& key, const igVec3f& a, const igVec3f& b,
                                  EdgeBatches::Part& out) const
{
    using orbisk::utils::RandomDouble;
    using orbisk::utils::RandomInt;
    const igVec3f sa = m_view.Screen(a);
    const igVec3f sb = m_view.Screen(b);
    const double length = std::hypot(static_cast<double>(sb[0] - sa[0]), static_cast<double>(sb[1] - sa[1]));
    if (!(length >= 1.0))
        return;
    if (length < 10.0) {
        if (RandomDouble(0.0, length) > 2.0)
            out.AddSegment(key, a, b);
        return;
    }
    // Compared before converting: an edge can span more pixels than an int holds.
    const int copies =
        (length >= 20.0 ? 2 : static_cast<int>(0.1 * length)) + (RandomDouble(0.0, length) > 10.0);
    const float atA = m_view.Pixels(static_cast<float>(copies), a);
    const float atB = m_view.Pixels(static_cast<float>(copies), b);
    auto shake = [](const igVec3f& p, float step) {
        return igVec3f(p[0] + static_cast<float>(RandomInt(-1, 1)) * step,
                       p[1] + static_cast<float>(RandomInt(-1, 1)) * step,
                       p[2] + static_cast<float>(RandomInt(-1, 1)) * step);
    };
    for (int i = 0; i < copies; ++i) {
        const igVec3f from = shake(a, atA);
        const igVec3f to = shake(b, atB);
        out.AddSegment(key, from, to);
    }
}

void EdgeShaderFancy::AddEndpointStrokes(FullEdge& line, EdgeBatches::Part& out) const
{
    const CEdge* edge = line.edge;
    CCurve* curve = edge->GetCurve();
    if (curve && curve->IsClosed(true))
        return;
    line.key.width += 2;
    const float third = line.length / 3.0f;
    const bool ends[2] = {!curve || curve->GetFirstEdge() == edge, !curve || curve->GetLastEdge() == edge};
    for (int side = 0; side < 2; ++side) {
        if (!ends[side])
            continue;
        const igVec3f& q = side == 0 ? line.start : line.end;
        // Into the edge from its end.
        const float length = std::min(m_view.Pixels(static_cast<float>(m_effects.endpointLength), q), third);
        const igVec3f tip = q + line.direction * (side == 0 ? length : -length);
        if (m_effects.jitter)
            AddJittered(line.key, q, tip, out);
        else
            out.AddSegment(line.key, q, tip);
    }
}

}  // namespace zephyron::graphics
