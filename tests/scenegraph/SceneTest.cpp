// The scene follows its model: which notifications and operation ends name which components for
// the next update, which drop cached attributes, and that other models' news changes nothing.

#include "scenegraph/Scene.h"

#include <gtest/gtest.h>

#include "components/Component.h"
#include "components/ComponentDefinition.h"
#include "database/ComponentNotification.h"
#include "database/DefinitionList.h"
#include "database/EntityTypes.h"
#include "database/Layer.h"
#include "database/LayerManager.h"
#include "database/Material.h"
#include "database/MaterialManager.h"
#include "database/MaterialNotification.h"
#include "database/UndoManager.h"
#include "model/ZephyronModel.h"
#include "settings/RenderingOptions.h"
#include "support/NotificationCenter.h"
#include "tests/support/FaceBuilding.h"
#include "topology/Edge.h"

using zephyron::graphics::ModelBuilder;
using zephyron::graphics::Scene;

namespace {

// Each test gets a scene watching one model, plus a second model whose news the scene must ignore;
// TearDown requires the engine's live object count to return to its value from before SetUp.
class SceneTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The count is taken before the scene is made, so any engine object the scene leaves
        // behind shows up as a leak.
        liveBefore = Gap::Core::igObject::getLiveObjectCount();
        scene = std::make_unique<Scene>(model);
    }
    void TearDown() override
    {
        // The scene goes first, so everything it made is gone before the models are released and
        // the count is compared.
        scene.reset();
        other->Release();
        model->Release();
        EXPECT_EQ(Gap::Core::igObject::getLiveObjectCount(), liveBefore);
    }

    // Tests read and set the next update's state through the builder held in the scene's state.
    ModelBuilder& Builder(Scene& s) { return s.GetState().builder; }
    // As after the first traversal: nothing pending.
    void UpToDate(Scene& s) { Builder(s).SetUpdateState(ModelBuilder::kUpToDate); }
    // Posts through the process-wide notification centre, so every live scene receives it.
    void Post(const char* name, void* payload)
    {
        orbisk::utils::CNotificationCenter::GetInstance().PostNotification(name, payload);
    }
    // An empty operation started and committed on the model's undo manager; only its end matters
    // to the scene.
    void EndOperation(CZephyronModel* m)
    {
        m->GetUndoManager()->StartOperation(0, L"Edit", false, false);
        m->GetUndoManager()->CommitOperation(0, 0, true);
    }
    CMaterial* AddMaterial(CZephyronModel* m)
    {
        auto* material = new CMaterial();
        material->SetColor(orbisk::utils::CColor(10, 20, 30, 255));
        m->GetRoot()->GetMaterialManager()->AddMaterial(material);
        return material;
    }

    int64_t liveBefore = 0;
    // Both models are created for each test and released in TearDown with Release, not delete.
    CZephyronModel* model = new CZephyronModel;
    CZephyronModel* other = new CZephyronModel;
    std::unique_ptr<Scene> scene;
};

}  // namespace

TEST_F(SceneTest, AChangedElementNamesItsComponentInEveryScene)
{
    // The face sits in the root component, so the root is what a change to it names.
    CFace* face = AddSquareFace(*model->GetRoot(), 0, 0, 1);
    Scene second(model);
    // Both scenes start up to date, so any state afterwards comes from the face change alone.
    UpToDate(*scene);
    UpToDate(second);

    face->NotifyChanged();
    for (Scene* s : {scene.get(), &second}) {
        EXPECT_EQ(Builder(*s).GetUpdateState(), ModelBuilder::kIncrementalUpdate);
        EXPECT_EQ(Builder(*s).GetComponentsToUpdate(), std::set<CComponent*>{model->GetRoot()});
    }
}

// Each case resets the scene, posts EntityChanged for one entity, then expects either its
// component among those to update or no change at all.
TEST_F(SceneTest, WhatEachEntityKindNamesForTheUpdate)
{
    auto* definition = new CComponentDefinition;
    model->GetRoot()->GetDefinitionList()->Add(definition);
    AddSquareFace(*definition, 0, 0, 1);
    // Takes the first edge among the definition's entities; the assertion below requires
    // AddSquareFace to have added one.
    CEntity* edge = nullptr;
    for (int i = 0; i < definition->GetCount() && !edge; ++i) {
        if (definition->GetAt(i)->GetEntityType() == kEntityEdge)
            edge = definition->GetAt(i);
    }
    ASSERT_NE(edge, nullptr);
    CLayer* layer = model->GetLayerManager()->GetDefaultLayer();
    // The other model gets two faces, and only the second, at x 5, is posted.
    AddSquareFace(*other->GetRoot(), 0, 0, 1);
    CFace* foreign = AddSquareFace(*other->GetRoot(), 5, 0, 1);

    struct Case {
        const char* what;
        CEntity* entity;
        CComponent* named;  // null: nothing happens
    };
    const Case cases[] = {
        {"an edge of a definition", edge, definition},
        {"the definition itself", definition, definition},
        {"the root component", model->GetRoot(), model->GetRoot()},
        {"a layer", layer, nullptr},
        {"a face of another model", foreign, nullptr},
    };
    for (const Case& c : cases) {
        // The reset is needed because a case that names a component leaves kIncrementalUpdate
        // behind for the next one.
        UpToDate(*scene);
        Post("EntityChanged", c.entity);
        if (!c.named) {
            EXPECT_EQ(Builder(*scene).GetUpdateState(), ModelBuilder::kUpToDate) << c.what;
            continue;
        }
        EXPECT_EQ(Builder(*scene).GetUpdateState(), ModelBuilder::kIncrementalUpdate) << c.what;
        // Only membership is checked, since the set may hold more than the named component.
        EXPECT_TRUE(Builder(*scene).GetComponentsToUpdate().count(c.named)) << c.what;
    }
}

