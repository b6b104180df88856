// Face topology editing: faces gaining, losing, joining and splitting loops, two faces becoming
// one across an edge, one face splitting along a chain of edges, holes and glued elements
// following the part of a face they lie in, and spikes leaving an outer loop.
//
// The loop surgery itself is the loops' (LoopEditing.cpp); here the faces decide which loop
// survives, which loops move, and which faces come and go. A glued window follows the opening
// it cuts, which is where it stands even when its frame reaches far beside it; elements that cut
// nothing follow the centre of their bounds.

#include <algorithm>
#include <cmath>
#include <memory>
#include <utility>
#include <vector>

#include "database/ComponentBehavior.h"
#include "database/IComponent.h"
#include "database/IComponentDefinition.h"
#include "database/IComponentInstance.h"
#include "database/Layer.h"
#include "database/Relationship.h"
#include "database/Validity.h"
#include "geometry/Polygon2d.h"
#include "geometry/Tolerance.h"
#include "topology/Edge.h"
#include "topology/EdgeUse.h"
#include "topology/Face.h"
#include "topology/FaceOpenings.h"
#include "topology/FacePointClassifier.h"
#include "topology/FaceTextureCoords.h"
#include "topology/Loop.h"
#include "topology/Vertex.h"

using orbisk::geometry::CPlane3d;
using orbisk::geometry::CPoint3d;
using orbisk::geometry::CPolygon2d;
using orbisk::geometry::kGeomTolerance;

namespace {

// The event a face that split off a new face tells its referrers; 3 (replaced) is the entity's.
constexpr int kEventFaceSplit = 4;
// Passed by MergeWith from the absorbed face to its referrers, together with the face that
// absorbed it.
constexpr int kEventMerged = 3;

// The centre of a glued element's bounds, on the face's plane; false for an element that is
// not drawn.
bool GluedCentreOn(const CEntity* driven, const CPlane3d& plane, CPoint3d& centre)
{
    // Entities that are not drawing elements give no centre, so relationships to them are never
    // moved by position.
    const auto* element = As<CDrawingElement>(driven);
    if (!element)
        return false;
    const orbisk::geometry::CBoundingBox3d bounds = element->GetBounds();
    if (bounds.IsEmpty())
        return false;
    // The box centre is projected onto the plane, so an element standing off the face still maps
    // to the spot beneath it.
    centre = plane.ProjectPoint(bounds.GetCenter());
    return true;
}

// The instance the relationship glues, when its definition cuts openings and it is shown in
// some view; null otherwise.
const IComponentInstance* GluedCuttingInstance(const CRelationship* relationship)
{
    CEntity* driven = relationship->GetDriven();
    const IComponentInstance* instance = AsComponentInstance(driven);
    // A hidden instance gives null here, so TransferOpenings places it by its bounds centre rather
    // than by its opening loops.
    if (!instance || !static_cast<CDrawingElement*>(driven)->IsVisible(nullptr))
        return nullptr;
    const IComponentDefinition* definition = AsComponentDefinition(instance->GetDefinition());
    const CComponentBehavior* behavior = definition ? definition->GetBehavior() : nullptr;
    // A definition and a behavior are both required; a missing one gives null, just as a behavior
    // that cuts no opening does.
    return behavior && behavior->CutsOpening() ? instance : nullptr;
}

// Every opening that the relationship cuts lies inside the polygon; true when it cuts none.
bool OpeningsInside(const CEnumOpeningLoop* openings, const CRelationship* relationship,
                    const CPolygon2d& polygon)
{
    // The null check on openings sits in the loop condition, so a null enumerator also gives true.
    for (int i = 0; openings && i < openings->GetCount(); ++i) {
        const IOpeningLoop* loop = openings->GetAt(i);
        // Only loops cut by this relationship count, and a single one of them outside the polygon
        // decides false.
        if (loop && loop->GetRelationship() == relationship && !loop->IsInside(polygon))
            return false;
    }
    return true;
}

// Keeps only the relationships among the entities this face drives. Callers walk this copy while
// SetDriving hands relationships to other faces.
std::vector<CRelationship*> RelationshipsDrivenBy(const CEntity* face)
{
    std::vector<CEntity*> found;
    face->GetRelationshipsAsDriver(found);
    std::vector<CRelationship*> relationships;
    for (CEntity* entity : found) {
        if (auto* relationship = As<CRelationship>(entity))
            relationships.push_back(relationship);
    }
    return relationships;
}

}  // namespace

