#include "topology/AverageNormalCache.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <functional>

#include "database/EntityContainer.h"
#include "support/ParallelChunks.h"
#include "topology/Edge.h"
#include "topology/EdgeUse.h"
#include "topology/Face.h"
#include "topology/Loop.h"
#include "topology/Vertex.h"

using orbisk::geometry::CPlane3d;
using orbisk::geometry::CPoint3d;

namespace {

// Entities a thread is worth starting for.
constexpr size_t kResetChunkEntities = 8192;
constexpr size_t kFanChunkEntities = 4096;
constexpr size_t kFanChunkFaces = 1024;

class CUseVisitor : public CEdgeUseProc {
public:
    explicit CUseVisitor(std::function<void(CEdgeUse*)> visit) : m_visit(std::move(visit)) {}
    bool Visit(CEdgeUse* use) override
    {
        m_visit(use);
        return true;
    }

private:
    std::function<void(CEdgeUse*)> m_visit;
};

void ForEachUse(const CFace& face, const std::function<void(CEdgeUse*)>& visit)
{
    CUseVisitor visitor(visit);
    for (int i = 0; i < face.GetLoopCount(); ++i) {
        if (CLoop* loop = face.GetLoop(i))
            loop->ForEachEdgeUse(visitor);
    }
}

bool StartsAt(const CEdgeUse* use, const CVertex* vertex)
{
    return use && use->GetStartVertex() == vertex;
}

// A hard edge ends a fan: a border, an edge of more than two faces, or an edge not smooth.
bool CrossesSmoothly(const CEdgeUse* use)
{
    if (!use)
        return false;
    const CEdgeUse* partner = use->GetPartner();
    if (!partner || partner == use || partner->GetPartner() != use)
        return false;
    return use->GetEdge() && use->GetEdge()->IsSmooth();
}

CPoint3d StartOf(const CEdgeUse& use)
{
    const CVertex* v = use.GetStartVertex();
    return v ? v->GetPosition() : CPoint3d();
}

CPoint3d EndOf(const CEdgeUse& use)
{
    const CVertex* v = use.GetEndVertex();
    return v ? v->GetPosition() : CPoint3d();
}

bool NearlyEqual(const CAverageNormalCache::CVector3d& a, const CAverageNormalCache::CUnitVector3d& b)
{
    constexpr double kTolerance = 1e-6;
    return std::fabs(a.x - b.x) <= kTolerance && std::fabs(a.y - b.y) <= kTolerance &&
           std::fabs(a.z - b.z) <= kTolerance;
}

}  // namespace

void CAverageNormalCache::Compute(IEntityContainer& entities)
{
    if (m_valid)
        return;
    m_normals.clear();
    if (ResetSmoothing(entities))
        ComputeFans(entities);
    // The list grew by doubling while the fans were walked, and is kept while the faces are drawn:
    // a smooth terrain's would hold nearly twice its normals.
    if (m_normals.capacity() - m_normals.size() > m_normals.size() / 8)
        m_normals.shrink_to_fit();
    if (!m_hold)
        m_valid = true;
}

