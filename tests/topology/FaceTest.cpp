// Faces: their record in every schema with the materials of old files, the loop list and its
// limits, the entity operations (copy, swap, reverse, transform, erase) and the check.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "database/DroppedObjectPool.h"
#include "database/Material.h"
#include "database/UndoManager.h"
#include "database/Validity.h"
#include "platform/mfc/ArchiveException.h"
#include "tests/topology/FaceTestSupport.h"
#include "topology/Edge.h"
#include "topology/EdgeUse.h"
#include "topology/Loop.h"
#include "topology/TopologyEnumerators.h"
#include "topology/Vertex.h"

namespace {

// Exercises CFace through the FaceTest fixture. FaceRecords and TopologyRecords build archive
// bytes for faces, loops, vertices and materials under chosen schemas, and UseSchemas and
// SetWriterVersion set how those bytes are read. ReadWithStandIns and ReadOne return the object
// read, while ReadFailure returns the CArchiveException cause. Later tests build faces directly
// with NewSquareFace, AddHole and NewMaterial, then check loops, enumerators, material use counts,
// reversal, transforms, copies, swaps and CheckValidity. Reads that are meant to fail run under
// CSuspendUndo inside ArchiveCause, and what they leave behind is checked against the model's
// dropped-object pool.
TEST_F(FaceTest, EverySchemaReadsThePlaneTheLoopsAndTheMaterials)
{
    struct Case {
        int32_t schema;
        bool drawingElementMaterial;  // stand-in 0 as the element's material
        bool schema1Material;         // stand-in 0 as the face's own front material
        bool backMaterial;            // stand-in 1 as the back material
        // Whether the face's front material must come back as the first material handed to the
        // read; otherwise the front must be null.
        bool frontIsFirst;
        int backIs;  // -1 none, 0 or 1 the stand-in
        // Expected use count of the first material once the read is done. It counts every side
        // that ended up pointing at that material.
        int firstUses;
    };
    // Worked rows: schema 0 with only the front set gives front and back both the first material,
    // so it has 2 uses. Schema 3 with front and back set gives front first and back second, so
    // first has 1 use. Schema 1 with nothing set leaves both sides null and first unused.
    const Case cases[] = {
        {0, true, false, false, true, 0, 2},    {1, false, true, false, true, 0, 2},
        {1, false, false, false, false, -1, 0}, {2, true, false, false, true, 0, 2},
        {3, true, false, true, true, 1, 1},     {3, true, false, false, true, -1, 1},
    };
    for (const Case& c : cases) {
        TopologyRecords topology;
        FaceRecords records(topology, {.face = c.schema});
        auto& loop = SquareLoopRecord(topology);
        // The plane components {0, 0, 2, 4} have length 2, so the normalised plane read back has c
        // = 1 and d = 2.
        auto& record = records.Face({0, 0, 2, 4}, {&loop});
        if (c.drawingElementMaterial)
            record.frontMaterial = &records.StandIn(0);
        if (c.schema1Material)
            record.schema1Material = &records.StandIn(0);
        if (c.backMaterial)
            record.backMaterial = &records.StandIn(1);
        // Called in every case, not only when a field points at it, so index 1 exists whenever the
        // read is handed its two materials.
        records.StandIn(1);
        UseSchemas(records);
        CMaterial* first = NewMaterial(false);
        CMaterial* second = NewMaterial(false);

        // The two materials are given in order, so index 0 of StandIn maps to first and index 1
        // maps to second.
        auto* face = dynamic_cast<CFace*>(ReadWithStandIns(records.Archive({&record}), {first, second}));

        ASSERT_NE(face, nullptr) << "schema " << c.schema;
        EXPECT_EQ(face->GetPlane().c, 1.0) << "the plane is normalised";
        EXPECT_EQ(face->GetPlane().d, 2.0);
        ASSERT_EQ(face->GetLoopCount(), 1);
        EXPECT_EQ(face->GetOuterLoop()->GetFace(), face);
        // The square loop record is built on its own, so convexity can only come from the face the
        // loop is read into.
        EXPECT_TRUE(face->GetOuterLoop()->IsConvex()) << "convexity is recomputed about the face normal";
        EXPECT_EQ(face->GetMaterial(), c.frontIsFirst ? first : nullptr) << "schema " << c.schema;
        CMaterial* expectedBack = c.backIs < 0 ? nullptr : c.backIs == 0 ? first : second;
        EXPECT_EQ(face->GetBackMaterial(), expectedBack) << "schema " << c.schema;
        EXPECT_EQ(first->GetUseCount(), c.firstUses) << "schema " << c.schema;
    }
}

TEST_F(FaceTest, WritersBefore71ShareATransparentMaterialWithTheBareSide)
{
    struct Case {
        int32_t schema;
        int major;
        int minor;
        bool frontTransparent;  // stand-in 0 on the front, else nothing on the front
        bool backTransparent;   // stand-in 0 on the back (schema 3), else nothing on the back
        bool frontShared;
        bool backShared;
        int uses;
    };
    // NewMaterial(true) is the transparent material, by the test's name. Writer 7.0 still copies
    // the transparent back onto the bare front, but 7.1 does not. When sharing happens, the
    // material gains a second use.
    const Case cases[] = {
        {2, 6, 0, true, false, true, true, 2},   // schema 2 gives the front to the back anyway
        {3, 6, 0, true, false, true, true, 2},   // the back takes the transparent front
        {3, 7, 0, false, true, true, true, 2},   // the front takes the transparent back
        {3, 7, 1, false, true, false, true, 1},  // from 7.1 on both stay as read
        {3, 7, 1, true, false, true, false, 1},
    };
    for (const Case& c : cases) {
        TopologyRecords topology;
        FaceRecords records(topology, {.face = c.schema});
        auto& record = records.Face({0, 0, 1, 0}, {&SquareLoopRecord(topology)});
        if (c.frontTransparent)
            record.frontMaterial = &records.StandIn(0);
        if (c.backTransparent)
            record.backMaterial = &records.StandIn(0);
        UseSchemas(records);
        SetWriterVersion(c.major, c.minor);
        // Only one material is passed to the read, so both StandIn(0) fields resolve to glass.
        CMaterial* glass = NewMaterial(true);

        auto* face = dynamic_cast<CFace*>(ReadWithStandIns(records.Archive({&record}), {glass}));

        ASSERT_NE(face, nullptr);
        EXPECT_EQ(face->GetMaterial() == glass, c.frontShared) << c.major << "." << c.minor;
        EXPECT_EQ(face->GetBackMaterial() == glass, c.backShared) << c.major << "." << c.minor;
        EXPECT_EQ(glass->GetUseCount(), c.uses);
    }
}

TEST_F(FaceTest, AnOpaqueMaterialOfAnOldWriterStaysOnItsSide)
{
    TopologyRecords topology;
    FaceRecords records(topology);
    auto& record = records.Face({0, 0, 1, 0}, {&SquareLoopRecord(topology)});
    record.backMaterial = &records.StandIn(0);
    UseSchemas(records);
    // Same writer version as the sharing row above, but NewMaterial(false) gives an opaque
    // material, so the bare front must stay null.
    SetWriterVersion(7, 0);
    CMaterial* paint = NewMaterial(false);

    auto* face = dynamic_cast<CFace*>(ReadWithStandIns(records.Archive({&record}), {paint}));

    ASSERT_NE(face, nullptr);
    EXPECT_EQ(face->GetMaterial(), nullptr);
    EXPECT_EQ(face->GetBackMaterial(), paint);
}

TEST_F(FaceTest, ALoopCountBeyondWhatTheLoopArrayHoldsFailsTheRecord)
{
    // Every count here is rejected with genericException although the record has no entries, so
    // the count is checked before any entry is read. The next test shows that kMaxCount itself is
    // accepted.
    for (int32_t count : {-1, 100000, 99999, 65536}) {
        TopologyRecords topology;
        FaceRecords records(topology);
        auto& record = records.Face({0, 0, 1, 0}, {});
        record.loopCount = count;
        UseSchemas(records);
        EXPECT_EQ(ReadFailure(records.Archive({&record})), CArchiveException::genericException) << count;
    }
}

TEST_F(FaceTest, AFullLoopArrayOfNullEntriesIsReadForTheCheckToReport)
{
    TopologyRecords topology;
    FaceRecords records(topology);
    // Exactly kMaxCount null entries: the read must keep them all, so CheckValidity can report
    // them instead of the read failing.
    auto& record =
        records.Face({0, 0, 1, 0}, std::vector<const CObject*>(CCompactPtrArray::kMaxCount, nullptr));
    UseSchemas(records);

    auto* face = ReadOne<CFace>(records.Archive({&record}));

    ASSERT_NE(face, nullptr);
    EXPECT_EQ(face->GetLoopCount(), CCompactPtrArray::kMaxCount);
    EXPECT_EQ(face->GetOuterLoop(), nullptr);
}

TEST_F(FaceTest, ACountLargerThanTheRecordFailsAtTheEndOfTheBytes)
{
    TopologyRecords topology;
    FaceRecords records(topology);
    auto& record = records.Face({0, 0, 1, 0}, {&SquareLoopRecord(topology)});
    // 60000 passes the count limit, unlike 65536 above, so the reader keeps reading entries past
    // the one loop until the bytes run out. That is why it fails with endOfFile rather than
    // genericException.
    record.loopCount = 60000;
    UseSchemas(records);
    EXPECT_EQ(ReadFailure(records.Archive({&record})), CArchiveException::endOfFile);
}

TEST_F(FaceTest, ANullLoopEntryIsSkippedAndTheCheckReportsIt)
{
    TopologyRecords topology;
    FaceRecords records(topology);
    auto& record = records.Face({0, 0, 1, 0}, {&SquareLoopRecord(topology), nullptr});
    UseSchemas(records);

    auto* face = ReadOne<CFace>(records.Archive({&record}));

    ASSERT_NE(face, nullptr);
    ASSERT_EQ(face->GetLoopCount(), 2);
    EXPECT_EQ(face->GetLoop(1), nullptr);
    // Only the one square loop contributes uses, so the count is 4; the null entry adds nothing.
    EXPECT_EQ(face->GetEdgeUseCount(), 4);
    // Enabled before CheckValidity so the call fills Report() with the loop message found below.
    SetValidityChecksEnabled(true);
    EXPECT_EQ(face->CheckValidity(kValidityCheck, nullptr), 3);
    EXPECT_NE(Report().find(L"Loop 1 for"), std::wstring::npos) << Report();
}

TEST_F(FaceTest, ALoopThatCannotBelongToThisFaceFailsTheRecord)
{
    TopologyRecords topology;
    FaceRecords records(topology);
    auto& loop = SquareLoopRecord(topology);
    // The same loop record listed twice in one face must fail the read instead of giving the face
    // the loop twice.
    auto& listedTwice = records.Face({0, 0, 1, 0}, {&loop, &loop});
    UseSchemas(records);
    EXPECT_EQ(ReadFailure(records.Archive({&listedTwice})), CArchiveException::genericException);

    TopologyRecords otherTopology;
    FaceRecords otherRecords(otherTopology);
    auto& shared = SquareLoopRecord(otherTopology);
    auto& owner = otherRecords.Face({0, 0, 1, 0}, {&shared});
    // A second face naming a loop that the first face already owns must fail with
    // genericException.
    auto& thief = otherRecords.Face({0, 0, 1, 0}, {&shared});
    UseSchemas(otherRecords);
    const Bytes bytes = otherRecords.Archive({&owner, &thief});
    int cause = CArchiveException::none;
    {
        CSuspendUndo unrecorded;
        cause = ArchiveCause([&] {
            ReadFrom(bytes, [](CArchive& ar) {
                auto* first = dynamic_cast<CEntity*>(ar.ReadObject(nullptr));
                ASSERT_NE(first, nullptr);
                // The second ReadObject is the one meant to throw; the first face has already been
                // read and is checked from here.
                try {
                    ar.ReadObject(nullptr);
                } catch (...) {
                    auto* face = static_cast<CFace*>(first);
                    EXPECT_EQ(face->GetOuterLoop()->GetFace(), face) << "the first face keeps its loop";
                    // Nothing owns what the first record read: it goes as a component would
                    // erase it.
                    std::vector<CEdge*> edges;
                    // Edges are gathered before the face is erased, because the enumerator walks
                    // the face's loops and those go with the face.
                    std::unique_ptr<CEnumEdge> enumerator(face->NewEdgeEnumerator());
                    for (CEdge* edge = nullptr; enumerator->Next(edge);)
                        edges.push_back(edge);
                    face->Erase();
                    for (CEdge* edge : edges)
                        edge->Erase();
                    // Rethrown so that ArchiveCause still sees the exception and returns its
                    // cause.
                    throw;
                }
            });
        });
    }
    EXPECT_EQ(cause, CArchiveException::genericException);

    TopologyRecords wrongTopology;
    FaceRecords wrongRecords(wrongTopology);
    auto& vertex = wrongTopology.Vertex({0, 0, 0});
    // A vertex in the loop list is the wrong class, which is reported as badClass rather than
    // genericException.
    auto& wrongClass = wrongRecords.Face({0, 0, 1, 0}, {&vertex});
    UseSchemas(wrongRecords);
    EXPECT_EQ(ReadFailure(wrongRecords.Archive({&wrongClass})), CArchiveException::badClass);
}

TEST_F(FaceTest, AReadThatFailsWhereItShouldNotFailsTheTestAndLeavesWhatItMadeToTheArchive)
{
    // The face is recorded as made, then freed by the archive when its loop turns out to be a
    // vertex: the fixture must not free it a second time.
    TopologyRecords topology;
    FaceRecords records(topology);
    auto& vertex = topology.Vertex({0, 0, 0});
    auto& wrongClass = records.Face({0, 0, 1, 0}, {&vertex});
    UseSchemas(records);
    ::testing::TestPartResultArray failures;
    CFace* face = nullptr;
    {
        ::testing::ScopedFakeTestPartResultReporter intercept(
            ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &failures);
        face = ReadOne<CFace>(records.Archive({&wrongClass}));
    }
    EXPECT_EQ(face, nullptr);
    ASSERT_EQ(failures.size(), 1);
    // The captured message must carry "archive cause", which is how ReadOne reports an unexpected
    // read failure.
    EXPECT_NE(std::string(failures.GetTestPartResult(0).message()).find("archive cause"), std::string::npos);
}

TEST_F(FaceTest, WhatAFaceOwnsLeavesThePoolOfTheModelBeingRead)
{
    // One run with the default schemas and one with edge-use and loop schema 0, where each use
    // record carries its own neighbour links.
    const TopologySchemas schemaSets[] = {{}, {.edgeUse = 0, .loop = 0}};
    for (const TopologySchemas& schemas : schemaSets) {
        TopologyRecords topology(schemas);
        FaceRecords records(topology);
        auto& loop = SquareLoopRecord(topology);
        if (schemas.edgeUse == 0) {
            // Each use names its neighbours.
            for (size_t i = 0; i < 4; ++i) {
                auto* use = const_cast<TopologyRecords::EdgeUseRecord*>(
                    static_cast<const TopologyRecords::EdgeUseRecord*>(loop.uses[i]));
                // With 4 uses, use i links to (i + 1) % 4 as next and (i + 3) % 4 as previous. For
                // example, use 0 links to use 1 as next and use 3 as previous.
                use->next = loop.uses[(i + 1) % 4];
                use->previous = loop.uses[(i + 3) % 4];
            }
        }
        auto& record = records.Face({0, 0, 1, 0}, {&loop});
        UseSchemas(records);
        auto* face = ReadOne<CFace>(records.Archive({&record}));
        ASSERT_NE(face, nullptr);
        const CDroppedObjectPool& pool = model.GetDroppedObjects();
        EXPECT_FALSE(pool.Contains(face->GetOuterLoop())) << "the face owns its loop";
        const std::vector<CEdgeUse*> ring = face->GetOuterLoop()->GetEdgeUses();
        ASSERT_EQ(ring.size(), 4u);
        for (const CEdgeUse* use : ring) {
            EXPECT_FALSE(pool.Contains(use)) << "the loop owns its uses; use schema " << schemas.edgeUse;
            // Edges stay in the pool after the face read, because only a component listing them
            // takes them out.
            EXPECT_TRUE(pool.Contains(use->GetEdge())) << "the edges wait for the component that lists them";
        }
        component.Add(face);
        for (const CEdgeUse* use : ring)
            component.Add(use->GetEdge());
        // Adding the face and its four edges to the component must leave the pool empty, so
        // nothing read stays orphaned.
        EXPECT_TRUE(pool.IsEmpty()) << "use schema " << schemas.edgeUse;
    }
}

TEST_F(FaceTest, AFailedFaceRecordGivesTheLoopItTookBackToThePool)
{
    // The second face takes the first one's loop by back reference, then fails on a loop of
    // the wrong class: the loop goes back to waiting, as it did before the record.
    TopologyRecords topology;
    FaceRecords records(topology);
    auto& loop = SquareLoopRecord(topology);
    auto& vertex = topology.Vertex({0, 0, 0});
    auto& failing = records.Face({0, 0, 1, 0}, {&loop, &vertex});
    UseSchemas(records);
    CObject* loopRead = nullptr;
    int cause = CArchiveException::none;
    {
        CSuspendUndo unrecorded;
        cause = ArchiveCause([&] {
            // The loop record is written first, so the face's first loop entry is a back reference
            // to an object that has already been read.
            ReadFrom(records.Archive({&loop, &failing}), [&](CArchive& ar) {
                loopRead = ar.ReadObject(nullptr);
                ar.ReadObject(nullptr);
            });
        });
    }
    EXPECT_EQ(cause, CArchiveException::badClass);
    ASSERT_NE(loopRead, nullptr);
    // After the badClass failure, the loop is back in the pool and no longer points at the failed
    // face.
    EXPECT_TRUE(model.GetDroppedObjects().Contains(loopRead));
    EXPECT_EQ(static_cast<CLoop*>(loopRead)->GetFace(), nullptr);
}

TEST_F(FaceTest, AFaceStoredAndReadBackHasCopiesOfItsLoopsAndItsOwnUseOfTheBackMaterial)
{
    CFace* face = NewSquareFace({0, 0, 0}, 2);
    AddHole(face, Square({0.5, 0.5, 0}, 1));
    CMaterial* back = NewMaterial(false);
    face->SetBackMaterial(back);
    TopologyRecords topology;
    FaceRecords records(topology);
    UseSchemas(records);
    const Bytes bytes = WrittenBy([&](CArchive& ar) {
        // Mapped before the face is written, so the face's back material is stored as a reference
        // to an object already in the archive map instead of as its contents.
        ar.MapObject(back);
        ar.WriteObject(face);
    });

    auto* copy = dynamic_cast<CFace*>(ReadWithStandIns(bytes, {back}));

    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->GetPlane().c, face->GetPlane().c);
    ASSERT_EQ(copy->GetLoopCount(), 2);
    for (int i = 0; i < 2; ++i) {
        EXPECT_NE(copy->GetLoop(i), face->GetLoop(i));
        EXPECT_EQ(copy->GetLoop(i)->GetFace(), copy);
        EXPECT_EQ(copy->GetLoop(i)->GetEdgeUseCount(), 4);
    }
    EXPECT_TRUE(copy->GetLoop(0)->IsOuter());
    EXPECT_FALSE(copy->GetLoop(1)->IsOuter());
    EXPECT_EQ(copy->GetBackMaterial(), back);
    // One use is held by the original face and one by the copy read back.
    EXPECT_EQ(back->GetUseCount(), 2);
}

