#pragma once
// The extension's nodes: the model's own node kinds, each carrying the entity or display key
// that the builders write and the shaders read, plus the camera-facing transform, the geometry
// node of the extension and the pass groups that configure the traversal around their children.
//
// Entities are the model's and are not owned: a node only names what it was built from.
// Geometry that a node keeps aside from its children (a face group's triangles, a definition's
// bounds box) is held by reference and dispatched by the shaders, so it adds nothing to the
// node's bound.

#include <cstdint>
#include <memory>

#include "scenegraph/engine/Attr.h"
#include "scenegraph/engine/Core.h"
#include "scenegraph/engine/Math.h"
#include "scenegraph/engine/Nodes.h"
#include "scenegraph/ext/DisplayKeys.h"

class CComponent;
class CComponentDefinition;
class CConstructionLine;
class CConstructionPoint;
class CEdge;
class CFace;
class CSectionPlane;

namespace Gap::Sg {
class igTraversal;
}

namespace Gap::zephyron {

// Gives the traversal its handlers of the extension's nodes (once; defined with the shading).
void RegisterTraversalHandlers();

// The shader-library slot that draws a node kind.
enum ShaderSlot : uint8_t {
    kRootComponentSlot = 0,
    kComponentDefinitionSlot = 1,
    kComponentInstanceSlot = 2,
    kEdgeSlot = 3,
    kFaceSlot = 4,
    kImageFaceSlot = 5,
    kPolylineSlot = 6,
    kConstructionLineSlot = 7,
    kConstructionPointSlot = 8,
    kClipPlaneSlot = 9,
    kSectionCutSlot = 10,
    kSectionPlaneSlot = 11,
    kImageOverlaySlot = 12,
    kShaderSlotCount = 13
};

// A node that the traversal hands to the shader of its slot.
class ShadedNode : public Sg::igGroup {
    IG_DECLARE_ABSTRACT_META(ShadedNode)
public:
    ShaderSlot getShaderSlot() const { return m_slot; }
    // The attributes of the pass being drawn. Made on first request and kept: shaders empty it
    // after each use, so drawing a frame allocates no list.
    Attrs::igAttrList* getAttrList();

protected:
    explicit ShadedNode(ShaderSlot slot);

private:
    Core::igRef<Attrs::igAttrList> m_attrs;
    ShaderSlot m_slot;
};

class RootComponent : public ShadedNode {
    IG_DECLARE_META(RootComponent)
public:
    CComponent* getEntity() const { return m_entity; }
    void setEntity(CComponent* entity) { m_entity = entity; }

protected:
    RootComponent() : ShadedNode(kRootComponentSlot) {}

private:
    CComponent* m_entity = nullptr;
};

// The node of one definition, shared below every transform that places it.
class ComponentDefinition : public ShadedNode {
    IG_DECLARE_META(ComponentDefinition)
public:
    CComponentDefinition* getEntity() const { return m_entity; }
    void setEntity(CComponentDefinition* entity) { m_entity = entity; }
    // The box drawn around a selected or too small instance.
    Sg::igGeometry* getComponentBounds() const { return m_bounds.get(); }
    void setComponentBounds(Sg::igGeometry* bounds) { m_bounds = bounds; }
    // The axes drawn while an instance of the definition is edited; one node shared by all.
    Sg::igNode* getComponentAxes() const { return m_axes.get(); }
    void setComponentAxes(Sg::igNode* axes) { m_axes = axes; }

protected:
    ComponentDefinition() : ShadedNode(kComponentDefinitionSlot) {}

private:
    CComponentDefinition* m_entity = nullptr;
    Core::igRef<Sg::igGeometry> m_bounds;
    Core::igRef<Sg::igNode> m_axes;
};

// The instances of a component that share one display key; each child places one of them.
class ComponentInstanceGroup : public ShadedNode {
    IG_DECLARE_META(ComponentInstanceGroup)
public:
    const ComponentInstanceProperty& getProperty() const { return m_property; }
    void setProperty(const ComponentInstanceProperty& property) { m_property = property; }
    // Attributes pushed as overrides over everything below (a selected instance's colour); made
    // on first request and kept, as the attribute list is.
    Attrs::igAttrList* getOverrideList();

protected:
    ComponentInstanceGroup() : ShadedNode(kComponentInstanceSlot) {}

private:
    ComponentInstanceProperty m_property;
    Core::igRef<Attrs::igAttrList> m_overrides;
};

// Clips everything below it by an active section's plane.
class ClipPlane : public ShadedNode {
    IG_DECLARE_META(ClipPlane)
public:
    // (a, b, c, d): a x + b y + c z + d >= 0 is kept.
    const Math::igVec4f& getPlane() const { return m_plane; }
    void setPlane(const Math::igVec4f& plane) { m_plane = plane; }

protected:
    ClipPlane() : ShadedNode(kClipPlaneSlot) {}

private:
    Math::igVec4f m_plane;
};

class FaceList : public Core::igTDataList<const CFace*> {
    IG_DECLARE_META(FaceList)
};

class EdgeList : public Core::igTDataList<const CEdge*> {
    IG_DECLARE_META(EdgeList)
};

// The faces of one component that share a display key. Its triangles are made on first draw and
// kept beside the children, one geometry (bulk) or one group of clusters per side.
class FaceGroup : public ShadedNode {
    IG_DECLARE_META(FaceGroup)
public:
    enum FaceSide { kFront = 0, kBack = 1 };