void CAverageNormalCache::ComputeFans(IEntityContainer& entities)
{
    // The fans are walked and weighed side by side, reading the model only; each is weighed once,
    // from the use of it at the lowest address, which every walk of a fan finds alike. The
    // indices are then given in order, the fans walked again from those uses (the walk is cheap
    // beside the weighing, and keeping every fan's uses would cost more), so that they do not
    // depend on which thread came first. A walk cut short at its step limit may not see that
    // use: it is done in order at the end.
    //
    // The smooth faces are gathered first: a model may keep its faces together among its edges,
    // and runs of entities would leave most threads without a fan to weigh.
    const auto count = static_cast<size_t>(std::max(entities.GetCount(), 0));
    std::vector<std::vector<CFace*>> smoothFaces(
        static_cast<size_t>(orbisk::utils::ChunkCount(count, kFanChunkEntities)));
    orbisk::utils::ForEachChunk(count, kFanChunkEntities, [&](int chunk, size_t begin, size_t end) {
        std::vector<CFace*>& out = smoothFaces[static_cast<size_t>(chunk)];
        for (size_t i = begin; i < end; ++i) {
            auto* face = As<CFace>(entities.GetAt(static_cast<int>(i)));
            if (!face)
                continue;
            bool smooth = false;
            ForEachUse(*face, [&](CEdgeUse* use) {
                smooth = smooth || (use->GetEdge() && use->GetEdge()->IsSmooth());
            });
            if (smooth)
                out.push_back(face);
        }
    });
    // Where each run's faces begin among all of them; the runs are read in place, not joined.
    std::vector<size_t> firsts{0};
    for (const std::vector<CFace*>& run : smoothFaces)
        firsts.push_back(firsts.back() + run.size());
    const size_t faceCount = firsts.back();
    auto forEachFace = [&](size_t begin, size_t end, const std::function<void(CFace&)>& visit) {
        size_t run =
            static_cast<size_t>(std::upper_bound(firsts.begin(), firsts.end(), begin) - firsts.begin()) - 1;
        for (size_t i = begin; i < end; ++i) {
            while (i >= firsts[run + 1])
                ++run;
            visit(*smoothFaces[run][i - firsts[run]]);
        }
    };

    struct ChunkFans {
        std::vector<std::pair<CEdgeUse*, FanMean>> fans;
        std::vector<CEdgeUse*> cutShort;
    };
    const CTransform3d identity;
    std::vector<ChunkFans> chunks(static_cast<size_t>(orbisk::utils::ChunkCount(faceCount, kFanChunkFaces)));
    orbisk::utils::ForEachChunk(faceCount, kFanChunkFaces, [&](int chunk, size_t begin, size_t end) {
        ChunkFans& out = chunks[static_cast<size_t>(chunk)];
        // A smooth mesh's faces own about one fan in two; room no fan uses is never touched.
        out.fans.reserve(end - begin);
        Fan fan;
        forEachFace(begin, end, [&](CFace& face) {
            ForEachUse(face, [&](CEdgeUse* use) {
                const int result = CollectFan(use, fan);
                if (fan.size() + 2 >= kMaxFanSteps) {
                    out.cutShort.push_back(use);
                    return;
                }
                const auto lowest =
                    std::min_element(fan.begin(), fan.end(), [](const FanPair& a, const FanPair& b) {
                        return std::less<const CEdgeUse*>()(a.first, b.first);
                    });
                if (lowest->first != use)
                    return;
                const FanMean mean = MeanOfFan(fan, result, identity);
                if (mean.valid)
                    out.fans.emplace_back(use, mean);
            });
        });
    });
    size_t fans = 0;
    for (const ChunkFans& chunk : chunks)
        fans += chunk.fans.size();
    m_normals.reserve(fans);
    Fan fan;
    for (const ChunkFans& chunk : chunks) {
        for (const auto& [use, mean] : chunk.fans) {
            CollectFan(use, fan);
            ApplyFanMean(fan, mean);
        }
    }
    for (const ChunkFans& chunk : chunks) {
        for (CEdgeUse* use : chunk.cutShort) {
            if (use->GetNormalIndex() != 0)
                continue;
            const int result = CollectFan(use, fan);
            ProcessFan(fan, result, identity);
        }
    }
}

void CAverageNormalCache::Invalidate()
{
    m_valid = false;
    m_normals.clear();
}

void CAverageNormalCache::SetHold(bool hold)
{
    m_hold = hold;
    Invalidate();
}

CAverageNormalCache::CUnitVector3d CAverageNormalCache::GetNormal(int index) const
{
    if (index < 0 || index >= GetCount())
        return CUnitVector3d();
    return m_normals[static_cast<size_t>(index)];
}

