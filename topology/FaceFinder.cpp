/*
 * Finds and builds planar faces around one edge. FindFaces checks the edge and listens for its
 * erasure. It then tries SplitExistingFace, which cuts an existing face along a chain of two-edge
 * vertices. After that, FindFacesInPlanes gathers candidate planes with CollectPlanes and runs up
 * to two walks in each plane. Walk, AppendNode and ChooseNextEdge build m_walk by always taking
 * the leftmost turn, and keep m_turningSum, the left/right use counts and the m_marks set.
 * CloseWalk then accepts the loop as an existing face, splits a face with it, or makes a new face,
 * which AddFoundFace nests with the faces around and inside it.
 */
#include "topology/FaceFinder.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "database/CurrentModel.h"
#include "database/EntityContainer.h"
#include "database/IComponent.h"
#include "database/IModelContext.h"
#include "database/UndoManager.h"
#include "geometry/Tolerance.h"
#include "geometry/UnitVector3d.h"
#include "topology/Edge.h"
#include "topology/EdgeUse.h"
#include "topology/Face.h"
#include "topology/FacePointClassifier.h"
#include "topology/Loop.h"
#include "topology/Vertex.h"

using orbisk::geometry::CBoundingBox3d;
using orbisk::geometry::CPlane3d;
using orbisk::geometry::CPoint3d;
using orbisk::geometry::CUnitVector3d;
using orbisk::geometry::CVector3d;
using orbisk::geometry::kGeomTolerance;

namespace {

using orbisk::geometry::kPi;
// Angles within this of the largest count as ties in ChooseNextEdge, which tries each tie in turn;
// the wider kGeomTolerance decides whether the directions differed at all.
constexpr double kTieTolerance = 1e-10;
// A closed walk with less area than this is treated as degenerate, for example one that runs out
// and back along a single line.
constexpr double kMinimumWalkArea = 1e-6;
// Branching vertices a walk may pass before it gives up: each one is a level of recursion.
constexpr int kMaxWalkDepth = 2000;
// Edges a chain of two-edge vertices may run before the split search gives up on it.
constexpr int kMaxChainLength = 1000000;

// The turn from one direction to the next about the normal, in (-pi, pi]: positive to the left.
double SignedTurn(const CVector3d& from, const CVector3d& to, const CVector3d& normal)
{
    // Sine and cosine both scale with the two lengths, so atan2 gives the angle either way. For
    // example, from (1,0,0) to (0,1,0) about (0,0,1) gives sine 1 and cosine 0, so the result is
    // pi/2, a left turn.
    const double sine = from.Cross(to).Dot(normal);
    const double cosine = from.Dot(to);
    return std::atan2(sine, cosine);
}

CVector3d Direction(const CVertex* from, const CVertex* to)
{
    CVector3d direction = to->GetPosition() - from->GetPosition();
    direction.Normalize();
    return direction;
}

// Every plane comparison in the finder goes through here, so all of them use kGeomTolerance.
bool SamePlane(const CPlane3d& a, const CPlane3d& b)
{
    return a.IsEqual(b, false, kGeomTolerance);
}

}  // namespace

// A reversed node runs from its edge's end to its start.
CVertex* CFaceFinder::WalkNode::Start() const
{
    return reversed ? edge->GetEnd() : edge->GetStart();
}

CVertex* CFaceFinder::WalkNode::End() const
{
    return reversed ? edge->GetStart() : edge->GetEnd();
}

// A given component is kept as it is. Otherwise the model's root is taken only if it is a
// component, and m_component stays null when it is not.
CFaceFinder::CFaceFinder(CEntity* component) : m_component(component)
{
    if (m_component)
        return;
    IModelContext* model = GetCurrentModel();
    if (CEntity* root = model ? model->GetRootComponent() : nullptr; AsComponent(root))
        m_component = root;
}

// With m_faces set, the finder never adds faces to or removes them from a component, and
// CreateFace skips spike removal.
CFaceFinder::CFaceFinder(IEntityIterator* faces, const std::vector<CEntity*>* edges) : m_faces(faces), m_edges(edges)
{
}

CFaceFinder::~CFaceFinder() = default;

// Returns null for an index out of range, negative indices included.
CFace* CFaceFinder::GetFound(int index) const
{
    return index >= 0 && index < GetFoundCount() ? m_found[static_cast<size_t>(index)] : nullptr;
}

void CFaceFinder::OnEntityErased(CEntity* entity)
{
    // Only the start edge's erasure is recorded; StartEdgeAlive reads the flag.
    if (entity && entity == m_startEdge)
        m_startErased = true;
}

