// Section planes gliding while a scene transition runs: how the planes active now and the
// scene's planes pair up by component, how a plane moves onto another (turning through the
// perpendicular that faces along the view when they face opposite ways), and how a plane
// slides in from behind its component or out of it, with the cut display and the active plane
// put back at the end.

#include <gtest/gtest.h>

#include <vector>

#include "components/Component.h"
#include "components/ComponentDefinition.h"
#include "database/DefinitionList.h"
#include "database/ISectionPlaneDisplayOptions.h"
#include "model/ZephyronModel.h"
#include "settings/Camera.h"
#include "settings/RenderingOptions.h"
#include "tests/view/ViewTestSupport.h"
#include "topology/Edge.h"
#include "topology/SectionPlane.h"
#include "topology/SectionPlaneTransition.h"
#include "topology/Vertex.h"
#include "view/ZphView.h"

using orbisk::geometry::CBoundingBox3d;
using orbisk::geometry::CPlane3d;
using orbisk::geometry::CPoint3d;
using orbisk::geometry::CVector3d;

namespace {

void ExpectSameNormal(const CVector3d& actual, const CVector3d& expected)
{
    EXPECT_NEAR(actual.x, expected.x, 1e-9);
    EXPECT_NEAR(actual.y, expected.y, 1e-9);
    EXPECT_NEAR(actual.z, expected.z, 1e-9);
}

// Every corner of the box on the kept side of the plane (or in it): the plane cuts nothing.
bool CutsNothingOf(const CPlane3d& plane, const CBoundingBox3d& box)
{
    for (int i = 0; i < 8; ++i) {
        if (plane.SignedDistance(box.GetCorner(i)) < -1e-9)
            return false;
    }
    return true;
}

class SectionPlaneTransitionTest : public ::testing::Test {
protected:
    SectionPlaneTransitionTest() : view(clock, clock)
    {
        model = new CZephyronModel();
        view.SetModel(model);
        model->Release();
        root = model->GetRoot();
        // The root reaches from (-2, -2, -2) to (2, 2, 2).
        root->AddEntity(new CEdge(new CVertex(CPoint3d(-2, -2, -2)), new CVertex(CPoint3d(2, 2, 2)), false));
        LookAlong({0, 0, -1}, {0, 1, 0});
    }

    void LookAlong(const CVector3d& direction, const CVector3d& up)
    {
        CCamera camera;
        camera.SetEyeTargetUp(CPoint3d() - 20 * direction, CPoint3d(), up);
        view.SetCamera(camera, 0.0);
    }

    CSectionPlane* AddPlane(CComponent& component, const CPlane3d& plane)
    {
        auto* section = new CSectionPlane;
        section->SetPlane(plane);
        component.AddEntity(section);
        return section;
    }
    CComponentDefinition* NewDefinition()
    {
        auto* definition = new CComponentDefinition;
        root->GetDefinitionList()->Add(definition);
        definition->AddEntity(
            new CEdge(new CVertex(CPoint3d(10, 0, 0)), new CVertex(CPoint3d(12, 2, 2)), false));
        return definition;
    }
    bool CutsShown()
    {
        return view.GetRenderingOptions()->GetSectionDisplay() & ISectionPlaneDisplayOptions::kCutsShown;
    }

    ManualClock clock;
    CZphView view;
    CZephyronModel* model = nullptr;
    CComponent* root = nullptr;
};

}  // namespace

