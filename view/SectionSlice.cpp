/*
 * Builds and draws the lines where a plane cuts a component's contents, as a tree of slices rooted
 * at a component slice. Build walks the component's entity list only while the root has no
 * children. Edges lying in the plane become edge slices, faces crossing it become face slices of
 * segments, and instances, groups and images become instance slices over a definition slice. That
 * definition slice is shared per definition and local plane. During the walk a clip stack carries
 * the instance transforms and the nested definitions' active section planes, so each piece is
 * clipped by the cuts around it. Draw walks the same tree, and item-buffer drawing skips every
 * level.
 */
#include "view/SectionSlice.h"

#include <GL/gl.h>

#include "components/Component.h"
#include "components/ComponentDefinition.h"
#include "components/ComponentInstance.h"
#include "database/EntityTypes.h"
#include "database/IModelView.h"
#include "database/IRenderingOptions.h"
#include "database/LayerManager.h"
#include "geometry/GeomFilterPlane.h"
#include "geometry/Line3d.h"
#include "geometry/Tolerance.h"
#include "model/ZephyronModel.h"
#include "topology/Edge.h"
#include "topology/Face.h"
#include "topology/FacePolygon.h"
#include "topology/SectionPlane.h"
#include "topology/Vertex.h"

using orbisk::geometry::CLine3d;
using orbisk::geometry::CPlane3d;
using orbisk::geometry::CPoint3d;
using orbisk::geometry::CTransform3d;
using orbisk::geometry::kGeomTolerance;
using orbisk::utils::CColor;

namespace {

// Item-buffer drawing shows no cut.
bool IsFlatDrawing(IModelView* view)
{
    return view->GetDrawingMode() == DrawingMode::kItemBuffer;
}

CLayer* DefaultLayerOf(IModelView* view)
{
    // A missing view, model or layer manager gives a null layer, which Build still pushes.
    CZephyronModel* model = view ? view->GetModel() : nullptr;
    CLayerManager* layers = model ? model->GetLayerManager() : nullptr;
    return layers ? layers->GetDefaultLayer() : nullptr;
}

}  // namespace

// The base slice draws nothing; each kind of element overrides it.
void CElementSlice::Draw(IModelView*) {}

CEdgeSlice::CEdgeSlice(CEdge* edge, const CPoint3d& start, const CPoint3d& end)
    : CElementSlice(edge), m_start(start), m_end(end)
{}

void CEdgeSlice::Draw(IModelView* view)
{
    if (IsFlatDrawing(view))
        return;
    view->DrawLine(m_start, m_end);
    view->EndPrimitive();
}

CFaceSlice::CFaceSlice(CFace* face) : CElementSlice(face) {}

void CFaceSlice::Draw(IModelView* view)
{
    if (IsFlatDrawing(view))
        return;
    for (const CFaceSliceSegment& segment : m_segments) {
        // An edge that shows draws this piece itself.
        if (segment.along && segment.along->IsVisible(view))
            continue;
        view->DrawLine(segment.start, segment.end);
    }
    // One EndPrimitive closes all of the face's segments.
    view->EndPrimitive();
}

CComponentSlice::CComponentSlice(CComponent* component, const CPlane3d& plane)
    : CElementSlice(component), m_plane(plane)
{}

void CComponentSlice::Draw(IModelView* view)
{
    if (IsFlatDrawing(view))
        return;
    const IRenderingOptions* options = view->GetRenderingOptions();
    // Selected children are drawn in the options' selected colour, and the colour read before the
    // loop is restored after each of them.
    const CColor selected = options ? options->GetSelectedColor() : CColor();
    CColor current;
    view->GetColor(current);
    for (const auto& child : m_children) {
        CDrawingElement* element = child->GetElement();
        // Elements not (or no longer) in the model have no id.
        if (!element || element->GetId() <= 0 || !element->IsVisible(view))
            continue;
        if (element->IsSelected()) {
            view->SetColor(selected);
            child->Draw(view);
            view->SetColor(current);
        } else {
            child->Draw(view);
        }
    }
}

CDefinitionSlice::CDefinitionSlice(CComponentDefinition* definition, const CPlane3d& plane)
    : CComponentSlice(definition, plane)
{}

CInstanceSlice::CInstanceSlice(CComponentInstance* instance, CDefinitionSlice* definition)
    : CElementSlice(instance), m_definition(definition)
{}

void CInstanceSlice::Draw(IModelView* view)
{
    // An instance whose definition slice is missing draws nothing.
    if (IsFlatDrawing(view) || !m_definition)
        return;
    // The shared definition slice is drawn inside each instance's own transform, so one cut shows
    // in every instance's place.
    view->PushTransform(static_cast<CComponentInstance*>(GetElement())->GetTransform(), true);
    m_definition->Draw(view);
    view->PopTransform(true);
}

CSectionPlaneSlice::CSectionPlaneSlice(CComponent& component)
    : m_root(std::make_unique<CComponentSlice>(&component, CPlane3d()))
{}

CSectionPlaneSlice::~CSectionPlaneSlice()
{
    // Empties the clip stack entry by entry.
    while (!m_clipStack.IsEmpty())
        m_clipStack.Pop();
}

std::unique_ptr<ISectionPlaneSlice> CSectionPlaneSlice::Create(IComponent& component)
{
    // The cut walks the component class's own lists; any other component has none to cut.
    auto* concrete = dynamic_cast<CComponent*>(&component);
    return concrete ? std::make_unique<CSectionPlaneSlice>(*concrete) : nullptr;
}

