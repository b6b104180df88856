#pragma once
// The node of an active section plane's cut, placed beside the clip plane of its component, and
// the cut lines themselves: where the plane meets the faces of the component and of everything
// placed in it, as line segments in the component's coordinates. The node is made when the
// component's node is built; the lines are made later, on first draw, and stay in the node until
// a rebuild discards it.
//
// A face is cut by tessellating it, clipping its polygons by every active section plane on the
// way down (the plane of the cut and those of nested components with their own active plane), and
// keeping the clipped edges that lie on the plane of the cut. The planes are moved 0.001 towards
// their kept side first, as the GL clip planes are, so the lines sit just inside what is drawn.

#include <vector>

#include "scenegraph/NodeBuilder.h"
#include "scenegraph/Tesselator.h"
#include "scenegraph/engine/Core.h"
#include "scenegraph/engine/Math.h"
#include "scenegraph/engine/MathLists.h"
#include "scenegraph/ext/ExtNodes.h"
#include "topology/SectionPlaneStack.h"

class CComponent;
class CComponentDefinition;
class CDrawingElement;
class CEntity;
class CFace;
class CRenderingOptions;
class CSectionPlane;

namespace orbisk::geometry {
class CBoundingBox3d;
}

namespace zephyron::graphics {

// Polygons with their normals clipped by a list of planes (a, b, c, d), each keeping
// a x + b y + c z + d >= 0, in single precision. Its buffers are kept from polygon to polygon.
class SectionClipper {
public:
    enum ClipResult : int { kNothingKept = 0, kKeptWhole = 1, kClipped = 2 };

    // Plane 0 is the plane whose cut is wanted.
    std::vector<Gap::Math::igVec4f>& Planes() { return m_planes; }
    const std::vector<Gap::Math::igVec4f>& Planes() const { return m_planes; }

    // Appends the part of the closed polygon that every plane keeps.
    int ClipPolygon(const TessellatedVertex* vertices, int count, std::vector<TessellatedVertex>& out);
    // Replaces clipped with the kept part of the face: triangles stay independent triangles (each
    // clipped piece fanned out again), one polygon stays one polygon.
    void ClipFace(const TessellatedFace& face, TessellatedFace& clipped);
    // Appends both end points of every edge of the clipped face lying within 0.001 of plane 0.
    void AppendSegments(const TessellatedFace& clipped, std::vector<Gap::Math::igVec3f>& segments) const;

private:
    // Sutherland-Hodgman against one plane, from the edge closing the polygon on.
    static void ClipByPlane(const std::vector<TessellatedVertex>& in, const Gap::Math::igVec4f& plane,
                            std::vector<TessellatedVertex>& out);

    std::vector<Gap::Math::igVec4f> m_planes;
    std::vector<TessellatedVertex> m_passes[2];
    std::vector<TessellatedVertex> m_piece;
};

class SectionCutBuilder : public NodeBuilder {
public:
    // The display settings decide which faces the cut reaches; not owned. Without them no face is
    // cut.
    explicit SectionCutBuilder(CRenderingOptions* displaySettings);
    ~SectionCutBuilder() override;

    // A section-cut node naming the plane, bounded by the box of the plane's parent component
    // flattened onto the plane; without a bound when that component has no extent. Null for a
    // null plane.
    Gap::Core::igRef<Gap::zephyron::SectionCut> MakeSectionCutNode(CSectionPlane* plane) const;

    // Appends the node's line geometry: a geometry node holding the cut of the plane's parent
    // component as line segments, or no attribute when the plane cuts nothing. Nothing for a null
    // node.
    void BuildCutGeometry(Gap::zephyron::SectionCut* node);

private:
    void CutComponent(CComponent* component);
    // The component's own part of the cut, once its plane (if any) is on the stack.
    void CutContents(CComponent* component);
    void CutFaces();
    void CutInstances(size_t first);
    // Some plane of the stack, moved by the tolerance, crosses the box.
    bool IsCrossedByAnyPlane(const orbisk::geometry::CBoundingBox3d& box) const;
    bool IsVisibleForCut(const CDrawingElement& element) const;
    bool IsOnCutPath(const CComponentDefinition* definition) const;

    CRenderingOptions* m_displaySettings;
    CSectionPlaneStack m_planes;
    // The transforms of the instances entered, each holding those above it.
    Gap::Core::igRef<Gap::Math::igMatrix44fList> m_matrices;
    // The segments' end points in the coordinates of the section plane's component, two a segment.
    Gap::Core::igRef<Gap::Math::igVec3fList> m_points;

    // Scratch kept from face to face and level to level.
    Tesselator m_tesselator;
    TessellatedFace m_tessellated;
    TessellatedFace m_clipped;
    SectionClipper m_clipper;
    std::vector<Gap::Math::igVec3f> m_segments;
    // The faces of the level being cut; each level is done with them before it goes deeper.
    std::vector<CFace*> m_faces;
    // The instances still to enter, a run per level down the current path.
    std::vector<CEntity*> m_instances;
    // The definitions entered, so that a definition placed inside itself ends the descent.
    std::vector<const CComponentDefinition*> m_path;
};

}  // namespace zephyron::graphics