TEST_F(FaceTest, AnAddedLoopBecomesAClockwiseHoleAndAnotherFacesLoopIsCopied)
{
    CFace* face = NewSquareFace({0, 0, 0}, 10);
    CFace* donor = NewSquareFace({2, 2, 0}, 2);
    CLoop* donated = donor->GetOuterLoop();
    // AddLoop must copy the donor's loop, not move it, and make the copy a clockwise hole.
    ASSERT_TRUE(face->AddLoop(donated));
    CLoop* hole = face->GetLoop(1);
    ASSERT_NE(hole, nullptr);
    EXPECT_NE(hole, donated) << "the other face keeps its loop";
    EXPECT_EQ(donated->GetFace(), donor);
    EXPECT_EQ(hole->GetFace(), face);
    EXPECT_FALSE(hole->IsOuter());
    EXPECT_FALSE(hole->IsCounterClockwise(face->GetPlane().GetNormal()));
    // A 10 by 10 outer square minus a 2 by 2 hole gives 100 - 4 = 96.
    EXPECT_DOUBLE_EQ(face->GetArea(), 96.0);
}

TEST_F(FaceTest, LoopAccessOutsideTheArrayGivesNull)
{
    CFace* face = NewSquareFace({0, 0, 0}, 1);
    EXPECT_EQ(face->GetLoop(-1), nullptr);
    // Indices -1 and GetLoopCount() both fall outside the array and must give null instead of
    // failing.
    EXPECT_EQ(face->GetLoop(face->GetLoopCount()), nullptr);
    EXPECT_NE(face->GetLoop(0), nullptr);
    auto* empty = new CFace;
    EXPECT_EQ(empty->GetOuterLoop(), nullptr);
    // A face without loops has no first point, so it returns a default-constructed point.
    EXPECT_EQ(empty->GetFirstPoint(), CPoint3d());
}

