#pragma once
// The hooks through which the settings floor reaches the layers above it, in one record: what
// draws the text images, what animates the change from one scene to the next, and what answers
// the system colours. Each is installed through its setter beside the interface it installs
// (GLTextCache.h, SceneModel.h, SystemColors.h), which answers the one installed before; the
// application installs them all (viewer/AppServices.h), tests what they need. Null: none. The
// section planes' maker of cuts is the topology floor's own (topology/SectionPlaneSlice.h).

class ISceneTransitionFactory;
class ISystemColorProvider;
class ITextRasterizer;

struct EntityHooks {
    ITextRasterizer* textRasterizer = nullptr;
    ISceneTransitionFactory* sceneTransitions = nullptr;
    const ISystemColorProvider* systemColors = nullptr;
};

EntityHooks& GetEntityHooks();