bool CFaceFinder::StartEdgeAlive() const
{
    return m_startEdge && !m_startErased && !WasCreatedAndErased(m_startEdge);
}

bool CFaceFinder::FindFaces(CEdge* edge, bool nestedOnly)
{
    // These are set before any early return, so a rejected call never leaves the previous call's
    // start edge in place.
    m_nestedOnly = nestedOnly;
    m_startEdge = edge;
    m_startErased = false;
    if (!edge || !edge->GetStart() || !edge->GetEnd())
        return false;
    // A dangling end cannot lie on a closed loop.
    if (edge->GetStart()->GetEdgeCount() <= 1 || edge->GetEnd()->GetEdgeCount() <= 1)
        return false;
    m_startPoint = edge->GetStart()->GetPosition();
    m_endPoint = edge->GetEnd()->GetPosition();
    // A zero-length edge gives CollectPlanes no direction to build planes from.
    if (m_startPoint.IsEqual(m_endPoint, kGeomTolerance))
        return false;

    // No return lies between adding the listener and removing it below, so the listener never
    // stays registered after the call.
    CUndoManager* undo = GetCurrentUndoManager();
    if (undo)
        undo->AddListener(this);
    const size_t foundBefore = m_found.size();
    // The split can change the topology, so the start edge is checked again before the plane
    // search.
    const bool split = SplitExistingFace();
    if (StartEdgeAlive()) {
        // With more than three edges at both ends, further faces can meet at the edge, so planes
        // are searched even after a split. Counts of 4 and 4 search; counts of 4 and 3 search only
        // if nothing was found.
        const bool manyEdges =
            m_startEdge->GetStart()->GetEdgeCount() > 3 && m_startEdge->GetEnd()->GetEdgeCount() > 3;
        if (m_found.size() == foundBefore || manyEdges)
            FindFacesInPlanes();
    }
    if (undo)
        undo->RemoveListener(this);
    // m_found is never cleared, so faces found by earlier calls also make this true.
    return split || !m_found.empty();
}

// A chain of new edges through two-edge vertices that joins two points of one face cuts it.
bool CFaceFinder::SplitExistingFace()
{
    std::vector<CEdge*> chain{m_startEdge};
    // Follow the chain both ways to its ends p (before the start edge) and q (after it).
    auto follow = [&](CVertex* vertex, CEdge* edge, bool front) -> CVertex* {
        // Stops at a vertex that does not have exactly two edges (a branch or a dangling end), or
        // after kMaxChainLength steps.
        for (int steps = 0; vertex->GetEdgeCount() == 2 && steps < kMaxChainLength; ++steps) {
            CEdge* next = vertex->GetOtherEdge(edge);
            // Meeting the start edge again means the chain has come back round on itself.
            if (!next || next == m_startEdge)
                return vertex;
            if (front)
                chain.insert(chain.begin(), next);
            else
                chain.push_back(next);
            edge = next;
            vertex = next->GetOtherVertex(vertex);
            // A missing other vertex ends the split attempt with false.
            if (!vertex)
                return nullptr;
        }
        return vertex;
    };
    CVertex* p = follow(m_startEdge->GetStart(), m_startEdge, true);
    CVertex* q = follow(m_startEdge->GetEnd(), m_startEdge, false);
    if (!p || !q)
        return false;
    // A chain that reaches a dangling end reports true with nothing split. FindFaces still
    // searches planes, because no face was added.
    if (p->GetEdgeCount() == 1 || q->GetEdgeCount() == 1)
        return true;
    // A chain that starts and ends at one vertex hangs from it, so there is no pair of points on a
    // face for it to join.
    if (p == q)
        return false;

    // Order the chain to run from p to q, for the loop editing that follows it.
    CEnumLoopVertex loops(p);
    CLoop* loop = nullptr;
    while (loops.Next(loop)) {
        CFace* face = As<CFace>(loop ? loop->GetFace() : nullptr);
        if (!face)
            continue;
        // The face must be reached from both p and q.
        CEdgeUse* useAtQ = q->FindEdgeUseInFace(face);
        if (!useAtQ)
            continue;
        bool inFace = true;
        if (chain.size() == 1) {
            // A single edge counts as a cut only if it does not already bound the face and its
            // midpoint is strictly inside the face.
            const CPoint3d middle = m_startPoint + (m_endPoint - m_startPoint) * 0.5;
            inFace = !m_startEdge->IsUsedByFace(face) &&
                     face->ClassifyPoint(middle, kGeomTolerance, false) == CFace::kInside;
        } else {
            CVertex* vertex = p;
            // Each vertex between two chain edges must lie on the face's plane and strictly inside
            // it; a point on the boundary fails the test.
            for (size_t i = 0; i + 1 < chain.size() && inFace; ++i) {
                vertex = chain[i]->GetOtherVertex(vertex);
                const CPoint3d& point = vertex->GetPosition();
                inFace = face->GetPlane().DistanceTo(point) < kGeomTolerance &&
                         face->ClassifyPoint(point, kGeomTolerance, false) == CFace::kInside;
            }
            for (CEdge* edge : chain)
                inFace = inFace && !edge->IsUsedByFace(face);
        }
        if (!inFace)
            continue;
        // If both ends lie on the same loop, the face is cut in two. If they lie on different
        // loops, for example the outer loop and a hole, ConnectLoops joins those loops and no face
        // is added.
        if (useAtQ->GetLoop() == loop) {
            CFace* part = face->SplitAlong(static_cast<int>(chain.size()), chain.data(), loop);
            if (part) {
                AddToComponent(part);
                AddFoundFace(part, false);
            }
        } else {
            CEdgeUse* useAtP = p->FindEdgeUseInFace(face);
            CEdge* edgeAtP = nullptr;
            // Whichever chain end touches p; for a one-edge chain both candidates are the same
            // edge.
            for (CEdge* candidate : {chain.front(), chain.back()})
                if (candidate->UsesVertex(p))
                    edgeAtP = candidate;
            CEdge* edgeAtQ = chain.front()->UsesVertex(q) ? chain.front() : chain.back();
            if (useAtP && edgeAtP)
                face->ConnectLoops(p, edgeAtP, loop, q, edgeAtQ, useAtQ->GetLoop());
        }
        // Only the first face that qualifies is changed, and true is returned even if SplitAlong
        // produced no part.
        return true;
    }
    return false;
}