void CSectionPlaneSlice::Build(const CPlane3d& plane, IModelView* view)
{
    // A root that already has children keeps its cut, and a new plane is ignored. Only a cut that
    // found nothing is redone.
    if (!m_root->GetChildren().empty())
        return;
    // A cut that found nothing left no definition slice behind; start clean all the same.
    m_definitions.clear();
    m_root->SetPlane(plane);
    // The default layer stays pushed for the whole walk. Each instance pushes its inherited layer
    // on top of it while its contents are cut.
    view->PushLayer(DefaultLayerOf(view));
    CutComponent(*m_root, plane, view);
    view->PopLayer();
}

void CSectionPlaneSlice::Draw(IModelView* view)
{
    if (IsFlatDrawing(view))
        return;
    m_root->Draw(view);
}

void CSectionPlaneSlice::CutComponent(CComponentSlice& slice, const CPlane3d& plane, IModelView* view)
{
    auto* container = static_cast<CComponent*>(slice.GetElement());
    if (!container)
        return;
    // A plane that misses the component's bounds leaves this slice without children.
    if (!orbisk::geometry::CGeomFilterPlane(plane).IntersectsBox(container->GetBounds()))
        return;
    for (CDrawingElement* element : container->GetEntityList()) {
        if (!element || !element->IsVisible(view))
            continue;
        switch (element->GetEntityType()) {
            case kEntityComponentInstance:
            case kEntityGroup:
            case kEntityImage:
                // Instances, groups and images are all cut as component instances.
                CutInstance(slice, static_cast<CComponentInstance&>(*element), plane, view);
                break;
            case kEntityEdge: CutEdge(slice, static_cast<CEdge&>(*element), plane); break;
            case kEntityFace: CutFace(slice, static_cast<CFace&>(*element), plane, view); break;
            // Other entity types add nothing to the cut.
            default: break;
        }
    }
}

void CSectionPlaneSlice::CutInstance(CComponentSlice& slice, CComponentInstance& instance,
                                     const CPlane3d& plane, IModelView* view)
{
    CComponentDefinition* definition = instance.GetDefinition();
    if (!definition)
        return;
    const CTransform3d& transform = instance.GetTransform();
    // The plane in the definition's own coordinates.
    CPlane3d local = plane;
    // Example: an instance translated by (0,0,5) turns the world plane z = 5 into the local plane
    // z = 0.
    transform.Inverse().TransformPlane(local);
    // The transform is pushed whether or not a cached slice is found, and popped once the
    // definition slice is chosen.
    m_clipStack.PushTransform(transform);
    // Instances of one definition that give the same local plane share one slice, cut only once.
    // For example, two copies moved only along x under the plane z = 5 both give local z = 5.
    CDefinitionSlice* cut = FindDefinitionSlice(definition, local);
    if (!cut) {
        m_definitions.push_back(std::make_unique<CDefinitionSlice>(definition, local));
        cut = m_definitions.back().get();
        // The definition's own section plane cuts its contents.
        auto* active = As<CSectionPlane>(definition->GetActiveSectionPlane());
        // The definition's active section plane clips only while its own contents are cut.
        if (active)
            m_clipStack.Push(active);
        instance.PushInheritedLayer(view);
        CutComponent(*cut, local, view);
        instance.PopInheritedLayer(view);
        if (active)
            m_clipStack.Pop();
    }
    m_clipStack.PopTransform();
    // The instance slice is added even when its definition's cut found nothing.
    slice.AddChild(std::make_unique<CInstanceSlice>(&instance, cut));
}

void CSectionPlaneSlice::CutEdge(CComponentSlice& slice, CEdge& edge, const CPlane3d& plane)
{
    if (!edge.GetStart() || !edge.GetEnd())
        return;
    const CPoint3d& start = edge.GetStart()->GetPosition();
    const CPoint3d& end = edge.GetEnd()->GetPosition();
    // Only edges with both ends on the plane add a slice. Edges that cross the plane add nothing
    // here, since faces supply those points.
    if (!start.IsOnPlane(plane) || !end.IsOnPlane(plane))
        return;
    CLine3d line(start, end);
    CPoint3d from;
    CPoint3d to;
    // The clip stack may shorten the line or reject it entirely.
    if (!m_clipStack.ClipLine(line) || !line.GetStartPoint(from) || !line.GetEndPoint(to))
        return;
    slice.AddChild(std::make_unique<CEdgeSlice>(&edge, from, to));
}

void CSectionPlaneSlice::CutFace(CComponentSlice& slice, CFace& face, const CPlane3d& plane, IModelView* view)
{
    CFacePolygon polygon(&face, view, false);
    // The face is first clipped by the enclosing section planes; a rejected face adds no slice.
    if (!m_clipStack.ClipPolygon(polygon))
        return;
    CFacePlaneCut cut;
    if (!cut.Cut(polygon, plane))
        return;
    auto faceSlice = std::make_unique<CFaceSlice>(&face);
    for (int i = 0; i < cut.GetSegmentCount(); ++i) {
        CFaceSliceSegment segment;
        CEdge* along = nullptr;
        // along is the edge that a segment runs over, if any. Draw skips such pieces while that
        // edge shows.
        cut.GetSegment(i, segment.start, segment.end, along);
        segment.along = along;
        faceSlice->AddSegment(segment);
    }
    slice.AddChild(std::move(faceSlice));
}

CDefinitionSlice* CSectionPlaneSlice::FindDefinitionSlice(const CComponentDefinition* definition,
                                                          const CPlane3d& plane) const
{
    for (const auto& cached : m_definitions) {
        // Definition slices match by definition and by plane within the geometric tolerance.
        if (cached->GetElement() == definition && cached->GetPlane().IsEqual(plane, false, kGeomTolerance))
            return cached.get();
    }
    return nullptr;
}
