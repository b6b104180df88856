/*
 * Implements the topology test fixture and its doubles. The constructor makes the test model
 * current and opens one undo operation; the destructor deletes every entity that operation lists
 * as created, except those a failed read put into m_disowned. ReadObjects and ReadOne go through
 * ReadExpectingAll, which does that bookkeeping, while ReadFailure suspends undo recording so
 * nothing it reads reaches the operation. RecordingExportVisitor appends one tag per call to
 * `sent` and keeps the payloads for assertions.
 */
#include "tests/topology/TopologyTestSupport.h"

#include <algorithm>
#include <cstdlib>

#include "database/ArchiveSchema.h"
#include "database/Validity.h"
#include "database/VersionMap.h"
#include "support/StringUtils.h"
#include "tests/support/UndoLogFolder.h"
#include "tests/support/VersionMaps.h"
#include "topology/CurveFixupList.h"
#include "topology/Edge.h"
#include "topology/Loop.h"
#include "topology/Vertex.h"

CDrawingElement::CColor& AxisColorView::GetColorByAxis(CColor& out, CPoint3d start, CPoint3d end)
{
    // Only the direction matters, compared exactly against zero, so a segment off an axis by any
    // tiny amount is grey. Example: (1,2,0) to (4,2,0) gives d = (3,0,0), hence red; a zero-length
    // segment also lands in the first branch and is red.
    const CVector3d d = end - start;
    if (d.y == 0.0 && d.z == 0.0)
        out = CColor(255, 0, 0);
    else if (d.x == 0.0 && d.z == 0.0)
        out = CColor(0, 255, 0);
    else if (d.x == 0.0 && d.y == 0.0)
        out = CColor(0, 0, 255);
    else
        out = CColor(128, 128, 128);
    return out;
}

CDrawingElement::CColor RecordingExportVisitor::GetOverrideColor() const
{
    // With nothing pushed, or everything popped, this is a default-constructed colour.
    return colors.empty() ? CColor() : colors.back();
}

bool RecordingExportVisitor::AddLine(const CPoint3d& start, const CPoint3d& end, CColor, CLayer*)
{
    sent.push_back("line");
    // Replaces rather than appends, so only the last line's endpoints stay.
    points = {start, end};
    return true;
}

bool RecordingExportVisitor::AddArc(const orbisk::geometry::CArc3d&, CColor, CLayer*)
{
    sent.push_back("arc");
    return true;
}

bool RecordingExportVisitor::AddMesh(const std::vector<CPoint3d>& points_, int triangleCount,
                                     const std::vector<int16_t>& faces, CColor color, CLayer* layer)
{
    sent.push_back("mesh " + std::to_string(points_.size()) + " " + std::to_string(triangleCount));
    meshes.push_back({points_, triangleCount, faces, color, layer});
    return true;
}

bool RecordingExportVisitor::BeginComponent(const CString& name, CLayer*)
{
    sent.push_back("begin " + orbisk::utils::ToUtf8(name.GetString()));
    // Lets a test decline a component; the call is recorded in `sent` either way.
    return takesComponents;
}

bool RecordingExportVisitor::EndComponent()
{
    sent.push_back("end");
    return endAnswer;
}

bool RecordingExportVisitor::AddInstance(const CString& definitionName,
                                         const orbisk::geometry::CTransform3d& transform, CColor color,
                                         CLayer* layer)
{
    sent.push_back("instance " + orbisk::utils::ToUtf8(definitionName.GetString()));
    instances.push_back({definitionName.GetString(), transform, color, layer});
    return true;
}

bool RecordingExportVisitor::AddGuideLine(const orbisk::geometry::CLine3d& line, CColor, CLayer*)
{
    sent.push_back("guide line");
    lines.push_back(line);
    return true;
}

bool RecordingExportVisitor::AddPolyline(const std::vector<CPoint3d>& points_, CColor, CLayer*)
{
    sent.push_back("polyline " + std::to_string(points_.size()));
    points = points_;
    return true;
}

bool RecordingExportVisitor::AddGuidePoint(const CPoint3d& position, CColor, CLayer*)
{
    sent.push_back("guide point");
    points = {position};
    return true;
}

bool RecordingExportVisitor::VisitText(CText* text)
{
    sent.push_back("text");
    visited.push_back(text);
    return true;
}

void RecordingExportVisitor::PushColor(CColor color)
{
    sent.push_back("push " + std::to_string(color.red) + " " + std::to_string(color.green) + " " +
                   std::to_string(color.blue));
    colors.push_back(color);
}

void RecordingExportVisitor::PopColor()
{
    sent.push_back("pop");
    // An unmatched pop is still recorded but leaves the colour stack unchanged.
    if (!colors.empty())
        colors.pop_back();
}

bool RecordingExportVisitor::VisitDefinition(CComponentDefinition* definition)
{
    sent.push_back("definition");
    visited.push_back(definition);
    return true;
}

