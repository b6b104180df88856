// Point search: the edges and faces through a point, inside nested instances too, each with
// the instances that lead to it; and the filtered walks that skip what a set holds.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "components/ComponentDefinition.h"
#include "components/ComponentInstance.h"
#include "components/PointSearch.h"
#include "database/DefinitionList.h"
#include "database/EntityFilter.h"
#include "database/EntitySet.h"
#include "tests/components/ComponentTestSupport.h"
#include "tests/support/FaceBuilding.h"
#include "topology/Edge.h"
#include "topology/EdgeUse.h"
#include "topology/Loop.h"
#include "topology/Face.h"

using orbisk::geometry::CPoint3d;
using orbisk::geometry::CTransform3d;
using orbisk::geometry::CVector3d;

namespace {

// Each test starts from the fresh root component that NewRoot gives.
class PointSearchTest : public ComponentTest {
protected:
    void SetUp() override { root = NewRoot(); }

    // Flattens a path, outermost entry first, so that a whole path can be compared in one
    // expectation.
    static std::vector<CEntity*> Entries(const CInstancePath& path)
    {
        std::vector<CEntity*> entries;
        for (int i = 0; i < path.GetSize(); ++i)
            entries.push_back(path.GetAt(i));
        return entries;
    }
    static CTransform3d Moved(double x, double y, double z)
    {
        CTransform3d transform;
        transform.SetTranslation(CVector3d(x, y, z));
        return transform;
    }
    // Returns the edge behind the index-th use of the face's outer loop; at() throws for an index
    // past the end.
    static CEdge* EdgeOf(CFace* face, int index)
    {
        CEdgeUse* use = face->GetOuterLoop()->GetEdgeUses().at(static_cast<size_t>(index));
        return use->GetEdge();
    }

    CComponent* root = nullptr;
};

}  // namespace

TEST_F(PointSearchTest, TheMidpointOfAnEdgeGivesThatEdgeAlone)
{
    // The edge runs from (0, 0, 0) to (2, 0, 5), so (1, 0, 2.5) is its midpoint; the second
    // search, 0.01 off the edge in y, finds nothing.
    auto* a = new CVertex(CPoint3d(0, 0, 0));
    auto* b = new CVertex(CPoint3d(2, 0, 5));
    auto* edge = new CEdge(a, b, false);
    root->AddEntity(edge);
    std::vector<CInstancePath> paths;
    FindEntitiesAtPoint(*root, CPoint3d(1, 0, 2.5), paths);
    ASSERT_EQ(paths.size(), 1u);
    EXPECT_EQ(Entries(paths[0]), std::vector<CEntity*>{edge});
    paths.clear();
    FindEntitiesAtPoint(*root, CPoint3d(1, 0.01, 2.5), paths);
    EXPECT_TRUE(paths.empty());
}

TEST_F(PointSearchTest, ThePathToAFaceRunsThroughTheInstancesAroundIt)
{
    // The face spans 0 to 1 in x and y inside Inner; Inner sits 10 along x in Outer and Outer sits
    // 20 along y in the root, so the searched point (10.5, 20.5, 0) maps back to (0.5, 0.5, 0) on
    // it.
    CComponentDefinition* inner = NewDefinition(*root, L"Inner");
    CFace* face = AddOutlineFace(*inner, {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}});
    CComponentDefinition* outer = NewDefinition(*root, L"Outer");
    CComponentInstance* innerPlaced = Place(*outer, *inner);
    innerPlaced->SetTransform(Moved(10, 0, 0));
    CComponentInstance* outerPlaced = Place(*root, *outer);
    outerPlaced->SetTransform(Moved(0, 20, 0));
    std::vector<CInstancePath> paths;
    FindEntitiesAtPoint(*root, CPoint3d(10.5, 20.5, 0), paths);
    ASSERT_EQ(paths.size(), 1u);
    EXPECT_EQ(Entries(paths[0]), (std::vector<CEntity*>{outerPlaced, innerPlaced, face}));
    paths.clear();
    FindEntitiesAtPoint(*root, CPoint3d(0.5, 0.5, 0), paths);
    EXPECT_TRUE(paths.empty()) << "the face is only where its instances place it";
}