// Returns the first edge shared between any loop of this face and any loop of other, scanning this
// face's loops in order. Returns null when other is null or nothing is shared.
CEdge* CFace::FindSharedEdge(const CFace* other) const
{
    if (!other)
        return nullptr;
    for (int i = 0; i < GetLoopCount(); ++i) {
        const CLoop* loop = GetLoop(i);
        for (int j = 0; loop && j < other->GetLoopCount(); ++j) {
            if (CEdge* edge = loop->FindEdgeSharedWith(other->GetLoop(j)))
                return edge;
        }
    }
    return nullptr;
}

// Merges the loops holding the two uses along use's edge and returns the loop that is kept. When
// either use has no loop, or both lie in the same loop, nothing changes and use's loop is
// returned.
CLoop* CFace::JoinLoopsAtEdge(CEdgeUse* use, CEdgeUse* otherUse)
{
    CLoop* survivor = use->GetLoop();
    CLoop* absorbed = otherUse->GetLoop();
    if (!survivor || !absorbed || survivor == absorbed)
        return survivor;
    // Swapping means that an outer loop is never the one removed when its partner is an inner
    // loop.
    if (!survivor->IsOuter() && absorbed->IsOuter())
        std::swap(survivor, absorbed);
    survivor->MergeAlongSharedRun(absorbed, use->GetEdge());
    // Across this file, loops that are finished with are removed with true, while loops moving to
    // another face are removed with false and then added there.
    RemoveLoop(absorbed, true);
    return survivor;
}

// Joins two distinct loops through the chains that start at each vertex and edge pair. When only
// otherLoop is outer, the join runs from its side with the pairs swapped, so the outer loop
// survives. Returns false when the loops are missing, equal or cannot be joined.
bool CFace::ConnectLoops(CVertex* vertex, CEdge* edge, CLoop* loop, CVertex* otherVertex, CEdge* otherEdge,
                         CLoop* otherLoop)
{
    // This happens before the checks, so even a refused join leaves the face marked changed.
    MarkChanged();
    if (!loop || !otherLoop || loop == otherLoop)
        return false;
    if (!loop->IsOuter() && otherLoop->IsOuter()) {
        if (!otherLoop->JoinThroughEdgeChain(otherVertex, otherEdge, vertex, edge, loop))
            return false;
        RemoveLoop(loop, true);
        return true;
    }
    if (!loop->JoinThroughEdgeChain(vertex, edge, otherVertex, otherEdge, otherLoop))
        return false;
    RemoveLoop(otherLoop, true);
    return true;
}

void CFace::MergeWith(CFace* other, CEdge* edge)
{
    if (!other || other == this || !edge)
        return;
    MarkChanged();
    // AdoptMaterials and AdoptLayer compare areas here, while both faces still have their own
    // outlines.
    AdoptMaterials(other);
    AdoptLayer(other);
    other->ReplaceInRelationships(this);
    CLoop* mine = edge->GetLoopInFace(this);
    CLoop* theirs = edge->GetLoopInFace(other);
    if (mine && theirs)
        mine->MergeAlongSharedRun(theirs, edge);
    // The holes are gathered first and moved afterwards, so removing loops does not shift the
    // indices being scanned. Because the scan runs backwards, the holes reach this face in reverse
    // order.
    std::vector<CLoop*> holes;
    for (int i = other->GetLoopCount() - 1; i >= 0; --i) {
        CLoop* loop = other->GetLoop(i);
        // Skips theirs and other's outer loop; every other loop is a hole to carry over.
        if (loop && loop != theirs && loop != other->GetOuterLoop())
            holes.push_back(loop);
    }
    for (CLoop* hole : holes) {
        other->RemoveLoop(hole, false);
        AddLoop(hole);
    }
    // Refits the plane to the merged outline and, through apply, reverses it when the outer loop
    // is not counter-clockwise about the normal.
    FitPlaneToOuterLoop(nullptr, true);
    other->NotifyReferencers(kEventMerged, this);
}

