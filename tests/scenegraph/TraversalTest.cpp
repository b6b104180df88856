// The traversal: what it culls, how it records geometry with its drawing state into the display
// list's batches, how the extension's nodes reach their shaders and pass groups, and the pixels a
// replay draws in a real offscreen context.

#include <gtest/gtest.h>

#include <vector>

#include "scenegraph/engine/Attrs.h"
#include "scenegraph/engine/GeometryAttr.h"
#include "scenegraph/engine/Nodes.h"
#include "scenegraph/engine/Traversal.h"
#include "scenegraph/ext/BackEdgeSorter.h"
#include "scenegraph/ext/Shading.h"
#include "tests/support/OffscreenGLTest.h"

#include <GL/gl.h>

namespace traversaltest {

namespace Core = Gap::Core;
namespace Math = Gap::Math;
namespace Attrs = Gap::Attrs;
namespace Sg = Gap::Sg;
namespace ext = Gap::zephyron;
using Core::igRef;

// A square of the given side at (x, y), drawn as one triangle strip.
igRef<Sg::igGeometry> TraversalSquare(float x, float y, float side)
{
    // The corners go in strip order: the two lower corners, then the two upper ones, so triangles
    // (0,1,2) and (1,2,3) cover the square. Under the fixture's pixel projection,
    // TraversalSquare(4, 4, 16) covers pixels 4 to 20 on both axes.
    igRef<Attrs::igGeometryAttr> strip = Attrs::igGeometryAttr::_instantiate();
    strip->configure(Gap::Gfx::igVertexFormat::positions(), 4);
    strip->setPosition(0, {x, y, 0});
    strip->setPosition(1, {x + side, y, 0});
    strip->setPosition(2, {x, y + side, 0});
    strip->setPosition(3, {x + side, y + side, 0});
    strip->setPrimitives(Attrs::kPrimitiveTriangleStrips, 1);
    strip->setStripLength(0, 4);
    igRef<Sg::igGeometry> geometry = Sg::igGeometry::_instantiate();
    geometry->addAttr(strip.get());
    return geometry;
}

// The colour attribute applies to everything recorded below the set, unless an override pushed
// higher up wins over it.
igRef<Sg::igAttrSet> TraversalColoured(float r, float g, float b, float a, Sg::igNode* child)
{
    igRef<Attrs::igColorAttr> colour = Attrs::igColorAttr::_instantiate();
    colour->setColor({r, g, b, a});
    igRef<Sg::igAttrSet> set = Sg::igAttrSet::_instantiate();
    set->appendAttr(colour.get());
    set->appendChild(child);
    return set;
}

class TraversalTest : public OffscreenGLTest {
protected:
    void SetUp() override
    {
        // The count is taken before the base SetUp and checked after the base TearDown, so every
        // engine object made in between, by the fixture or the test, has to be gone by the end.
        liveBefore = Core::igObject::getLiveObjectCount();
        OffscreenGLTest::SetUp();
        UsePixelProjection();
        traversal = Sg::igFrustCullTraversal::_instantiate();
        Math::igMatrix44f projection;
        // The orthographic projection spans 0 to Width by 0 to Height, which makes one model unit
        // one pixel, so the tests give positions in pixel coordinates.
        projection.makeOrthographicProjection(0, static_cast<float>(Width()), 0, static_cast<float>(Height()),
                                              -1, 1);
        traversal->setProjectionMatrix(projection);
        traversal->setViewport(Width(), Height());
        // Every test starts from a black framebuffer, and the pixel checks compare against that
        // background.
        ClearGLBuffers(kBlackPixel);
    }
    void TearDown() override
    {
        // The traversal is released before the GL context is torn down and before the live count
        // is compared.
        traversal.reset();
        OffscreenGLTest::TearDown();
        EXPECT_EQ(Core::igObject::getLiveObjectCount(), liveBefore);
    }

    // One frame: a new pass, the walk, and the replay of the entries asked for.
    void Frame(Sg::igNode* root, const std::vector<int>& entries)
    {
        // Resetting starts a new pass before the walk, so each frame records from the start.
        traversal->reset();
        traversal->apply(root);
        // The listed entries are replayed in the order given. An empty list records without
        // drawing, for tests that only look at the items.
        for (int index : entries)
            traversal->getDisplayList()->apply(index, nullptr);
    }
    // In these tests entry 0 holds the items recorded in order; with the back-edge sorter set,
    // entry 1 is the transparent batch, 2 the late batch and 3 the end marker.
    int Recorded(int entry) const { return traversal->getDisplayList()->get(entry)->getItemCount(); }