TEST_F(PointSearchTest, APointOnASharedEdgeGivesTheEdgeAndBothFacesInContainerOrder)
{
    CFace* left = AddOutlineFace(*root, {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}});
    // Index 1 picks the outline's second edge, the one the right face will share.
    CEdge* shared = EdgeOf(left, 1);
    // The right face on the left face's edge between (1, 0) and (1, 1).
    auto* c = new CVertex(CPoint3d(2, 0, 0));
    auto* d = new CVertex(CPoint3d(2, 1, 0));
    // The right face's loop starts with the shared edge and returns to its start vertex through d
    // and c; only the three new edges are added below, since the shared one already belongs to the
    // root.
    std::vector<CEdge*> edges{shared, new CEdge(shared->GetEnd(), d, false), new CEdge(d, c, false),
                              new CEdge(c, shared->GetStart(), false)};
    for (size_t i = 1; i < edges.size(); ++i)
        root->AddEntity(edges[i]);
    // Four edges on the plane z = 0, given by its coefficients (0, 0, 1, 0).
    auto* right = new CFace(4, edges.data(), orbisk::geometry::CPlane3d(0, 0, 1, 0));
    root->AddEntity(right);

    std::vector<CInstancePath> paths;
    FindEntitiesAtPoint(*root, CPoint3d(1, 0.5, 0), paths);
    std::vector<CEntity*> found;
    for (const CInstancePath& path : paths) {
        ASSERT_EQ(path.GetSize(), 1);
        found.push_back(path.GetAt(0));
    }
    // The edge comes before the faces, and the left face, added first, comes before the right one.
    EXPECT_EQ(found, (std::vector<CEntity*>{shared, left, right}));
    // Boundaries count as on the face, but only on its plane and within its outline.
    EXPECT_TRUE(IsPointOnFace(CPoint3d(0.5, 0.5, 0), left));
    EXPECT_TRUE(IsPointOnFace(CPoint3d(0, 0, 0), left)) << "a corner counts";
    EXPECT_FALSE(IsPointOnFace(CPoint3d(0.5, 0.5, 0.01), left)) << "off the plane";
    EXPECT_FALSE(IsPointOnFace(CPoint3d(1.5, 0.5, 0), left));
}

TEST_F(PointSearchTest, AFilteredWalkSkipsWhatTheSetHolds)
{
    CComponentDefinition* a = NewDefinition(*root, L"A");
    CComponentDefinition* b = NewDefinition(*root, L"B");
    CComponentDefinition* c = NewDefinition(*root, L"C");
    CDefinitionList& list = *root->GetDefinitionList();
    std::unique_ptr<IEntityIterator> source(list.CreateIterator());
    CEntitySet skipped;
    skipped.Insert(b);
    CNotInSetMatch notB(&skipped);
    struct Case {
        IEntityMatch* match;
        std::vector<CEntity*> expected;
    };
    // A null match filters nothing, so all three definitions come through.
    const Case cases[] = {{&notB, {a, c}}, {nullptr, {a, b, c}}};
    for (const Case& test : cases) {
        // Both cases wrap the same source iterator, which works only because Reset restarts the
        // source as well.
        CFilteredIterator filtered(source.get(), test.match);
        // Twice: Reset starts the source again.
        for (int round = 0; round < 2; ++round) {
            filtered.Reset();
            std::vector<CEntity*> walked;
            CEntity* entity = nullptr;
            while (filtered.Next(entity))
                walked.push_back(entity);
            // Once the walk ends, Next leaves its out parameter null.
            EXPECT_EQ(entity, nullptr);
            EXPECT_EQ(walked, test.expected);
        }
    }
}
