/*
 * Collects one line of text for each broken link in a component's faces, loops, edge uses, edges
 * and vertices, and keeps going after a problem instead of stopping at the first. A
 * ConsistencyCheck gathers the component's edges and faces up front, and Run then walks them in a
 * fixed order. The sets of loops, uses and vertices filled by the earlier passes are what the
 * later passes test against. FindTopologyProblems returns the lines, and ExpectConsistentTopology
 * turns each one into a test failure.
 */
#include "tests/topology/TopologyConsistency.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <sstream>

#include "components/Component.h"
#include "topology/Edge.h"
#include "topology/EdgeUse.h"
#include "topology/Face.h"
#include "topology/Loop.h"
#include "topology/Vertex.h"

namespace {

// Longer than any ring a test builds: a walk that gets this far has gone astray.
constexpr int kRingBound = 100000;

class ConsistencyCheck {
public:
    // Only edges and faces are taken from the entity list and any other kind of element is
    // skipped. Vertices are gathered later, from the ends of the edges.
    explicit ConsistencyCheck(const CComponent& component)
    {
        for (CDrawingElement* element : component.GetEntityList()) {
            if (auto* edge = dynamic_cast<CEdge*>(element))
                m_edges.insert(edge);
            else if (auto* face = dynamic_cast<CFace*>(element))
                m_faces.insert(face);
        }
    }

    // The order is needed: faces go first so that every loop use is in m_uses before CheckEdge
    // tests partner rings against it. Edges come before vertices because CheckEdge fills
    // m_vertices. The partner counts are only complete once every edge has been walked.
    std::vector<std::string> Run()
    {
        for (const CFace* face : m_faces)
            CheckFace(face);
        for (const CEdge* edge : m_edges)
            CheckEdge(edge);
        for (const CVertex* vertex : m_vertices)
            CheckVertex(vertex);
        CheckEveryUsePartnered();
        return m_problems;
    }

private:
    template <class... Parts>
    void Problem(const Parts&... parts)
    {
        // The fold expression streams each part in turn, so pointers print as addresses;
        // Problem("face ", face, " has no loops") gives one line naming that face's address.
        std::ostringstream line;
        (line << ... << parts);
        m_problems.push_back(line.str());
    }

    void CheckFace(const CFace* face)
    {
        if (face->GetLoopCount() == 0)
            Problem("face ", face, " has no loops");
        for (int i = 0; i < face->GetLoopCount(); ++i) {
            const CLoop* loop = face->GetLoop(i);
            if (!loop) {
                Problem("face ", face, " loop ", i, " is not a loop");
                continue;
            }
            // m_loops spans all faces, so a loop listed twice by one face or by two faces is
            // reported on its second sighting.
            if (!m_loops.insert(loop).second)
                Problem("loop ", loop, " is listed twice");
            if (loop->GetFace() != face)
                Problem("loop ", i, " of face ", face, " names another face");
            // Loop 0 must be the outer loop and every later loop must not be; each mismatch gives
            // one line.
            if (loop->IsOuter() != (i == 0))
                Problem("loop ", i, " of face ", face, (i == 0 ? " is not outer" : " is outer"));
            CheckRing(loop);
        }
    }

    void CheckRing(const CLoop* loop)
    {
        const CEdgeUse* first = loop->GetFirstEdgeUse();
        if (!first) {
            Problem("loop ", loop, " has no uses");
            return;
        }
        const CEdgeUse* use = first;
        // A use met a second time before the walk gets back to first is caught through m_uses; the
        // step count ends a walk that has gone on for kRingBound steps.
        for (int step = 0;; ++step) {
            if (step > kRingBound) {
                Problem("the ring of loop ", loop, " does not close");
                return;
            }
            // m_uses is shared by all rings, so a use already met here or in an earlier loop's
            // ring ends this walk.
            if (!m_uses.insert(use).second) {
                Problem("use ", use, " of loop ", loop, " is in another ring too");
                return;
            }
            const CEdgeUse* next = use->GetNext();
            if (use->GetLoop() != loop)
                Problem("use ", use, " does not name its loop ", loop);
            // Both neighbours' back links must point at this use; the walk stops here instead of
            // following a link that may lead out of the ring.
            if (!next || next->GetPrevious() != use || !use->GetPrevious() ||
                use->GetPrevious()->GetNext() != use) {
                Problem("the links around use ", use, " of loop ", loop, " do not agree");
                return;
            }
            if (!use->GetEdge())
                Problem("use ", use, " has no edge");
            else if (!m_edges.count(use->GetEdge()))
                Problem("the edge of use ", use, " is not in the component");
            // A null end vertex is reported even when the next use also starts at null.
            if (use->GetEndVertex() != next->GetStartVertex() || !use->GetEndVertex())
                Problem("use ", use, " of loop ", loop, " does not end where the next use starts");
            use = next;
            if (use == first)
                return;
        }
    }