TEST_F(FaceTest, TheDominantAxisNamesTheProjectionPlaneOfTheLargestNormalComponent)
{
    struct Case {
        CVector3d normal;
        int axis;
    };
    // The expected value is 0 when |z| is largest, 1 when |x| is largest and 2 when |y| is
    // largest, with signs ignored. Ties favour x over y and y over z: (0.6, 0.6, 0.53) gives 1 and
    // (0.5, 0.6, 0.6) gives 2.
    const Case cases[] = {
        {{0.6, 0.6, 0.53}, 1}, {{0.5, 0.6, 0.6}, 2}, {{0, 0, 1}, 0}, {{0, -1, 0}, 2}, {{-1, 0, 0}, 1}};
    for (const Case& c : cases) {
        auto* face = new CFace;
        face->SetPlane(CPlane3d(CPoint3d(), orbisk::geometry::CUnitVector3d(c.normal)));
        EXPECT_EQ(face->GetDominantAxis(), c.axis) << c.normal.x << " " << c.normal.y << " " << c.normal.z;
    }
}

TEST_F(FaceTest, ReversingTwiceRestoresPlaneLoopsAndOrientationBit)
{
    CFace* face = NewSquareFace({0, 0, 0}, 1);
    AddHole(face, Square({0.25, 0.25, 0}, 0.5));
    const CEdgeUse* firstUse = face->GetOuterLoop()->GetFirstEdgeUse();
    // The first use's reversed bit is saved so both Reverse calls can be checked against it.
    const bool firstReversed = firstUse->IsReversed();

    face->Reverse();
    EXPECT_EQ(face->GetPlane().c, -1.0);
    EXPECT_TRUE(face->GetSecondFlag());
    EXPECT_NE(firstUse->IsReversed(), firstReversed);
    EXPECT_TRUE(face->GetOuterLoop()->IsCounterClockwise(face->GetPlane().GetNormal()))
        << "the outer loop still runs counter-clockwise about the new normal";

    face->Reverse();
    EXPECT_EQ(face->GetPlane().c, 1.0);
    EXPECT_FALSE(face->GetSecondFlag());
    EXPECT_EQ(firstUse->IsReversed(), firstReversed);
}

