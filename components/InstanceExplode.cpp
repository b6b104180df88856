// Exploding an instance: its definition's contents take its place in the parent component.
// The contents are copied, or moved out of the definition when the caller says that nothing
// else uses them (a group's only instance, an image made unique). An instance glued to a face
// whose definition cuts openings leaves its opening in that face as a real hole, cut along the
// exploded edges of the definition's perimeter.

#include <memory>
#include <vector>

#include "components/Component.h"
#include "components/ComponentDefinition.h"
#include "components/ComponentInstance.h"
#include "components/Copier.h"
#include "components/Dimension.h"
#include "components/IPerimeterFinder.h"
#include "components/Text.h"
#include "components/TransformController.h"
#include "database/BackReferenceIndex.h"
#include "database/ComponentBehavior.h"
#include "database/CurrentModel.h"
#include "database/EntitySet.h"
#include "database/EntityTypes.h"
#include "database/IModelContext.h"
#include "database/IModelView.h"
#include "database/Layer.h"
#include "database/Relationship.h"
#include "geometry/Point3d.h"
#include "platform/mfc/MapPtrToPtr.h"
#include "topology/Edge.h"
#include "topology/EdgeUse.h"
#include "topology/Face.h"
#include "topology/FacePointClassifier.h"
#include "topology/Loop.h"
#include "topology/MergeController.h"

using orbisk::geometry::CPoint3d;
using orbisk::geometry::CVector3d;

namespace {

// The face that drives the instance through a relationship: the face it is glued to.
CFace* FindGlueFace(const CComponentInstance& instance)
{
    std::vector<CEntity*> relationships;
    instance.GetRelationshipsAsDriven(relationships);
    for (CEntity* entity : relationships) {
        auto* relationship = As<CRelationship>(entity);
        CEntity* driver = relationship ? relationship->GetDriving() : nullptr;
        if (driver && driver->GetEntityType() == kEntityFace)
            return static_cast<CFace*>(driver);
    }
    return nullptr;
}

// The exploded edge that stands for a perimeter edge: through the finder to the definition's
// edge, then through the copies when the contents were copied. Null when the chain breaks or
// leads outside the exploded entities.
CEdge* MapPerimeterEdge(const IPerimeterFinder& finder, const CEdge* edge, const CMapPtrToPtr* copies,
                        const CEntitySet& exploded)
{
    CEdge* mapped = edge ? finder.GetEdgeSource(edge) : nullptr;
    if (mapped && copies) {
        void* copy = nullptr;
        mapped = copies->Lookup(mapped, copy) ? static_cast<CEdge*>(copy) : nullptr;
    }
    return mapped && exploded.Contains(mapped) ? mapped : nullptr;
}

// The exploded edges along the outer loop of one perimeter face, in loop order; empty when any
// of them cannot be mapped.
std::vector<CEdge*> MapPerimeterLoop(const IPerimeterFinder& finder, const CFace& face, const CMapPtrToPtr* copies,
                                     const CEntitySet& exploded)
{
    std::vector<CEdge*> edges;
    const CLoop* outer = face.GetOuterLoop();
    if (!outer)
        return edges;
    for (const CEdgeUse* use : outer->GetEdgeUses()) {
        CEdge* mapped = MapPerimeterEdge(finder, use ? use->GetEdge() : nullptr, copies, exploded);
        if (!mapped)
            return {};
        edges.push_back(mapped);
    }
    return edges;
}

// Texts that stood on the screen before they were grouped stand there again once their group is
// exploded into the model itself: pinned where their anchor shows, as fractions of the viewport.
void PlaceTextsOnScreen(IModelView* view, const std::vector<CEntity*>& entities)
{
    int width = 0;
    int height = 0;
    view->GetViewportSize(width, height);
    for (CEntity* entity : entities) {
        auto* text = As<CText>(entity);
        if (!text || !text->GetExtraFlag())
            continue;
        CPoint3d screen;
        if (width > 0 && height > 0 && view->ModelToScreen(text->GetAnchorPosition(), screen))
            text->SetOffsets(screen.x / width, screen.y / height);
        text->SetLeaderTypeRaw(CText::kScreenText);
        text->SetExtraFlag(false);
    }
}

}  // namespace

void CComponentInstance::Explode(IModelView* view, CEntitySet* created)
{
    ExplodeInto(view, created, false, true);
}