    // Checks an edge's two ends and its partner ring, and records its vertices for CheckVertex.
    void CheckEdge(const CEdge* edge)
    {
        const CVertex* start = edge->GetStart();
        const CVertex* end = edge->GetEnd();
        if (!start || !end || start == end)
            Problem("edge ", edge, " does not join two vertices");
        for (const CVertex* vertex : {start, end}) {
            if (!vertex)
                continue;
            m_vertices.insert(vertex);
            if (!vertex->HasEdge(edge))
                Problem("vertex ", vertex, " does not list edge ", edge);
        }
        const CEdgeUse* first = edge->GetFirstUse();
        const CEdgeUse* use = first;
        // An edge with no first use skips the loop. The walk ends on a null partner or on reaching
        // first again. Each visit counts the use in m_partnered, so a use met in two rings, or
        // twice in one, ends up with a count of 2.
        for (int step = 0; use; ++step) {
            if (step > kRingBound) {
                Problem("the partner ring of edge ", edge, " does not close");
                return;
            }
            if (use->GetEdge() != edge)
                Problem("use ", use, " in the partner ring of edge ", edge, " names another edge");
            // m_uses is already complete here because Run checks every face before any edge.
            if (!m_uses.count(use))
                Problem("use ", use, " of edge ", edge, " is in no loop of a face in the component");
            ++m_partnered[use];
            use = use->GetPartner();
            if (use == first)
                break;
        }
    }

    // Only the first failing test for a listed edge is reported: an edge that does not end at the
    // vertex is not also checked for duplicates or membership.
    void CheckVertex(const CVertex* vertex)
    {
        std::set<const CEdge*> listed;
        for (int i = 0; i < vertex->GetEdgeCount(); ++i) {
            const CEdge* edge = vertex->GetEdge(i);
            if (!edge || !edge->UsesVertex(vertex))
                Problem("vertex ", vertex, " lists an edge that does not end there");
            else if (!listed.insert(edge).second)
                Problem("vertex ", vertex, " lists edge ", edge, " twice");
            else if (!m_edges.count(edge))
                Problem("vertex ", vertex, " lists edge ", edge, " that is not in the component");
        }
    }

    void CheckEveryUsePartnered()
    {
        for (const CEdgeUse* use : m_uses) {
            // count is used before operator[] so that a use met in no partner ring reads as 0
            // without adding it to the map; for example, a use seen in two rings gives times 2 and
            // is reported.
            const int times = m_partnered.count(use) ? m_partnered[use] : 0;
            if (times != 1)
                Problem("use ", use, " is in its edge's partner ring ", times, " times");
        }
    }

    std::set<const CEdge*> m_edges;
    std::set<const CFace*> m_faces;
    std::set<const CLoop*> m_loops;
    // Filled by CheckRing from every loop's ring and read by CheckEdge and CheckEveryUsePartnered.
    std::set<const CEdgeUse*> m_uses;
    std::set<const CVertex*> m_vertices;
    std::map<const CEdgeUse*, int> m_partnered;
    std::vector<std::string> m_problems;
};

}  // namespace

// A fresh check is built on every call, so no sets carry over from one component to the next.
std::vector<std::string> FindTopologyProblems(const CComponent& component)
{
    return ConsistencyCheck(component).Run();
}

void ExpectConsistentTopology(const CComponent& component)
{
    // ADD_FAILURE is non-fatal, so every problem is listed and the test goes on.
    for (const std::string& problem : FindTopologyProblems(component))
        ADD_FAILURE() << problem;
}