CAverageNormalCache::CVector3d CAverageNormalCache::GetUseNormal(const CEdgeUse& use) const
{
    const CFace* face = FaceOfUse(&use);
    const CVector3d faceNormal = face ? face->GetPlane().GetNormal() : CVector3d(0.0, 0.0, 1.0);
    const int32_t k = use.GetNormalIndex();
    if (k <= 0 || k > GetCount())
        return faceNormal;
    const CUnitVector3d& m = m_normals[static_cast<size_t>(k - 1)];
    const CVector3d mean(m.x, m.y, m.z);
    return mean.Dot(faceNormal) < 0.0 ? -mean : mean;
}

bool CAverageNormalCache::ResetSmoothing(IEntityContainer& entities)
{
    // Each face writes only to itself and its own uses: runs of entities are done side by side.
    const auto count = static_cast<size_t>(std::max(entities.GetCount(), 0));
    std::atomic<bool> smooth = false;
    orbisk::utils::ForEachChunk(count, kResetChunkEntities, [&](int, size_t begin, size_t end) {
        bool found = false;
        for (size_t i = begin; i < end; ++i) {
            CEntity* entity = entities.GetAt(static_cast<int>(i));
            if (auto* face = As<CFace>(entity)) {
                face->SetHasAveragedNormals(false);
                ForEachUse(*face, [](CEdgeUse* use) { use->SetNormalIndex(0); });
            } else if (auto* edge = As<CEdge>(entity); edge && edge->IsSmooth()) {
                found = true;
            }
        }
        if (found)
            smooth = true;
    });
    return smooth;
}

void CAverageNormalCache::ProcessFace(CFace& face, const CTransform3d& transform)
{
    std::vector<CEdgeUse*> uses;
    ForEachUse(face, [&](CEdgeUse* use) { uses.push_back(use); });
    for (CEdgeUse* use : uses) {
        if (use->GetNormalIndex() != 0)
            continue;
        Fan fan;
        const int result = CollectFan(use, fan);
        ProcessFan(fan, result, transform);
    }
}

int CAverageNormalCache::CollectFan(CEdgeUse* first, Fan& fan)
{
    fan.clear();
    fan.emplace_back(first, true);
    const CVertex* apex = first->GetStartVertex();
    int steps = 0;
    int result = 0;

    for (;; ++steps) {
        if (steps >= kMaxFanSteps)
            break;
        auto [u, o] = fan.back();
        CEdgeUse* crossing = o ? u->GetPrevious() : u;
        if (!CrossesSmoothly(crossing)) {
            ++result;
            break;
        }
        CEdgeUse* next = o ? u->GetPrevious()->GetPartner() : u->GetPartner();
        bool nextOriented = true;
        if (!StartsAt(next, apex)) {
            next = next->GetNext();
            nextOriented = false;
        }
        if (!next)
            break;
        if (next == first && nextOriented)
            return 0;
        fan.emplace_back(next, nextOriented);
    }

    std::reverse(fan.begin(), fan.end());
    FanPair current(first, true);
    for (;; ++steps) {
        if (steps >= kMaxFanSteps)
            break;
        auto [u, o] = current;
        CEdgeUse* crossing = o ? u : u->GetPrevious();
        if (!CrossesSmoothly(crossing)) {
            ++result;
            break;
        }
        CEdgeUse* next = o ? u->GetPartner() : u->GetPrevious()->GetPartner();
        // The neighbour's use at the vertex is the next one of its loop when it runs like ours.
        const bool nextOriented = !StartsAt(next, apex);
        if (nextOriented)
            next = next->GetNext();
        if (!next)
            break;
        current = FanPair(next, nextOriented);
        fan.push_back(current);
    }
    std::reverse(fan.begin(), fan.end());
    return result;
}