// Each round finds a loop that shares an edge with another loop of the face and merges the pair
// along that edge. If the merge leaves the survivor using an edge twice, the survivor is split
// there and the piece is placed by containment. Stray loops are cleared only when at least one
// merge happened.
void CFace::HealLoops()
{
    bool merged = false;
    // Every round takes one loop out of the face; a round that cannot (a loop naming this face
    // without being in it) does not make the rounds go on for ever.
    for (int rounds = GetLoopCount(); rounds > 0 && GetLoopCount() > 1; --rounds) {
        CEdgeUse* use = nullptr;
        CEdgeUse* otherUse = nullptr;
        CLoop* survivor = nullptr;
        for (int i = 0; i < GetLoopCount() && !survivor; ++i) {
            CLoop* loop = GetLoop(i);
            // FindUseSharedInFace fills use and otherUse; the loop holding otherUse becomes the
            // absorbed one.
            if (loop && loop->FindUseSharedInFace(use, otherUse))
                survivor = loop;
        }
        if (!survivor)
            break;
        CLoop* absorbed = otherUse->GetLoop();
        // This swap has the same purpose as in JoinLoopsAtEdge: an outer loop is never absorbed
        // into an inner one.
        if (!survivor->IsOuter() && absorbed->IsOuter())
            std::swap(survivor, absorbed);
        survivor->MergeAlongSharedRun(absorbed, use->GetEdge());
        RemoveLoop(absorbed, true);
        merged = true;

        CEdge* twice = survivor->FindEdgeUsedTwice();
        CLoop* split = twice ? survivor->SplitAtRepeatedEdge(twice) : nullptr;
        if (!split)
            continue;
        CPolygon2d kept;
        CPolygon2d cut;
        survivor->GetPolygon2d(m_plane, kept);
        split->GetPolygon2d(m_plane, cut);
        // The cases: a piece inside an outer survivor becomes a hole, and a piece inside an inner
        // survivor is erased.
        if (kept.Contains(cut, false)) {
            if (survivor->IsOuter())
                AddLoop(split);
            else
                split->Erase();
        } else if (cut.Contains(kept, false) && !split->IsOuter()) {
            RemoveLoop(survivor, true);
            AddLoop(split);
        } else {
            // Side by side: kept as a hole for now, which the clean-up below finds outside.
            AddLoop(split);
        }
    }
    // RemoveStrayLoops drops holes that lie outside the outer loop or inside another hole,
    // including pieces added side by side above.
    if (merged)
        RemoveStrayLoops();
}

// Sorts the inner loops, from index 1 onwards, into three lists: outside the outer loop (only when
// testOutside is set), inside another inner loop, or equal to one. Loop 0 is taken as the outer
// loop. With fewer than two loops the lists are not cleared.
void CFace::ClassifyInnerLoops(std::vector<CLoop*>& outside, std::vector<CLoop*>& insideHole,
                               std::vector<CLoop*>& coincident, bool testOutside) const
{
    const int count = GetLoopCount();
    if (count < 2)
        return;
    outside.clear();
    insideHole.clear();
    coincident.clear();
    // Each slot holds its loop's polygon in the face plane. The taking flags mark loops still open
    // to classification, and null loops are excluded from the start.
    std::vector<CPolygon2d> polygons(count);
    std::vector<bool> taking(count, true);
    for (int i = 0; i < count; ++i) {
        if (const CLoop* loop = GetLoop(i))
            loop->GetPolygon2d(m_plane, polygons[i]);
        else
            taking[i] = false;
    }
    if (testOutside) {
        for (int i = 1; i < count; ++i) {
            // A loop outside the outer polygon is listed once and takes no part in the pairwise
            // tests.
            if (taking[i] && !polygons[0].Contains(polygons[i], true)) {
                outside.push_back(GetLoop(i));
                taking[i] = false;
            }
        }
    }
    // The pairwise tests need at least two remaining inner loops; slot 0, the outer loop, is left
    // out of this count.
    if (std::count(taking.begin() + 1, taking.end(), true) < 2)
        return;
    // Worked example: with hole 3 inside hole 2, which is inside hole 1, a=1 lists both 2 and 3 as
    // insideHole. Then a=2 and a=3 are skipped, so only hole 1 is kept.
    for (int a = 1; a < count; ++a) {
        for (int b = 1; b < count && taking[a]; ++b) {
            if (b == a || !taking[b])
                continue;
            if (polygons[a].Contains(polygons[b], false)) {
                insideHole.push_back(GetLoop(b));
                taking[b] = false;
            } else if (polygons[b].IsEqual(polygons[a])) {
                coincident.push_back(GetLoop(b));
                taking[b] = false;
            }
        }
    }
}