TEST_F(SectionPlaneTransitionTest, PlanesPairUpByComponent)
{
    CComponentDefinition* leaving = NewDefinition();
    CComponentDefinition* coming = NewDefinition();
    CSectionPlane* rootNow = AddPlane(*root, CPlane3d(1, 0, 0, 0));
    CSectionPlane* rootNext = AddPlane(*root, CPlane3d(0, 1, 0, 0));
    CSectionPlane* leavingNow = AddPlane(*leaving, CPlane3d(1, 0, 0, -11));
    CSectionPlane* comingNext = AddPlane(*coming, CPlane3d(0, 0, 1, -1));
    CSectionPlane* kept = AddPlane(*NewDefinition(), CPlane3d(0, 0, 1, -1));

    const SectionPlaneTransitions transitions =
        BuildSectionPlaneTransitions({rootNow, leavingNow, kept}, {comingNext, kept, rootNext}, &view, true);
    struct Pair {
        CSectionPlane* from;
        CSectionPlane* to;
    };
    // The first list from its end, each with its component's plane of the second; then what is
    // left of the second list, from its end.
    const std::vector<Pair> expected = {{leavingNow, nullptr}, {rootNow, rootNext}, {nullptr, comingNext}};
    ASSERT_EQ(transitions.size(), expected.size()) << "the plane that stays active gives none";
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(transitions[i]->GetFrom(), expected[i].from) << i;
        EXPECT_EQ(transitions[i]->GetTo(), expected[i].to) << i;
    }

    CSectionPlane loose;
    EXPECT_EQ(CSectionPlaneTransition::Create(nullptr, nullptr, &view, true), nullptr);
    EXPECT_EQ(CSectionPlaneTransition::Create(rootNow, rootNow, &view, true), nullptr);
    EXPECT_EQ(CSectionPlaneTransition::Create(rootNow, &loose, &view, true), nullptr) << "no parent";
    EXPECT_EQ(CSectionPlaneTransition::Create(&loose, nullptr, &view, true), nullptr);
}

