#pragma once
// IPerimeterFinder: the outline of the hole that a cutting component definition (a window, a
// door) makes in the face it is glued to: the faces that the definition's edges form in its
// own ground plane, each facing away from the plane's normal and without holes, and the
// instances nested in the definition that cut openings in the same plane. The definition keeps
// its finder (CComponentDefinition::GetPerimeterFinder); the openings read it.

class CComponentInstance;
class CEdge;
class CFace;

class IPerimeterFinder {
public:
    virtual ~IPerimeterFinder() = default;

    virtual int GetFaceCount() const = 0;
    // Null outside the list.
    virtual CFace* GetFace(int index) const = 0;
    virtual int GetInstanceCount() const = 0;
    // Null outside the list.
    virtual CComponentInstance* GetInstance(int index) const = 0;
    // The definition's edge that an edge of a perimeter face's loop stands for; null for an
    // edge that stands for none. Exploding a glued instance cuts its opening along these.
    virtual CEdge* GetEdgeSource(const CEdge* edge) const = 0;
};