// Coincident loops are classified here but are not removed.
void CFace::RemoveStrayLoops()
{
    std::vector<CLoop*> outside;
    std::vector<CLoop*> insideHole;
    std::vector<CLoop*> coincident;
    ClassifyInnerLoops(outside, insideHole, coincident, true);
    for (const std::vector<CLoop*>* list : {&outside, &insideHole}) {
        for (CLoop* loop : *list)
            RemoveLoop(loop, true);
    }
}

// Removes every loop except the first, working from the last index down so the indices still to
// visit do not shift.
void CFace::EraseInnerLoops()
{
    if (GetLoopCount() < 2)
        return;
    MarkChanged();
    for (int i = GetLoopCount() - 1; i >= 1; --i)
        RemoveLoop(GetLoop(i), true);
}

// Fits a plane to the start vertices of the outer loop, starting from the current plane. With
// apply, it sets the fitted plane when the fit succeeds and reverses the plane when the outer loop
// is clockwise. The fitted plane is written to plane even when the fit fails. Returns false
// without fitting when there is no outer loop or there are fewer than three points.
bool CFace::FitPlaneToOuterLoop(CPlane3d* plane, bool apply)
{
    const CLoop* outer = GetOuterLoop();
    if (!outer)
        return false;
    std::vector<CPoint3d> points;
    for (const CEdgeUse* use : outer->GetEdgeUses()) {
        if (const CVertex* vertex = use->GetStartVertex())
            points.push_back(vertex->GetPosition());
    }
    if (points.size() < 3)
        return false;
    CPlane3d fitted = m_plane;
    const bool fits = fitted.FitToPoints(points.size(), points.data());
    if (apply) {
        if (fits)
            SetPlane(fitted);
        // The orientation is tested against m_plane, so after a failed fit the old normal decides
        // the direction.
        if (!outer->IsCounterClockwise(m_plane.GetNormal()))
            ReversePlane();
    }
    if (plane)
        *plane = fitted;
    return fits;
}

// Cuts loop along the chain of count edges, and the piece becomes the outer loop of a new face on
// this plane. Both faces refit their planes, holes move only when the outer loop was cut, openings
// follow by position, and referrers learn of the new face. Returns null when loop is missing or
// the chain does not split it.
CFace* CFace::SplitAlong(int count, CEdge* const* edges, CLoop* loop)
{
    MarkChanged();
    CLoop* cut = loop ? loop->SplitByEdgeChain(count, edges) : nullptr;
    if (!cut)
        return nullptr;
    auto* face = new CFace(m_plane, cut);
    FitPlaneToOuterLoop(nullptr, true);
    face->FitPlaneToOuterLoop(nullptr, true);
    if (loop == GetOuterLoop())
        TransferStrayLoops(face);
    // This runs after the refits and the hole transfer, so it compares the final outlines.
    TransferOpenings(face);
    face->CopyDisplayProperties(*this);
    NotifyReferencers(kEventFaceSplit, face);
    return face;
}

// Splits this face's loop at an edge that the loop uses twice. A piece that is not outer becomes a
// hole here; an outer piece becomes the outline of a new face, which takes the holes and openings
// now falling in it. Returns the piece rather than the new face.
CLoop* CFace::SplitAtEdge(CEdge* edge)
{
    CLoop* loop = edge ? edge->GetLoopInFace(this) : nullptr;
    CLoop* cut = loop ? loop->SplitAtRepeatedEdge(edge) : nullptr;
    if (!cut)
        return nullptr;
    if (!cut->IsOuter()) {
        AddLoop(cut);
        return cut;
    }
    // Unlike SplitAlong, this path does not refit planes or notify referrers.
    auto* face = new CFace(m_plane, cut);
    TransferStrayLoops(face);
    TransferOpenings(face);
    face->CopyDisplayProperties(*this);
    return cut;
}