int CFaceFinder::FindFacesInPlanes()
{
    m_marks.clear();
    std::vector<CPlane3d> planes;
    // Starts at the end vertex with the start vertex as the previous one, so collinear edges are
    // followed only onward from the end.
    CollectPlanes(m_startEdge, m_startEdge->GetEnd(), m_startEdge->GetStart(), planes, 0);
    int found = 0;
    for (const CPlane3d& plane : planes) {
        m_marks.clear();
        found += FindFacesInPlane(plane);
        // Later planes are measured from the start edge, so the search stops once that edge is
        // gone.
        if (!StartEdgeAlive())
            break;
    }
    return found;
}

void CFaceFinder::CollectPlanes(CEdge* edge, CVertex* vertex, CVertex* previous, std::vector<CPlane3d>& planes,
                                int depth)
{
    // The edge is marked before the depth check so that it is never entered twice.
    m_marks.insert(edge);
    if (depth > kMaxWalkDepth)
        return;
    const CVector3d d1 = m_endPoint - m_startPoint;
    for (int i = 0; i < vertex->GetEdgeCount(); ++i) {
        CEdge* other = vertex->GetEdge(i);
        if (!other || other == m_startEdge || IsMarked(other))
            continue;
        CVertex* q = other->GetOtherVertex(vertex);
        // Far vertices at either end of the start edge give a zero cross product and are skipped.
        if (!q || q == vertex || q == m_startEdge->GetStart() || q == m_startEdge->GetEnd())
            continue;
        const CVector3d d2 = q->GetPosition() - m_startPoint;
        // For example, start (0,0,0), end (1,0,0) and q (1,1,0) give d1 (1,0,0) and d2 (1,1,0).
        // Their cross product is (0,0,1), so the plane is z = 0 with normal +z.
        const CVector3d normal = d1.Cross(d2);
        CVector3d unit = normal;
        if (unit.Normalize()) {
            const CPlane3d plane(m_startPoint, CUnitVector3d(unit));
            const bool listed = std::any_of(planes.begin(), planes.end(),
                                            [&](const CPlane3d& p) { return SamePlane(p, plane); });
            if (!listed)
                planes.push_back(plane);
            continue;
        }
        // q lies on the start edge's line: look further along when it runs on forwards.
        const CVector3d step = vertex->GetPosition() - previous->GetPosition();
        // An edge that turns back over the start edge gives a non-positive dot product and is not
        // followed.
        if (step.Dot(q->GetPosition() - vertex->GetPosition()) >= kGeomTolerance)
            CollectPlanes(other, q, vertex, planes, depth + 1);
    }
}

