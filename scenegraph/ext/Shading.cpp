/*
 * Routes the traversal's visits to the extension's nodes. RegisterTraversalHandlers installs three
 * handlers. ShadedNode kinds go to the slot's shader in the ShaderLibrary kept on the traversal.
 * ConfigureTraversal groups wrap their children in the delegate's Configure and Restore.
 * AutoTransform pushes a camera-dependent model-view matrix around its children. SetShaderLibrary
 * and both Register calls go through RegisterTraversalHandlers, so the handlers exist before a
 * library is first used.
 */
#include "scenegraph/ext/Shading.h"

#include <cmath>

#include "scenegraph/ext/BackEdgeSorter.h"

namespace Gap::zephyron {

using Math::igMatrix44f;
using Math::igVec3f;

IG_DEFINE_META(ShaderLibrary, Core::igObject)
IG_DEFINE_META(BackEdgeSorter, Sg::igSorter)

namespace {

// Where the extension keeps its things on a traversal.
constexpr int kLibrarySlot = 0;
constexpr int kPixelSizeScaleSlot = 0;

int ShadeNode(Sg::igTraversal* traversal, Sg::igNode* node)
{
    auto* t = static_cast<Sg::igFrustCullTraversal*>(traversal);
    // A culled node returns 0, so the traversal goes on with its siblings without drawing it.
    if (t->isCulled(node))
        return 0;
    ShaderLibrary* library = ShaderLibrary::GetShaderLibrary(traversal);
    if (!library)
        return Sg::igTraverseGroup(traversal, node);
    BaseShader* shader = library->GetShader(static_cast<ShadedNode*>(node)->getShaderSlot());
    // A slot with no shader, or one outside the range GetShader accepts, leaves the node undrawn
    // but lets the traversal go on.
    return shader ? shader->Shade(node, traversal) : 0;
}

int ConfigureAndTraverse(Sg::igTraversal* traversal, Sg::igNode* node)
{
    auto* pass = static_cast<ConfigureTraversal*>(node);
    if (!pass->isEnabled())
        return 0;
    ConfigureTraversalDelegate* delegate = pass->getDelegate();
    // When Configure refuses, the children are skipped and Restore is not called, since nothing
    // was changed.
    if (delegate && !delegate->Configure(traversal))
        return 0;
    const int result = Sg::igTraverseGroup(traversal, node);
    // Restore runs only after a successful Configure, and after all the children, so the changes
    // cover exactly this group's subtree.
    if (delegate)
        delegate->Restore(traversal);
    return result;
}

// The content at the node's position, turned to face the camera and kept to one model unit a
// pixel on screen as its flags ask.
int AutoTransformTraverse(Sg::igTraversal* traversal, Sg::igNode* node)
{
    auto* t = static_cast<Sg::igFrustCullTraversal*>(traversal);
    auto* autoTransform = static_cast<AutoTransform*>(node);
    const igMatrix44f& modelView = t->getModelViewMatrix();
    const igVec3f& position = autoTransform->getPosition();
    const float pixel = PixelSizeScale::GetValue(traversal);
    igMatrix44f matrix;
    if (autoTransform->getFaceCamera()) {
        // Eye-space axes at the position's eye point.
        const igVec3f eye = position.transformPoint(modelView);
        // The length of the model-view's first row is the model-to-eye scale, so the content keeps
        // its model size when no constant screen size is asked for.
        float scale = igVec3f(modelView(0, 0), modelView(0, 1), modelView(0, 2)).length();
        if (autoTransform->getConstantScreenSize())
            scale = t->getPixelToModelScale() * (t->isPerspective() ? std::fabs(eye[2]) : 1.0f) * pixel;
        // Scaling and translating in eye space with no rotation leaves the content's axes on the
        // eye's axes, which is what turns it to the camera.
        matrix.makeScale({scale, scale, scale});
        matrix.setTranslation(eye);
    } else {
        igMatrix44f local;
        local.makeTranslation(position);
        if (autoTransform->getConstantScreenSize()) {
            const float scale = t->computeModelSpaceDiameter(position, 1.0f) * pixel;
            igMatrix44f scaling;
            scaling.makeScale({scale, scale, scale});
            local.preMultiply(scaling);
        }
        matrix = local * modelView;
    }
    auto* attr = t->allocateFromPool<Attrs::igModelViewMatrixAttr>();
    attr->setMatrix(matrix);
    Attrs::igAttrStackManager* stacks = t->getAttrStackManager();
    stacks->fastPushAttr(attr);
    const int result = Sg::igTraverseGroup(traversal, node);
    // The pop uses the same attribute that was pushed, after the children, so siblings see the
    // model-view they had before.
    stacks->fastPopAttr(attr);
    return result;
}

}  // namespace

void RegisterTraversalHandlers()
{
    // Repeated calls do nothing, so every Register path may call this freely.
    static bool registered = false;
    if (registered)
        return;
    registered = true;
    Sg::igTraversal::setHandler(&ShadedNode::_Meta, ShadeNode);
    Sg::igTraversal::setHandler(&ConfigureTraversal::_Meta, ConfigureAndTraverse);
    Sg::igTraversal::setHandler(&AutoTransform::_Meta, AutoTransformTraverse);
}

int BaseShader::Shade(Sg::igNode* node, Sg::igTraversal* traversal)
{
    if (!m_enabled || !node || !traversal)
        return 0;
    return Sg::igTraverseGroup(traversal, node);
}

BaseShader* ShaderLibrary::GetShader(int slot) const
{
    return slot >= 0 && slot < kShaderSlotCount ? m_shaders[slot] : nullptr;
}

void ShaderLibrary::SetShader(int slot, BaseShader* shader)
{
    if (slot >= 0 && slot < kShaderSlotCount)
        m_shaders[slot] = shader;
}

void ShaderLibrary::SetAllShadersEnabled(bool enabled)
{
    for (BaseShader* shader : m_shaders) {
        if (shader)
            shader->SetEnabled(enabled);
    }
}

void ShaderLibrary::SetShaderLibrary(Sg::igTraversal* traversal, ShaderLibrary* library)
{
    RegisterTraversalHandlers();
    if (traversal)
        traversal->setExtension(kLibrarySlot, library);
}

ShaderLibrary* ShaderLibrary::GetShaderLibrary(Sg::igTraversal* traversal)
{
    return traversal ? Core::igDynamicCast<ShaderLibrary>(traversal->getExtension(kLibrarySlot)) : nullptr;
}

void ShaderLibrary::Register()
{
    RegisterTraversalHandlers();
    arkRegister();
}

void PixelSizeScale::SetValue(Sg::igTraversal* traversal, float value)
{
    // Stored less one, so that a traversal that never had it set reads 1.
    if (traversal)
        traversal->setExtensionValue(kPixelSizeScaleSlot, value - 1.0f);
}

float PixelSizeScale::GetValue(Sg::igTraversal* traversal)
{
    // A traversal that was never set reads 1; after SetValue(traversal, 2) the stored 1 reads back
    // as 2.
    return traversal ? traversal->getExtensionValue(kPixelSizeScaleSlot) + 1.0f : 1.0f;
}

void PixelSizeScale::Register()
{
    RegisterTraversalHandlers();
}

}  // namespace Gap::zephyron