    igRef<Sg::igFrustCullTraversal> traversal;
    int64_t liveBefore = 0;
};

// Records the order of its calls.
class TraversalPassDelegate : public ext::ConfigureTraversalDelegate {
public:
    TraversalPassDelegate(std::vector<const char*>& log, bool configures) : log(log), configures(configures)
    {}
    // A false return makes the pass skip its children, and the pass-group test shows that Restore
    // is then not called either.
    bool Configure(Sg::igTraversal*) override
    {
        log.push_back("configure");
        return configures;
    }
    void Restore(Sg::igTraversal*) override { log.push_back("restore"); }
    std::vector<const char*>& log;
    bool configures;
};

// Brackets its children as back-edge geometry.
class TraversalLateDelegate : public ext::ConfigureTraversalDelegate {
public:
    explicit TraversalLateDelegate(ext::BackEdgeSorter* sorter) : sorter(sorter) {}
    // The calls to the sorter bracket the children's recording, so what they record goes into the
    // late batch. Returning true lets the children be walked.
    bool Configure(Sg::igTraversal*) override
    {
        sorter->beginBackEdgeGeometry();
        return true;
    }
    void Restore(Sg::igTraversal*) override { sorter->endBackEdgeGeometry(); }
    ext::BackEdgeSorter* sorter;
};

// Draws a face group's children under a highlight that wins over their own colours.
class TraversalHighlightShader : public ext::FaceShader {
public:
    // The override is pushed before the base FaceShader records the children, so it wins over
    // colours set inside them. It is popped afterwards, so nodes outside this group keep their own
    // colours.
    int Shade(Gap::Sg::igNode* node, Gap::Sg::igTraversal* traversal) override
    {
        Attrs::igAttrStackManager* stacks = traversal->getAttrStackManager();
        stacks->fastPushOverride(highlight.get());
        const int result = ext::FaceShader::Shade(node, traversal);
        stacks->fastPopOverride(highlight.get());
        return result;
    }
    igRef<Attrs::igColorAttr> highlight = Attrs::igColorAttr::_instantiate();
};

class TraversalFaceShader : public ext::FaceShader {
public:
    int Shade(Gap::Sg::igNode* node, Gap::Sg::igTraversal* traversal) override
    {
        // The counter shows each time the traversal hands the node to this shader, including while
        // the library has its shaders disabled.
        ++shaded;
        return ext::FaceShader::Shade(node, traversal);
    }
    int shaded = 0;
};

}  // namespace traversaltest

using namespace traversaltest;

// The red square covers pixels 4 to 20, and the green one is the same square moved 32 to the
// right, covering 36 to 52. So (12,12) is red, (44,12) is green and (12,40) is background. After
// the replay, GL's colour and model-view must be back as they were.
TEST_F(TraversalTest, ReplayDrawsEachPieceWithItsStateAndPutsGLBack)
{
    igRef<Sg::igGroup> root = Sg::igGroup::_instantiate();
    root->appendChild(TraversalColoured(1, 0, 0, 1, TraversalSquare(4, 4, 16).get()).get());
    igRef<Sg::igTransform> moved = Sg::igTransform::_instantiate();
    Math::igMatrix44f shift;
    shift.makeTranslation({32, 0, 0});
    moved->setMatrix(shift);
    moved->appendChild(TraversalSquare(4, 4, 16).get());
    root->appendChild(TraversalColoured(0, 1, 0, 1, moved.get()).get());
    // Blue is set before the frame, so the check afterwards shows that the replay restored it
    // rather than leaving red or green behind.
    glColor4f(0, 0, 1, 1);

    Frame(root.get(), {0, 1, 2, 3});
    EXPECT_TRUE(PixelNear(ReadGLPixel(12, 12), kRedPixel));
    EXPECT_TRUE(PixelNear(ReadGLPixel(44, 12), kGreenPixel));
    EXPECT_TRUE(PixelNear(ReadGLPixel(12, 40), kBlackPixel));
    float colour[4] = {};
    glGetFloatv(GL_CURRENT_COLOR, colour);
    EXPECT_FLOAT_EQ(colour[2], 1.0f) << "the colour GL had before the replay";
    float modelView[16] = {};
    glGetFloatv(GL_MODELVIEW_MATRIX, modelView);
    EXPECT_FLOAT_EQ(modelView[12], 0.0f) << "the model-view GL had before the replay";
}

