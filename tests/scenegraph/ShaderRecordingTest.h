#pragma once
// What the shader tests share: a model with its settings, the scene's attribute and shader
// factories, and a culling traversal over a 64 x 64 orthographic view (one model unit a pixel,
// the eye at the origin looking down -z) with a shader library installed. A test records a tree
// with one shader in its slot and reads the display list back, item by item with the drawing
// state each item was recorded with. Every engine object is released by the end (checked).
// Tests that need a GL context put the recording over their context's fixture.

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>

#include "model/ZephyronModel.h"
#include "scenegraph/SceneAttributeFactory.h"
#include "scenegraph/ShaderContext.h"
#include "scenegraph/ShaderFactory.h"
#include "scenegraph/engine/Attrs.h"
#include "scenegraph/engine/Core.h"
#include "scenegraph/engine/Nodes.h"
#include "scenegraph/engine/Traversal.h"
#include "scenegraph/ext/ExtNodes.h"
#include "scenegraph/ext/Shading.h"
#include "settings/RenderingOptions.h"

template <class Base>
class ShaderRecordingOver : public Base {
protected:
    void SetUp() override
    {
        liveBefore = Gap::Core::igObject::getLiveObjectCount();
        Base::SetUp();
        settings = model->GetOptions();
        attributes.SetRenderingOptions(settings);
        context.model = model;
        context.settings = settings;
        traversal = Gap::Sg::igFrustCullTraversal::_instantiate();
        Project(-32, 32);
        traversal->setViewport(64, 64);
        library = Gap::zephyron::ShaderLibrary::_instantiate();
        Gap::zephyron::ShaderLibrary::SetShaderLibrary(traversal.get(), library.get());
    }
    void TearDown() override
    {
        Gap::zephyron::ShaderLibrary::SetShaderLibrary(traversal.get(), nullptr);
        traversal.reset();
        library.reset();
        factory.reset();
        attributesOwner.reset();
        model->Release();
        Base::TearDown();
        EXPECT_EQ(Gap::Core::igObject::getLiveObjectCount(), liveBefore);
    }

    void Project(float nearZ, float farZ)
    {
        Gap::Math::igMatrix44f projection;
        projection.makeOrthographicProjection(-32, 32, -32, 32, nearZ, farZ);
        traversal->setProjectionMatrix(projection);
    }

    // One recording of the tree with the named shader in the slot.
    void Record(Gap::Sg::igNode* root, int slot, const char* shader)
    {
        library->SetShader(slot, factory->GetShader(shader));
        traversal->reset();
        traversal->apply(root);
    }
    int RecordedCount() const { return traversal->getDisplayList()->get(0)->getItemCount(); }
    const Gap::Sg::igDrawItem& Recorded(int i) const { return traversal->getDisplayList()->get(0)->getItem(i); }
    // The attribute of class T that item i was recorded with, null when none.
    template <class T>
    const T* StateOf(int i) const
    {
        const int slot = T::_Meta.getTypeIndex() * Gap::Attrs::igAttr::kMaxStackSubSlots;
        return static_cast<const T*>(Recorded(i).state->find(slot));
    }

    int64_t liveBefore = 0;
    CZephyronModel* model = new CZephyronModel;
    CRenderingOptions* settings = nullptr;
    std::unique_ptr<zephyron::graphics::SceneAttributeFactory> attributesOwner =
        std::make_unique<zephyron::graphics::SceneAttributeFactory>();
    zephyron::graphics::SceneAttributeFactory& attributes = *attributesOwner;
    zephyron::graphics::ShaderContext context;
    std::unique_ptr<zephyron::graphics::ShaderFactory> factory =
        std::make_unique<zephyron::graphics::ShaderFactory>(attributes, context);
    Gap::Core::igRef<Gap::Sg::igFrustCullTraversal> traversal;
    Gap::Core::igRef<Gap::zephyron::ShaderLibrary> library;
};

using ShaderRecordingTest = ShaderRecordingOver<::testing::Test>;