TEST_F(FaceTest, ACopySwappedWithItsFaceSharesTheSameLoops)
{
    CFace* face = NewSquareFace({0, 0, 0}, 1);
    CLoop* outer = face->GetOuterLoop();
    // The copy shares the face's loops instead of duplicating them; unique_ptr frees only the copy
    // object.
    std::unique_ptr<CFace> copy(static_cast<CFace*>(face->CreateCopy()));
    face->SetPlane(CPlane3d(0, 0, -1, 5));

    // Only fields such as the plane are exchanged: the face gets back c = 1 and the copy takes d =
    // 5, while the loop pointers are the same on both sides.
    face->SwapContents(*copy);

    EXPECT_EQ(face->GetOuterLoop(), outer);
    EXPECT_EQ(copy->GetOuterLoop(), outer);
    EXPECT_EQ(face->GetPlane().c, 1.0);
    EXPECT_EQ(copy->GetPlane().d, 5.0);
    // Swapping an object with itself must leave it as it was.
    copy->SwapContents(*copy);
}

TEST_F(FaceTest, TheEnumeratorsWalkTheLoopsInOrder)
{
    CFace* face = NewSquareFace({0, 0, 0}, 4);
    CLoop* hole = AddHole(face, Square({1, 1, 0}, 1));
    std::unique_ptr<CEnumLoop> loops(face->NewLoopEnumerator());
    std::vector<CLoop*> seen;
    for (CLoop* loop = nullptr; loops->Next(loop);)
        seen.push_back(loop);
    EXPECT_EQ(seen, (std::vector<CLoop*>{face->GetOuterLoop(), hole}));

    std::unique_ptr<CEnumEdge> edges(face->NewEdgeEnumerator());
    int edgeCount = 0;
    for (CEdge* edge = nullptr; edges->Next(edge);)
        ++edgeCount;
    // Four edges from the outer square plus four from the hole.
    EXPECT_EQ(edgeCount, 8);
    EXPECT_EQ(face->GetEdgeUseCount(), 8);

    std::unique_ptr<CEnumVertex> vertices(face->NewVertexEnumerator());
    CVertex* vertex = nullptr;
    ASSERT_TRUE(vertices->Next(vertex));
    // The vertex enumerator starts at the face's first point.
    EXPECT_EQ(vertex->GetPosition(), face->GetFirstPoint());
}

