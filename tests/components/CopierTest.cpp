// The entity copier: copies come back through an archive in memory, new objects that share the
// model's materials, layers and definitions with their sources.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

#include "components/Copier.h"
#include "components/Group.h"
#include "components/Image.h"
#include "components/RadialDimension.h"
#include "components/Text.h"
#include "database/ArchiveSchema.h"
#include "database/AttributeNamed.h"
#include "database/Layer.h"
#include "database/VersionMap.h"
#include "database/LayerManager.h"
#include "database/Material.h"
#include "database/MaterialManager.h"
#include "tests/components/ComponentTestSupport.h"
#include "tests/support/FaceBuilding.h"
#include "tests/topology/TopologyConsistency.h"
#include "topology/ConstructionLine.h"
#include "topology/ConstructionPoint.h"
#include "topology/Edge.h"
#include "topology/Face.h"
#include "topology/FaceTextureCoords.h"
#include "topology/Loop.h"
#include "topology/Polyline3d.h"
#include "topology/SectionPlane.h"
#include "topology/TopologyEnumerators.h"
#include "topology/Vertex.h"

using orbisk::geometry::CPoint3d;

namespace {

// Keeps, in their list order, only the entities whose dynamic type is T or derives from it, so a
// copied list can be split by kind without relying on where each entry sits.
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

// Asks the copier's map which object it made for a source pointer; an unmapped source gives null
// rather than a stale pointer. The cast is there only because the map's lookup takes a non-const
// key.
void* CopyOf(const CCopier& copier, const void* source)
{
    void* copy = nullptr;
    return copier.m_copyMap.Lookup(const_cast<void*>(source), copy) ? copy : nullptr;
}

}  // namespace

// Fixture for the copier tests; all entities are built in and adopted by the model's root
// component, whose lists the copier shares.
class CopierTest : public ComponentTest {
protected:
    CComponent& Root() { return *m_model.GetRoot(); }

    // The face and its four edges, as a caller lists them for a copy.
    std::vector<CEntity*> SquareWithEdges(double x, double y, double half)
    {
        // The new square's edges are added to the root along with it, so they are found by
        // scanning the root's list below.
        CFace* face = AddSquareFace(Root(), x, y, half);
        std::vector<CEntity*> entities{face};
        // The whole root list is scanned, and edges of other squares are filtered out by FaceUses,
        // so the face always stays at index 0 and only its own four edges follow it.
        for (CDrawingElement* element : Root().GetEntityList()) {
            if (auto* edge = dynamic_cast<CEdge*>(element); edge && FaceUses(*face, *edge))
                entities.push_back(edge);
        }
        return entities;
    }