TEST_F(TraversalTest, NodesOutsideTheViewAreNotRecorded)
{
    igRef<Sg::igGroup> root = Sg::igGroup::_instantiate();
    struct Case {
        float x, y;
        bool inside;
    };
    // The squares have side 16. At x = -30 a square ends at -14 and at x = 70 it starts past the
    // 64-pixel view, and the one at y = 70 lies above it. The square at (-8,-8) reaches 8 on both
    // axes and overlaps the view, so only children 0 and 4 are recorded, in child order.
    const Case cases[] = {{10, 10, true}, {-30, 10, false}, {70, 10, false}, {10, 70, false}, {-8, -8, true}};
    for (const Case& c : cases)
        root->appendChild(TraversalSquare(c.x, c.y, 16).get());
    igRef<Sg::igBoundingBoxesMaker> maker = Sg::igBoundingBoxesMaker::_instantiate();
    // Culling works from the bounds that the maker computes on every node before the walk.
    maker->apply(root.get());

    Frame(root.get(), {});
    ASSERT_EQ(Recorded(0), 2);
    EXPECT_EQ(traversal->getDisplayList()->get(0)->getItem(0).geometry, root->getChild(0));
    EXPECT_EQ(traversal->getDisplayList()->get(0)->getItem(1).geometry, root->getChild(4));

    // An excluded flag keeps a node out whatever its bound.
    root->getChild(0)->setFlag(0x100);
    // The traversal is reset before the filter changes, and the count drops from two items to one.
    traversal->reset();
    traversal->setNodeFlagFilter(0, 0x100);
    traversal->apply(root.get());
    EXPECT_EQ(Recorded(0), 1);
}

TEST_F(TraversalTest, TheListEndsWithTheTransparentBatchTheLateBatchAndAnEndMarker)
{
    // Set on the traversal, the sorter splits the items into four entries: in order, transparent,
    // late, and an end marker.
    igRef<ext::BackEdgeSorter> sorter = ext::BackEdgeSorter::_instantiateFromPool();
    traversal->setSorter(sorter.get());
    igRef<Attrs::igBlendStateAttr> blend = Attrs::igBlendStateAttr::_instantiate();
    blend->setEnabled(true);
    igRef<Sg::igAttrSet> blended = Sg::igAttrSet::_instantiate();
    blended->appendAttr(blend.get());
    igRef<Sg::igGroup> root = Sg::igGroup::_instantiate();
    root->appendChild(TraversalSquare(0, 0, 8).get());
    root->appendChild(blended.get());
    // Two squares sit under the blend state at z = 0.5 and z = -0.5, each with its bound set by
    // hand.
    Math::igMatrix44f near, far;
    near.makeTranslation({0, 0, 0.5f});
    far.makeTranslation({0, 0, -0.5f});
    for (const Math::igMatrix44f& m : {near, far}) {
        igRef<Sg::igTransform> at = Sg::igTransform::_instantiate();
        at->setMatrix(m);
        igRef<Sg::igGeometry> square = TraversalSquare(8, 8, 8);
        Math::igAABox box({8, 8, 0}, {16, 16, 0});
        square->setBound(&box);
        at->appendChild(square.get());
        blended->appendChild(at.get());
    }

    struct Case {
        int mode;
        int inOrder, transparent;
    };
    // With kInOrder alone, all three squares stay in entry 0. Adding kSortTransparent moves the
    // two under the blend state into entry 1, leaving 1 + 2.
    for (const Case& c : {Case{Sg::igSorter::kInOrder, 3, 0},
                          Case{Sg::igSorter::kInOrder | Sg::igSorter::kSortTransparent, 1, 2}}) {
        sorter->setMode(c.mode);
        Frame(root.get(), {});
        ASSERT_EQ(traversal->getDisplayList()->getCount(), 4);
        EXPECT_EQ(Recorded(0), c.inOrder) << c.mode;
        EXPECT_EQ(Recorded(1), c.transparent) << c.mode;
        EXPECT_EQ(Recorded(3), 0) << "the end marker";
    }
    // Far to near: the square pushed back comes first.
    const Sg::igDisplayListEntry* transparent = traversal->getDisplayList()->get(1);
    // The loop ends on the sorting case, so entry 1 holds both blended squares, deeper first.
    EXPECT_GT(transparent->getItem(0).depth, transparent->getItem(1).depth);
}

