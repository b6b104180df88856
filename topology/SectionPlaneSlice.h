#pragma once
// ISectionPlaneSlice: the cut geometry of a section plane through its component, the lines
// drawn where the plane meets the component's faces. The drawing layer builds it; the section
// plane only owns it as a cache, dropped whenever the plane, the active plane or the geometry
// changes.

#include <memory>

#include "geometry/Plane3d.h"

class IComponent;
class IModelView;

class ISectionPlaneSlice {
public:
    virtual ~ISectionPlaneSlice() = default;
    virtual void Build(const orbisk::geometry::CPlane3d& plane, IModelView* view) = 0;
    virtual void Draw(IModelView* view) = 0;
};

// Makes an empty cut of a component. The drawing layer knows the concrete cut; the application
// installs its maker (a test that draws cuts too).
using SectionPlaneSliceFactory = std::unique_ptr<ISectionPlaneSlice> (*)(IComponent& component);

// Null for none: then no cut is drawn. Returns the maker installed before.
SectionPlaneSliceFactory SetSectionPlaneSliceFactory(SectionPlaneSliceFactory factory);
SectionPlaneSliceFactory GetSectionPlaneSliceFactory();
