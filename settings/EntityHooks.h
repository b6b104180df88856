#pragma once
// The hooks through which the entity classes reach the layers above them, in one record: what
// draws their text images, what cuts their section planes, what animates the change from one
// scene to the next, and what answers the system colours. Each is installed through its setter
// beside the interface it installs (GLTextCache.h, topology/SectionPlaneSlice.h, SceneModel.h,
// SystemColors.h), which answers the one installed before; the application installs them all
// (viewer/AppServices.h), tests what they need. Null: none.

#include "topology/SectionPlaneSlice.h"

class ISceneTransitionFactory;
class ISystemColorProvider;
class ITextRasterizer;

struct EntityHooks {
    ITextRasterizer* textRasterizer = nullptr;
    SectionPlaneSliceFactory sectionSlices = nullptr;
    ISceneTransitionFactory* sceneTransitions = nullptr;
    const ISystemColorProvider* systemColors = nullptr;
};

EntityHooks& GetEntityHooks();