TEST_F(TraversalTest, LateGeometryIsDrawnOncePerRecording)
{
    igRef<ext::BackEdgeSorter> sorter = ext::BackEdgeSorter::_instantiateFromPool();
    // kLateBatch gives the bracketed geometry an entry of its own, entry 2, away from the in-order
    // items in entry 0.
    sorter->setMode(Sg::igSorter::kInOrder | Sg::igSorter::kLateBatch);
    traversal->setSorter(sorter.get());
    igRef<ext::ConfigureTraversal> backEdges = ext::ConfigureTraversal::_instantiateFromPool();
    backEdges->Init(new TraversalLateDelegate(sorter.get()));
    backEdges->appendChild(TraversalColoured(1, 1, 1, 1, TraversalSquare(0, 0, 64).get()).get());
    igRef<Sg::igGroup> root = Sg::igGroup::_instantiate();
    root->appendChild(backEdges.get());
    root->appendChild(TraversalSquare(0, 0, 1).get());
    Frame(root.get(), {});
    // The full-screen white square is alone in the late entry, and the 1-pixel square is alone in
    // entry 0.
    ASSERT_EQ(Recorded(2), 1);
    ASSERT_EQ(Recorded(0), 1);

    // The body replays it, the tail finds it drawn.
    traversal->getDisplayList()->apply(2, nullptr);
    EXPECT_TRUE(PixelNear(ReadGLPixel(32, 32), kWhitePixel));
    // After the clear, replaying the same entry again draws nothing, so the late geometry is drawn
    // only once per recording.
    ClearGLBuffers(kBlackPixel);
    traversal->getDisplayList()->apply(2, nullptr);
    EXPECT_TRUE(PixelNear(ReadGLPixel(32, 32), kBlackPixel));
}

TEST_F(TraversalTest, ExtensionNodesGoToTheirSlotsShaderAndPassGroupsConfigureAroundTheirChildren)
{
    std::vector<const char*> log;
    igRef<ext::ConfigureTraversal> pass = ext::ConfigureTraversal::_instantiateFromPool();
    pass->Init(new TraversalPassDelegate(log, true));
    igRef<ext::FaceGroup> faces = ext::FaceGroup::_instantiateFromPool();
    faces->appendChild(TraversalSquare(0, 0, 64).get());
    pass->appendChild(faces.get());

    // The library holds a pointer to this shader on the stack, and it is detached from the
    // traversal at the end, before the shader goes out of scope.
    TraversalFaceShader shader;
    igRef<ext::ShaderLibrary> library = ext::ShaderLibrary::_instantiate();
    library->SetShader(ext::kFaceSlot, &shader);
    ext::ShaderLibrary::SetShaderLibrary(traversal.get(), library.get());
    Frame(pass.get(), {});
    EXPECT_EQ(shader.shaded, 1);
    EXPECT_EQ(Recorded(0), 1);
    EXPECT_EQ(log, (std::vector<const char*>{"configure", "restore"}));

    // With all shaders disabled the shader is still called, so the count rises to 2, but nothing
    // is recorded.
    library->SetAllShadersEnabled(false);
    Frame(pass.get(), {});
    EXPECT_EQ(shader.shaded, 2);
    EXPECT_EQ(Recorded(0), 0) << "a disabled shader draws nothing";

    pass->Init(new TraversalPassDelegate(log, false));
    library->SetAllShadersEnabled(true);
    Frame(pass.get(), {});
    EXPECT_EQ(shader.shaded, 2) << "a pass its delegate does not configure is skipped";
    // Two full frames logged four calls. The skipped pass adds only "configure", making 5, and the
    // disabled pass adds nothing.
    EXPECT_EQ(log.size(), 5u);
    pass->setEnabled(false);
    Frame(pass.get(), {});
    EXPECT_EQ(log.size(), 5u) << "a disabled pass is not even configured";
    ext::ShaderLibrary::SetShaderLibrary(traversal.get(), nullptr);
}

