// The cut of a section plane as a tree of slices: the cut of the example models, kept as it was
// made before, the plane's line through a face, and a cut that stays once made.

#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <cstdlib>
#include <string>

#include "components/Component.h"
#include "components/ComponentDefinition.h"
#include "components/ComponentInstance.h"
#include "database/DefinitionList.h"
#include "geometry/BoundingBox3d.h"
#include "geometry/Plane3d.h"
#include "geometry/Transform3d.h"
#include "geometry/UnitVector3d.h"
#include "model/ZephyronModel.h"
#include "tests/support/FaceBuilding.h"
#include "tests/support/TopViewSetup.h"
#include "tests/view/ViewTestSupport.h"
#include "topology/Edge.h"
#include "topology/FacePolygon.h"
#include "topology/Vertex.h"
#include "view/MemoryGLContext.h"
#include "view/SectionSlice.h"
#include "view/ZphView.h"

using orbisk::geometry::CBoundingBox3d;
using orbisk::geometry::CPlane3d;
using orbisk::geometry::CPoint3d;
using orbisk::geometry::CTransform3d;
using orbisk::geometry::CUnitVector3d;
using orbisk::geometry::CVector3d;

namespace {

// What a cut amounts to, placed in the root's coordinates: its pieces, their total length and
// the sum of their midpoints' coordinates (which moves when a piece moves).
struct CutDigest {
    int pieces = 0;
    double length = 0.0;
    double midpoints = 0.0;

    void Add(const CTransform3d& placement, const CPoint3d& from, const CPoint3d& to)
    {
        const CPoint3d a = placement.MultiplyPoint(from);
        const CPoint3d b = placement.MultiplyPoint(to);
        ++pieces;
        length += (b - a).Length();
        midpoints += (a.x + b.x + a.y + b.y + a.z + b.z) / 2.0;
    }
};

void Collect(const CComponentSlice& slice, const CTransform3d& placement, CutDigest& digest)
{
    for (const auto& child : slice.GetChildren()) {
        if (const auto* edge = dynamic_cast<const CEdgeSlice*>(child.get())) {
            digest.Add(placement, edge->GetStart(), edge->GetEnd());
        } else if (const auto* face = dynamic_cast<const CFaceSlice*>(child.get())) {
            for (const CFaceSliceSegment& segment : face->GetSegments())
                digest.Add(placement, segment.start, segment.end);
        } else if (const auto* instance = dynamic_cast<const CInstanceSlice*>(child.get())) {
            const auto* placed = static_cast<const CComponentInstance*>(instance->GetElement());
            if (instance->GetDefinitionSlice())
                Collect(*instance->GetDefinitionSlice(), placement * placed->GetTransform(), digest);
        }
    }
}

CZephyronModel* ReadExample(const std::string& name)
{
    const char* source = std::getenv("ZPH_SOURCE_DIR");
    if (!source)
        return nullptr;
    auto* model = new CZephyronModel();
    const std::string path = std::string(source) + "/examples/" + name;
    if (!model->LoadFromFile(CString(path.c_str()))) {
        model->Release();
        return nullptr;
    }
    return model;
}

class SectionSliceTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(SetUpTopView(view, 32)); }

    ManualClock clock;
    CZphView view{clock, clock};
};

// A cut is made once: another plane changes nothing until the section plane drops the cut; a
// cut that found nothing is made again.
TEST_F(SectionSliceTest, ACutThatFoundLinesIsKeptAndOneThatFoundNoneIsMadeAgain)
{
    CComponent* root = view.GetModel()->GetRoot();
    AddOutlineFace(*root, {{-2, -2, 0}, {2, -2, 0}, {2, 2, 0}, {-2, 2, 0}});
    CSectionPlaneSlice slice(*root);
    // Parallel to the face and away from it: nothing.
    slice.Build(CPlane3d(0, 0, 1, -5), &view);
    EXPECT_TRUE(slice.GetRoot().GetChildren().empty());
    const CPlane3d across(CPoint3d(0, 0, 0), CUnitVector3d(1, 0, 0));
    slice.Build(across, &view);
    ASSERT_EQ(slice.GetRoot().GetChildren().size(), 1u);
    const auto* face = dynamic_cast<const CFaceSlice*>(slice.GetRoot().GetChildren()[0].get());
    ASSERT_NE(face, nullptr);
    ASSERT_EQ(face->GetSegments().size(), 1u);
    EXPECT_NEAR((face->GetSegments()[0].end - face->GetSegments()[0].start).Length(), 4.0, 1e-9);

    slice.Build(CPlane3d(CPoint3d(0, 1, 0), CUnitVector3d(0, 1, 0)), &view);
    EXPECT_TRUE(slice.GetRoot().GetPlane().IsEqual(across, true, 1e-9)) << "the first cut stays";
    ASSERT_EQ(slice.GetRoot().GetChildren().size(), 1u);
}

