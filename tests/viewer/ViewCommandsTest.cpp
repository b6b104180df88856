// The viewer's commands under a real display: the View and Camera menus of the main window with
// their face styles and check marks, the camera commands (projection, the planar 2D view, zoom to
// the photo), fog, and the popup menus of tools with the deferred release of their commands at
// idle time.
#include <gtest/gtest.h>
#include <wx/frame.h>
#include <wx/menu.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <vector>

#include "model/ZephyronModel.h"
#include "platform/mfc/Document.h"
#include "platform/mfc/FrameWnd.h"
#include "platform/mfc/MessageBox.h"
#include "platform/wgl/GLCanvas.h"
#include "settings/BackgroundImage.h"
#include "settings/PageList.h"
#include "settings/RenderingOptions.h"
#include "settings/ViewPage.h"
#include "tests/support/TempFolder.h"
#include "tests/support/WindowTest.h"
#include "tests/viewer/RunningViewerTest.h"
#include "tools/CameraDollyTool.h"
#include "tools/CameraOrbitTool.h"
#include "tools/MenuHook.h"
#include "tools/ToolManager.h"
#include "view/Slideshow.h"
#include "view/ZphView.h"
#include "viewer/Command.h"
#include "viewer/CommandIds.h"
#include "viewer/MainFrame.h"
#include "viewer/ViewerApp.h"
#include "viewer/ViewerMenus.h"
#include "viewer/ViewerView.h"

namespace {

namespace fs = std::filesystem;
using orbisk::geometry::CPoint3d;
using orbisk::geometry::CVector3d;


// Runs the viewer's commands against the view of the running application and reads the results
// from the rendering options, the camera, the tool manager and the frame's menus. Settings are
// redirected to a temporary folder.
class ViewCommandsTest : public RunningViewerTest {
protected:
    CRenderingOptions& Options() { return *View()->GetRenderingOptions(); }

    // What the command's update handler says.
    CCmdUI Update(int id)
    {
        // The update for the id is routed through the frame, and the test fails if nothing handles
        // it. The returned object carries the check and enabled state the handler set.
        CCmdUI ui(static_cast<UINT>(id));
        EXPECT_TRUE(Frame()->RouteUpdate(ui)) << id;
        return ui;
    }

    // Looking down at the model at an angle, in perspective.
    void LookDownAtAnAngle()
    {
        // The eye (-300, -400, 300) looks at the origin from above and to the side, along no axis.
        // This gives a perspective view with a downward tilt that the 2D view can level and in
        // which walk is offered.
        CCamera camera(View()->GetViewDefinition()->GetCamera());
        camera.SetEyeTargetUp(CPoint3d(-300, -400, 300), CPoint3d(0, 0, 0), CVector3d(0, 0, 1));
        camera.SetPerspective(true);
        View()->SetCamera(camera, 0.0);
    }

    // The check marks as the menu shows them after the frame's update pass.
    std::vector<int> CheckedItems(wxMenu& menu)
    {
        // The frame's update pass runs first, so the check marks match the current options before
        // they are read.
        Frame()->UpdateWindowUI();
        std::vector<int> checked;
        for (const wxMenuItem* item : menu.GetMenuItems())
            if (item->IsCheckable() && item->IsChecked())
                checked.push_back(item->GetId());
        return checked;
    }

