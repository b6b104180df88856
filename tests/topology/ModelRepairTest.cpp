// The repairs of a model's check after reading, on a damaged model file: the faces are mended
// with the topology editing operations, and what is left is consistent and checks clean.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "components/Component.h"
#include "database/Validity.h"
#include "model/ZephyronModel.h"
#include "tests/support/ModelFiles.h"
#include "tests/support/TempFolder.h"
#include "tests/topology/TopologyConsistency.h"
#include "topology/Edge.h"
#include "topology/Face.h"
#include "topology/Loop.h"
#include "topology/Vertex.h"

namespace {

// Two unit squares, one above the other. Their common side is two edges between the same two
// vertices, one for each face; the lower face's outline runs out along a spike and straight
// back; the upper face lists a hole that lies outside it.
Bytes DamagedSquares()
{
    // WholeModel gathers the records that Write turns into the bytes of a model file.
    WholeModel file;
    TopologyRecords& topology = file.Topology();
    FaceRecords& faces = file.Faces();
    auto& a = topology.Vertex({0, 0, 0});
    auto& b = topology.Vertex({1, 0, 0});
    auto& c = topology.Vertex({1, 1, 0});
    auto& d = topology.Vertex({0, 1, 0});
    auto& e = topology.Vertex({0, -1, 0});
    auto& f = topology.Vertex({1, -1, 0});
    auto& spikeEnd = topology.Vertex({1, -2, 0});
    // Collects every edge made through the edge lambda, including the hole's edges, plus both
    // faces. They become the root component's entity list, so, unlike in FaceWithUnlistedEdges,
    // each edge here is named by the component.
    std::vector<const CObject*> entities;
    // Each call makes a new edge record, even for a pair of vertices already joined. This is how
    // the two faces end up with separate edges along their common side.
    auto edge = [&](const TopologyRecords::Record& from, const TopologyRecords::Record& to) -> auto&
    {
        auto& record = topology.Edge(from, to);
        entities.push_back(&record);
        return record;
    };
    // A loop of uses of the edges, each reversed or not as given.
    auto loop = [&](bool outer, std::vector<std::pair<const TopologyRecords::Record*, bool>> uses) -> auto&
    {
        // Each use is created with the loop it belongs to and is then appended in the order given.
        auto& record = topology.Loop(outer);
        for (const auto& [edgeRecord, reversed] : uses)
            record.uses.push_back(&topology.EdgeUse(*edgeRecord, reversed, record));
        return record;
    };
    // Built as a→b and b→a: two edge records over the same two vertices, one per face. The fixed
    // report expects "connect the same 2 vertices" for this.
    auto& upperSide = edge(a, b);
    auto& lowerSide = edge(b, a);
    // Used forward and then reversed in the lower loop, so the outline runs f→spikeEnd→f. This is
    // the "Repeated edge" case, and dropping both uses takes the loop from 6 uses to the 4 checked
    // later.
    auto& spike = edge(f, spikeEnd);
    auto& upper =
        loop(true, {{&upperSide, false}, {&edge(b, c), false}, {&edge(c, d), false}, {&edge(d, a), false}});
    auto& lower = loop(true, {{&edge(a, e), false},
                              {&edge(e, f), false},
                              {&spike, false},
                              {&spike, true},
                              {&edge(f, b), false},
                              {&lowerSide, false}});
    // The hole's corners span x and y from 5 to 6, far outside the unit square of the upper face
    // that lists it.
    auto& h0 = topology.Vertex({5, 5, 0});
    auto& h1 = topology.Vertex({6, 5, 0});
    auto& h2 = topology.Vertex({6, 6, 0});
    auto& h3 = topology.Vertex({5, 6, 0});
    // Passing false makes this a non-outer loop, attached to the upper face as a hole. After the
    // fix the upper face is expected to keep 1 loop.
    auto& stray = loop(
        false,
        {{&edge(h0, h3), false}, {&edge(h3, h2), false}, {&edge(h2, h1), false}, {&edge(h1, h0), false}});
    entities.push_back(&faces.Face({0, 0, 1, 0}, {&upper, &stray}));
    entities.push_back(&faces.Face({0, 0, 1, 0}, {&lower}));
    // The component owns the collected entities and becomes the file's root before the bytes are
    // written.
    auto& root = file.Components().Component();
    root.entities = entities;
    file.root = &root;
    return file.Write();
}

// A twisted quadrilateral with soft sides (one corner lifted by 1) and a triangle whose corners
// all lie 0.002 above the plane its record gives: neither lies on its plane.
Bytes NonPlanarFaces()
{
    WholeModel file;
    TopologyRecords& topology = file.Topology();
    FaceRecords& faces = file.Faces();
    std::vector<const CObject*> entities;
    // Makes fresh vertices for every corner and closes the outline by wrapping the index. With 4
    // corners the edges run 0→1, 1→2, 2→3, 3→0.
    auto outline = [&](std::vector<CPoint3d> corners) -> auto&
    {
        std::vector<TopologyRecords::Record*> vertices;
        for (const CPoint3d& corner : corners)
            vertices.push_back(&topology.Vertex(corner));
        auto& loop = topology.Loop(true);
        for (size_t i = 0; i < vertices.size(); ++i) {
            auto& edge = topology.Edge(*vertices[i], *vertices[(i + 1) % vertices.size()]);
            // Only the four-cornered outline gets soft edges, so the later test can tell that the
            // quadrilateral's split edge inherits softness.
            edge.soft = corners.size() == 4;
            entities.push_back(&edge);
            loop.uses.push_back(&topology.EdgeUse(edge, false, loop));
        }
        return loop;
    };
    // Only the corner (10, 10, 1) is lifted, so no single plane holds all four corners.
    entities.push_back(&faces.Face({0, 0, 1, 0}, {&outline({{0, 0, 0}, {10, 0, 0}, {10, 10, 1}, {0, 10, 0}})}));
    // Three corners always lie on some plane, so this triangle can be refitted, while the
    // quadrilateral has to be split.
    entities.push_back(
        &faces.Face({0, 0, 1, 0}, {&outline({{20, 0, 0.002}, {30, 0, 0.002}, {20, 10, 0.002}})}));
    auto& root = file.Components().Component();
    root.entities = entities;
    file.root = &root;
    return file.Write();
}

// A triangle whose component lists the face alone: its edges are named only by the face's uses.
Bytes FaceWithUnlistedEdges()
{
    WholeModel file;
    TopologyRecords& topology = file.Topology();
    // OutlineLoop makes the loop's vertices and edges itself. The component below is given only
    // the face, so the edges are reachable only through the face's uses.
    auto& loop = topology.OutlineLoop({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
    auto& root = file.Components().Component();
    root.entities = {&file.Faces().Face({0, 0, 1, 0}, {&loop})};
    file.root = &root;
    return file.Write();
}

class ModelRepairTest : public ::testing::Test {
protected:
    void Load(const Bytes& bytes)
    {
        const std::filesystem::path path = folder / "damaged.zph";
        // The stream is a temporary and closes at the end of this statement, so the bytes are on
        // disk before LoadFromFile opens the path.
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        // A failed ASSERT inside this helper returns from Load only. The calling test goes on.
        ASSERT_TRUE(model.LoadFromFile(CString(path.string().c_str())));
        ASSERT_EQ(model.GetStatus(), kModelRead);
    }
    // The face whose lowest point is at the height.
    CFace* FaceFrom(double y) const
    {
        for (CDrawingElement* element : model.GetRoot()->GetEntityList()) {
            auto* face = dynamic_cast<CFace*>(element);
            if (face && std::abs(face->GetCachedBounds().y.min - y) < 1e-9)
                return face;
        }
        return nullptr;
    }
    const CVertex* VertexAt(const CFace* face, double x, double y) const
    {
        // Searches only the start vertices of the outer loop's uses, at z = 0.
        for (const CEdgeUse* use : face->GetOuterLoop()->GetEdgeUses()) {
            const CVertex* vertex = use->GetStartVertex();
            if (vertex->GetPosition().IsEqual({x, y, 0}, 1e-9))
                return vertex;
        }
        return nullptr;
    }

    TempFolder folder;
    CZephyronModel model;
};

TEST_F(ModelRepairTest, TheCheckMendsTheFacesOfADamagedModelIntoConsistentTopology)
{
    Load(DamagedSquares());
    // Clearing first leaves the report holding only this check's messages.
    ClearValidityReport();

    EXPECT_EQ(model.CheckValidity(kValidityFix, true), 0) << GetValidityReport().GetString();

    const std::wstring report = GetValidityReport().GetString();
    EXPECT_NE(report.find(L"connect the same 2 vertices - fixed"), std::wstring::npos) << report;
    EXPECT_NE(report.find(L"outside"), std::wstring::npos) << report;
    EXPECT_NE(report.find(L"Repeated edge"), std::wstring::npos) << report;
    ExpectConsistentTopology(*model.GetRoot());
    CFace* upper = FaceFrom(0.0);
    CFace* lower = FaceFrom(-1.0);
    ASSERT_NE(upper, nullptr);
    ASSERT_NE(lower, nullptr);
    ASSERT_NE(upper, lower);
    EXPECT_EQ(upper->GetLoopCount(), 1);
    EXPECT_EQ(upper->GetEdgeUseCount(), 4);
    EXPECT_EQ(lower->GetEdgeUseCount(), 4);
    // One edge is left between the two faces, carrying both.
    const CVertex* a = VertexAt(upper, 0, 0);
    const CVertex* b = VertexAt(upper, 1, 0);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    // The lower face reaching the very same vertex object as the upper face shows that the
    // duplicate corners were merged.
    EXPECT_EQ(VertexAt(lower, 0, 0), a);
    CEdge* side = a->FindEdgeTo(b);
    ASSERT_NE(side, nullptr);
    EXPECT_EQ(side->GetUseCount(), 2);
    EXPECT_TRUE(side->IsUsedByFace(upper));
    EXPECT_TRUE(side->IsUsedByFace(lower));

    // A second pass in check mode must find nothing left to report, which shows the repair leaves
    // a model that checks clean.
    ClearValidityReport();
    EXPECT_EQ(model.CheckValidity(kValidityCheck, true), 0) << GetValidityReport().GetString();
}

TEST_F(ModelRepairTest, NonPlanarFacesOfADamagedModelAreRefittedOrSplitIntoTriangles)
{
    Load(NonPlanarFaces());
    // The expected lines are built from the faces as loaded, before the fix replaces the
    // quadrilateral. Their order follows the entity list.
    std::vector<std::wstring> lines;
    for (CDrawingElement* element : model.GetRoot()->GetEntityList()) {
        if (element->GetEntityType() == kEntityFace)
            lines.push_back(L"The plane equation for " + std::wstring(DescribeEntity(element).GetString()) +
                            L" is not valid");
    }
    ASSERT_EQ(lines.size(), 2u);
    ClearValidityReport();

    // Check mode reports both faces but returns 1 here. The report must match exactly, each line
    // ending in a newline.
    EXPECT_EQ(model.CheckValidity(kValidityCheck, true), 1);
    EXPECT_EQ(GetValidityReport().GetString(), lines[0] + L"\n" + lines[1] + L"\n");

    ClearValidityReport();
    EXPECT_EQ(model.CheckValidity(kValidityFix, true), 0) << GetValidityReport().GetString();
    // Fix mode reports the same two lines with " - fixed" appended, and returns 0.
    EXPECT_EQ(GetValidityReport().GetString(), lines[0] + L" - fixed\n" + lines[1] + L" - fixed\n");

    ExpectConsistentTopology(*model.GetRoot());
    int triangles = 0;
    int hidden = 0;
    for (CDrawingElement* element : model.GetRoot()->GetEntityList()) {
        if (auto* face = dynamic_cast<CFace*>(element)) {
            EXPECT_EQ(face->GetEdgeUseCount(), 3);
            EXPECT_TRUE(face->AllVerticesOnPlane());
            ++triangles;
        }
        // The only hidden edge expected is the diagonal added when the quadrilateral is split into
        // two triangles.
        if (auto* edge = dynamic_cast<CEdge*>(element); edge && edge->IsHidden(nullptr)) {
            EXPECT_TRUE(edge->IsSoft()) << "the new edge is soft as the quadrilateral's sides were";
            ++hidden;
        }
    }
    // Two triangles from the split quadrilateral plus the refitted triangle make 3.
    EXPECT_EQ(triangles, 3);
    EXPECT_EQ(hidden, 1);

    ClearValidityReport();
    EXPECT_EQ(model.CheckValidity(kValidityCheck, true), 0) << GetValidityReport().GetString();
}

}  // namespace

TEST_F(ModelRepairTest, EdgesOnlyAFaceNamesJoinItsComponentWhenTheirParentIsMended)
{
    // Given a parent alone, such an edge would leave the reader's dropped objects owned by
    // nothing, and leak with its vertices.
    Load(FaceWithUnlistedEdges());
    ClearValidityReport();

    // The return value is not checked here. The edge count and the check-mode pass below judge the
    // result instead.
    model.CheckValidity(kValidityFix, true);

    int edges = 0;
    for (CDrawingElement* element : model.GetRoot()->GetEntityList())
        edges += element->GetEntityType() == kEntityEdge;
    EXPECT_EQ(edges, 3) << GetValidityReport().GetString();
    ExpectConsistentTopology(*model.GetRoot());
    ClearValidityReport();
    EXPECT_EQ(model.CheckValidity(kValidityCheck, true), 0) << GetValidityReport().GetString();
}
