#pragma once
// The scene-graph engine's life in the process: started once by the application before the first
// document, with the engine's attribute and traversal types and the extension's types registered,
// and released once at shutdown. Nothing of the renderer may run outside that interval. Both calls
// are idempotent through one process-wide started flag.

namespace zephyron::graphics {

// Nothing when already started.
void StartSceneGraphEngine();
// Nothing when not started.
void ReleaseSceneGraphEngine();
// The engine-type half of start-up; called only by StartSceneGraphEngine, with the engine running.
void RegisterEngineTypes();
// Between StartSceneGraphEngine and ReleaseSceneGraphEngine.
bool IsSceneGraphEngineStarted();

}  // namespace zephyron::graphics