void CComponentInstance::ExplodeInto(IModelView* view, CEntitySet* created, bool move, bool applyLayer)
{
    CComponentDefinition* definition = m_definition;
    CComponent* parent = As<CComponent>(GetParent());
    // A definition cannot be exploded into itself: a cycle that reading let through.
    if (!definition || !parent || parent == definition)
        return;
    CMaterial* material = GetMaterial();
    CLayer* layer = UsesDefaultLayer() ? nullptr : GetLayer();

    IModelContext* model = GetModel();
    if (!model)
        model = GetCurrentModel();
    // Copies share materials, layers and definitions with the model they are made in; without
    // one they would carry copies of those that nothing owns.
    if (!model && !move)
        return;
    MarkChanged();

    std::vector<CEntity*> entities;
    definition->GetEntityVector(entities);
    // Maps every entity of the definition to its copy while copying; null when moving.
    const CMapPtrToPtr* copies = nullptr;
    std::unique_ptr<CCopier> copier;
    if (!move) {
        copier = std::make_unique<CCopier>(model);
        copier->Copy(entities);
        copies = &copier->m_copyMap;
    }

    CEntitySet exploded;
    exploded.InsertVector(entities);
    CTransformController controller(entities);
    controller.Collect();
    exploded.InsertAll(controller.GetCollected());
    entities.clear();
    exploded.ToVector(entities);

    bool transformed = false;
    std::vector<CFace*> temporaryFaces;
    CFace* glueFace = CutsOpenings(definition) ? FindGlueFace(*this) : nullptr;
    // The opening's loop runs along edges that land in the parent: a face elsewhere keeps none.
    if (glueFace && glueFace->GetParent() != parent)
        glueFace = nullptr;
    if (glueFace) {
        const CFacePointClassifier classifier(glueFace);
        const IPerimeterFinder* finder = definition->GetPerimeterFinder();
        controller.Apply(m_transform, view);
        transformed = true;
        const CVector3d normal(glueFace->GetPlane().GetNormal());
        for (int i = 0; finder && i < finder->GetFaceCount(); ++i) {
            const CFace* face = finder->GetFace(i);
            std::vector<CEdge*> edges = face ? MapPerimeterLoop(*finder, *face, copies, exploded) : std::vector<CEdge*>();
            if (edges.size() < 3)
                continue;
            const int count = static_cast<int>(edges.size());
            auto* loop = new CLoop(count, edges.data(), normal);
            if (classifier.ClassifyLoop(loop) == CFacePointClassifier::kLoopInside) {
                glueFace->AddLoop(loop);
                continue;
            }
            // A face the explode brought along already closes the outline: nothing to cut.
            std::vector<CEntity*> sharing;
            FindFacesSharingEdges(count, edges.data(), sharing);
            std::erase(sharing, glueFace);
            if (!sharing.empty()) {
                loop->Erase();
                continue;
            }
            // The outline crosses the glue face's boundary: a face of its own on the glue face's
            // plane lets the merge cut the glue face; it goes again after the merge.
            auto* cut = new CFace(glueFace->GetPlane(), loop);
            if (CVector3d(cut->GetPlane().GetNormal()).Dot(normal) < 0.0)
                cut->Reverse();
            exploded.Insert(cut);
            parent->AddEntity(cut);
            temporaryFaces.push_back(cut);
        }
    }

    if (move) {
        definition->ResetSmoothing();
        for (CEntity* entity : entities)
            definition->RemoveEntity(entity);
        // The kept perimeter names edges that now belong to the parent.
        definition->ReleasePerimeterFinder();
    }

    if (model) {
        std::unique_ptr<IEntityIterator> referrers(model->GetBackReferenceIndex().CreateIterator(this));
        std::vector<CEntity*> annotations;
        for (CEntity* referrer = nullptr; referrers && referrers->Next(referrer);) {
            if (referrer && !exploded.Contains(referrer))
                annotations.push_back(referrer);
        }
        for (CEntity* referrer : annotations) {
            if (auto* dimension = As<CDimension>(referrer))
                dimension->OnInstanceExploded(this, copies);
            else if (auto* text = As<CText>(referrer))
                text->ReanchorAfterExplode(this, copies);
        }
    }

    if (material) {
        for (CEntity* entity : entities) {
            if (!entity->IsDrawingElement())
                continue;
            auto* element = static_cast<CDrawingElement*>(entity);
            if (!element->GetMaterial())
                element->SetMaterial(material);
            if (auto* face = As<CFace>(entity); face && !face->GetBackMaterial())
                face->SetBackMaterial(material);
        }
    }
    if (applyLayer && layer) {
        for (CEntity* entity : entities) {
            if (entity->IsDrawingElement() && static_cast<CDrawingElement*>(entity)->UsesDefaultLayer())
                static_cast<CDrawingElement*>(entity)->SetLayer(layer);
        }
    }

    if (!transformed)
        controller.Apply(m_transform, view);

    if (!As<CComponentDefinition>(parent) && view)
        PlaceTextsOnScreen(view, entities);

    parent->AddEntities(entities);

    const CComponentBehavior* behavior = definition->GetBehavior();
    CMergeController merge(parent, &exploded);
    merge.Merge(behavior && behavior->IsSnapEnabled(), false, CMergeController::kIntersectOnExplode, this);

    // A temporary face that the merge made part of the model has left the set and stays.
    for (CFace* cut : temporaryFaces) {
        if (exploded.Contains(cut) && parent->Contains(cut)) {
            exploded.Erase(cut);
            parent->EraseEntity(cut);
        }
    }
    if (created)
        created->InsertAll(exploded);
}