bool RecordingExportVisitor::VisitDimension(CDimension* dimension)
{
    sent.push_back("dimension");
    visited.push_back(dimension);
    return true;
}

TopologyTest::TopologyTest()
{
    SetCurrentModel(&model);
    // Everything the test makes or reads from here on is listed among this operation's created
    // entities, which the destructor depends on.
    operation = model.GetUndoManager()->StartOperation(0, L"Test", false, false);
    ClearValidityReport();
}

TopologyTest::~TopologyTest()
{
    // Shared state a test may have set is reset before entities are deleted, so the next test
    // starts without fixups or an installed version map.
    CCurveFixupList::Clear();
    SetCurrentVersionMap(nullptr);
    // What the operation saw made and still lives, but for what failed reads made.
    const std::vector<CEntity*> alive = operation->GetCreatedEntities();
    for (CEntity* entity : alive) {
        if (!m_disowned.contains(entity))
            delete entity;
    }
    // Cleared only after the deletes, because the list walked above belongs to the operation.
    model.GetUndoManager()->Clear();
    SetValidityChecksEnabled(false);
    ClearValidityReport();
}

CVertex* TopologyTest::NewVertex(const CPoint3d& position)
{
    return new CVertex(position);
}

CEdge* TopologyTest::NewEdge(CVertex* start, CVertex* end)
{
    return new CEdge(start, end, false);
}

std::vector<CEdge*> TopologyTest::NewPolygon(const std::vector<CPoint3d>& points)
{
    std::vector<CVertex*> vertices;
    for (const CPoint3d& point : points)
        vertices.push_back(NewVertex(point));
    std::vector<CEdge*> edges;
    for (size_t i = 0; i < vertices.size(); ++i)
        edges.push_back(NewEdge(vertices[i], vertices[(i + 1) % vertices.size()]));
    return edges;
}

CFace* TopologyTest::NewFace(const CPlane3d& plane)
{
    return new CFace(plane, nullptr);
}

CLoop* TopologyTest::NewFaceLoop(const std::vector<CEdge*>& edges, CFace** face)
{
    // The face is built with a default plane; when the caller does not ask for it, it is still
    // freed in the destructor as a created entity.
    auto* owner = new CFace(static_cast<int>(edges.size()), edges.data(), CPlane3d());
    if (face)
        *face = owner;
    return owner->GetOuterLoop();
}

void TopologyTest::UseSchemas(const TopologyRecords& records)
{
    InstallVersionMap(records.GetVersionMap());
}

void TopologyTest::ReadExpectingAll(const Bytes& bytes, const std::function<void(CArchive&)>& read)
{
    // Taken before the read so that only entities this read creates can be disowned; std::min
    // keeps the loop below empty if the list has become shorter.
    const size_t before = operation->GetCreatedEntities().size();
    // If the read throws, the expectation inside is never reached and the archive cause is
    // returned instead.
    const int cause = ArchiveCause([&] { EXPECT_EQ(BytesLeftAfter(bytes, read), 0u); });
    if (cause == CArchiveException::none)
        return;
    ADD_FAILURE() << "the read failed with archive cause " << cause;
    const std::vector<CEntity*>& created = operation->GetCreatedEntities();
    for (size_t i = std::min(before, created.size()); i < created.size(); ++i)
        m_disowned.insert(created[i]);
}

std::vector<CObject*> TopologyTest::ReadObjects(const Bytes& bytes, size_t count)
{
    std::vector<CObject*> objects;
    bool finished = false;
    ReadExpectingAll(bytes, [&](CArchive& ar) {
        for (size_t i = 0; i < count; ++i)
            objects.push_back(ar.ReadObject(nullptr));
        // Set only when all `count` reads returned without throwing.
        finished = true;
    });
    // What was read before the failure is the archive's or the pool's now.
    if (!finished)
        objects.assign(count, nullptr);
    return objects;
}

int TopologyTest::ReadFailure(const Bytes& bytes)
{
    // Held for the whole read, so entities it creates are not listed by the fixture's operation.
    CSuspendUndo unrecorded;
    return ArchiveCause([&] {
        ReadFrom(bytes, [](CArchive& ar) {
            CObject* object = ar.ReadObject(nullptr);
            // Read after all: not this test's case, but nothing may stay behind.
            if (auto* entity = dynamic_cast<CEntity*>(object))
                entity->Erase();
        });
    });
}

std::wstring Report()
{
    return GetValidityReport().GetString();
}

void ExpectNear(const orbisk::geometry::CPoint3d& actual, const orbisk::geometry::CPoint3d& expected)
{
    // Absolute tolerance per coordinate, not a distance between the points.
    EXPECT_NEAR(actual.x, expected.x, 1e-9);
    EXPECT_NEAR(actual.y, expected.y, 1e-9);
    EXPECT_NEAR(actual.z, expected.z, 1e-9);
}