void CAverageNormalCache::ProcessFan(const Fan& fan, int result, const CTransform3d& transform)
{
    const FanMean mean = MeanOfFan(fan, result, transform);
    if (mean.valid)
        ApplyFanMean(fan, mean);
}

CAverageNormalCache::FanMean CAverageNormalCache::MeanOfFan(const Fan& fan, int result,
                                                            const CTransform3d& transform)
{
    FanMean outcome;
    const size_t n = fan.size();
    if (n == 0)
        return outcome;
    const bool halfWeights = result == 1;
    bool apexCandidate = result == 0 && n >= 6;

    // Each face's normal on the fan's side; asked again for the apex test rather than kept, as
    // fans are weighed by the hundred thousand on several threads at once.
    auto normalOf = [&](const FanPair& pair) {
        CPlane3d plane = FaceOfUse(pair.first)->GetPlane();
        transform.TransformPlane(plane);
        return pair.second ? plane.GetNormal() : -plane.GetNormal();
    };
    CVector3d sum(0.0, 0.0, 0.0);
    double total = 0.0;
    double firstWeight = 0.0;
    for (size_t i = 0; i < n; ++i) {
        const auto& [use, oriented] = fan[i];
        const CFace* face = FaceOfUse(use);
        if (!face)
            return outcome;
        const CVector3d normal = normalOf(fan[i]);
        double weight = GetCornerAngle(*use, oriented, transform);
        if (i == 0)
            firstWeight = weight;
        if (face->GetEdgeUseCount() != 3 || std::fabs(weight - firstWeight) >= 0.001)
            apexCandidate = false;
        if (halfWeights && (i == 0 || i == n - 1))
            weight *= 0.5;
        sum = sum + normal * weight;
        total += weight;
    }
    if (total <= 0.0)
        return outcome;
    const CUnitVector3d mean(sum / total);
    const CVector3d meanVector(mean.x, mean.y, mean.z);
    if (!meanVector.IsNonZero())
        return outcome;

    constexpr double kApexAngle = 0.39269908169872414;
    if (apexCandidate) {
        for (const FanPair& pair : fan) {
            if (std::acos(std::clamp(meanVector.Dot(normalOf(pair)), -1.0, 1.0)) < kApexAngle) {
                apexCandidate = false;
                break;
            }
        }
    }
    outcome.valid = true;
    outcome.apex = apexCandidate;
    outcome.mean = mean;
    return outcome;
}

void CAverageNormalCache::ApplyFanMean(const Fan& fan, const FanMean& mean)
{
    int32_t index = 0;
    for (const auto& [use, oriented] : fan) {
        CFace* face = FaceOfUse(use);
        const CVector3d own = face->GetPlane().GetNormal();
        if (NearlyEqual(own, mean.mean) || NearlyEqual(-own, mean.mean)) {
            use->SetNormalIndex(-1);
            continue;
        }
        face->SetHasAveragedNormals(true);
        if (mean.apex) {
            use->SetNormalIndex(-1);
            continue;
        }
        if (index == 0) {
            m_normals.push_back(mean.mean);
            index = static_cast<int32_t>(m_normals.size());
        }
        use->SetNormalIndex(index);
    }
}

double CAverageNormalCache::GetCornerAngle(const CEdgeUse& use, bool /*oriented*/,
                                           const CTransform3d& transform)
{
    const CFace* face = FaceOfUse(&use);
    const CEdgeUse* previous = use.GetPrevious();
    if (!face || !previous)
        return 0.0;
    CVector3d a = EndOf(use) - StartOf(use);
    CVector3d b = StartOf(*previous) - EndOf(*previous);
    transform.TransformVector(a);
    transform.TransformVector(b);
    CPlane3d plane = face->GetPlane();
    transform.TransformPlane(plane);
    // Measured about the face's own normal whatever its orientation in the fan: about the
    // reversed one, a reversed face would weigh in with its exterior angle.
    return plane.GetNormal().AngleAbout(a, b);
}