int CFaceFinder::FindFacesInPlane(const CPlane3d& plane)
{
    int made = 0;
    for (int attempt = 0; attempt < 2; ++attempt) {
        m_walk.clear();
        m_turningSum = 0.0;
        m_severalDirections = false;
        m_foldedClosure = false;
        m_leftCount = m_rightCount = 0;
        m_marks.clear();
        // The first walk runs start to end and back to the start. Because each walk takes the
        // leftmost turn, it traces the face on the left of the edge; the second walk, from the
        // end, traces the face on the other side.
        CVertex* from = attempt == 0 ? m_startEdge->GetStart() : m_startEdge->GetEnd();
        m_target = from;
        // The start edge is marked so that no branch reuses it; reaching m_target is what closes
        // the walk.
        m_marks.insert(m_startEdge);
        bool closed = false;
        // An existing face returned by CloseWalk also counts as made.
        if (Walk(plane, m_startEdge, from, closed, 0))
            ++made;
        // A second walk from the other end only where the first had to choose between
        // directions that differed.
        if (!m_severalDirections || !StartEdgeAlive())
            break;
    }
    return made;
}

bool CFaceFinder::AppendNode(const CPlane3d& plane, CEdge* edge, CVertex* from)
{
    WalkNode node;
    node.edge = edge;
    // The node is reversed when the walk enters at the edge's end.
    node.reversed = edge->GetStart() != from;
    // Consecutive nodes must share a vertex; otherwise the node is refused.
    if (!m_walk.empty() && m_walk.back().End() != node.Start())
        return false;
    // Faces in the plane on either side of the node: a use running along the node with a face
    // facing along the plane's normal has the face on its left.
    CEdgeUse* first = edge->GetFirstUse();
    CEdgeUse* use = first;
    // Goes round the partner ring of uses until it is back at the first; the guard caps that loop.
    for (int guard = 0; use && guard < 100000; ++guard) {
        CFace* face = FaceOfUse(use);
        if (face && SamePlane(face->GetPlane(), plane)) {
            // A use that runs the same way as the node has its face on the left when that face's
            // normal matches the plane's. Only the first left use and the first right use per node
            // are counted, so a left count equal to the walk's length means every node has a left
            // face.
            bool left = use->IsReversed() == node.reversed;
            if (face->GetPlane().GetNormal().Dot(plane.GetNormal()) < 0.0)
                left = !left;
            if (left && !node.left) {
                node.left = use;
                ++m_leftCount;
            } else if (!left && !node.right) {
                node.right = use;
                ++m_rightCount;
            }
        }
        use = use->GetPartner();
        if (use == first)
            break;
    }
    m_walk.push_back(node);
    return true;
}

// Takes the largest signed turn, the leftmost branch. index selects among the tied branches and
// comes back as the next tie to try, or -1 when none is left.
CEdge* CFaceFinder::ChooseNextEdge(const CPlane3d& plane, CVertex* vertex, int& index)
{
    const WalkNode& last = m_walk.back();
    CVertex* previous = last.Start();
    const CVector3d incoming = Direction(previous, vertex);
    const CVector3d normal = plane.GetNormal();
    struct Candidate {
        CEdge* edge;
        double angle;
    };
    std::vector<Candidate> candidates;
    double best = -10.0;
    double smallest = 10.0;
    for (int i = 0; i < vertex->GetEdgeCount(); ++i) {
        CEdge* edge = vertex->GetEdge(i);
        if (!edge || edge == last.edge)
            continue;
        CVertex* far = edge->GetOtherVertex(vertex);
        // Branches that leave the plane, or that return to the previous position along a parallel
        // edge, are skipped.
        if (!far || far == vertex || plane.DistanceTo(far->GetPosition()) >= kGeomTolerance)
            continue;
        if (far->GetPosition().IsEqual(previous->GetPosition(), kGeomTolerance))
            continue;
        const double angle = SignedTurn(incoming, Direction(vertex, far), normal);
        // A turn of ±pi doubles straight back and is never a candidate.
        if (std::abs(std::abs(angle) - kPi) < kGeomTolerance)
            continue;
        candidates.push_back({edge, angle});
        // Turns lie in (-pi, pi], so the first candidate always replaces both sentinels.
        best = std::max(best, angle);
        smallest = std::min(smallest, angle);
    }
    if (candidates.empty()) {
        index = -1;
        return nullptr;
    }
    // This flag allows the second walk in FindFacesInPlane and stops CloseWalk from reversing a
    // clockwise loop.
    if (best - smallest > kGeomTolerance)
        m_severalDirections = true;
    std::vector<Candidate> ties;
    // For example, turns of 1.2, 1.2 and -0.5 give two ties. Index 0 takes the first and sets
    // index to 1; index 1 takes the second and sets it to -1.
    for (const Candidate& candidate : candidates)
        if (best - candidate.angle <= kTieTolerance)
            ties.push_back(candidate);
    if (index < 0 || index >= static_cast<int>(ties.size())) {
        index = -1;
        return nullptr;
    }
    const Candidate chosen = ties[static_cast<size_t>(index)];
    m_turningSum += chosen.angle;
    index = index + 1 < static_cast<int>(ties.size()) ? index + 1 : -1;
    return chosen.edge;
}