// Moves to target each inner loop that has any start vertex outside this face's outer boundary;
// the test stops at the first such vertex. Loops that are marked outer are skipped.
void CFace::TransferStrayLoops(CFace* target)
{
    if (!target || GetLoopCount() < 2)
        return;
    CFacePointClassifier classifier(this);
    std::vector<CLoop*> marked;
    for (int i = 1; i < GetLoopCount(); ++i) {
        CLoop* loop = GetLoop(i);
        if (!loop || loop->IsOuter())
            continue;
        for (const CEdgeUse* use : loop->GetEdgeUses()) {
            const CVertex* vertex = use->GetStartVertex();
            if (vertex &&
                classifier.ClassifyPointOuter(vertex->GetPosition()) == CFacePointClassifier::kOutside) {
                marked.push_back(loop);
                break;
            }
        }
    }
    if (marked.empty())
        return;
    MarkChanged();
    target->MarkChanged();
    // The loops move only after the scan, so the indexing is not disturbed, and they reach target
    // in reverse order.
    for (auto it = marked.rbegin(); it != marked.rend(); ++it) {
        RemoveLoop(*it, false);
        target->AddLoop(*it);
    }
}

// Hands target the relationships whose glued elements now stand in it. Cutting windows are judged
// by their opening loops. Those wholly in this face stay, unless target lies inside this face.
// Those wholly in target move. Those in neither move only when their box centre is strictly inside
// target and their openings are not wholly in this face.
void CFace::TransferOpenings(CFace* target)
{
    if (!target)
        return;
    const std::vector<CRelationship*> relationships = RelationshipsDrivenBy(this);
    if (relationships.empty())
        return;
    // Both outlines in this face's plane, where the openings' loops are laid out too.
    const CLoop* outer = GetOuterLoop();
    const CLoop* targetOuter = target->GetOuterLoop();
    CPolygon2d own, other;
    if (outer)
        outer->GetPolygon2d(m_plane, own);
    if (targetOuter)
        targetOuter->GetPolygon2d(m_plane, other);
    // A target inside this face (a hole of it being filled) takes the openings that lie in it,
    // although they lie in this face's outline too.
    const bool targetInside = own.Contains(other, true);
    const auto inTarget = [&](const CPoint3d& point) {
        // Only a strictly inside result counts, so a centre on target's boundary stays with this
        // face.
        return other.Classify(m_plane.ProjectTo2d(point)) == orbisk::geometry::kInsidePolygon;
    };
    // Every opening this face shows in any view, each with the relationship that cuts it; found
    // at the first glued window.
    std::unique_ptr<CEnumOpeningLoop> openings;
    for (CRelationship* relationship : relationships) {
        if (const IComponentInstance* instance = GluedCuttingInstance(relationship)) {
            // One enumerator is made at the first cutting instance and shared by all later ones.
            if (!openings)
                openings.reset(NewOpeningEnumerator(nullptr));
            // Should the enumerator be null, both tests give true, so the window moves only when
            // target lies inside this face.
            const bool inOwn = OpeningsInside(openings.get(), relationship, own);
            if (inOwn && !targetInside)
                continue;
            if (OpeningsInside(openings.get(), relationship, other)) {
                relationship->SetDriving(target);
                continue;
            }
            // Straddling both outlines: where the window's box has its centre.
            const CEntity* definition = instance->GetDefinition();
            const orbisk::geometry::CBoundingBox3d box =
                definition && definition->IsDrawingElement()
                    ? static_cast<const CDrawingElement*>(definition)->GetBounds()
                    : orbisk::geometry::CBoundingBox3d();
            if (!inOwn && !box.IsEmpty() && inTarget(instance->GetTransform().MultiplyPoint(box.GetCenter())))
                relationship->SetDriving(target);
            continue;
        }
        CPoint3d centre;
        // Elements that cut nothing, and hidden cutting instances, are placed by their bounds
        // centre on this face's plane.
        if (GluedCentreOn(relationship->GetDriven(), m_plane, centre) && inTarget(centre))
            relationship->SetDriving(target);
    }
}