    // Tells whether the edge is one of the face's own edges by walking the face's edge enumerator
    // and comparing pointers, so equal geometry alone does not count.
    static bool FaceUses(CFace& face, const CEdge& edge)
    {
        // The enumerator is owned here and freed on every return; a null enumerator is treated as
        // a face with no edges.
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

TEST_F(CopierTest, AnEmptyListOrANullEntityCopiesNothing)
{
    CCopier copier(&m_model);
    std::vector<CEntity*> entities;
    EXPECT_EQ(copier.Copy(entities), 0);
    EXPECT_TRUE(entities.empty());
    // No source was visited, so the copier recorded no pairs at all.
    EXPECT_TRUE(copier.m_copyMap.IsEmpty());
    // A null entry is written as nothing and read back as nothing.
    EXPECT_EQ(copier.CopyOne(nullptr), nullptr);
}

TEST_F(CopierTest, AFaceWithItsEdgesComesBackAsNewTopologyAtTheSamePlace)
{
    std::vector<CEntity*> sources = SquareWithEdges(0, 0, 1);
    ASSERT_EQ(sources.size(), 5u);
    // SquareWithEdges puts the face first and its edges after it, which the index loop further
    // down relies on.
    auto* sourceFace = static_cast<CFace*>(sources.front());

    CCopier copier(&m_model);
    // Copy replaces each entry of the list it is given with that entry's copy, so the sources are
    // kept in a list of their own.
    std::vector<CEntity*> copies = sources;
    ASSERT_EQ(copier.Copy(copies), 5);
    // Root takes the copies before any checks, so the topology check at the end sees them inside
    // the model.
    Adopt(copies);

    const std::vector<CFace*> faces = OfClass<CFace>(copies);
    const std::vector<CEdge*> edges = OfClass<CEdge>(copies);
    ASSERT_EQ(faces.size(), 1u);
    ASSERT_EQ(edges.size(), 4u);
    EXPECT_NE(faces[0], sourceFace);
    // The map pairs the source face with exactly the face that came back in the list.
    EXPECT_EQ(CopyOf(copier, sourceFace), faces[0]);
    EXPECT_TRUE(faces[0]->GetPlane().IsEqual(sourceFace->GetPlane(), true, 1e-12));
    for (size_t i = 1; i < sources.size(); ++i) {
        auto* sourceEdge = static_cast<CEdge*>(sources[i]);
        auto* copiedEdge = static_cast<CEdge*>(CopyOf(copier, sourceEdge));
        ASSERT_NE(copiedEdge, nullptr);
        EXPECT_NE(copiedEdge, sourceEdge);
        // Vertices are new objects too, so moving a copied edge's ends leaves the source
        // untouched; only their positions match.
        EXPECT_NE(copiedEdge->GetStart(), sourceEdge->GetStart());
        EXPECT_EQ(copiedEdge->GetStart()->GetPosition(), sourceEdge->GetStart()->GetPosition());
        EXPECT_EQ(copiedEdge->GetEnd()->GetPosition(), sourceEdge->GetEnd()->GetPosition());
        // The copied face is bound to the copied edges, not to the sources' edges.
        EXPECT_TRUE(FaceUses(*faces[0], *copiedEdge));
    }
    // Checks sources and copies together, since both are now in the root.
    ExpectConsistentTopology(Root());
}

// A file being read may have its own class versions and the store format may be older: a copy
// still goes through the newest records, and both are as they were afterwards.
TEST_F(CopierTest, CopiesUseTheNewestRecordsWhateverAFileInstalled)
{
    std::vector<CEntity*> copies = SquareWithEdges(0, 0, 1);
    // Installs an empty version map and an older store format, the state a file being read could
    // leave behind.
    SetCurrentVersionMap(new CVersionMap);
    CVersionMap* fileMap = GetCurrentVersionMap();
    SetSaveFormat(3000);

    CCopier copier(&m_model);
    EXPECT_EQ(copier.Copy(copies), 5);
    Adopt(copies);
    // The copier must put back the map and format it found, even though it used its own while
    // copying.
    EXPECT_EQ(GetCurrentVersionMap(), fileMap);
    EXPECT_EQ(GetSaveFormat(), 3000);
    // Puts the format and map back to the values later tests expect, so none of them runs under
    // this state.
    SetSaveFormat(8000);
    SetCurrentVersionMap(nullptr);
    ExpectConsistentTopology(Root());
}

// A managed material (one the program made, such as a plain colour) is shared as well.
class CopierMaterialTest : public CopierTest, public testing::WithParamInterface<bool> {};

TEST_P(CopierMaterialTest, CopiesShareTheMaterialAndTheLayerOfTheirSources)
{
    // The parameter is passed to the material's constructor, so the test runs once for each
    // setting of it.
    auto* brick = new CMaterial(L"Brick", GetParam());
    Root().GetMaterialManager()->AddMaterial(brick);
    CLayer* walls = Root().GetLayerManager()->AddLayer(L"Walls");
    ASSERT_NE(walls, nullptr);
    std::vector<CEntity*> sources = SquareWithEdges(0, 0, 1);
    auto* face = static_cast<CFace*>(sources.front());
    face->SetMaterial(brick);
    face->SetLayer(walls);

    CCopier copier(&m_model);
    // CopyOne copies a single entity and hands the copy back directly, without a list.
    CEntity* copy = copier.CopyOne(face);
    ASSERT_NE(copy, nullptr);
    std::vector<CEntity*> copies{copy};
    Adopt(copies);

    auto* copiedFace = dynamic_cast<CFace*>(copy);
    ASSERT_NE(copiedFace, nullptr);
    EXPECT_EQ(copiedFace->GetMaterial(), brick);
    EXPECT_EQ(copiedFace->GetLayer(), walls);
    // A shared object is mapped onto itself, so anything copied later that refers to it points at
    // the same material and layer.
    EXPECT_EQ(CopyOf(copier, brick), brick);
    EXPECT_EQ(CopyOf(copier, walls), walls);
}

// Runs the material test once with false and once with true.
INSTANTIATE_TEST_SUITE_P(Managed, CopierMaterialTest, testing::Bool());

// Every kind of entity a component holds comes back from its own record with what defines it.
TEST_F(CopierTest, EachKindOfEntityComesBackFromItsOwnRecord)
{
    using orbisk::geometry::CArc3d;
    using orbisk::geometry::CLine3d;
    using orbisk::geometry::CTransform2d;
    // One row per kind: a label for the failure trace, a builder for the source, and the checks
    // that compare the source with its copy.
    struct Case {
        const char* kind;
        std::function<CEntity*()> make;
        std::function<void(CEntity& source, CEntity& copy)> expect;
    };
    const Case cases[] = {
        {"section plane",
         [&] {
             auto* plane = new CSectionPlane;
             plane->SetPlane({0, 1, 0, -3});
             return plane;
         },
         [](CEntity& source, CEntity& copy) {
             EXPECT_TRUE(static_cast<CSectionPlane&>(copy).GetPlane().IsEqual(
                 static_cast<CSectionPlane&>(source).GetPlane(), true, 1e-12));
         }},
        {"guide line",
         [] {
             return new CConstructionLine(CLine3d({1, 2, 3}, {4, 6, 3}));
         },
         [](CEntity& source, CEntity& copy) {
             const CLine3d& a = static_cast<CConstructionLine&>(source).GetGuideLine();
             const CLine3d& b = static_cast<CConstructionLine&>(copy).GetGuideLine();
             EXPECT_EQ(b.origin, a.origin);
             EXPECT_DOUBLE_EQ(b.t1, a.t1);
         }},
        {"guide point",
         [] {
             return new CConstructionPoint({1, 2, 3}, {0, 0, 3}, true);
         },
         [](CEntity&, CEntity& copy) {
             EXPECT_EQ(static_cast<CConstructionPoint&>(copy).GetPosition(), CPoint3d(1, 2, 3));
             EXPECT_EQ(static_cast<CConstructionPoint&>(copy).GetFromPosition(), CPoint3d(0, 0, 3));
         }},
        {"polyline",
         [] {
             return new CPolyline3d({{0, 0, 0}, {1, 0, 0}, {1, 1, 1}});
         },
         [](CEntity& source, CEntity& copy) {
             EXPECT_EQ(static_cast<CPolyline3d&>(copy).GetPoints(),
                       static_cast<CPolyline3d&>(source).GetPoints());
         }},
        {"radial dimension",
         [] {
             auto* dimension = new CDimensionRadial;
             dimension->SetArc(CArc3d({2, 0, 0}, {0, 2, 0}, {-2, 0, 0}));
             dimension->SetLeader(0.5, 1.5);
             dimension->SetDiameter(true);
             return dimension;
         },
         [](CEntity& source, CEntity& copy) {
             auto& a = static_cast<CDimensionRadial&>(source);
             auto& b = static_cast<CDimensionRadial&>(copy);
             EXPECT_TRUE(b.GetArc().IsEqual(a.GetArc()));
             EXPECT_DOUBLE_EQ(b.GetLeaderAngle(), 0.5);
             EXPECT_TRUE(b.IsDiameter());
         }},
        {"screen text",
         [] {
             auto* text = new CText;
             text->SetText(L"Note");
             text->SetOffsets(0.25, 0.75);
             return text;
         },
         [](CEntity&, CEntity& copy) {
             auto& text = static_cast<CText&>(copy);
             EXPECT_EQ(text.GetText(), L"Note");
             EXPECT_DOUBLE_EQ(text.GetXOffset(), 0.25);
             EXPECT_DOUBLE_EQ(text.GetYOffset(), 0.75);
         }},
        {"group",
         [&] {
             auto* group = new CGroup;
             // Groups and images take their definition from the model's definition list; the copy
             // must point to that same definition, not to a copy of it.
             NewDefinition(Root(), L"Grouped", 1)->AddInstance(group);
             return group;
         },
         [](CEntity& source, CEntity& copy) {
             EXPECT_EQ(static_cast<CGroup&>(copy).GetDefinition(),
                       static_cast<CGroup&>(source).GetDefinition());
         }},
        {"image",
         [&] {
             auto* image = new CImage;
             NewDefinition(Root(), L"Picture", 2)->AddInstance(image);
             return image;
         },
         [](CEntity& source, CEntity& copy) {
             EXPECT_EQ(static_cast<CImage&>(copy).GetDefinition(),
                       static_cast<CImage&>(source).GetDefinition());
         }},
        {"face with a dictionary and a placed texture",
         [&] {
             CFace* face = AddSquareFace(Root(), 5, 5, 1);
             auto* info = new CAttributeNamed(L"Info");
             info->SetValue(L"Maker", orbisk::utils::CTypedValue(L"Quenta"));
             face->AddAttributeDictionary(info);
             auto* coords = new CFaceTextureCoords;
             coords->SetFrontMapping(CTransform2d(2, 3));
             face->AddAttributeDictionary(coords);
             return face;
         },
         [](CEntity& source, CEntity& copy) {
             // Attribute dictionaries, unlike materials, come back as new objects holding the same
             // name and values.
             auto* info = dynamic_cast<CAttributeNamed*>(copy.FindAttribute(kEntityAttributeNamed));
             ASSERT_NE(info, nullptr);
             EXPECT_NE(info, source.FindAttribute(kEntityAttributeNamed));
             EXPECT_EQ(info->GetName(), L"Info");
             EXPECT_EQ(info->GetValue(L"Maker").GetString(), L"Quenta");
             // The placed texture is a dictionary of its own and is likewise copied, keeping its
             // front-side mapping.
             CFaceTextureCoords* coords = GetFaceTextureCoords(&copy);
             ASSERT_NE(coords, nullptr);
             EXPECT_NE(coords, GetFaceTextureCoords(&source));
             EXPECT_TRUE(coords->GetFrontSide().mapping.IsEqual(CTransform2d(2, 3), 1e-12));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        CEntity* source = c.make();
        // Faces built by AddSquareFace already sit in the root; adding them again is avoided by
        // checking for a parent first.
        if (!source->GetParent())
            Root().AddEntity(source);
        // A new copier per kind keeps one case's source–copy pairs out of the next case's map.
        CCopier copier(&m_model);
        CEntity* copy = copier.CopyOne(source);
        ASSERT_NE(copy, nullptr);
        // Root takes each copy, so it is owned and released like the sources.
        Adopt({copy});
        EXPECT_NE(copy, source);
        // The copy must be of the same runtime class as its source, not merely a base class of it.
        EXPECT_EQ(copy->GetRuntimeClass(), source->GetRuntimeClass());
        c.expect(*source, *copy);
    }
}