TEST_F(SceneTest, NothingIsRecordedWhileAFullRebuildIsPending)
{
    // The scene is never marked up to date here, so the full rebuild stays pending, and neither
    // the operation end nor the face change adds a component.
    CFace* face = AddSquareFace(*model->GetRoot(), 0, 0, 1);
    EndOperation(model);
    face->NotifyChanged();
    EXPECT_EQ(Builder(*scene).GetUpdateState(), ModelBuilder::kFullRebuild);
    EXPECT_TRUE(Builder(*scene).GetComponentsToUpdate().empty());
}

TEST_F(SceneTest, AnOperationEndNamesTheActiveComponentOnlyWhileSectionCutsAreHidden)
{
    // With the model's default settings, an operation end names only the active component.
    UpToDate(*scene);
    EndOperation(model);
    EXPECT_EQ(Builder(*scene).GetUpdateState(), ModelBuilder::kIncrementalUpdate);
    EXPECT_EQ(Builder(*scene).GetComponentsToUpdate(), std::set<CComponent*>{model->GetActiveComponent()});

    UpToDate(*scene);
    EndOperation(other);
    EXPECT_EQ(Builder(*scene).GetUpdateState(), ModelBuilder::kUpToDate) << "another model's operation";
}

TEST_F(SceneTest, ADefinitionTakenOutIsDroppedAtTheNextUpdate)
{
    auto* definition = new CComponentDefinition;
    model->GetRoot()->GetDefinitionList()->Add(definition);
    UpToDate(*scene);
    // Posted with code 0, the definition leaves the state up to date; with code 1 it goes into the
    // set to drop, not the set to update.
    ComponentNotification kept{0, definition, nullptr};
    Post("Component Notification", &kept);
    EXPECT_EQ(Builder(*scene).GetUpdateState(), ModelBuilder::kUpToDate);
    ComponentNotification removed{1, definition, nullptr};
    Post("Component Notification", &removed);
    EXPECT_EQ(Builder(*scene).GetUpdateState(), ModelBuilder::kIncrementalUpdate);
    EXPECT_EQ(Builder(*scene).GetComponentsToDrop(), std::set<CComponent*>{definition});
}

TEST_F(SceneTest, MaterialAndSettingsNewsDropsOnlyWhatItConcerns)
{
    // The release list counts cached attributes dropped so far; each notification that concerns
    // one adds it.
    auto& attributes = scene->GetState().attributes;
    CMaterial* mine = AddMaterial(model);
    CMaterial* another = AddMaterial(model);
    Gap::zephyron::MaterialAttr* mineAttr = attributes.GetMaterial(mine);
    // The second material's attribute is cached too, so a drop that took every material would
    // raise the count by two.
    attributes.GetMaterial(another);
    // The colour attribute is kept to compare by pointer: the same object after a notification
    // means it was not dropped.
    Gap::Attrs::igColorAttr* edgeColour = attributes.GetColor(3);
    ASSERT_NE(mineAttr, nullptr);
    ASSERT_NE(edgeColour, nullptr);

    CMaterialNotificationInfo current{mine, kMaterialCurrentChanged, {}};
    Post("Material Notification", &current);
    EXPECT_EQ(attributes.GetReleaseListCount(), 0) << "code 3 drops nothing";
    CMaterialNotificationInfo changed{mine, kMaterialChanged, {}};
    Post("Material Notification", &changed);
    EXPECT_EQ(attributes.GetReleaseListCount(), 1) << "only the changed material";

    // Code 13 from the other model's options must leave the cached colour alone; from this model's
    // options it releases one attribute.
    CRenderingOptionsChange foreign{13, other->GetOptions()};
    Post("Rendering Options Change", &foreign);
    EXPECT_EQ(attributes.GetColor(3), edgeColour) << "another model's settings";
    CRenderingOptionsChange edge{13, model->GetOptions()};
    Post("Rendering Options Change", &edge);
    EXPECT_EQ(attributes.GetReleaseListCount(), 2);

    // With no payload, the attribute of the material not yet dropped goes too, bringing the count
    // to 3.
    Post("Max texture size changed", nullptr);
    EXPECT_EQ(attributes.GetReleaseListCount(), 3) << "the material left";
}