// Re-points each relationship that face drives to the first face in faces whose classification of
// the element's projected centre is not outside. When none qualifies, the relationship is erased
// from face's parent, if that parent is a component.
void CFace::AssignOpenings(const std::vector<CFace*>& faces, CFace* face)
{
    if (!face)
        return;
    for (CRelationship* relationship : RelationshipsDrivenBy(face)) {
        CPoint3d centre;
        if (!GluedCentreOn(relationship->GetDriven(), face->m_plane, centre))
            continue;
        auto standsOn = std::find_if(faces.begin(), faces.end(), [&](const CFace* candidate) {
            // Any result other than kOutside counts, so a centre on a boundary shared by two
            // candidates goes to the one listed first.
            return candidate && candidate->ClassifyPoint(centre, kGeomTolerance, true) != kOutside;
        });
        if (standsOn != faces.end()) {
            relationship->SetDriving(*standsOn);
            continue;
        }
        if (IComponent* component = AsComponent(face->GetParent()))
            component->EraseRelationship(relationship);
    }
}

// Takes other's material for a side, together with its texture side, only when this face is
// smaller and already has a material on that side. With equal areas this face keeps its own.
void CFace::AdoptMaterials(CFace* other)
{
    if (!other)
        return;
    const bool smaller = GetArea() < other->GetArea();
    if (GetMaterial() && smaller) {
        SetMaterial(other->GetMaterial());
        CopyTextureSide(other, true);
    }
    if (GetBackMaterial() && smaller) {
        SetBackMaterial(other->GetBackMaterial());
        CopyTextureSide(other, false);
    }
}

// A non-default layer on other replaces this face's layer when this face is on the default layer
// or is the smaller face; a default layer on other never replaces anything.
void CFace::AdoptLayer(CFace* other)
{
    if (!other || CLayer::IsDefaultLayer(other->GetLayer()))
        return;
    if (CLayer::IsDefaultLayer(GetLayer()) || GetArea() < other->GetArea())
        SetLayer(other->GetLayer());
}

// Copies one side of other's texture coordinates, creating and attaching a record when this face
// has none. An absent or empty source returns early, so no empty record is created.
void CFace::CopyTextureSide(CFace* other, bool front)
{
    const CFaceTextureCoords* source = GetFaceTextureCoords(other);
    if (!source || source->IsEmpty())
        return;
    CFaceTextureCoords* coords = GetFaceTextureCoords(this);
    if (!coords) {
        coords = new CFaceTextureCoords;
        AddAttributeDictionary(coords);
    }
    if (front)
        coords->SetFrontSide(source->GetFrontSide());
    else
        coords->SetBackSide(source->GetBackSide());
}

// Repeatedly finds a use in the outer loop that doubles back along the previous use, and removes
// the spike there. Returns whether more than two uses remain.
bool CFace::RemoveSpikes(CEntity* component)
{
    CLoop* outer = GetOuterLoop();
    if (!outer)
        return false;
    // Each spike removed takes two uses away: the passes are bounded by the uses there are.
    for (int passes = outer->GetEdgeUseCount(); passes > 0; --passes) {
        const std::vector<CEdgeUse*> uses = outer->GetEdgeUses();
        if (uses.size() < 2)
            break;
        CEdgeUse* spike = nullptr;
        // Starting from the last use pairs the first use with its wrap-around neighbour, so a
        // spike at the start of the loop is also found.
        const CEdgeUse* previous = uses.back();
        for (CEdgeUse* use : uses) {
            const CVertex* start = use->GetStartVertex();
            const CVertex* end = use->GetEndVertex();
            const CVertex* previousStart = previous->GetStartVertex();
            const CVertex* previousEnd = previous->GetEndVertex();
            if (start && end && previousStart && previousEnd) {
                const orbisk::geometry::CVector3d direction = end->GetPosition() - start->GetPosition();
                const orbisk::geometry::CVector3d previousDirection =
                    previousEnd->GetPosition() - previousStart->GetPosition();
                orbisk::geometry::CRay3d line;
                line.SetThrough(previousStart->GetPosition(), previousEnd->GetPosition());
                // Example: previous runs from (0,0,0) to (2,0,0) and use runs from (2,0,0) back to
                // (1,0,0). The dot product is -2 and the end lies on previous's line, so there is
                // a spike at (2,0,0).
                if (direction.Dot(previousDirection) < 0.0 && end->GetPosition().IsOnLine(line)) {
                    spike = use;
                    break;
                }
            }
            previous = use;
        }
        if (!spike)
            break;
        // The uses are fetched again on each pass because removing a spike changes the loop.
        RemoveLoopSpike(spike, component);
    }
    return outer->GetEdgeUseCount() > 2;
}

