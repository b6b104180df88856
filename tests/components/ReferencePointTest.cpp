// Reference points: where they resolve (through nested instances, along edges and guides, on
// faces, at crossings), how they follow their entities and detach from erased ones, and their
// record, read from hand-made bytes and written back.

#include <gtest/gtest.h>

#include <cmath>

#include "components/ComponentInstance.h"
#include "components/LinearDimension.h"
#include "components/ReferencePoint.h"
#include "database/ArchiveSchema.h"
#include "database/BackReferenceIndex.h"
#include "database/EntitySet.h"
#include "database/VersionMap.h"
#include "geometry/Line3d.h"
#include "tests/support/ComponentRecords.h"
#include "tests/support/DimensionRecords.h"
#include "tests/support/VersionMaps.h"
#include "tests/topology/TopologyTestSupport.h"
#include "topology/ArcCurve.h"
#include "topology/ConstructionLine.h"
#include "topology/ConstructionPoint.h"
#include "topology/Edge.h"
#include "topology/SectionPlane.h"
#include "topology/Vertex.h"

using orbisk::geometry::CArc3d;
using orbisk::geometry::CLine3d;
using orbisk::geometry::CTransform3d;

namespace {

// The record of a free point: kind 1, version 4, the position, two null references, two empty
// paths.
Bytes FreePointRecord(const CPoint3d& position)
{
    // The values go out in this order and at these widths; the erase and detach tests compare what
    // Write produces against this record byte for byte.
    return LittleEndian(int32_t{1}, int32_t{4}, position.x, position.y, position.z, uint16_t{0}, uint16_t{0},
                        int32_t{0}, int32_t{0});
}

// Returns the bytes that Write puts in the archive for this point.
Bytes Written(CReferencePoint& point)
{
    return WrittenBy([&](CArchive& ar) { point.Write(ar); });
}

// The fixture supplies the model and the component that the back-reference and Verify tests use.
class ReferencePointTest : public TopologyTest {
protected:
    // The instance belongs to no definition; it serves only as an entry on instance paths or as a
    // group.
    CComponentInstance* NewInstance(const CTransform3d& transform)
    {
        auto* instance = new CComponentInstance;
        instance->SetTransform(transform);
        return instance;
    }

    // Installs the schemas of both record builders, so their hand-made records read back as the
    // classes they describe.
    static void UseSchemas(const TopologyRecords& topology, const DimensionRecords& dimensions)
    {
        InstallVersionMap(topology.GetVersionMap(), dimensions.GetVersionMap());
    }

    // Reads one reference point record from the bytes, and expects nothing left.
    static CReferencePoint ReadPoint(const Bytes& bytes)
    {
        CReferencePoint point;
        // Bytes left over would mean the reader stopped short of the record's end.
        EXPECT_EQ(BytesLeftAfter(bytes, [&](CArchive& ar) { point.Read(ar); }), 0u);
        return point;
    }

