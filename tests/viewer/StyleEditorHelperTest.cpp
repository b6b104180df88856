// The X-ray and back-edges switches of the current model: never both on.

#include <gtest/gtest.h>

#include "database/CurrentModel.h"
#include "database/UndoManager.h"
#include "model/ZephyronModel.h"
#include "settings/RenderingOptions.h"
#include "viewer/StyleEditorHelper.h"

// X-ray and back edges are written through the helper and read back through both the helper and
// the model's rendering options, so each switch must reach the options the helper reads.
TEST(StyleEditorHelper, XRayAndBackEdgesSwitchEachOtherOff)
{
    CZephyronModel model;
    CCurrentModelScope current(&model);
    CSuspendUndo unrecorded;
    CRenderingOptions& options = *model.GetOptions();
    CStyleEditorHelper helper;

    // Back edges are on first, so GetBackEdges can only read false below if turning X-ray on
    // switched them off.
    helper.SetBackEdges(true);
    helper.SetXRay(true);
    EXPECT_TRUE(helper.GetXRay());
    EXPECT_FALSE(helper.GetBackEdges()) << "X-ray on switches back edges off";
    helper.SetBackEdges(true);
    EXPECT_TRUE(options.GetBackEdges());
    EXPECT_FALSE(options.GetXRay()) << "and the other way round";

    // X-ray is already off here, switched off by the back edges above; switching it off again must
    // leave back edges as they are.
    helper.SetXRay(false);
    EXPECT_TRUE(helper.GetBackEdges()) << "switching one off leaves the other";
    // With back edges off, X-ray going on and off again must not bring them back.
    helper.SetBackEdges(false);
    helper.SetXRay(true);
    helper.SetXRay(false);
    EXPECT_FALSE(helper.GetBackEdges());

    // HasFaces follows the options' rendering mode: wireframe has none, shaded has.
    options.SetRenderingMode(FaceStyle::kWireframe);
    EXPECT_FALSE(helper.HasFaces());
    options.SetRenderingMode(FaceStyle::kShaded);
    EXPECT_TRUE(helper.HasFaces());
}

TEST(StyleEditorHelper, WithoutACurrentModelNothingIsOnAndFacesAreShown)
{
    // With no current model the setters have nothing to write to, so both switches read false and
    // faces count as shown.
    CCurrentModelScope none(nullptr);
    CStyleEditorHelper helper;
    helper.SetXRay(true);
    helper.SetBackEdges(true);
    EXPECT_FALSE(helper.GetXRay());
    EXPECT_FALSE(helper.GetBackEdges());
    EXPECT_TRUE(helper.HasFaces());
}