// Depth grows only at branching vertices; runs of two-edge vertices are followed in the loop below
// without recursion.
CFace* CFaceFinder::Walk(const CPlane3d& plane, CEdge* edge, CVertex* from, bool& closed, int depth)
{
    if (depth > kMaxWalkDepth)
        return nullptr;
    const CVector3d normal = plane.GetNormal();
    if (!AppendNode(plane, edge, from))
        return nullptr;
    CVertex* s = edge->GetOtherVertex(from);
    if (!s)
        return nullptr;
    while (s != m_target && s->GetEdgeCount() == 2) {
        CEdge* next = s->GetOtherEdge(m_walk.back().edge);
        CVertex* far = next ? next->GetOtherVertex(s) : nullptr;
        if (!far || plane.DistanceTo(far->GetPosition()) >= kGeomTolerance)
            return nullptr;
        // A marked edge may be taken only when it leads to the target.
        if (next != m_startEdge && IsMarked(next) && far != m_target)
            return nullptr;
        const CVector3d before = Direction(m_walk.back().Start(), s);
        if (!AppendNode(plane, next, s))
            return nullptr;
        m_marks.insert(next);
        // Turns at two-edge vertices are added here; at branches ChooseNextEdge adds them.
        m_turningSum += SignedTurn(before, Direction(s, far), normal);
        s = far;
        if (m_walk.size() > static_cast<size_t>(kMaxChainLength))
            return nullptr;
    }
    if (s != m_target) {
        // A snapshot so that each failed branch can be undone before the next tie is tried.
        const size_t walkSize = m_walk.size();
        const double sum = m_turningSum;
        const int left = m_leftCount;
        const int right = m_rightCount;
        int index = 0;
        while (index >= 0) {
            CEdge* next = ChooseNextEdge(plane, s, index);
            if (!next)
                return nullptr;
            const bool inWalk = std::any_of(m_walk.begin(), m_walk.end(),
                                            [&](const WalkNode& node) { return node.edge == next; });
            if (!IsMarked(next) && !inWalk) {
                m_marks.insert(next);
                if (CFace* face = Walk(plane, next, s, closed, depth + 1))
                    return face;
                // Once a loop has closed, no other branch is tried, even if closing produced no
                // face.
                if (closed)
                    return nullptr;
            }
            m_walk.resize(walkSize);
            m_turningSum = sum;
            m_leftCount = left;
            m_rightCount = right;
        }
        return nullptr;
    }
    return CloseWalk(plane, closed);
}