// Removes the spike whose tip is use's start vertex. When the edges into and out of the tip differ
// in length, the longer one is first split where the shorter ends. The two uses are then erased,
// one edge absorbs the other, and any edge left without a use is erased, through the component
// when it is one.
void CFace::RemoveLoopSpike(CEdgeUse* use, CEntity* component)
{
    CEdgeUse* previous = use->GetPrevious();
    CVertex* tip = use->GetStartVertex();
    if (!previous || previous == use || !tip)
        return;
    if (previous->GetStartVertex() != use->GetEndVertex()) {
        // The two edges differ in length: the longer is cut where the shorter ends.
        CEdge* longer = previous->GetEdge();
        CVertex* cutAt = use->GetEndVertex();
        // Example: with previous of length 3 and use of length 1, previous is cut at use's end, 1
        // from the tip. When use is the longer, use is cut at previous's start instead.
        if (use->GetEdge()->GetLength() > longer->GetLength()) {
            longer = use->GetEdge();
            cutAt = previous->GetStartVertex();
        }
        if (CEdge* piece = longer->SplitAt(cutAt)) {
            if (IComponent* owner = AsComponent(component))
                owner->AddEntity(piece);
        }
        // A cut use may have put its new piece at the tip.
        if (previous->GetEndVertex() != tip)
            previous = previous->GetNext();
        use = previous ? previous->GetNext() : nullptr;
        if (!use || use == previous)
            return;
    }
    CEdge* kept = previous->GetEdge();
    CEdge* dropped = use->GetEdge();
    previous->Erase();
    use->Erase();
    // When both uses ran along the same edge there is nothing to absorb.
    if (dropped != kept)
        kept->Absorb(dropped, component);
    std::vector<CEdge*> edges{kept};
    if (dropped != kept)
        edges.push_back(dropped);
    for (CEdge* edge : edges) {
        // An edge still used elsewhere is kept.
        if (edge->GetFirstUse())
            continue;
        if (IComponent* owner = AsComponent(component))
            owner->EraseEntity(edge);
        else
            edge->Erase();
    }
}

// The repairs of the face's check --------------------------------------------------------------

bool CFace::AllVerticesOnPlane() const
{
    // Null loops are skipped, so a face whose loops are all null passes.
    for (int i = 0; i < GetLoopCount(); ++i) {
        const CLoop* loop = GetLoop(i);
        if (!loop)
            continue;
        for (const CEdgeUse* use : loop->GetEdgeUses()) {
            const CVertex* vertex = use->GetStartVertex();
            if (vertex && !vertex->GetPosition().IsOnPlane(m_plane))
                return false;
        }
    }
    return true;
}

// Tests every start vertex against plane, or against m_plane when plane is null. Only a
// single-loop face with exactly three points also gets the orientation test below; a face with no
// points passes.
bool CFace::LiesOnPlane(const CPlane3d* plane) const
{
    const CPlane3d& reference = plane ? *plane : m_plane;
    std::vector<CPoint3d> points;
    for (int i = 0; i < GetLoopCount(); ++i) {
        const CLoop* loop = GetLoop(i);
        if (!loop)
            continue;
        for (const CEdgeUse* use : loop->GetEdgeUses()) {
            if (const CVertex* vertex = use->GetStartVertex())
                points.push_back(vertex->GetPosition());
        }
    }
    const bool onPlane = std::all_of(points.begin(), points.end(),
                                     [&](const CPoint3d& point) { return point.IsOnPlane(reference); });
    if (GetLoopCount() != 1 || points.size() != 3)
        return onPlane;
    if (!onPlane)
        return false;
    // A triangle always fits a plane: its own plane must face as the given one does.
    CPlane3d own;
    own.FitToPoints(points.size(), points.data());
    const orbisk::geometry::CVector3d difference = own.GetNormal() - reference.GetNormal();
    // Example: a reference normal of (0,0,1) and a fitted normal of (0,0,-1) differ by 2 in z and
    // fail, even though every point lies on the plane.
    return std::abs(difference.x) <= 1e-10 && std::abs(difference.y) <= 1e-10 &&
           std::abs(difference.z) <= 1e-10;
}

