#pragma once
// IEntityExportVisitor: what a drawing element's Accept hands its geometry to. Edges send lines,
// arcs and polylines, polylines their points, guides their lines and points, faces their
// triangles as meshes; a definition brackets its entities between BeginComponent and
// EndComponent, an instance names the definition it places, and texts and dimensions hand
// themselves over whole.
//
// The visitor is also the colour context of the elements it visits: its override colour is
// what an element without a plain material of its own exports in, normally the colour last
// pushed by an enclosing definition.

#include <cstdint>
#include <vector>

#include "database/DrawingElement.h"
#include "geometry/Arc3d.h"
#include "geometry/Line3d.h"
#include "geometry/Point3d.h"
#include "geometry/Transform3d.h"
#include "platform/mfc/String.h"
#include "support/Color.h"

class CComponentDefinition;
class CDimension;
class CLayer;
class CText;

class IEntityExportVisitor : public IColorContext {
public:
    using CColor = orbisk::utils::CColor;
    using CPoint3d = orbisk::geometry::CPoint3d;

    // Mesh point indexes are 1-based signed 16-bit values, so one mesh holds at most this many
    // points; a face with more is sent as several meshes.
    static constexpr int kMaxMeshPoints = INT16_MAX;

    ~IEntityExportVisitor() override = default;

    // What the visitor takes; an element of a kind it does not want sends nothing and answers
    // true.
    virtual bool WantsGuides() = 0;
    virtual bool WantsEdges() = 0;
    virtual bool WantsFaces() = 0;

    // Each Add answers whether the export goes on.
    virtual bool AddLine(const CPoint3d& start, const CPoint3d& end, CColor color, CLayer* layer) = 0;
    virtual bool AddArc(const orbisk::geometry::CArc3d& arc, CColor color, CLayer* layer) = 0;
    // A triangle mesh. faces holds, per triangle, 3 and then its corners' 1-based indexes into
    // points; an index is negative where the edge from that corner to the next lies inside the
    // face.
    virtual bool AddMesh(const std::vector<CPoint3d>& points, int triangleCount,
                         const std::vector<int16_t>& faces, CColor color, CLayer* layer) = 0;

    // A definition's entities come between these; false from BeginComponent skips them.
    virtual bool BeginComponent(const CString& name, CLayer* layer) = 0;
    virtual bool EndComponent() = 0;
    // A placement of the named definition: definition coordinates to the parent's.
    virtual bool AddInstance(const CString& definitionName, const orbisk::geometry::CTransform3d& transform,
                             CColor color, CLayer* layer) = 0;

    virtual bool AddGuideLine(const orbisk::geometry::CLine3d& line, CColor color, CLayer* layer) = 0;
    virtual bool AddPolyline(const std::vector<CPoint3d>& points, CColor color, CLayer* layer) = 0;
    virtual bool AddGuidePoint(const CPoint3d& position, CColor color, CLayer* layer) = 0;

    virtual bool VisitText(CText* text) = 0;
    // The colour of the entities until the matching PopColor.
    virtual void PushColor(CColor color) = 0;
    virtual void PopColor() = 0;
    virtual bool VisitDefinition(CComponentDefinition* definition) = 0;
    virtual bool VisitDimension(CDimension* dimension) = 0;
};