CFace* CFaceFinder::CloseWalk(const CPlane3d& plane, bool& closed)
{
    // Fewer than three nodes cannot enclose an area.
    if (m_walk.size() <= 2)
        return nullptr;
    const CVector3d normal = plane.GetNormal();
    const CPoint3d origin = m_walk.front().Start()->GetPosition();
    double area = 0.0;
    // A fan from the first vertex: the cross products dotted with the normal add up to twice the
    // signed area. The unit square (0,0), (1,0), (1,1), (0,1) about +z gives 1 + 1 = 2, so the
    // area is 1.
    for (size_t i = 1; i + 1 < m_walk.size(); ++i) {
        const CVector3d a = m_walk[i].Start()->GetPosition() - origin;
        const CVector3d b = m_walk[i + 1].Start()->GetPosition() - origin;
        area += a.Cross(b).Dot(normal);
    }
    if (std::abs(area / 2.0) < kMinimumWalkArea)
        return nullptr;
    const double closing = SignedTurn(Direction(m_walk.back().Start(), m_walk.back().End()),
                                      Direction(m_walk.front().Start(), m_walk.front().End()), normal);
    m_turningSum += closing;
    // A closing turn of ±pi means the loop folds back at the start; CreateFace then removes the
    // spikes.
    if (std::abs(std::abs(closing) - kPi) < kGeomTolerance)
        m_foldedClosure = true;
    // A simple loop turns ±2pi in total: a counter-clockwise square makes four left turns of pi/2.
    // A loop that crosses itself sums to some other value and is rejected, and closed stays false
    // so that other branches are still tried.
    if (std::abs(std::abs(m_turningSum) - 2.0 * kPi) > kGeomTolerance)
        return nullptr;
    if (m_turningSum < 0.0) {
        if (m_severalDirections)
            return nullptr;
        ReverseWalk();
    }
    closed = true;
    // Every node already has a face on its left, so the loop is that face's boundary. The face is
    // returned but not listed in m_found.
    if (m_leftCount == static_cast<int>(m_walk.size())) {
        CFace* face = FaceOfUse(m_walk.front().left);
        if (face && m_rightCount == 0 && m_nestNewFaces)
            NestFace(face, m_faces);
        return face;
    }
    // Some edges already bound a face and the rest cross it, so the face is cut.
    if (m_leftCount != 0)
        return SplitFaceByWalk();
    CFace* face = CreateFace(plane);
    if (face)
        AddFoundFace(face, true);
    return face;
}

// Part of the loop runs along a face's outer loop, the rest (one run of new edges) crosses the
// face: the face is cut along that run.
CFace* CFaceFinder::SplitFaceByWalk()
{
    const size_t count = m_walk.size();
    size_t first = count;
    for (size_t i = 0; i < count; ++i) {
        // The run of new edges starts at the first node without a left face whose predecessor has
        // one. With left faces [A, A, -, -, A] it starts at index 2.
        if (!m_walk[i].left && m_walk[(i + count - 1) % count].left) {
            first = i;
            break;
        }
    }
    if (first == count)
        return nullptr;
    CEdgeUse* used = m_walk[(first + count - 1) % count].left;
    CFace* face = FaceOfUse(used);
    CLoop* loop = used->GetLoop();
    // Only a face whose outer loop carries the walk is cut.
    if (!face || loop != face->GetOuterLoop())
        return nullptr;
    std::vector<CEdge*> run;
    size_t i = first;
    // The size bound keeps the index from running round forever; CloseWalk only calls here when
    // some node has a left face.
    for (; !m_walk[i].left && run.size() < count; i = (i + 1) % count)
        run.push_back(m_walk[i].edge);
    // The walk's other nodes run along the same loop, and the run is the only one.
    for (size_t k = 0; k < count - run.size(); ++k, i = (i + 1) % count) {
        const WalkNode& node = m_walk[i];
        if (!node.left || node.left->GetLoop() != loop)
            return nullptr;
    }
    CVertex* runEnd = m_walk[(first + run.size() - 1) % count].End();
    // Both ends of the run must touch the face.
    if (!m_walk[first].Start()->TouchesFace(face) || !runEnd->TouchesFace(face))
        return nullptr;
    CFace* part = face->SplitAlong(static_cast<int>(run.size()), run.data(), loop);
    if (!part)
        return nullptr;
    AddToComponent(part);
    // The flag stays cleared for this finder until SetNestNewFaces is called, so later found faces
    // are not nested.
    m_nestNewFaces = false;
    AddFoundFace(part, false);
    return part;
}

void CFaceFinder::ReverseWalk()
{
    // Reversing the order and the direction of every node puts each node's left and right faces on
    // the other side.
    std::reverse(m_walk.begin(), m_walk.end());
    for (WalkNode& node : m_walk) {
        node.reversed = !node.reversed;
        std::swap(node.left, node.right);
    }
    std::swap(m_leftCount, m_rightCount);
    m_turningSum = -m_turningSum;
}

CFace* CFaceFinder::CreateFace(const CPlane3d& plane)
{
    if (m_walk.size() < 3)
        return nullptr;
    std::vector<CEdge*> edges;
    edges.reserve(m_walk.size());
    for (const WalkNode& node : m_walk)
        edges.push_back(node.edge);
    // The loop's edges follow the walk's order.
    auto* loop = new CLoop(static_cast<int>(edges.size()), edges.data(), plane.GetNormal());
    loop->UpdateConvexity(plane.GetNormal(), true);
    // The loop is made counter-clockwise about the normal before it is marked as outer.
    if (!loop->IsCounterClockwise(plane.GetNormal()))
        loop->Reverse();
    loop->SetOuter(true);
    auto* face = new CFace(plane, loop);
    face->FitPlaneToOuterLoop(nullptr, true);
    AddToComponent(face);
    // Only in component mode: if spike removal fails, the new face is erased and no face is
    // returned.
    if (m_foldedClosure && !m_faces) {
        if (!face->RemoveSpikes(m_component)) {
            RemoveFromComponent(face);
            face->Erase();
            return nullptr;
        }
    }
    OrientNewFace(face);
    return face;
}

