#pragma once
// IInstancePath: a chain of component instances (groups and images among them), outermost
// first, such as the model's active path or the instance path a view is drawing. The path
// class implements it.

#include "geometry/Transform3d.h"

class CDrawingElement;

class IInstancePath {
public:
    virtual ~IInstancePath() = default;

    virtual int GetSize() const = 0;
    // Null outside the path.
    virtual CDrawingElement* GetInstance(int index) const = 0;
    // Maps the coordinates inside the innermost instance's definition to those of the
    // outermost instance's parent: the instances' transforms composed, innermost first. The
    // walk stops at the first entry that is not an instance.
    virtual orbisk::geometry::CTransform3d GetTransform() const = 0;
};