TEST_F(FaceTest, TheFaceHoldsOneUseOfItsBackMaterialUntilErased)
{
    CFace* face = NewSquareFace({0, 0, 0}, 1);
    CMaterial* red = NewMaterial(false);
    CMaterial* blue = NewMaterial(false);
    face->SetBackMaterial(red);
    // Setting the same material again must not take a second use.
    face->SetBackMaterial(red);
    EXPECT_EQ(red->GetUseCount(), 1);
    face->SetBackMaterial(blue);
    // Replacing the material releases the old one's use.
    EXPECT_EQ(red->GetUseCount(), 0);
    EXPECT_EQ(blue->GetUseCount(), 1);

    CFace* other = NewSquareFace({2, 0, 0}, 1);
    // Copying display properties gives the other face its own use of blue.
    other->CopyDisplayProperties(*face);
    EXPECT_EQ(other->GetBackMaterial(), blue);
    EXPECT_EQ(blue->GetUseCount(), 2);

    CLoop* loop = face->GetOuterLoop();
    face->Erase();
    EXPECT_EQ(blue->GetUseCount(), 1);
    // Erasing the face releases its use of blue and erases its loops in the same operation.
    EXPECT_TRUE(operation->WasCreatedAndErased(loop)) << "the face's loops go with it";
}