void CFaceFinder::AddToComponent(CFace* face)
{
    if (m_faces)
        return;
    // The start edge's component is used, else the finder's own.
    if (IComponent* component = AsComponent(ComponentOf(m_startEdge)))
        component->AddEntity(face);
}

void CFaceFinder::RemoveFromComponent(CFace* face)
{
    if (m_faces)
        return;
    if (IComponent* component = AsComponent(face->GetParent()))
        component->RemoveEntity(face);
}

CEntity* CFaceFinder::ComponentOf(const CEdge* edge) const
{
    if (CEntity* parent = edge ? edge->GetParent() : nullptr; AsComponent(parent))
        return parent;
    return m_component;
}

void CFaceFinder::AddFoundFace(CFace* face, bool isNew)
{
    // With nestedOnly, a new face that no face received as a hole is erased. Faces from splits,
    // and faces added while nesting is off, are always kept.
    if (m_nestNewFaces) {
        int nested = 0;
        if (m_faces) {
            nested = NestFace(face, m_faces);
        } else if (IComponent* component = AsComponent(ComponentOf(m_startEdge))) {
            // The unique_ptr deletes the iterator whatever NestFace does.
            std::unique_ptr<IEntityIterator> all(component->GetEntities().CreateIterator());
            nested = NestFace(face, all.get());
        }
        if (isNew && nested == 0 && m_nestedOnly) {
            RemoveFromComponent(face);
            face->Erase();
            return;
        }
    }
    m_found.push_back(face);
}

void CFaceFinder::OrientNewFace(CFace* face)
{
    struct Neighbour {
        CFace* face;
        bool coplanar;
        bool twoUses;
        bool sameDirection;
    };
    std::vector<Neighbour> neighbours;
    CLoop* outer = face->GetOuterLoop();
    if (!outer)
        return;
    for (CEdgeUse* use : outer->GetEdgeUses()) {
        CEdge* edge = use->GetEdge();
        // This is true when the edge has only this face and one other.
        const bool twoUses = edge->GetUseCount() == 2;
        for (CEdgeUse* other = use->GetPartner(); other && other != use; other = other->GetPartner()) {
            CFace* neighbour = FaceOfUse(other);
            if (!neighbour || neighbour == face)
                continue;
            // Uses of neighbouring faces that are oriented alike run opposite ways, so uses that
            // run the same way call for a flip.
            neighbours.push_back({neighbour, SamePlane(neighbour->GetPlane(), face->GetPlane()), twoUses,
                                  other->IsReversed() == use->IsReversed()});
        }
    }
    const CVector3d normal = face->GetPlane().GetNormal();
    // An isolated face in the ground plane that faces +z is turned over; other isolated faces keep
    // their orientation.
    if (neighbours.empty()) {
        const CPlane3d ground(0.0, 0.0, 1.0, 0.0);
        if (SamePlane(face->GetPlane(), ground) && normal.IsEqual(CVector3d(0.0, 0.0, 1.0), kGeomTolerance))
            face->Reverse();
        return;
    }
    // The first coplanar neighbour decides; failing that, the first neighbour on a two-use edge;
    // failing that, the neighbours' summed normals.
    for (const Neighbour& neighbour : neighbours) {
        if (!neighbour.coplanar)
            continue;
        if (!normal.IsEqual(neighbour.face->GetPlane().GetNormal(), kGeomTolerance))
            face->Reverse();
        return;
    }
    for (const Neighbour& neighbour : neighbours) {
        if (!neighbour.twoUses)
            continue;
        const CVector3d other = neighbour.face->GetPlane().GetNormal();
        if (normal.IsEqual(other, kGeomTolerance))
            return;
        if (normal.IsEqual(other * -1.0, kGeomTolerance) || neighbour.sameDirection)
            face->Reverse();
        return;
    }
    CVector3d mean;
    for (const Neighbour& neighbour : neighbours)
        mean += neighbour.face->GetPlane().GetNormal();
    if (mean.Dot(normal) < 0.0)
        face->Reverse();
}