// Instances that meet the plane alike share one cut of their definition, also when one of them
// is turned over so that it sees the plane from its other side.
TEST_F(SectionSliceTest, InstancesMeetingThePlaneAlikeShareTheirDefinitionsCut)
{
    CComponent* root = view.GetModel()->GetRoot();
    auto* definition = new CComponentDefinition;
    root->GetDefinitionList()->Add(definition);
    AddOutlineFace(*definition, {{-1, -1, 0}, {1, -1, 0}, {1, 1, 0}, {-1, 1, 0}});
    const CTransform3d placements[] = {
        CTransform3d(),
        // Moved along the cut line: the same local plane.
        [] {
            CTransform3d t;
            t.SetTranslation(CVector3d(0, 5, 0));
            return t;
        }(),
        // Turned half round about y: the plane x = 0 reversed.
        CTransform3d(CPoint3d(0, -5, 0), CUnitVector3d(0, 1, 0), M_PI),
        // Moved across the plane: another local plane.
        [] {
            CTransform3d t;
            t.SetTranslation(CVector3d(0.5, 0, 0));
            return t;
        }(),
    };
    for (const CTransform3d& placement : placements) {
        auto* instance = new CComponentInstance;
        instance->SetTransform(placement);
        definition->AddInstance(instance);
        root->AddEntity(instance);
    }
    CSectionPlaneSlice slice(*root);
    slice.Build(CPlane3d(CPoint3d(0, 0, 0), CUnitVector3d(1, 0, 0)), &view);
    ASSERT_EQ(slice.GetRoot().GetChildren().size(), 4u);
    EXPECT_EQ(slice.GetDefinitionSliceCount(), 2);
    const auto* first = dynamic_cast<const CInstanceSlice*>(slice.GetRoot().GetChildren()[0].get());
    const auto* turned = dynamic_cast<const CInstanceSlice*>(slice.GetRoot().GetChildren()[2].get());
    ASSERT_TRUE(first && turned);
    EXPECT_EQ(first->GetDefinitionSlice(), turned->GetDefinitionSlice());
    const CPlane3d reversed(CPoint3d(0, 0, 0), CUnitVector3d(-1, 0, 0));
    EXPECT_EQ(slice.FindDefinitionSlice(definition, reversed), first->GetDefinitionSlice());
}

// The cuts of the example models by planes across their boxes, as they were measured when the
// cut was first made: a change of the cut shows here.
struct ExampleCut {
    const char* file;
    // The plane's normal, and where it crosses the box along that normal (0 to 1).
    CVector3d normal;
    double at;
    int pieces;
    double length;
    double midpoints;
};

void PrintTo(const ExampleCut& c, std::ostream* out)
{
    *out << c.file << " across (" << c.normal.x << ", " << c.normal.y << ", " << c.normal.z << ") at " << c.at;
}

class ExampleCutTest : public SectionSliceTest, public ::testing::WithParamInterface<ExampleCut> {};

TEST_P(ExampleCutTest, TheExampleModelsAreCutAsBefore)
{
    const ExampleCut& c = GetParam();
    CZephyronModel* model = ReadExample(c.file);
    ASSERT_NE(model, nullptr) << "ZPH_SOURCE_DIR must name the source tree";
    view.SetModel(model);
    model->Release();
    CComponent* root = model->GetRoot();
    const CBoundingBox3d box = root->GetBounds();
    const CPoint3d low = box.GetMin();
    const CPoint3d high = box.GetMax();
    const CPoint3d through(low.x + (high.x - low.x) * c.at, low.y + (high.y - low.y) * c.at,
                           low.z + (high.z - low.z) * c.at);
    const CPlane3d plane(through, CUnitVector3d(c.normal));

    CSectionPlaneSlice slice(*root);
    slice.Build(plane, &view);
    CutDigest digest;
    Collect(slice.GetRoot(), CTransform3d(), digest);
    EXPECT_EQ(digest.pieces, c.pieces);
    EXPECT_NEAR(digest.length, c.length, 1e-6);
    EXPECT_NEAR(digest.midpoints, c.midpoints, 1e-6);
}

INSTANTIATE_TEST_SUITE_P(
    Examples, ExampleCutTest,
    ::testing::Values(ExampleCut{"house.zph", {0, 0, 1}, 0.3, 5, 1728.0, 2207.0},
                      ExampleCut{"house.zph", {0, 0, 1}, 0.75, 4, 1440.0, 2256.0},
                      ExampleCut{"house.zph", {1, 0, 0}, 0.4, 5, 987.731866114, 2292.0},
                      ExampleCut{"house.zph", {0, 1, 1}, 0.55, 4, 1447.418805797, 2172.6},
                      ExampleCut{"annotations.zph", {0, 0, 1}, 0.5, 4, 320.0, 320.0},
                      ExampleCut{"annotations.zph", {1, 1, 0}, 0.37, 1, 30.642961137, 138.332154384},
                      ExampleCut{"textured-box.zph", {0, 0, 1}, 0.5, 4, 192.0, 288.0},
                      ExampleCut{"textured-box.zph", {1, 0, 0}, 0.6, 4, 192.0, 307.2}));

}  // namespace