TEST_F(SectionPlaneTransitionTest, AMovingPlaneGlidesOntoTheNextOneThroughThePerpendicularFacingTheView)
{
    struct Case {
        const char* what;
        CPlane3d from, to;
        CVector3d view, up;
        bool turns;
    };
    const Case cases[] = {
        {"parallel, moved", {1, 0, 0, 1}, {1, 0, 0, -1}, {0, 0, -1}, {0, 1, 0}, false},
        {"at right angles", {1, 0, 0, 1}, {0, 1, 0, -1}, {0, 0, -1}, {0, 1, 0}, false},
        {"opposite, seen from above", {1, 0, 0, 1}, {-1, 0, 0, 1}, {0, 0, -1}, {0, 1, 0}, true},
        {"opposite, seen from the side", {1, 0, 0, 1}, {-1, 0, 0, 1}, {0, 1, 0}, {0, 0, 1}, true},
        {"opposite, up along the normal", {1, 0, 0, 1}, {-1, 0, 0, 1}, {0, 0, -1}, {1, 0, 0}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LookAlong(c.view, c.up);
        CSectionPlane* from = AddPlane(*root, c.from);
        CSectionPlane* to = AddPlane(*root, c.to);
        const auto transition = CSectionPlaneTransition::Create(from, to, &view, true);
        ASSERT_NE(transition, nullptr);
        EXPECT_EQ(transition->GetTurnAxis().IsNonZero(), c.turns);

        // The root's centre is the origin: the plane's point runs from its projection onto one
        // plane to its projection onto the other.
        for (double t : {0.0, 0.25, 0.5, 0.75, 1.0}) {
            transition->Step(t);
            const CPlane3d& plane = to->GetPlane();
            EXPECT_TRUE(plane.IsEqual(transition->PlaneAt(t), true, 1e-9)) << t;
            const CPoint3d point = c.from.ProjectPoint(CPoint3d()) +
                                   t * (c.to.ProjectPoint(CPoint3d()) - c.from.ProjectPoint(CPoint3d()));
            EXPECT_NEAR(plane.SignedDistance(point), 0.0, 1e-9) << t;
        }
        ExpectSameNormal(transition->PlaneAt(0).GetNormal(), c.from.GetNormal());
        ExpectSameNormal(transition->PlaneAt(1).GetNormal(), c.to.GetNormal());
        if (c.turns) {
            const CVector3d m = transition->PlaneAt(0.5).GetNormal();
            EXPECT_NEAR(m.Dot(c.from.GetNormal()), 0.0, 1e-9);
            EXPECT_NEAR(m.Length(), 1.0, 1e-9);
            EXPECT_GT(m.Dot(c.view), 0.5) << "faces along the view";
        }
        transition->Finish();
        EXPECT_TRUE(to->GetPlane().IsEqual(c.to, true, 1e-12));
        EXPECT_TRUE(from->GetPlane().IsEqual(c.from, true, 1e-12)) << "the plane left behind stays";
    }
}

TEST_F(SectionPlaneTransitionTest, AHiddenPlaneSlidesOutOfItsComponentAndEndsWhereItWasInactive)
{
    CBoundingBox3d bounds = root->GetBounds();
    for (bool keepCutDisplay : {true, false}) {
        SCOPED_TRACE(keepCutDisplay ? "keeping the cut display" : "flipping the cut display");
        const CPlane3d start(0, 0, 1, 0);
        CSectionPlane* leaving = AddPlane(*root, start);
        root->SetActiveSectionPlane(nullptr);  // as the scene's activation left it
        const bool cutsBefore = CutsShown();

        const auto transition = CSectionPlaneTransition::Create(leaving, nullptr, &view, keepCutDisplay);
        ASSERT_NE(transition, nullptr);
        EXPECT_TRUE(CutsNothingOf(transition->GetEndPlane(), bounds));
        transition->Step(0.25);
        EXPECT_EQ(root->GetActiveSectionPlane(), leaving) << "active while it moves";
        EXPECT_EQ(CutsShown(), keepCutDisplay ? cutsBefore : !cutsBefore);
        EXPECT_TRUE(leaving->GetPlane().IsEqual(transition->PlaneAt(0.25), true, 1e-9));
        transition->Step(1.0);
        EXPECT_TRUE(leaving->GetPlane().IsEqual(transition->GetEndPlane(), true, 1e-9));
        EXPECT_EQ(CutsShown(), keepCutDisplay ? cutsBefore : !cutsBefore) << "flipped once";

        transition->Finish();
        EXPECT_TRUE(leaving->GetPlane().IsEqual(start, true, 1e-12));
        EXPECT_EQ(root->GetActiveSectionPlane(), nullptr);
        EXPECT_EQ(CutsShown(), cutsBefore);
    }

    // Ended before its first step, it leaves the display and the planes as it found them.
    CSectionPlane* leaving = AddPlane(*root, CPlane3d(0, 1, 0, 0));
    const bool cutsBefore = CutsShown();
    CSectionPlaneTransition::Create(leaving, nullptr, &view, false)->Finish();
    EXPECT_EQ(CutsShown(), cutsBefore);
    EXPECT_EQ(root->GetActiveSectionPlane(), nullptr);
}

TEST_F(SectionPlaneTransitionTest, ANewPlaneStartsBehindItsComponentSoTheFirstFrameCutsNothing)
{
    const CPlane3d end(-1, 0, 0, 1);
    CSectionPlane* coming = AddPlane(*root, end);
    root->SetActiveSectionPlane(coming);
    const auto transition = CSectionPlaneTransition::Create(nullptr, coming, &view, false);
    ASSERT_NE(transition, nullptr);
    const bool cutsBefore = CutsShown();

    transition->Step(0.0);
    EXPECT_TRUE(CutsNothingOf(coming->GetPlane(), root->GetBounds()));
    ExpectSameNormal(coming->GetPlane().GetNormal(), end.GetNormal());
    // Half way from behind the box (its centre plus half its diagonal, against the normal) to
    // x = 1.
    transition->Step(0.5);
    const double behind = root->GetBounds().GetDiagonal() / 2;
    EXPECT_NEAR(coming->GetPlane().SignedDistance(CPoint3d((behind + 1) / 2, 0, 0)), 0.0, 1e-9);
    transition->Finish();
    EXPECT_TRUE(coming->GetPlane().IsEqual(end, true, 1e-12));
    EXPECT_EQ(root->GetActiveSectionPlane(), coming);
    EXPECT_EQ(CutsShown(), cutsBefore) << "a coming plane leaves the cut display alone";
}