    TempFolder m_folder;
    ScopedEnvironment m_config{"XDG_CONFIG_HOME", m_folder.Path().c_str()};
    ScopedEnvironment m_home{"HOME", m_folder.Path().c_str()};
};

// Returns the first sub-menu whose label, with mnemonics stripped, equals label, or null if there
// is none.
wxMenu* SubMenu(wxMenu& menu, const wxString& label)
{
    for (wxMenuItem* item : menu.GetMenuItems())
        if (item->IsSubMenu() && item->GetItemLabelText() == label)
            return item->GetSubMenu();
    return nullptr;
}

TEST_F(ViewCommandsTest, FaceStyleChosenFromTheViewMenuChangesTheModeAndMovesTheCheckMark)
{
    wxMenuBar* bar = Frame()->GetMenuBar();
    ASSERT_TRUE(bar);
    const int viewIndex = bar->FindMenu("View");
    ASSERT_NE(viewIndex, wxNOT_FOUND);
    wxMenu* faceStyle = SubMenu(*bar->GetMenu(static_cast<size_t>(viewIndex)), "Face Style");
    ASSERT_TRUE(faceStyle);
    ASSERT_TRUE(faceStyle->FindItem(ViewerCommand::kWireframe));
    EXPECT_EQ(faceStyle->FindItem(ViewerCommand::kWireframe)->GetItemLabelText(), "Wireframe");

    // Mode 2 without textures is Shaded, the known start for the steps below.
    Options().SetTexturesShown(false);
    View()->SetRenderMode(2);
    EXPECT_EQ(CheckedItems(*faceStyle), std::vector<int>{ViewerCommand::kShaded});

    struct Step {
        int command;
        int mode;
        bool textures;
        int checked;
    };
    // Each step gives a command, the mode and texture flag it must leave, and the one item that
    // must then be checked. Monochrome leaves the textures on from the step before, while Shaded
    // turns them off again.
    const Step steps[] = {
        {ViewerCommand::kWireframe, 0, false, ViewerCommand::kWireframe},
        {ViewerCommand::kHiddenLine, 1, false, ViewerCommand::kHiddenLine},
        {ViewerCommand::kTextured, 2, true, ViewerCommand::kTextured},
        {ViewerCommand::kMonochrome, 5, true, ViewerCommand::kMonochrome},
        {ViewerCommand::kShaded, 2, false, ViewerCommand::kShaded},
        {ViewerCommand::kWireframe, 0, false, ViewerCommand::kWireframe},
    };
    for (const Step& step : steps) {
        // What the window system does when the item is activated.
        faceStyle->SendEvent(step.command);
        EXPECT_EQ(Options().GetRenderingMode(), step.mode) << step.command;
        EXPECT_EQ(Options().GetTexturesShown(), step.textures) << step.command;
        EXPECT_EQ(CheckedItems(*faceStyle), std::vector<int>{step.checked}) << step.command;
    }

    // Mode 3 with textures shows the check of Shaded With Textures.
    Options().SetTexturesShown(true);
    View()->SetRenderMode(3);
    EXPECT_EQ(CheckedItems(*faceStyle), std::vector<int>{ViewerCommand::kTextured});
}

TEST_F(ViewCommandsTest, ItemsOfTheViewMenuFollowTheirSettingsAndUnhandledOnesAreGreyed)
{
    wxMenuBar* bar = Frame()->GetMenuBar();
    wxMenu* view = bar->GetMenu(static_cast<size_t>(bar->FindMenu("View")));
    Frame()->UpdateWindowUI();
    EXPECT_TRUE(view->IsChecked(ViewerCommand::kGuides)) << "guides are shown by default";
    // The shadow toolbar item is enabled, so its command has a handler.
    EXPECT_TRUE(bar->IsEnabled(ViewerCommand::kShadowToolbar)) << "the frame toggles the shadow bar";
    EXPECT_TRUE(bar->IsEnabled(ViewerCommand::kAxes));

    struct Toggle {
        int command;
        bool (*read)(CRenderingOptions&);
    };
    // Each entry pairs a command with a reader of the setting it flips. Guides are read as shown,
    // the opposite of the option's hidden flag.
    const Toggle toggles[] = {
        {ViewerCommand::kGuides, [](CRenderingOptions& o) { return !o.AreGuidesHidden(); }},
        {ViewerCommand::kAxes, [](CRenderingOptions& o) { return o.GetAxesShown(); }},
        {ViewerCommand::kHiddenGeometry, [](CRenderingOptions& o) { return o.IsHiddenGeometryShown(); }},
        {ViewerCommand::kSectionPlanes,
         [](CRenderingOptions& o) {
             // Planes and cuts are separate bits of one section display mask, so each command must
             // flip only its own bit.
             return (o.GetSectionDisplay() & CRenderingOptions::kSectionPlanesShown) != 0;
         }},
        {ViewerCommand::kSectionCuts,
         [](CRenderingOptions& o) {
             return (o.GetSectionDisplay() & CRenderingOptions::kSectionCutsShown) != 0;
         }},
    };
    for (const Toggle& toggle : toggles) {
        const bool before = toggle.read(Options());
        // The first send flips the setting and moves the check mark. The second must restore the
        // setting, so each toggle leaves the options as it found them.
        view->SendEvent(toggle.command);
        EXPECT_NE(toggle.read(Options()), before) << toggle.command;
        Frame()->UpdateWindowUI();
        EXPECT_EQ(view->IsChecked(toggle.command), !before) << toggle.command;
        view->SendEvent(toggle.command);
        EXPECT_EQ(toggle.read(Options()), before) << toggle.command;
    }
}

TEST_F(ViewCommandsTest, XRayAndBackEdgesExcludeEachOtherAndXRayNeedsFaces)
{
    wxMenuBar* bar = Frame()->GetMenuBar();
    wxMenu* faceStyle = SubMenu(*bar->GetMenu(static_cast<size_t>(bar->FindMenu("View"))), "Face Style");
    ASSERT_TRUE(faceStyle);
    // Mode 2 has faces, so X-ray is on offer before it is tried.
    View()->SetRenderMode(2);
    Options().SetXRay(false);

    faceStyle->SendEvent(ViewerCommand::kXRay);
    EXPECT_TRUE(Options().GetXRay());
    Frame()->UpdateWindowUI();
    EXPECT_TRUE(faceStyle->IsChecked(ViewerCommand::kXRay));

    // The toolbar commands for back edges and X-ray, sent through the frame, keep the same
    // exclusion as the menu item.
    SendCommand(ViewerCommand::kBackEdges);
    EXPECT_TRUE(Options().GetBackEdges());
    EXPECT_FALSE(Options().GetXRay()) << "back edges switch X-ray off";
    SendCommand(ViewerCommand::kXRayButton);
    EXPECT_TRUE(Options().GetXRay());
    EXPECT_FALSE(Options().GetBackEdges()) << "X-ray switches back edges off";

    // Mode 0 is wireframe. Without faces X-ray is greyed out and unchecked even though the option
    // itself was left on.
    View()->SetRenderMode(0);
    Frame()->UpdateWindowUI();
    EXPECT_FALSE(bar->IsEnabled(ViewerCommand::kXRay)) << "no faces to see through in wireframe";
    EXPECT_FALSE(faceStyle->IsChecked(ViewerCommand::kXRay));
}

TEST_F(ViewCommandsTest, StandardViewsAndZoomExtentsMoveTheCamera)
{
    CViewerView& view = *View();
    auto direction = [&view] { return CVector3d(view.GetViewDefinition()->GetCamera().GetDirection()); };
    struct Case {
        int command;
        CVector3d direction;
    };
    // Each standard view must leave the camera looking along the given unit axis. Top looks down
    // -z, and Front looks along +y.
    const Case cases[] = {
        {ViewerCommand::kTop, CVector3d(0, 0, -1)},  {ViewerCommand::kBottom, CVector3d(0, 0, 1)},
        {ViewerCommand::kFront, CVector3d(0, 1, 0)}, {ViewerCommand::kBack, CVector3d(0, -1, 0)},
        {ViewerCommand::kLeft, CVector3d(1, 0, 0)},  {ViewerCommand::kRight, CVector3d(-1, 0, 0)},
    };
    for (const Case& c : cases) {
        SendCommand(c.command);
        const CVector3d d = direction();
        EXPECT_NEAR(d.x, c.direction.x, 1e-6) << c.command;
        EXPECT_NEAR(d.y, c.direction.y, 1e-6) << c.command;
        EXPECT_NEAR(d.z, c.direction.z, 1e-6) << c.command;
    }
    SendCommand(ViewerCommand::kIso);
    const CVector3d iso = direction();
    // Every component of the iso direction must be clearly non-zero. (0.577, 0.577, -0.577) gives
    // about 0.19, while any zero component gives 0.
    EXPECT_GT(std::abs(iso.x) * std::abs(iso.y) * std::abs(iso.z), 0.01) << "looks along no axis";

    // Zoom extents brings a camera that was moved far away back to the same fit.
    SendCommand(ViewerCommand::kZoomExtents);
    const CPoint3d fitted = view.GetViewDefinition()->GetCamera().GetEye();
    CCamera away(view.GetViewDefinition()->GetCamera());
    // The eye is moved 5000 units back along the view direction, keeping the direction and up, so
    // only the fit is undone.
    away.SetEyeDirectionUp(fitted + CVector3d(iso) * -5000.0, CVector3d(iso), away.GetUp());
    view.GetViewDefinition()->SetCamera(away);
    ASSERT_GT(view.GetViewDefinition()->GetCamera().GetEye().DistanceTo(fitted), 1000.0);
    SendCommand(ViewerCommand::kZoomExtents);
    // The tolerance grows with the fitted eye's distance from the origin, at 1e-3 of that distance
    // plus 1.
    EXPECT_LT(view.GetViewDefinition()->GetCamera().GetEye().DistanceTo(fitted),
              1e-3 * (1 + fitted.DistanceTo({})));

    // Both projection commands toggle; the update handlers show which one is on.
    const bool perspective = view.IsPerspective();
    SendCommand(ViewerCommand::kParallelProjection);
    EXPECT_NE(view.IsPerspective(), perspective);
    SendCommand(ViewerCommand::kPerspective);
    EXPECT_EQ(view.IsPerspective(), perspective);
    CCmdUI parallel(ViewerCommand::kParallelProjection);
    ASSERT_TRUE(Frame()->RouteUpdate(parallel));
    EXPECT_EQ(parallel.GetCheck(), perspective ? 0 : 1);
    CCmdUI fieldOfView(ViewerCommand::kFieldOfView);
    ASSERT_TRUE(Frame()->RouteUpdate(fieldOfView));
    EXPECT_EQ(fieldOfView.IsEnabled(), perspective);
}

TEST_F(ViewCommandsTest, ToolCommandsSelectTheirToolsAndShowWhetherTheyAreActiveOrSuspended)
{
    CToolManager* tools = View()->GetToolManager();
    ASSERT_TRUE(tools);
    auto check = [this](int command) {
        CCmdUI ui(static_cast<UINT>(command));
        EXPECT_TRUE(Frame()->RouteUpdate(ui));
        return ui.GetCheck();
    };
    LookDownAtAnAngle();
    // IsToolActive is given the command number, so each of these commands shares its number with
    // its tool's id. Orbit comes last, so it is the one left active.
    const int commands[] = {ViewerCommand::kPan,  ViewerCommand::kZoom,       ViewerCommand::kZoomWindow,
                            ViewerCommand::kWalk, ViewerCommand::kLookAround, ViewerCommand::kOrbit};
    for (int command : commands) {
        SendCommand(command);
        EXPECT_TRUE(CToolManager::IsToolActive(tools, command)) << command;
        EXPECT_EQ(check(command), 1) << command;
    }
    EXPECT_EQ(check(ViewerCommand::kPan), 0);

    // A temporary tool over the orbit tool leaves it suspended.
    tools->SetTool(new CCameraDollyTool(), CCameraDollyTool::kToolId, false);
    EXPECT_EQ(check(ViewerCommand::kOrbit), 2);
    EXPECT_EQ(check(ViewerCommand::kPan), 1);
    SendCommand(ViewerCommand::kExitCamera);
    EXPECT_EQ(check(ViewerCommand::kOrbit), 1) << "leaving the camera tool resumes the one under it";
}

TEST_F(ViewCommandsTest, WalkIsOfferedInPerspectiveOnly)
{
    LookDownAtAnAngle();
    EXPECT_TRUE(Update(ViewerCommand::kWalk).IsEnabled());
    SendCommand(ViewerCommand::kParallelProjection);
    EXPECT_FALSE(Update(ViewerCommand::kWalk).IsEnabled());
    // Look around stays on offer in a parallel view, unlike walk.
    EXPECT_TRUE(Update(ViewerCommand::kLookAround).IsEnabled());
}

TEST_F(ViewCommandsTest, SceneCommandsGoRoundTheScenesAndPlayToggles)
{
    CZephyronModel* model = View()->GetModel();
    CPageList* scenes = model->GetPageList();
    ASSERT_EQ(scenes->GetCount(), 3) << "the house has three scenes";
    for (int command : {ViewerCommand::kNextScene, ViewerCommand::kPreviousScene, ViewerCommand::kPlay})
        EXPECT_TRUE(Update(command).IsEnabled()) << command;

    struct Case {
        int command;
        int shown;
    };
    scenes->SetSelectedPage(scenes->GetPageAt(0));
    // From the first scene, Next goes 1 and 2 and wraps to 0, and Previous from 0 wraps to 2.
    for (const Case c : {Case{ViewerCommand::kNextScene, 1}, Case{ViewerCommand::kNextScene, 2},
                         Case{ViewerCommand::kNextScene, 0}, Case{ViewerCommand::kPreviousScene, 2}}) {
        SendCommand(c.command);
        EXPECT_EQ(scenes->GetSelectedPage(), scenes->GetPageAt(c.shown));
        // The scene is reached through its transition.
        ASSERT_TRUE(PumpEventsUntil([this] { return View()->GetAnimation() == nullptr; }));
        const auto* scene = dynamic_cast<const CViewPage*>(scenes->GetPageAt(c.shown));
        EXPECT_EQ(View()->GetViewDefinition()->GetCamera().GetEye(), scene->GetCamera().GetEye()) << c.shown;
    }

    SendCommand(ViewerCommand::kPlay);
    // Play starts a slideshow as the view's animation.
    EXPECT_TRUE(dynamic_cast<CSlideshow*>(View()->GetAnimation()));
    SendCommand(ViewerCommand::kPlay);
    EXPECT_EQ(View()->GetAnimation(), nullptr) << "playing again stops";
}

TEST_F(ViewCommandsTest, FogTurnsOnWithTheCurrentViewsDepthRangeWhenItHasNoDistancesYet)
{
    CRenderingOptions& options = Options();
    options.SetDisplayFog(false);
    // -1 for both distances means the fog has none of its own yet.
    options.SetFogStart(-1);
    options.SetFogEnd(-1);
    const double nearDistance = View()->GetViewDefinition()->GetNear();
    const double farDistance = View()->GetViewDefinition()->GetFar();
    ASSERT_LT(nearDistance, farDistance);

    SendCommand(ViewerCommand::kFog);
    EXPECT_TRUE(options.GetFogShown());
    // The first Fog takes the current view's near and far distances as its start and end.
    EXPECT_DOUBLE_EQ(options.GetFogStart(), nearDistance);
    EXPECT_DOUBLE_EQ(options.GetFogEnd(), farDistance);
    EXPECT_EQ(Update(ViewerCommand::kFog).GetCheck(), 1);

    SendCommand(ViewerCommand::kFog);
    EXPECT_FALSE(options.GetFogShown());
    EXPECT_EQ(Update(ViewerCommand::kFog).GetCheck(), 0);

    // Distances of its own are kept.
    options.SetFogStart(5);
    options.SetFogEnd(50);
    SendCommand(ViewerCommand::kFog);
    EXPECT_TRUE(options.GetFogShown());
    EXPECT_EQ(options.GetFogStart(), 5);
    EXPECT_EQ(options.GetFogEnd(), 50);
}

TEST_F(ViewCommandsTest, The2DViewBringsUpThePanToolWhereverItIs)
{
    CViewerView& view = *View();
    CToolManager* tools = view.GetToolManager();
    ASSERT_TRUE(tools);
    const int pan = CCameraDollyTool::kToolId, orbit = CCameraOrbitTool::kToolId;
    struct Case {
        const char* name;
        void (*arrange)(CToolManager&);
        bool samePanTool;
    };
    // Each case builds a tool stack before the 2D view is turned on. samePanTool says whether the
    // pan tool object already there must be the one left active afterwards, and it is false where
    // no pan tool was stacked.
    const Case cases[] = {
        {"orbiting", [](CToolManager& t) { t.ResetTools(new CCameraOrbitTool(), orbit); }, false},
        {"panning", [](CToolManager& t) { t.ResetTools(new CCameraDollyTool(), pan); }, true},
        {"panning under a temporary orbit",
         [](CToolManager& t) {
             t.ResetTools(new CCameraDollyTool(), pan);
             t.SetTool(new CCameraOrbitTool(), orbit, false);
         },
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LookDownAtAnAngle();
        c.arrange(*tools);
        CTool* panBefore = nullptr;
        // Finds a pan tool anywhere in the stack, under a temporary tool too, or leaves null.
        for (int i = 0; i < tools->GetStackSize(); ++i)
            if (tools->GetStackedTool(i)->GetToolId() == pan)
                panBefore = tools->GetStackedTool(i);
        EXPECT_TRUE(Update(ViewerCommand::k2DView).IsEnabled());
        EXPECT_EQ(Update(ViewerCommand::k2DView).GetCheck(), 0);

        // The 2D view levels the camera and leaves the pan tool as the only tool. Perspective
        // reads unchecked while the 2D view is on.
        SendCommand(ViewerCommand::k2DView);
        EXPECT_TRUE(view.IsTwoPointPerspective());
        EXPECT_NEAR(view.GetViewDefinition()->GetCamera().GetDirection().z, 0.0, 1e-9) << "levelled";
        EXPECT_TRUE(CToolManager::IsToolActive(tools, pan));
        EXPECT_EQ(tools->GetStackSize(), 1) << "the only tool";
        EXPECT_EQ(tools->GetActiveTool() == panBefore, c.samePanTool);
        EXPECT_EQ(Update(ViewerCommand::k2DView).GetCheck(), 1);
        EXPECT_EQ(Update(ViewerCommand::kPerspective).GetCheck(), 0) << "the 2D view is checked instead";

        // Turning the 2D view off again leaves an ordinary perspective view.
        SendCommand(ViewerCommand::k2DView);
        EXPECT_FALSE(view.IsTwoPointPerspective());
        EXPECT_TRUE(view.IsPerspective());
    }
    // Looking straight down there is nothing to level.
    view.ViewTop();
    EXPECT_FALSE(Update(ViewerCommand::k2DView).IsEnabled());
}

TEST_F(ViewCommandsTest, ProjectionCommandsLeaveThe2DViewForTheirOwnProjectionAndMarkTheDocument)
{
    CViewerView& view = *View();
    CDocument* document = view.GetDocument();
    ASSERT_TRUE(document);
    EXPECT_FALSE(document->IsModified()) << "just opened";
    struct Case {
        int command;
        bool perspective;
        bool modifies;
    };
    const Case cases[] = {
        {ViewerCommand::kPerspective, true, true},
        {ViewerCommand::kParallelProjection, false, true},
        {ViewerCommand::k2DView, true, false},
    };
    // Each case starts in the 2D view with the modified flag cleared, then sends one command.
    // Perspective and parallel leave the 2D view for their own projection and mark the document.
    // Sending 2D view again only turns it off and does not mark it. Each case also checks that the
    // model's camera matches the view's.
    for (const Case& c : cases) {
        LookDownAtAnAngle();
        SendCommand(ViewerCommand::k2DView);
        ASSERT_TRUE(view.IsTwoPointPerspective()) << c.command;
        document->SetModifiedFlag(false);
        SendCommand(c.command);
        EXPECT_FALSE(view.IsTwoPointPerspective()) << c.command;
        EXPECT_EQ(view.IsPerspective(), c.perspective) << c.command;
        EXPECT_TRUE(view.GetModel()->GetCamera() == view.GetViewDefinition()->GetCamera()) << c.command;
        EXPECT_EQ(document->IsModified(), c.modifies) << c.command;
        EXPECT_EQ(Update(ViewerCommand::kPerspective).GetCheck(), c.perspective ? 1 : 0) << c.command;
        EXPECT_EQ(Update(ViewerCommand::kParallelProjection).GetCheck(), c.perspective ? 0 : 1) << c.command;
    }
}

TEST_F(ViewCommandsTest, ZoomToPhotoIsOfferedWhileTheViewIsNotMatchedToTheModelsPhoto)
{
    wxMenuBar* bar = Frame()->GetMenuBar();
    const int cameraIndex = bar->FindMenu("Camera");
    ASSERT_NE(cameraIndex, wxNOT_FOUND);
    wxMenuItem* item = bar->GetMenu(static_cast<size_t>(cameraIndex))->FindItem(ViewerCommand::kZoomToPhoto);
    ASSERT_TRUE(item);
    EXPECT_EQ(item->GetItemLabelText(), "Zoom to Photo");
    CViewerView& view = *View();
    CZephyronModel& model = *view.GetModel();
    // With no background image, Zoom to Photo is greyed out.
    model.SetBackgroundImage(nullptr);
    Frame()->UpdateWindowUI();
    EXPECT_FALSE(bar->IsEnabled(ViewerCommand::kZoomToPhoto)) << "no photo";

    auto* photo = new CBackgroundImage();
    photo->SetOffset(CPoint3d(0.25, 0, 0));
    model.SetBackgroundImage(photo);
    // A photo is set and the camera is left without 2D pan and zoom, so the view is not matched to
    // the photo.
    view.GetViewDefinition()->Set2DPanZoom(false, 1.0, 0.0, 0.0);
    EXPECT_TRUE(Update(ViewerCommand::kZoomToPhoto).IsEnabled()) << "a camera without 2D pan and zoom";
    EXPECT_FALSE(Update(ViewerCommand::k2DView).IsEnabled()) << "a photo model has no 2D view";

    SendCommand(ViewerCommand::kZoomToPhoto);
    const CCamera& camera = view.GetViewDefinition()->GetCamera();
    EXPECT_TRUE(camera.Is2DPanZoomEnabled());
    // After the command, the 2D pan and zoom is on and not the identity, and the command is greyed
    // out until a 2D pan moves the view away.
    EXPECT_FALSE(camera.Is2DPanZoomIdentity()) << "the photo fills the view, not the whole frame";
    EXPECT_FALSE(Update(ViewerCommand::kZoomToPhoto).IsEnabled()) << "matched";

    view.GetViewDefinition()->Pan2D(20, 0);
    EXPECT_TRUE(Update(ViewerCommand::kZoomToPhoto).IsEnabled()) << "panned away";
    // The background image is removed again before the test ends.
    model.SetBackgroundImage(nullptr);
}

// A callback for menu items whose running is never tested.
void Nothing() {}

TEST_F(ViewCommandsTest, PopupMenuCommandsAreFreedAtIdleUnlessSomeoneKeepsThem)
{
    ASSERT_NE(ZephyronMenuHelper::GetHook(), nullptr) << "the application installs the hook";
    // Each item's command gets an id from the dynamic range; the separator gets no command.
    CZephyronMenuWin* menu = CreateZphPopupMenu();
    ASSERT_TRUE(menu->GetMenu());
    menu->AddMenuItem(L"First", &Nothing, 0, 7);
    menu->AddSeparator();
    std::unique_ptr<CZephyronMenu> sub(menu->AddSubMenu(L"More"));
    ASSERT_TRUE(sub);
    auto* kept = new CCommandFunction(&Nothing);
    sub->AddCommandItem(L"Kept", kept, CCommand::kTicked, 0);
    ASSERT_EQ(menu->GetMenu()->GetMenuItemCount(), 3);

    wxMenu& wx = *menu->GetMenu()->GetSafeMenu();
    const int firstId = static_cast<int>(menu->GetMenu()->GetMenuItemID(0));
    ASSERT_TRUE(IsDynamicCommandId(firstId));
    // The label is looked up by the toolkit id made from the command id. It must be the bare text,
    // with no accelerator added.
    EXPECT_EQ(wx.GetLabel(WxIdFromCommandId(static_cast<UINT>(firstId))), "First")
        << "no accelerator text from the application's hook";
    CCmdUI tick(static_cast<UINT>(kept->GetId()));
    ASSERT_TRUE(Frame()->RouteUpdate(tick));
    EXPECT_EQ(tick.GetCheck(), 1);

    // The extra reference taken here keeps Kept's command alive through the idle pass. The First
    // item has none, so the pass removes its command.
    kept->Retain();
    sub.reset();
    delete menu;
    // Deleting the menus only queues the releases. With the separator carrying no command, there
    // are two, First and Kept.
    EXPECT_EQ(GetQueuedCommandReleaseCount(), 2) << "both items, the sub-menu's too";
    CCommand* stillThere = FindCommand(firstId);
    // Until idle, the queued command can still be found by its id. The test releases each found
    // command again.
    ASSERT_TRUE(stillThere) << "a chosen item may still be on its way";
    CCommand::Release(stillThere);

    // The idle pass carries out the queued releases.
    m_app->OnIdle(0);
    EXPECT_EQ(GetQueuedCommandReleaseCount(), 0);
    EXPECT_EQ(FindCommand(firstId), nullptr);
    CCommand* survivor = FindCommand(kept->GetId());
    EXPECT_EQ(survivor, kept);
    CCommand::Release(survivor);
    CCommand::Release(kept);
}

// Counts runs of the command routed by the last id of the range.
int g_lastIdRuns = 0;
void CountLastIdRun()
{
    ++g_lastIdRuns;
}

TEST_F(ViewCommandsTest, WithEveryCommandIdInUseAMenuRefusesTheItemInsteadOfShowingOneThatCannotRun)
{
    // An idle pass first carries out releases queued by earlier menus, so those do not hold ids.
    m_app->OnIdle(0);
    std::vector<CCommand*> held;
    for (;;) {
        // New commands are taken until one comes back without an id. That one is released, and the
        // ones held cover the whole range.
        auto* command = new CCommandFunction(&CountLastIdRun);
        if (!command->HasId()) {
            CCommand::Release(command);
            break;
        }
        held.push_back(command);
    }
    ASSERT_EQ(held.size(), static_cast<size_t>(kCommandIdCount)) << "the range was free";
    g_lastIdRuns = 0;
    // The frame routes the range's last id to the command holding it, which bumps the counter
    // once.
    EXPECT_TRUE(Frame()->RouteCommand(kLastCommandId));
    EXPECT_EQ(g_lastIdRuns, 1) << "the frame reaches the last id of the range";

    std::unique_ptr<CZephyronMenuWin> menu(CreateZphPopupMenu());
    ASSERT_TRUE(menu->GetMenu());
    // With no id free, both ways of adding an item leave the menu empty rather than adding an item
    // that cannot run.
    menu->AddMenuItem(L"One too many", &Nothing, 0, 0);
    EXPECT_EQ(menu->GetMenu()->GetMenuItemCount(), 0);
    auto* extra = new CCommandFunction(&Nothing);
    menu->AddCommandItem(L"Another", extra, 0, 0);
    EXPECT_EQ(menu->GetMenu()->GetMenuItemCount(), 0);
    CCommand::Release(extra);

    // One id back, and the menu takes an item again, with that id.
    const int freedId = held.back()->GetId();
    CCommand::Release(held.back());
    held.pop_back();
    menu->AddMenuItem(L"Fits", &Nothing, 0, 0);
    ASSERT_EQ(menu->GetMenu()->GetMenuItemCount(), 1);
    EXPECT_EQ(static_cast<int>(menu->GetMenu()->GetMenuItemID(0)), freedId);
    // Dropping the menu queues its item's release, and the idle pass carries it out before the
    // held commands are released.
    menu.reset();
    m_app->OnIdle(0);
    for (CCommand* command : held)
        CCommand::Release(command);
}

TEST_F(ViewCommandsTest, RunTimeItemsGoBeforeTheTailOfTheFrameworksMenus)
{
    struct Case {
        std::vector<UINT> items;  // 0 is a separator
        UINT position;
    };
    // Each case lists a platform menu's ids and the position where run-time items must go. With
    // only the ids 101 to 103, it is the end, 3. With Undo and a separator first, it is 2, after
    // them. With New, 101 and a separator before the recent files, it is 2, before that separator.
    const Case cases[] = {
        {{}, 0},
        {{kEditUndoCommand, 0, 101, 102}, 2},
        {{kEditUndoCommand, 0}, 2},
        {{kEditMenuMarkerCommand, 101, 102, 103, 104, 105}, 2},
        {{ViewerCommand::kFileNew, 101, 0, ViewerCommand::kFirstRecentFile, 0, 57665}, 2},
        {{ViewerCommand::kFileNew, 101, 102}, 3},
        {{101, 102, 103}, 3},
    };
    for (const Case& c : cases) {
        CMenu platformMenu;
        ASSERT_TRUE(platformMenu.CreatePopupMenu());
        for (UINT id : c.items)
            platformMenu.InsertMenu(999, MF_BYPOSITION | (id ? MF_STRING : MF_SEPARATOR), id, L"item");
        CZephyronMenuWin menu(&platformMenu, nullptr);
        // The size of the list is streamed to tell the failing case apart.
        EXPECT_EQ(menu.GetInsertPosition(), c.position) << c.items.size();
    }
}

}  // namespace