TEST_F(FaceTest, TheBackMaterialIsKeptBesideTheFaceForItsSnapshotsAndSwaps)
{
    CFace* face = NewSquareFace({0, 0, 0}, 1);
    CMaterial* red = NewMaterial(false);
    CMaterial* blue = NewMaterial(false);
    face->SetBackMaterial(red);
    // As a change recording keeps the face before the next change.
    std::unique_ptr<CEntity> snapshot(face->CreateCopy());
    auto& before = static_cast<CFace&>(*snapshot);
    face->SetBackMaterial(blue);
    EXPECT_EQ(before.GetBackMaterial(), red);
    EXPECT_EQ(face->GetBackMaterial(), blue);
    EXPECT_EQ(red->GetUseCount(), 0) << "the snapshot takes no use";

    // The swap exchanges back materials as well, so the snapshot now holds blue.
    face->SwapContents(before);
    EXPECT_EQ(face->GetBackMaterial(), red);
    EXPECT_EQ(before.GetBackMaterial(), blue);
    // Clearing the face's back material must leave the snapshot's blue untouched.
    face->SetBackMaterial(nullptr);
    EXPECT_EQ(face->GetBackMaterial(), nullptr);
    EXPECT_EQ(before.GetBackMaterial(), blue);
    snapshot.reset();

    CFace* other = NewSquareFace({2, 0, 0}, 1);
    EXPECT_EQ(other->GetBackMaterial(), nullptr);
    other->SetBackMaterial(blue);
    other->Erase();
    CFace* next = NewSquareFace({4, 0, 0}, 1);
    // Checks that the material set on the erased face does not carry over to a face made
    // afterwards.
    EXPECT_EQ(next->GetBackMaterial(), nullptr) << "a face made after an erased one starts without";
}

