// The entity copier: copies come back through an archive in memory, new objects that share the
// model's materials, layers and definitions with their sources.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "components/Copier.h"
#include "database/Layer.h"
#include "database/LayerManager.h"
#include "database/Material.h"
#include "database/MaterialManager.h"
#include "tests/components/ComponentTestSupport.h"
#include "tests/support/FaceBuilding.h"
#include "tests/topology/TopologyConsistency.h"
#include "topology/Edge.h"
#include "topology/Face.h"
#include "topology/Loop.h"
#include "topology/TopologyEnumerators.h"
#include "topology/Vertex.h"

using orbisk::geometry::CPoint3d;

namespace {

template <class T>
std::vector<T*> OfClass(const std::vector<CEntity*>& entities)
{
    std::vector<T*> found;
    for (CEntity* entity : entities) {
        if (auto* typed = dynamic_cast<T*>(entity))
            found.push_back(typed);
    }
    return found;
}

void* CopyOf(const CCopier& copier, const void* source)
{
    void* copy = nullptr;
    return copier.m_copyMap.Lookup(const_cast<void*>(source), copy) ? copy : nullptr;
}

}  // namespace

class CopierTest : public ComponentTest {
protected:
    CComponent& Root() { return *m_model.GetRoot(); }

    // The face and its four edges, as a caller lists them for a copy.
    std::vector<CEntity*> SquareWithEdges(double x, double y, double half)
    {
        CFace* face = AddSquareFace(Root(), x, y, half);
        std::vector<CEntity*> entities{face};
        for (CDrawingElement* element : Root().GetEntityList()) {
            if (auto* edge = dynamic_cast<CEdge*>(element); edge && FaceUses(*face, *edge))
                entities.push_back(edge);
        }
        return entities;
    }

    static bool FaceUses(CFace& face, const CEdge& edge)
    {
        std::unique_ptr<CEnumEdge> edges(face.NewEdgeEnumerator());
        CEdge* next = nullptr;
        while (edges && edges->Next(next)) {
            if (next == &edge)
                return true;
        }
        return false;
    }

    // Copies go into the root (a face's edges with it), which owns them from then on.
    void Adopt(const std::vector<CEntity*>& copies) { Root().AddEntities(copies); }
};

TEST_F(CopierTest, AnEmptyListCopiesNothing)
{
    CCopier copier(&m_model);
    std::vector<CEntity*> entities;
    EXPECT_EQ(copier.Copy(entities), 0);
    EXPECT_TRUE(entities.empty());
    EXPECT_TRUE(copier.m_copyMap.IsEmpty());
}

TEST_F(CopierTest, AFaceWithItsEdgesComesBackAsNewTopologyAtTheSamePlace)
{
    std::vector<CEntity*> sources = SquareWithEdges(0, 0, 1);
    ASSERT_EQ(sources.size(), 5u);
    auto* sourceFace = static_cast<CFace*>(sources.front());

    CCopier copier(&m_model);
    std::vector<CEntity*> copies = sources;
    ASSERT_EQ(copier.Copy(copies), 5);
    Adopt(copies);

    const std::vector<CFace*> faces = OfClass<CFace>(copies);
    const std::vector<CEdge*> edges = OfClass<CEdge>(copies);
    ASSERT_EQ(faces.size(), 1u);
    ASSERT_EQ(edges.size(), 4u);
    EXPECT_NE(faces[0], sourceFace);
    EXPECT_EQ(CopyOf(copier, sourceFace), faces[0]);
    EXPECT_TRUE(faces[0]->GetPlane().IsEqual(sourceFace->GetPlane(), true, 1e-12));
    for (size_t i = 1; i < sources.size(); ++i) {
        auto* sourceEdge = static_cast<CEdge*>(sources[i]);
        auto* copiedEdge = static_cast<CEdge*>(CopyOf(copier, sourceEdge));
        ASSERT_NE(copiedEdge, nullptr);
        EXPECT_NE(copiedEdge, sourceEdge);
        EXPECT_NE(copiedEdge->GetStart(), sourceEdge->GetStart());
        EXPECT_EQ(copiedEdge->GetStart()->GetPosition(), sourceEdge->GetStart()->GetPosition());
        EXPECT_EQ(copiedEdge->GetEnd()->GetPosition(), sourceEdge->GetEnd()->GetPosition());
        EXPECT_TRUE(FaceUses(*faces[0], *copiedEdge));
    }
    ExpectConsistentTopology(Root());
}

// A managed material (one the program made, such as a plain colour) is shared as well.
class CopierMaterialTest : public CopierTest, public testing::WithParamInterface<bool> {};

TEST_P(CopierMaterialTest, CopiesShareTheMaterialAndTheLayerOfTheirSources)
{
    auto* brick = new CMaterial(L"Brick", GetParam());
    Root().GetMaterialManager()->AddMaterial(brick);
    CLayer* walls = Root().GetLayerManager()->AddLayer(L"Walls");
    ASSERT_NE(walls, nullptr);
    std::vector<CEntity*> sources = SquareWithEdges(0, 0, 1);
    auto* face = static_cast<CFace*>(sources.front());
    face->SetMaterial(brick);
    face->SetLayer(walls);

    CCopier copier(&m_model);
    CEntity* copy = copier.CopyOne(face);
    ASSERT_NE(copy, nullptr);
    std::vector<CEntity*> copies{copy};
    Adopt(copies);

    auto* copiedFace = dynamic_cast<CFace*>(copy);
    ASSERT_NE(copiedFace, nullptr);
    EXPECT_EQ(copiedFace->GetMaterial(), brick);
    EXPECT_EQ(copiedFace->GetLayer(), walls);
    EXPECT_EQ(CopyOf(copier, brick), brick);
    EXPECT_EQ(CopyOf(copier, walls), walls);
}

INSTANTIATE_TEST_SUITE_P(Managed, CopierMaterialTest, testing::Bool());
