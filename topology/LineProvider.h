#pragma once
// ILineProvider: the interface of line-like entities (edges, guide lines): their line as a ray.

#include "geometry/Ray3d.h"

class CObject;

class ILineProvider {
public:
    virtual ~ILineProvider() = default;
    virtual void GetLine(orbisk::geometry::CRay3d& ray) const = 0;
};

// The line of a line-like entity: an edge, or any ILineProvider (guide lines); false for other
// objects and null. Edges answer without the interface, so that a model's millions of edges carry
// no second vtable pointer.
bool GetLineOf(const CObject* object, orbisk::geometry::CRay3d& ray);