TEST_F(FaceTest, AMirroringTransformTurnsTheLoopsWithThePlane)
{
    CFace* face = NewSquareFace({0, 0, 0}, 1);
    // Scaling z by -1 mirrors the face, which turns the plane normal from c = 1 to c = -1.
    const orbisk::geometry::CTransform3d mirror(1.0, 1.0, -1.0);

    face->Transform(mirror);

    EXPECT_EQ(face->GetPlane().c, -1.0);
    // The loops are reversed along with the plane, so the outer loop still runs counter-clockwise
    // about the mirrored normal.
    EXPECT_TRUE(face->GetOuterLoop()->IsCounterClockwise(face->GetPlane().GetNormal()));
}

TEST_F(FaceTest, TheCheckReportsAFaceWithoutLoopsAndAHoleAsOuterLoop)
{
    SetValidityChecksEnabled(true);
    auto* bare = new CFace;
    EXPECT_EQ(bare->CheckValidity(kValidityCheck, nullptr), 2);
    // A face with no loops is reported through its missing outer loop.
    EXPECT_NE(Report().find(L"The outer loop for"), std::wstring::npos);

    CFace* face = NewSquareFace({0, 0, 0}, 1);
    // A plain square face passes with no findings, and Report() is printed if it does not.
    EXPECT_EQ(face->CheckValidity(kValidityCheck, nullptr), 0) << Report();
    face->GetOuterLoop()->SetOuter(false);
    // Cleared so the report from the earlier checks is not carried into the next check.
    ClearValidityReport();
    EXPECT_EQ(face->CheckValidity(kValidityCheck, nullptr), 2);
}

}  // namespace