    static int ReadPointFailure(const Bytes& bytes)
    {
        // The read runs with undo suspended, and the result is the cause of the archive exception
        // it raises.
        CSuspendUndo unrecorded;
        return ArchiveCause([&] {
            ReadFrom(bytes, [](CArchive& ar) {
                CReferencePoint point;
                point.Read(ar);
            });
        });
    }
};

TEST_F(ReferencePointTest, VertexReachedThroughTwoNestedInstancesTakesBothPlacements)
{
    // The inner placement takes the vertex (1, 2, 3) to (2, 4, 6), and the outer shift of 10 in x
    // gives (12, 4, 6); the path lists the outer instance first, but the inner placement is
    // applied first.
    CVertex* vertex = NewVertex({1, 2, 3});
    CTransform3d outer;
    outer.SetTranslation({10, 0, 0});
    CComponentInstance* outerInstance = NewInstance(outer);
    CComponentInstance* innerInstance = NewInstance(CTransform3d(2, 2, 2));
    CInstancePath path;
    path.PushBack(outerInstance);
    path.PushBack(innerInstance);
    CReferencePoint point;
    point.Set(CReferencePoint::kVertex, {}, vertex, path);

    ExpectNear(point.GetPosition(), {12, 4, 6});
    // The local position is the vertex's own, with no placement applied.
    ExpectNear(point.GetLocalPosition(), {1, 2, 3});
}

TEST_F(ReferencePointTest, EdgePointMadeAtTheMiddleStaysInTheMiddleWhenAVertexMoves)
{
    CVertex* start = NewVertex({0, 0, 0});
    CVertex* end = NewVertex({4, 0, 0});
    CEdge* edge = NewEdge(start, end);
    // Made at (2, 0, 0) on an edge of length 4, the point keeps the parameter 0.5; moving the end
    // to (8, 2, 0) puts it at the new midpoint (4, 1, 0), so the position is recomputed from the
    // parameter.
    CReferencePoint point(edge, CPoint3d(2, 0, 0));
    ASSERT_EQ(point.GetKind(), CReferencePoint::kEdgePoint);
    EXPECT_DOUBLE_EQ(point.GetParameters()[0], 0.5);

    end->SetPosition({8, 2, 0});
    ExpectNear(point.GetPosition(), {4, 1, 0});
}

TEST_F(ReferencePointTest, GuideLinePointLiesItsParameterAlongTheLine)
{
    auto* guide = new CConstructionLine(CLine3d({1, 1, 0}, {2, 1, 0}));
    CReferencePoint point;
    // Moving 2 along the line from (1, 1, 0) towards (2, 1, 0) gives (3, 1, 0).
    point.Set(CReferencePoint::kGuideLine, {2, 0, 0}, guide);
    ExpectNear(point.GetPosition(), {3, 1, 0});
}

TEST_F(ReferencePointTest, FacePointMadeAtAPointResolvesToThatPoint)
{
    CFace* face = nullptr;
    NewFaceLoop(NewPolygon({{0, 0, 0}, {4, 0, 0}, {4, 2, 0}, {0, 2, 0}}), &face);
    CReferencePoint point(face, CPoint3d(1, 0.5, 0));
    ASSERT_EQ(point.GetKind(), CReferencePoint::kFacePoint);
    // Read back, a face point is its kind, face and parameters.
    CReferencePoint read;
    // The third parameter is left at 0; the first two are enough to land back on (1, 0.5, 0).
    read.Set(CReferencePoint::kFacePoint, {point.GetParameters()[0], point.GetParameters()[1], 0}, face);
    ExpectNear(read.GetPosition(), {1, 0.5, 0});
}

TEST_F(ReferencePointTest, FaceParametersOfAFaceWithoutExtentAreZeroRatherThanInfinite)
{
    CFace* face = nullptr;
    // The three points are collinear, so the face has no extent across the x axis.
    NewFaceLoop(NewPolygon({{0, 0, 0}, {4, 0, 0}, {8, 0, 0}}), &face);
    // Along the first edge a quarter of the way across the loop's extent of two first edges.
    const CPoint3d uv = GetFaceUV(face, {2, 0, 0});
    EXPECT_DOUBLE_EQ(uv.x, 0.25);
    // With no extent across, the second parameter is exactly 0 rather than infinite.
    EXPECT_EQ(uv.y, 0.0);
}

TEST_F(ReferencePointTest, CrossingOfAnEdgeAndAFaceIsWhereTheEdgeLinePiercesTheFacePlane)
{
    CFace* face = nullptr;
    NewFaceLoop(NewPolygon({{0, 0, 0}, {4, 0, 0}, {4, 2, 0}, {0, 2, 0}}), &face);
    face->SetPlane(CPlane3d(0, 0, 1, 0));
    // The edge from z = 5 to z = 6 never reaches the plane z = 0, but its line, extended, crosses
    // it at (1, 1, 0).
    CEdge* edge = NewEdge(NewVertex({1, 1, 5}), NewVertex({1, 1, 6}));
    CReferencePoint point;
    point.Set(CReferencePoint::kIntersection, {}, edge, {}, face);
    ExpectNear(point.GetPosition(), {1, 1, 0});
}

TEST_F(ReferencePointTest, ErasingTheEdgeTurnsTheReferenceIntoAFreePointThatWritesAsOne)
{
    CEdge* edge = NewEdge(NewVertex({0, 0, 0}), NewVertex({4, 0, 0}));
    auto* dimension = new CDimensionLinear;
    // The second point is free, so only the first is anchored to the edge.
    dimension->SetPoints(CReferencePoint(edge, CPoint3d(1, 0, 0)), CReferencePoint(CPoint3d(9, 9, 0)));
    CReferencePoint& point = dimension->GetPoint(0);
    ExpectNear(point.GetPosition(), {1, 0, 0});

    edge->Erase();

    // The erase leaves the point free at its last resolved position, and the written record
    // carries it as a plain free point.
    EXPECT_EQ(point.GetKind(), CReferencePoint::kFree);
    EXPECT_EQ(point.GetEntity(), nullptr);
    EXPECT_FALSE(dimension->IsAssociated());
    ExpectNear(point.GetPosition(), {1, 0, 0});
    EXPECT_EQ(Written(point), FreePointRecord({1, 0, 0}));
}

TEST_F(ReferencePointTest, DetachOnWriteWritesAFreePointOnceAndKeepsTheAnchor)
{
    CVertex* vertex = NewVertex({3, 4, 5});
    CReferencePoint point(vertex);
    // Resolves the position before the flag is set; the free record written below carries that
    // position, (3, 4, 5).
    point.GetPosition();
    point.SetDetachOnWrite(true);

    EXPECT_EQ(Written(point), FreePointRecord({3, 4, 5}));
    // The flag clears after one write, while the anchor on the vertex stays.
    EXPECT_FALSE(point.GetDetachOnWrite());
    EXPECT_EQ(point.GetEntity(), vertex);
    // The next record is the vertex reference again.
    const Bytes next = Written(point);
    // The first four bytes of a record hold the kind.
    EXPECT_EQ(Bytes(next.begin(), next.begin() + 4), LittleEndian(int32_t{CReferencePoint::kVertex}));
}

TEST_F(ReferencePointTest, RecordsOfEachVersionReadTheirFields)
{
    struct Case {
        int32_t version;
        bool hasSecondEntity;
    };
    // Version 0 records carry no second entity, so only versions 1 and up read one back.
    for (const Case& c : {Case{0, false}, Case{1, true}, Case{3, true}, Case{4, true}}) {
        SCOPED_TRACE(c.version);
        TopologyRecords topology;
        DimensionRecords dimensions;
        UseSchemas(topology, dimensions);
        auto& vertex = topology.Vertex({1, 2, 3});
        // The edge's vertices are read already: in a file, the component that lists them owns them.
        auto& second = topology.Edge(vertex, vertex);
        DimensionRecords::Point record = DimensionRecords::Point::On(CReferencePoint::kVertex, &vertex);
        record.version = c.version;
        // The edge is set as the second entity in every version; whether it reads back depends on
        // the version.
        record.entity2 = &second;
        const Bytes bytes = WrittenBy([&](CArchive& ar) { record.Write(ar); });
        CSuspendUndo unrecorded;
        CReferencePoint point = ReadPoint(bytes);
        ASSERT_NE(point.GetEntity(), nullptr);
        ExpectNear(point.GetPosition(), {1, 2, 3});
        EXPECT_EQ(point.GetEntity2() != nullptr, c.hasSecondEntity);
        EXPECT_TRUE(point.GetPath().IsEmpty());
    }
}

// A negative path count fails at once as a generic error, while a huge count is not rejected up
// front and runs out of bytes, giving end of file.
TEST_F(ReferencePointTest, DamagedRecordsRaiseTheArchiveException)
{
    TopologyRecords topology;
    DimensionRecords dimensions;
    UseSchemas(topology, dimensions);
    auto& vertex = topology.Vertex({1, 2, 3});

    const Bytes negativeCount = LittleEndian(int32_t{2}, int32_t{4}, 0.0, 0.0, 0.0, uint16_t{0}, uint16_t{0},
                                             int32_t{-5}, int32_t{0});
    EXPECT_EQ(ReadPointFailure(negativeCount), CArchiveException::genericException);

    const Bytes hugeCount = LittleEndian(int32_t{2}, int32_t{4}, 0.0, 0.0, 0.0, uint16_t{0}, uint16_t{0},
                                         int32_t{0x7FFFFFFF}, int32_t{0});
    EXPECT_EQ(ReadPointFailure(hugeCount), CArchiveException::endOfFile);

    // A vertex where the path needs an instance.
    DimensionRecords::Point wrongClass = DimensionRecords::Point::On(CReferencePoint::kVertex, nullptr);
    wrongClass.path = {&vertex};
    EXPECT_EQ(ReadPointFailure(WrittenBy([&](CArchive& ar) { wrongClass.Write(ar); })),
              CArchiveException::badClass);

    const Bytes full = WrittenBy([&](CArchive& ar) { DimensionRecords::Point().Write(ar); });
    // Cut to nothing, to seven bytes, and to one byte short of the whole, each of these truncated
    // records ends in endOfFile.
    for (size_t length : {size_t{0}, size_t{7}, full.size() - 1}) {
        SCOPED_TRACE(length);
        EXPECT_EQ(ReadPointFailure(Bytes(full.begin(), full.begin() + static_cast<long>(length))),
                  CArchiveException::endOfFile);
    }
}

TEST_F(ReferencePointTest, ReplacedEntityPassesTheAnchorAndTheBackReferenceOn)
{
    CVertex* old = NewVertex({1, 0, 0});
    CVertex* replacement = NewVertex({2, 0, 0});
    auto* dimension = new CDimensionLinear;
    dimension->SetPoints(CReferencePoint(old), CReferencePoint(CPoint3d(5, 0, 0)));
    CReferencePoint& point = dimension->GetPoint(0);

    // The event names the old entity first and the new one second; with the two swapped, the point
    // is not anchored on the entity named as old, and the call reports false.
    EXPECT_FALSE(point.HandleEntityEvent(dimension, CReferencePoint::kReplaced, replacement, old));
    EXPECT_TRUE(point.HandleEntityEvent(dimension, CReferencePoint::kReplaced, old, replacement));

    EXPECT_EQ(point.GetEntity(), replacement);
    ExpectNear(point.GetPosition(), {2, 0, 0});
    EXPECT_TRUE(model.GetBackReferenceIndex().HasEntry(replacement, dimension));
    EXPECT_FALSE(model.GetBackReferenceIndex().HasEntry(old, dimension));
}

TEST_F(ReferencePointTest, VerifyRestoresMissingBackReferencesAndDetachesFromBrokenPaths)
{
    CVertex* vertex = NewVertex({1, 2, 3});
    vertex->SetParent(&component);
    auto* dimension = new CDimensionLinear;
    dimension->SetParent(&component);
    CReferencePoint point(vertex);

    // The new point has no back reference on the dimension yet: a check without repair reports
    // this, a check with repair reports it and adds the reference, and a third check then passes.
    EXPECT_FALSE(point.Verify(dimension, false));
    EXPECT_FALSE(point.Verify(dimension, true));
    EXPECT_TRUE(point.Verify(dimension, false));

    // An instance on the path whose definition is not the vertex's component.
    CComponentInstance* instance = NewInstance({});
    CInstancePath path;
    path.PushBack(instance);
    CReferencePoint throughNothing;
    throughNothing.Set(CReferencePoint::kVertex, {}, vertex, path);
    throughNothing.AddBackReferences(dimension);
    // Verify with repair drops such a broken anchor and leaves a free point with an empty path.
    EXPECT_FALSE(throughNothing.Verify(dimension, true));
    EXPECT_EQ(throughNothing.GetKind(), CReferencePoint::kFree);
    EXPECT_TRUE(throughNothing.GetPath().IsEmpty());
    // The parents set for the checks above are cleared again before the fixture is torn down.
    vertex->SetParent(nullptr);
    dimension->SetParent(nullptr);
}

TEST_F(ReferencePointTest, GroupingTheAnchorPutsTheNewInstanceInFrontOfThePath)
{
    CVertex* vertex = NewVertex({1, 2, 3});
    auto* dimension = new CDimensionLinear;
    dimension->SetPoints(CReferencePoint(vertex), CReferencePoint(CPoint3d(5, 0, 0)));
    CTransform3d moved;
    moved.SetTranslation({0, 0, 10});
    CComponentInstance* group = NewInstance(moved);
    CEntitySet set;
    set.Insert(vertex);

    // The group is placed 10 up in z, so the anchored vertex (1, 2, 3) now resolves through it to
    // (1, 2, 13), and the dimension gains a back reference on the group.
    dimension->OnEntitiesGrouped(set, group);

    const CReferencePoint& point = dimension->GetPoint(0);
    ASSERT_EQ(point.GetPath().GetSize(), 1);
    EXPECT_EQ(point.GetPath().GetFirst(), group);
    EXPECT_TRUE(model.GetBackReferenceIndex().HasEntry(group, dimension));
    ExpectNear(dimension->GetPoint(0).GetPosition(), {1, 2, 13});
    // The free second point is anchored nowhere and stays as it was.
    EXPECT_TRUE(dimension->GetPoint(1).GetPath().IsEmpty());
}

TEST_F(ReferencePointTest, EachKindResolvesOnItsOwnEntityTypeAndToTheOriginOnAnother)
{
    auto* guidePoint = new CConstructionPoint({1, 2, 3}, {0, 0, 0}, false);
    auto* section = new CSectionPlane;
    // On the plane z = 4, the parameters (3, 3, 9) drop onto it at (3, 3, 4).
    section->SetPlane(CPlane3d(0, 0, 1, -4));
    auto* arc = new CArcCurve;
    CArc3d circle;
    circle.center = {5, 6, 0};
    circle.xAxis = {1, 0, 0};
    circle.yAxis = {0, 1, 0};
    // The arc's axes lie along x and y, so its plane's normal is +z, as the check after the table
    // shows.
    circle.Recompute(false);
    arc->SetArc(circle);
    CVertex* vertex = NewVertex({7, 8, 9});
    struct Case {
        int32_t kind;
        CEntity* entity;
        CPoint3d parameters;
        CPoint3d position;
    };
    // A free point sits at its parameters, and the next three kinds resolve on their own entity
    // type; the last three pair a kind with the wrong entity type and resolve to the origin.
    const Case cases[] = {
        {CReferencePoint::kFree, nullptr, {1, 1, 1}, {1, 1, 1}},
        {CReferencePoint::kGuidePoint, guidePoint, {}, {1, 2, 3}},
        {CReferencePoint::kSectionPlanePoint, section, {3, 3, 9}, {3, 3, 4}},
        {CReferencePoint::kArcCenter, arc, {}, {5, 6, 0}},
        {CReferencePoint::kVertex, guidePoint, {}, {0, 0, 0}},
        {CReferencePoint::kArcCenter, vertex, {}, {0, 0, 0}},
        {CReferencePoint::kEmpty, vertex, {}, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        CReferencePoint point;
        point.Set(c.kind, c.parameters, c.entity);
        ExpectNear(point.GetPosition(), c.position);
    }
    CReferencePoint onArc;
    onArc.Set(CReferencePoint::kArcCenter, {}, arc);
    EXPECT_TRUE(onArc.HasPlane());
    EXPECT_TRUE(onArc.GetPlane().GetNormal().IsEqual({0, 0, 1}, 1e-9));
}

TEST_F(ReferencePointTest, OldImageRecordsListedTheImageItselfOnThePath)
{
    for (int32_t version : {1, 2}) {
        SCOPED_TRACE(version);
        TopologyRecords topology;
        DimensionRecords dimensions;
        ComponentRecords components;
        UseSchemas(topology, dimensions);
        // The component schemas are added, entry by entry, to the version map that the call above
        // installed.
        for (const auto& [name, schema] : components.GetVersionMap())
            GetCurrentVersionMap()->Set(name, schema);
        auto& box = components.Definition(L"Box");
        auto& placed = components.Instance(box, ComponentTransform::Translation(10, 0, 0));
        auto& picture = components.Image(box);
        DimensionRecords::Point record = DimensionRecords::Point::On(CReferencePoint::kImagePoint, &picture);
        record.version = version;
        // The path names the instance and then the image itself; read back, a version 1 record
        // keeps only the instance, while version 2 keeps both.
        record.path = {&placed, &picture};
        const Bytes bytes = WrittenBy([&](CArchive& ar) { record.Write(ar); });
        CSuspendUndo unrecorded;
        const CReferencePoint point = ReadPoint(bytes);
        ASSERT_NE(point.GetEntity(), nullptr);
        EXPECT_EQ(point.GetPath().GetSize(), version < 2 ? 1 : 2);
        // Either way, the path still starts at the instance.
        EXPECT_EQ(point.GetPath().GetFirst()->GetEntityType(), kEntityComponentInstance);
    }
}

}  // namespace
