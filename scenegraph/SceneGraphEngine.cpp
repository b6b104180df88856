/*
 * Starts and releases the scene-graph engine for the whole process, guarded by one function-local
 * flag. Start names the engine's memory pool class, starts the engine with the interface version
 * it is built for, and registers the engine's attribute and traversal types, then the extension's
 * types. Only after all of that does it set the flag. Release shuts the engine down and clears the
 * flag.
 */
#include "scenegraph/SceneGraphEngine.h"

#include "scenegraph/engine/Attrs.h"
#include "scenegraph/engine/Core.h"
#include "scenegraph/engine/Traversal.h"
#include "scenegraph/ext/BackEdgeSorter.h"
#include "scenegraph/ext/ExtAttrs.h"
#include "scenegraph/ext/Shading.h"

namespace zephyron::graphics {

namespace {

// The engine interface this program is built for.
constexpr int kEngineVersion = 3300;

bool& StartedFlag()
{
    // A function-local static is zero-initialised before any call, so the flag already reads false
    // if another file's static initialisation asks for it.
    static bool started = false;
    return started;
}

}  // namespace

void RegisterEngineTypes()
{
    using namespace Gap::Attrs;
    igAlphaFunctionAttr::arkRegister();
    igAlphaStateAttr::arkRegister();
    igBlendStateAttr::arkRegister();
    igClearAttr::arkRegister();
    igClipPlaneAttr::arkRegister();
    igClipPlaneStateAttr::arkRegister();
    igColorMaskAttr::arkRegister();
    igCullFaceAttr::arkRegister();
    igDepthFunctionAttr::arkRegister();
    igDepthStateAttr::arkRegister();
    igDepthWriteStateAttr::arkRegister();
    igFrontFaceWindingOrderAttr::arkRegister();
    igLightingStateAttr::arkRegister();
    igLineStippleAttr::arkRegister();
    igLineStippleStateAttr::arkRegister();
    igLineWidthAttr::arkRegister();
    igMaterialAttr::arkRegister();
    igPolygonModeAttr::arkRegister();
    igPolygonOffsetAttr::arkRegister();
    igPolygonOffsetStateAttr::arkRegister();
    igStencilFunctionAttr::arkRegister();
    igStencilStateAttr::arkRegister();
    igTextureAttr::arkRegister();
    igTextureBindAttr::arkRegister();
    igTextureFunctionAttr::arkRegister();
    igTextureMatrixStateAttr::arkRegister();
    igTextureStateAttr::arkRegister();
    Gap::Sg::igFrustCullTraversal::arkRegister();
}

void StartSceneGraphEngine()
{
    if (StartedFlag())
        return;
    Gap::Core::igSetDefaultMemoryPoolClassName("igMallocMemoryPool");
    Gap::Core::igRefAlchemy(kEngineVersion);
    RegisterEngineTypes();

    using namespace Gap::zephyron;
    BackEdgeSorter::arkRegister();
    ComponentInstanceAttr::arkRegister();
    GeometryStateAttr::arkRegister();
    LayerAttr::arkRegister();
    MaterialAttr::arkRegister();
    Ray::arkRegister();
    PixelSizeScale::Register();
    ShaderLibrary::Register();
    // Set last, so a start that throws before this point runs again in full at the next call.
    StartedFlag() = true;
}

void ReleaseSceneGraphEngine()
{
    if (!StartedFlag())
        return;
    Gap::Core::igReleaseAlchemy();
    // Cleared after the release, so a later StartSceneGraphEngine starts and registers everything
    // anew.
    StartedFlag() = false;
}

bool IsSceneGraphEngineStarted()
{
    return StartedFlag();
}

}  // namespace zephyron::graphics