    // The root component or definition whose faces these are.
    CComponent* getComponent() const { return m_component; }
    void setComponent(CComponent* component) { m_component = component; }
    const FaceProperty& getProperty() const { return m_property; }
    void setProperty(const FaceProperty& property) { m_property = property; }
    FaceList* getFaceList() const { return m_faces.get(); }
    void setFaceList(FaceList* faces) { m_faces = faces; }

    Sg::igGeometry* getBulkGeometry(FaceSide side) const { return m_bulk[side].get(); }
    void setBulkGeometry(FaceSide side, Sg::igGeometry* geometry) { m_bulk[side] = geometry; }
    bool hasBulkGeometry(FaceSide side) const { return static_cast<bool>(m_bulk[side]); }
    Sg::igGroup* getClusteredGeometry(FaceSide side) const { return m_clusters[side].get(); }
    void setClusteredGeometry(FaceSide side, Sg::igGroup* geometry) { m_clusters[side] = geometry; }
    bool hasClusteredGeometry(FaceSide side) const { return static_cast<bool>(m_clusters[side]); }

protected:
    FaceGroup() : FaceGroup(kFaceSlot) {}
    explicit FaceGroup(ShaderSlot slot) : ShadedNode(slot) {}
    // Its builder gives it a bound; without one it cannot be culled, since it has no children
    // to measure and its triangles only come with the first draw.
    bool computeBound(Math::igAABox& box) override;

private:
    CComponent* m_component = nullptr;
    FaceProperty m_property;
    Core::igRef<FaceList> m_faces;
    Core::igRef<Sg::igGeometry> m_bulk[2];
    Core::igRef<Sg::igGroup> m_clusters[2];
};

// The face of an image; its shader picks the side that faces the viewer by the normal.
class ImageFace : public FaceGroup {
    IG_DECLARE_META(ImageFace)
public:
    const Math::igVec3f& getFaceNormal() const { return m_normal; }
    void setFaceNormal(const Math::igVec3f& normal)
    {
        m_normal = normal;
        m_hasNormal = 1;
    }
    bool hasFaceNormal() const { return m_hasNormal != 0; }

protected:
    ImageFace() : FaceGroup(kImageFaceSlot) {}

private:
    Math::igVec3f m_normal;
    uint8_t m_hasNormal = 0;
};

// The edges of one component that share a display key; its child draws their lines.
class EdgeGroup : public ShadedNode {
    IG_DECLARE_META(EdgeGroup)
public:
    const EdgeProperty& getProperty() const { return m_property; }
    void setProperty(const EdgeProperty& property) { m_property = property; }
    EdgeList* getEdgeList() const { return m_edges.get(); }
    void setEdgeList(EdgeList* edges) { m_edges = edges; }

protected:
    EdgeGroup() : ShadedNode(kEdgeSlot) {}

private:
    EdgeProperty m_property;
    Core::igRef<EdgeList> m_edges;
};

class PolylineGroup : public ShadedNode {
    IG_DECLARE_META(PolylineGroup)
public:
    const PolylineProperty& getProperty() const { return m_property; }
    void setProperty(const PolylineProperty& property) { m_property = property; }

protected:
    PolylineGroup() : ShadedNode(kPolylineSlot) {}

private:
    PolylineProperty m_property;
};

class ConstructionLine : public ShadedNode {
    IG_DECLARE_META(ConstructionLine)
public:
    CConstructionLine* getEntity() const { return m_entity; }
    void setEntity(CConstructionLine* entity) { m_entity = entity; }
    const PolylineProperty& getProperty() const { return m_property; }
    void setProperty(const PolylineProperty& property) { m_property = property; }

protected:
    ConstructionLine() : ShadedNode(kConstructionLineSlot) {}

private:
    CConstructionLine* m_entity = nullptr;
    PolylineProperty m_property;
};

// A guide point: its cross (below a camera-facing transform) and, when it has one, the line from
// its start point. Both are children too; the references let the shader draw each in its style.
class ConstructionPoint : public ShadedNode {
    IG_DECLARE_META(ConstructionPoint)
public:
    CConstructionPoint* getEntity() const { return m_entity; }
    void setEntity(CConstructionPoint* entity) { m_entity = entity; }
    const PolylineProperty& getProperty() const { return m_property; }
    void setProperty(const PolylineProperty& property) { m_property = property; }
    bool hasLine() const { return m_hasLine != 0; }
    void setHasLine(bool hasLine) { m_hasLine = hasLine ? 1 : 0; }
    Sg::igNode* getPointGeometry() const { return m_point.get(); }
    void setPointGeometry(Sg::igNode* geometry) { m_point = geometry; }
    Sg::igNode* getLineGeometry() const { return m_line.get(); }
    void setLineGeometry(Sg::igNode* geometry) { m_line = geometry; }

protected:
    ConstructionPoint() : ShadedNode(kConstructionPointSlot) {}

private:
    CConstructionPoint* m_entity = nullptr;
    PolylineProperty m_property;
    uint8_t m_hasLine = 0;
    Core::igRef<Sg::igNode> m_point;
    Core::igRef<Sg::igNode> m_line;
};

// A section plane's filled rectangle and its outline with markers, both children as well.
class SectionPlane : public ShadedNode {
    IG_DECLARE_META(SectionPlane)
public:
    CSectionPlane* getEntity() const { return m_entity; }
    void setEntity(CSectionPlane* entity) { m_entity = entity; }
    const PolylineProperty& getProperty() const { return m_property; }
    void setProperty(const PolylineProperty& property) { m_property = property; }
    // The active section plane of its component.
    bool isActive() const { return m_active != 0; }
    void setActive(bool active) { m_active = active ? 1 : 0; }
    Sg::igNode* getQuadGeometry() const { return m_quad.get(); }
    void setQuadGeometry(Sg::igNode* geometry) { m_quad = geometry; }
    Sg::igNode* getOutlineGeometry() const { return m_outline.get(); }
    void setOutlineGeometry(Sg::igNode* geometry) { m_outline = geometry; }

protected:
    SectionPlane() : ShadedNode(kSectionPlaneSlot) {}

private:
    CSectionPlane* m_entity = nullptr;
    PolylineProperty m_property;
    uint8_t m_active = 0;
    Core::igRef<Sg::igNode> m_quad;
    Core::igRef<Sg::igNode> m_outline;
};

// Where a section plane cuts its component; the cut lines are made on first draw and appended
// as a geometry child.
class SectionCut : public ShadedNode {
    IG_DECLARE_META(SectionCut)
public:
    CSectionPlane* getEntity() const { return m_entity; }
    void setEntity(CSectionPlane* entity) { m_entity = entity; }
    bool hasGeometry() const;

protected:
    SectionCut() : ShadedNode(kSectionCutSlot) {}
    // Before its lines exist it must not be culled, or they would never be made.
    bool computeBound(Math::igAABox& box) override;

private:
    CSectionPlane* m_entity = nullptr;
};

// The background photo, drawn in screen space by its shader: never culled.
class ImageOverlay : public ShadedNode {
    IG_DECLARE_META(ImageOverlay)

protected:
    ImageOverlay() : ShadedNode(kImageOverlaySlot) {}
    bool computeBound(Math::igAABox& box) override;
};

// Places its children at a point, optionally turned to face the camera and scaled to keep one
// size on screen. Its extent depends on the view, so it is never culled.
class AutoTransform : public Sg::igGroup {
    IG_DECLARE_META(AutoTransform)
public:
    bool getFaceCamera() const { return m_faceCamera != 0; }
    void setFaceCamera(bool on) { m_faceCamera = on ? 1 : 0; }
    bool getConstantScreenSize() const { return m_constantScreenSize != 0; }
    void setConstantScreenSize(bool on) { m_constantScreenSize = on ? 1 : 0; }
    const Math::igVec3f& getPosition() const { return m_position; }
    void setPosition(const Math::igVec3f& position) { m_position = position; }

protected:
    AutoTransform();
    bool computeBound(Math::igAABox& box) override;

private:
    uint8_t m_faceCamera = 0;
    uint8_t m_constantScreenSize = 0;
    Math::igVec3f m_position;
};

// The extension's geometry node.
class GeometryShader : public Sg::igGeometry {
    IG_DECLARE_META(GeometryShader)

protected:
    GeometryShader() = default;
};

// Sets the traversal up for a pass group's children and puts it back after them.
class ConfigureTraversalDelegate {
public:
    virtual ~ConfigureTraversalDelegate() = default;
    // False leaves the traversal as it was.
    virtual bool Configure(Sg::igTraversal* traversal) = 0;
    virtual void Restore(Sg::igTraversal* traversal) = 0;
};

// A pass group: its children are traversed with the traversal as its delegate configures it,
// and only while it is enabled.
class ConfigureTraversal : public Sg::igGroup {
    IG_DECLARE_META(ConfigureTraversal)
public:
    // Takes ownership; a previous delegate is deleted.
    void Init(ConfigureTraversalDelegate* delegate) { m_delegate.reset(delegate); }
    ConfigureTraversalDelegate* getDelegate() const { return m_delegate.get(); }
    bool isEnabled() const { return m_enabled != 0; }
    void setEnabled(bool enabled) { m_enabled = enabled ? 1 : 0; }

protected:
    ConfigureTraversal();

private:
    std::unique_ptr<ConfigureTraversalDelegate> m_delegate;
    uint8_t m_enabled = 1;
};

}  // namespace Gap::zephyron
