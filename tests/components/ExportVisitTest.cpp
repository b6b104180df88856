// The export visits of components: a definition brackets its entities between BeginComponent
// and EndComponent under its own colour, an instance names its definition with its placement
// and colour, and texts and dimensions hand themselves to the visitor.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "components/LinearDimension.h"
#include "components/Text.h"
#include "tests/components/ComponentTestSupport.h"
#include "tests/support/FaceBuilding.h"
#include "tests/topology/TopologyTestSupport.h"

using orbisk::geometry::CTransform3d;
using orbisk::utils::CColor;

namespace {

// Builds a root holding two definitions, Window and Pane, and checks the trace a
// RecordingExportVisitor records when definitions, instances, texts and dimensions accept it. The
// constructor creates the definitions, and FillWindow must run before any test that walks Window's
// contents, since the expected traces follow the order in which it adds them. The shared visitor
// is told not to want edges, and every expected trace is written for that setting. Tests that give
// a component a material clear it again with SetMaterial(nullptr) before they end.
class ExportVisitTest : public ComponentTest {
protected:
    ExportVisitTest()
    {
        root = NewRoot();
        window = NewDefinition(*root, L"Window");
        pane = NewDefinition(*root, L"Pane");
        visitor.wantsEdges = false;
    }

    // The window holds, in this order, a square face, a placed pane, a text and a dimension.
    void FillWindow()
    {
        // The square face is the single "mesh" entry in the expected traces.
        AddSquareFace(*window, 0, 0, 1);
        // Placing Pane inside Window gives the "instance Pane" entry, whose colour is checked
        // against Window's.
        paneInstance = Place(*window, *pane);
        // The raw text and dimension pointers are kept only to compare them with the addresses the
        // visitor records.
        text = new CText;
        window->Add(text);
        dimension = new CDimensionLinear;
        window->Add(dimension);
    }

    // These stay null until the constructor or FillWindow sets them.
    CComponent* root = nullptr;
    CComponentDefinition* window = nullptr;
    CComponentDefinition* pane = nullptr;
    CComponentInstance* paneInstance = nullptr;
    CText* text = nullptr;
    CDimensionLinear* dimension = nullptr;
    RecordingExportVisitor visitor;
};

TEST_F(ExportVisitTest, ADefinitionSendsItsEntitiesInOrderBetweenBeginAndEndUnderItsColour)
{
    FillWindow();
    window->SetMaterialFromColor(CColor(10, 20, 30), false);
    EXPECT_TRUE(window->Accept(&visitor));
    // The colour push wraps the whole begin-to-end bracket, and the entities come in the order
    // FillWindow added them.
    EXPECT_EQ(visitor.sent, (std::vector<std::string>{"push 10 20 30", "begin Window", "mesh 4 2",
                                                      "instance Pane", "text", "dimension", "end", "pop"}));
    // What has no material of its own takes the definition's colour.
    ASSERT_EQ(visitor.meshes.size(), 1u);
    // The colour was set from three components and is recorded with alpha 255.
    EXPECT_EQ(visitor.meshes[0].color, CColor(10, 20, 30, 255));
    ASSERT_EQ(visitor.instances.size(), 1u);
    EXPECT_EQ(visitor.instances[0].color, CColor(10, 20, 30, 255));
    // The text and dimension reach the visitor as themselves, so their addresses are recorded in
    // visiting order.
    EXPECT_EQ(visitor.visited, (std::vector<const void*>{text, dimension}));
    // The push was matched by its pop, so no colour is left on the stack.
    EXPECT_TRUE(visitor.colors.empty());
}

TEST_F(ExportVisitTest, ARefusedComponentSendsNothingOfItsEntitiesAndStillPopsItsColour)
{
    FillWindow();
    struct Case {
        std::string name;
        bool coloured;
        bool takesComponents;
        bool endAnswer;
        bool result;
        std::vector<std::string> sent;
    };
    const std::vector<std::string> wholeWalk = {"begin Window", "mesh 4 2",  "instance Pane",
                                                "text",         "dimension", "end"};
    // A refused component stops right after "begin" with no "end", but a colour pushed before it
    // is still popped. A taken component whose EndComponent answers false still sends every
    // entity, yet Accept returns false.
    const std::vector<Case> cases = {
        {"refused, coloured", true, false, true, false, {"push 10 20 30", "begin Window", "pop"}},
        {"refused, no colour", false, false, true, false, {"begin Window"}},
        {"taken, ended false", false, true, false, false, wholeWalk},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Cleared first, so a colour from an earlier case cannot leak into an uncoloured one.
        window->SetMaterial(nullptr);
        if (c.coloured)
            window->SetMaterialFromColor(CColor(10, 20, 30), false);
        // A fresh recorder for each case keeps the traces from piling up.
        RecordingExportVisitor recorder;
        recorder.wantsEdges = false;
        recorder.takesComponents = c.takesComponents;
        recorder.endAnswer = c.endAnswer;
        EXPECT_EQ(window->Accept(&recorder), c.result);
        EXPECT_EQ(recorder.sent, c.sent);
    }
    window->SetMaterial(nullptr);
}

TEST_F(ExportVisitTest, AnInstanceSendsItsDefinitionsNameItsTransformAndItsColour)
{
    CComponentInstance* instance = Place(*root, *window);
    CTransform3d placement;
    placement.SetTranslation({5, 6, 7});
    instance->SetTransform(placement);

    // Without a material of its own, the colour its context gives; with one, its own.
    visitor.PushColor(CColor(1, 2, 3));
    EXPECT_TRUE(instance->Accept(&visitor));
    // Its own material now overrides the pushed colour.
    instance->SetMaterialFromColor(CColor(200, 100, 50), false);
    EXPECT_TRUE(instance->Accept(&visitor));

    ASSERT_EQ(visitor.instances.size(), 2u);
    // Both sends carry the definition's name, the translation set above and the instance's layer,
    // whichever colour applies.
    for (const RecordingExportVisitor::Instance& sent : visitor.instances) {
        EXPECT_EQ(sent.name, L"Window");
        EXPECT_TRUE(sent.transform.GetOrigin().IsEqual({5, 6, 7}, 1e-12));
        EXPECT_EQ(sent.layer, instance->GetLayer());
    }
    EXPECT_EQ(visitor.instances[0].color, CColor(1, 2, 3));
    EXPECT_EQ(visitor.instances[1].color, CColor(200, 100, 50));
    instance->SetMaterial(nullptr);
}

TEST_F(ExportVisitTest, AnInstanceWithoutADefinitionSendsNothing)
{
    // An instance that never got a definition still answers true but records nothing.
    auto* orphan = new CComponentInstance;
    root->Add(orphan);
    EXPECT_TRUE(orphan->Accept(&visitor));
    EXPECT_TRUE(visitor.sent.empty());
}

TEST_F(ExportVisitTest, TextsDimensionsAndDefinitionsHandThemselvesToTheVisitor)
{
    FillWindow();
    EXPECT_TRUE(text->Accept(&visitor));
    EXPECT_TRUE(dimension->Accept(&visitor));
    // AcceptDefinition hands over the definition as one "definition" entry and does not walk the
    // contents FillWindow added.
    EXPECT_TRUE(window->AcceptDefinition(&visitor));
    EXPECT_EQ(visitor.sent, (std::vector<std::string>{"text", "dimension", "definition"}));
    EXPECT_EQ(visitor.visited, (std::vector<const void*>{text, dimension, window}));
}

}  // namespace