// Reports each inner loop that is outside, inside another hole or coincident, skipping loops
// already in doomed. At a fixing level the loop is added to doomed; otherwise result becomes 1.
// Every loop in doomed is then removed, including loops the caller put there, and the vector is
// not cleared.
int CFace::MendInnerLoops(int level, std::vector<CLoop*>& doomed, int result)
{
    const CString name = DescribeEntity(this);
    std::vector<CLoop*> outside;
    std::vector<CLoop*> insideHole;
    std::vector<CLoop*> coincident;
    ClassifyInnerLoops(outside, insideHole, coincident, true);
    // Each list is paired with its message pattern; the face's description is built once, above.
    const std::pair<const std::vector<CLoop*>*, const char*> kinds[] = {
        {&outside, "%s outside %s"},
        {&insideHole, "%s inside hole of %s"},
        {&coincident, "%s coincident with inner loop of %s"},
    };
    for (const auto& [loops, message] : kinds) {
        for (CLoop* loop : *loops) {
            if (std::find(doomed.begin(), doomed.end(), loop) != doomed.end())
                continue;
            AppendValidityMessage(message, DescribeEntity(loop).GetString(), name.GetString());
            if (ShouldFix(level)) {
                doomed.push_back(loop);
            } else {
                result = 1;
            }
        }
    }
    for (CLoop* loop : doomed) {
        loop->MarkChanged();
        RemoveLoop(loop, true);
    }
    // Degenerate edges are cleared only at kValidityFix, after the doomed loops are gone.
    if (level == kValidityFix) {
        for (int i = 0; i < GetLoopCount(); ++i) {
            if (CLoop* loop = GetLoop(i))
                loop->RemoveDegenerateEdges();
        }
    }
    return result;
}

// Returns result unchanged when every vertex is on the plane. Otherwise it reports the problem and
// fits a plane to the outer loop, applying it only at kValidityFix. When fixing is not possible,
// the result is 1; when fixing, the face is replaced by planar pieces, and the result is 2 if that
// fails.
int CFace::CheckPlanarity(int level, int result)
{
    if (AllVerticesOnPlane())
        return result;
    AppendValidityMessage("The plane equation for %s is not valid", DescribeEntity(this).GetString());
    CPlane3d fitted;
    const bool fits = FitPlaneToOuterLoop(&fitted, level == kValidityFix);
    if (fits && LiesOnPlane(&fitted)) {
        // In fix mode the fitted plane is already the face's.
        if (!ShouldFix(level))
            result = 1;
        return result;
    }
    if (level != kValidityFix) {
        EndValidityLine();
        return 1;
    }
    // ReplaceByPlanarFaces ends the message line itself when it fails.
    return ReplaceByPlanarFaces() ? result : 2;
}

// Triangulates the face into new faces within its parent component. Pieces whose area is under
// kGeomTolerance are removed and erased, and the rest refit their planes. Returns false when the
// parent is not a component or triangulation fails.
bool CFace::ReplaceByPlanarFaces()
{
    IComponent* component = AsComponent(GetParent());
    std::vector<CFace*> faces;
    std::vector<CEdge*> edges;
    // The line is only marked fixed once the face has really given way; a face that could not
    // be split stays, graded invalid.
    if (!component || !Triangulate(component, nullptr, faces, edges, true)) {
        EndValidityLine();
        return false;
    }
    // This face is gone now.
    ShouldFix(kValidityFix);
    for (CFace* face : faces) {
        // The absolute value is compared, so a negative area is judged by its size.
        if (std::abs(face->GetArea()) < kGeomTolerance) {
            component->RemoveEntity(face);
            face->Erase();
            continue;
        }
        face->FitPlaneToOuterLoop(nullptr, true);
    }
    return true;
}
