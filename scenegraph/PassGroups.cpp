/*
 * Each pass group's delegate fills the shared shader library's slots and chooses which slots are
 * on before the group's children are walked, and Restore puts back afterwards what the pass
 * changed outside the library. Every Configure goes through SetSlots, which loads slots 0 to 2 by
 * name, so no pass depends on what the one before it left there. The image overlay pass also
 * clears the sorter's modes and later restores them. The back-edge pass brackets its walk on the
 * back-edge sorter, and the highlight pass switches the shared shader context's face drawing mode.
 */
#include "scenegraph/PassGroups.h"

#include <initializer_list>

#include "scenegraph/ShaderContext.h"
#include "scenegraph/ShaderFactory.h"
#include "scenegraph/ext/BackEdgeSorter.h"
#include "scenegraph/ext/Shading.h"
#include "settings/RenderingOptions.h"

namespace zephyron::graphics {

namespace {

namespace ext = Gap::zephyron;

// Slots 0 to 2 (and the edge slot when given) from the factory by name.
ext::ShaderLibrary* SetSlots(Gap::Sg::igTraversal* traversal, ShaderFactory& factory, const char* root,
                             const char* definition, const char* instance, const char* edge = nullptr)
{
    // Without a library on the traversal nothing is set, and each Configure then returns false.
    ext::ShaderLibrary* library = ext::ShaderLibrary::GetShaderLibrary(traversal);
    if (!library)
        return nullptr;
    library->SetShader(ext::kRootComponentSlot, factory.GetShader(root));
    library->SetShader(ext::kComponentDefinitionSlot, factory.GetShader(definition));
    library->SetShader(ext::kComponentInstanceSlot, factory.GetShader(instance));
    // The edge slot is replaced only when a name is given, so the other passes keep the last edge
    // shader there and rely on their enable lists to turn it off.
    if (edge)
        library->SetShader(ext::kEdgeSlot, factory.GetShader(edge));
    return library;
}

void EnableOnly(ext::ShaderLibrary& library, std::initializer_list<int> slots)
{
    // Everything is turned off first, so a slot left out of the list stays off whatever the
    // previous pass enabled; a listed slot with no shader is skipped.
    library.SetAllShadersEnabled(false);
    for (int slot : slots) {
        if (ext::BaseShader* shader = library.GetShader(slot))
            shader->SetEnabled(true);
    }
}

ext::BackEdgeSorter* BackEdgeSorterOf(Gap::Sg::igTraversal* traversal)
{
    // Null when the traversal is not frustum-culling or its sorter is not a BackEdgeSorter; both
    // callers then leave the sorter alone.
    auto* frustum = Gap::Core::igDynamicCast<Gap::Sg::igFrustCullTraversal>(traversal);
    return frustum ? Gap::Core::igDynamicCast<ext::BackEdgeSorter>(frustum->getSorter()) : nullptr;
}

}  // namespace

bool ConfigureShadingPass::Configure(Gap::Sg::igTraversal* traversal)
{
    ext::ShaderLibrary* library = SetSlots(traversal, m_factory, "RootComponentShader",
                                           "ComponentDefinitionFullShader", "ComponentInstanceShader");
    if (!library)
        return false;
    // Shading turns on every slot except edges, which only the two edge passes enable.
    library->SetAllShadersEnabled(true);
    if (ext::BaseShader* edges = library->GetShader(ext::kEdgeSlot))
        edges->SetEnabled(false);
    return true;
}

void ConfigureShadingPass::Restore(Gap::Sg::igTraversal*) {}

bool ConfigureImageOverlayPass::Configure(Gap::Sg::igTraversal* traversal)
{
    ext::ShaderLibrary* library = SetSlots(traversal, m_factory, "RootComponentStencilShader",
                                           "ComponentDefinitionBasicShader", "ComponentInstanceBasicShader");
    if (!library)
        return false;
    EnableOnly(*library, {ext::kRootComponentSlot, ext::kComponentDefinitionSlot, ext::kComponentInstanceSlot,
                          ext::kFaceSlot, ext::kImageOverlaySlot});
    auto* frustum = Gap::Core::igDynamicCast<Gap::Sg::igFrustCullTraversal>(traversal);
    if (frustum && frustum->getSorter()) {
        // The mode is saved before clearing so that Restore can put back exactly what
        // SetSorterModes chose for the frame; the overlay is recorded with none of in-order,
        // transparent sorting or late batching.
        m_savedSorterMode = frustum->getSorter()->getMode();
        frustum->getSorter()->clearMode(Gap::Sg::igSorter::kInOrder | Gap::Sg::igSorter::kSortTransparent |
                                        Gap::Sg::igSorter::kLateBatch);
    }
    return true;
}

void ConfigureImageOverlayPass::Restore(Gap::Sg::igTraversal* traversal)
{
    auto* frustum = Gap::Core::igDynamicCast<Gap::Sg::igFrustCullTraversal>(traversal);
    if (frustum && frustum->getSorter())
        frustum->getSorter()->setMode(m_savedSorterMode);
}

bool ConfigureHighlightPass::Configure(Gap::Sg::igTraversal* traversal)
{
    ext::ShaderLibrary* library = SetSlots(traversal, m_factory, "RootComponentShader",
                                           "ComponentDefinitionFullShader", "ComponentInstanceShader");
    if (!library)
        return false;
    EnableOnly(*library, {ext::kRootComponentSlot, ext::kComponentDefinitionSlot, ext::kComponentInstanceSlot,
                          ext::kFaceSlot});
    // Faces are walked again and draw only their highlight; Restore goes back to drawing faces and
    // highlight.
    m_context.faceDrawingMode = ShaderContext::kHighlightOnly;
    return true;
}

void ConfigureHighlightPass::Restore(Gap::Sg::igTraversal*)
{
    m_context.faceDrawingMode = ShaderContext::kFacesAndHighlight;
}

bool ConfigureBackEdgesPass::Configure(Gap::Sg::igTraversal* traversal)
{
    ext::ShaderLibrary* library =
        SetSlots(traversal, m_factory, "RootComponentBackEdgeShader", "ComponentDefinitionBasicShader",
                 "ComponentInstanceBackEdgeShader", "EdgeShaderBackEdges");
    if (!library)
        return false;
    EnableOnly(*library, {ext::kRootComponentSlot, ext::kComponentDefinitionSlot, ext::kComponentInstanceSlot,
                          ext::kEdgeSlot, ext::kClipPlaneSlot});
    // Restore makes the matching endBackEdgeGeometry call, so the two calls stay paired around
    // this pass's walk.
    if (ext::BackEdgeSorter* sorter = BackEdgeSorterOf(traversal))
        sorter->beginBackEdgeGeometry();
    return true;
}

void ConfigureBackEdgesPass::Restore(Gap::Sg::igTraversal* traversal)
{
    if (ext::BackEdgeSorter* sorter = BackEdgeSorterOf(traversal))
        sorter->endBackEdgeGeometry();
}

const char* ConfigureDrawEdgesPass::EdgeShaderName(const ShaderContext& context)
{
    const CRenderingOptions* settings = context.settings;
    const bool effects = settings && (settings->HasEdgeEffects(0x3f) || settings->GetEdgeColorMode() == 2);
    // The fancy shader needs both the context's kEdgeEffects bit and settings that ask for it,
    // either HasEdgeEffects on that mask or edge colour mode 2. For example, colour mode 2 with
    // the feature bit clear still gives EdgeShaderSimple, and so do missing settings.
    return (context.featureMask & ShaderContext::kEdgeEffects) && effects ? "EdgeShaderFancy"
                                                                          : "EdgeShaderSimple";
}

bool ConfigureDrawEdgesPass::Configure(Gap::Sg::igTraversal* traversal)
{
    ext::ShaderLibrary* library =
        SetSlots(traversal, m_factory, "RootComponentShader", "ComponentDefinitionBasicShader",
                 "ComponentInstanceShader", EdgeShaderName(m_context));
    if (!library)
        return false;
    EnableOnly(*library, {ext::kRootComponentSlot, ext::kComponentDefinitionSlot, ext::kComponentInstanceSlot,
                          ext::kEdgeSlot, ext::kClipPlaneSlot});
    return true;
}

void ConfigureDrawEdgesPass::Restore(Gap::Sg::igTraversal*) {}

}  // namespace zephyron::graphics