TEST_F(TraversalTest, AnOverrideWinsOverTheColoursBelowItAndEndsWithItsNode)
{
    TraversalHighlightShader shader;
    shader.highlight->setColor({0, 0, 1, 1});
    igRef<ext::ShaderLibrary> library = ext::ShaderLibrary::_instantiate();
    library->SetShader(ext::kFaceSlot, &shader);
    ext::ShaderLibrary::SetShaderLibrary(traversal.get(), library.get());
    igRef<ext::FaceGroup> highlighted = ext::FaceGroup::_instantiateFromPool();
    highlighted->appendChild(TraversalColoured(1, 0, 0, 1, TraversalSquare(0, 0, 32).get()).get());
    igRef<Sg::igGroup> root = Sg::igGroup::_instantiate();
    root->appendChild(highlighted.get());
    root->appendChild(TraversalColoured(0, 1, 0, 1, TraversalSquare(32, 0, 32).get()).get());

    // The red square under the highlight shows blue at (16,16). Its green sibling outside the face
    // group stays green at (48,16), which shows the override ended with its node.
    Frame(root.get(), {0, 1, 2, 3});
    EXPECT_TRUE(PixelNear(ReadGLPixel(16, 16), kBluePixel));
    EXPECT_TRUE(PixelNear(ReadGLPixel(48, 16), kGreenPixel));
    ext::ShaderLibrary::SetShaderLibrary(traversal.get(), nullptr);
}

TEST_F(TraversalTest, BlendedGeometryIsDrawnOverWhatIsBehindIt)
{
    igRef<Attrs::igBlendStateAttr> blend = Attrs::igBlendStateAttr::_instantiate();
    blend->setEnabled(true);
    igRef<Sg::igAttrSet> blended = Sg::igAttrSet::_instantiate();
    blended->appendAttr(blend.get());
    blended->appendChild(TraversalColoured(1, 0, 0, 0.5f, TraversalSquare(0, 0, 64).get()).get());
    Frame(blended.get(), {0, 1, 2, 3});
    // Red at alpha 0.5 over the black background lands near half intensity, 128, checked with the
    // tolerance of 3 passed to PixelNear.
    EXPECT_TRUE(PixelNear(ReadGLPixel(32, 32), GLPixel{128, 0, 0, 191}, 3));
}

TEST_F(TraversalTest, PooledAttributesAreReusedFromFrameToFrame)
{
    igRef<Sg::igTransform> moved = Sg::igTransform::_instantiate();
    moved->appendChild(TraversalSquare(0, 0, 8).get());
    // The first frame fills the pool. After a reset, the first model-view attribute the pool hands
    // out is remembered.
    Frame(moved.get(), {});
    traversal->reset();
    auto* first = traversal->allocateFromPool<Attrs::igModelViewMatrixAttr>();
    Frame(moved.get(), {});
    // Once frames are under way, a further frame leaves the live count unchanged, so pooled
    // attributes are reused rather than created again.
    const int64_t live = Core::igObject::getLiveObjectCount();
    Frame(moved.get(), {});
    EXPECT_EQ(Core::igObject::getLiveObjectCount(), live);
    traversal->reset();
    // After another reset, the pool hands out that same object again first.
    EXPECT_EQ(traversal->allocateFromPool<Attrs::igModelViewMatrixAttr>(), first);
}

TEST_F(TraversalTest, AModelSpaceDiameterFollowsTheProjectionAndTheModelScale)
{
    // One unit a pixel in this projection.
    EXPECT_NEAR(traversal->computeModelSpaceDiameter({10, 10, 0}, 5), 5.0f, 1e-4f);
    // In this projection a 5-pixel diameter is 5 model units. Under a model scale of 2, the same 5
    // pixels cover only 5 / 2 = 2.5 model units.
    EXPECT_FALSE(traversal->isPerspective());
    igRef<Attrs::igModelViewMatrixAttr> scaled = Attrs::igModelViewMatrixAttr::_instantiate();
    Math::igMatrix44f twice;
    twice.makeScale({2, 2, 2});
    scaled->setMatrix(twice);
    // The scale is pushed on the traversal's own stack manager and popped again right after, so it
    // only affects the second computation.
    traversal->getAttrStackManager()->fastPushAttr(scaled.get());
    EXPECT_NEAR(traversal->computeModelSpaceDiameter({10, 10, 0}, 5), 2.5f, 1e-4f);
    traversal->getAttrStackManager()->fastPopAttr(scaled.get());
}