int CFaceFinder::NestFace(CFace* face, IEntityIterator* faces)
{
    if (!face || !faces || !face->GetOuterLoop())
        return 0;
    std::vector<CFace*> inner;
    std::vector<CFace*> outer;
    CFacePointClassifier self(face);
    const CBoundingBox3d bounds = face->GetCachedBounds();
    faces->Reset();
    CEntity* entity = nullptr;
    while (faces->Next(entity)) {
        CFace* other = As<CFace>(entity);
        // Faces with no outer loop, or with an empty one, are skipped.
        if (!other || other == face || !other->GetOuterLoop() || other->GetOuterLoop()->GetEdgeUseCount() == 0)
            continue;
        if (!bounds.IntersectsWithin(other->GetCachedBounds(), kGeomTolerance))
            continue;
        // A candidate must be coplanar with the face and share no edge with it.
        if (!SamePlane(other->GetPlane(), face->GetPlane()) || face->FindSharedEdge(other))
            continue;
        CFacePointClassifier theirs(other);
        int relation = self.ClassifyFace(theirs, false);
        // Touching or overlapping results are classified a second time with the flag set.
        if (relation == CFacePointClassifier::kTouching || relation == CFacePointClassifier::kOverlapping)
            relation = self.ClassifyFace(theirs, true);
        // A face inside is turned to match and becomes a hole candidate; for a face around it,
        // this face becomes a candidate hole.
        if (relation == CFacePointClassifier::kOtherInside) {
            if (other->GetPlane().GetNormal().Dot(face->GetPlane().GetNormal()) < 0.0)
                other->Reverse();
            inner.push_back(other);
        } else if (relation == CFacePointClassifier::kInsideOther) {
            outer.push_back(other);
        }
    }
    // The face takes its orientation from the first face found around it.
    if (!outer.empty() && outer.front()->GetPlane().GetNormal().Dot(face->GetPlane().GetNormal()) < 0.0)
        face->Reverse();

    // Keep only the immediate neighbours: no inner face inside another inner face, no outer face
    // around another outer face.
    auto inside = [](CFace* a, CFace* b) {
        return CFacePointClassifier(b).ClassifyFace(CFacePointClassifier(a), true) ==
               CFacePointClassifier::kOtherInside;
    };
    if (inner.size() >= 2) {
        std::vector<CFace*> kept;
        for (CFace* a : inner) {
            // If inner face A contains inner face B, B is dropped, and only A becomes a hole.
            const bool nested = std::any_of(inner.begin(), inner.end(), [&](CFace* b) { return b != a && inside(a, b); });
            if (!nested)
                kept.push_back(a);
        }
        inner.swap(kept);
    }
    if (outer.size() >= 2) {
        std::vector<CFace*> kept;
        for (CFace* a : outer) {
            // Only the tightest faces around are kept.
            const bool around = std::any_of(outer.begin(), outer.end(), [&](CFace* b) { return b != a && inside(b, a); });
            if (!around)
                kept.push_back(a);
        }
        outer.swap(kept);
    }

    int holesAdded = 0;
    for (CFace* other : inner) {
        if (face->AddLoop(other->GetOuterLoop()))
            ++holesAdded;
    }
    int received = 0;
    for (CFace* other : outer) {
        // Adding holes changes the face's loops, so the classifier is rebuilt on each pass.
        self.SetFace(face);
        self.SetupFrame();
        self.Rebuild();
        const CFacePointClassifier theirs(other);
        bool skipped = false;
        std::vector<CLoop*> holes;
        // The holes are collected first because RemoveLoop changes the loop indices.
        for (int i = 1; i < other->GetLoopCount(); ++i)
            holes.push_back(other->GetLoop(i));
        for (CLoop* hole : holes) {
            const int where = self.ClassifyLoopOf(theirs, hole, false);
            // If one of the other face's holes surrounds this face, the face lies in that hole,
            // and the other face does not receive it.
            if (where == CFacePointClassifier::kLoopSurrounds) {
                skipped = true;
                break;
            }
            if (where != CFacePointClassifier::kLoopInside)
                continue;
            // A hole inside this face moves to it unless FindFaceCoveringLoop finds a face; in
            // both cases it leaves the other face.
            if (!hole->FindFaceCoveringLoop() && face->AddLoop(hole))
                ++holesAdded;
            other->RemoveLoop(hole, true);
        }
        if (skipped)
            continue;
        if (other->AddLoop(face->GetOuterLoop()))
            ++received;
    }
    // HealLoops runs only when more than one hole was added.
    if (holesAdded > 1)
        face->HealLoops();
    return received;
}
