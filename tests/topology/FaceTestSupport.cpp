/*
 * Builds the fixtures of the face tests: faces and hole loops made of new polygon edges on given
 * outlines, materials, and archive helpers that read one record with given objects mapped in, or
 * report why a read failed. The opening doubles hand each caller a fresh enumerator over a copy of
 * a scripted list of loops, walked with a cursor. The box picker answers point, segment and box
 * tests against one bounding box and gives aperture corners around its ray. SetWriterVersion and
 * the destructor share the current file version, so a version set in one test is put back to the
 * default when the fixture ends.
 */
#include "tests/topology/FaceTestSupport.h"
#include "tests/support/VersionMaps.h"

#include <cmath>

#include "database/ArchiveSchema.h"
#include "database/Material.h"
#include "database/UndoManager.h"
#include "database/VersionInfo.h"
#include "database/VersionMap.h"
#include "topology/Edge.h"
#include "topology/Loop.h"
#include "topology/Vertex.h"

namespace {

// Holds its own copy of the loops, so the pointers that Next and GetAt hand out stay valid for the
// enumerator's life, whatever later happens to the factory's list.
class TestOpeningEnumerator : public CEnumOpeningLoop {
public:
    explicit TestOpeningEnumerator(std::vector<TestOpeningLoop> loops) : m_loops(std::move(loops)) {}
    void Reset() override { m_cursor = 0; }
    // Hands out loops in order from the cursor. Past the last one it sets loop to null and returns
    // false, and only Reset starts the walk again. With two loops the calls give the first, the
    // second, then false.
    bool Next(IOpeningLoop*& loop) override
    {
        if (m_cursor >= m_loops.size()) {
            loop = nullptr;
            return false;
        }
        loop = &m_loops[m_cursor++];
        return true;
    }
    int GetCount() const override { return static_cast<int>(m_loops.size()); }
    // Counts one vertex per edge use of each perimeter loop, so two square openings give 8.
    int GetVertexCount() const override
    {
        int count = 0;
        for (const auto& loop : m_loops)
            count += loop.GetPerimeterLoop()->GetEdgeUseCount();
        return count;
    }
    // index must lie in [0, GetCount()). The const_cast is needed because the interface hands out
    // a mutable pointer from a const method.
    IOpeningLoop* GetAt(int index) const override { return const_cast<TestOpeningLoop*>(&m_loops[index]); }

private:
    std::vector<TestOpeningLoop> m_loops;
    size_t m_cursor = 0;
};

}  // namespace

// Applies the extra transformation on top of the opening's own placement when one is given. The
// area always comes back negative, whatever the loop's orientation: an area of 2 gives -2.
double TestOpeningLoop::GetArea(const orbisk::geometry::CTransform3d* extra) const
{
    const orbisk::geometry::CTransform3d placed = extra ? *extra * m_placement : m_placement;
    return -std::abs(m_loop->GetArea(m_normal, &placed));
}

CEnumOpeningLoop* TestOpeningFactory::CreateOpeningEnumerator(CEntity*, IModelView*)
{
    // Counts each enumerator made, so a test can see how often a face asked for its openings. The
    // enumerator is not kept here.
    ++created;
    return new TestOpeningEnumerator(openings);
}

int BoxPickHelper::PickSegment(const CPoint3d& start, const CPoint3d& end)
{
    return volume.IntersectsSegment(start, end) ? 1 : 0;
}

bool BoxPickHelper::TestBox(const orbisk::geometry::CBoundingBox3d& box)
{
    return volume.Intersects(box);
}

int BoxPickHelper::PickPoint(const CPoint3d& point)
{
    // Counts every point test, hit or not, so a test can check how many points a face tried.
    ++pointTests;
    return volume.Contains(point) ? 1 : 0;
}

void BoxPickHelper::GetApertureCorners(CPoint3d (&out)[4])
{
    // The aperture lies across the ray at its origin; its rows run along x, its columns along y
    // when the ray runs along z.
    orbisk::geometry::CUnitVector3d across;
    orbisk::geometry::CUnitVector3d up;
    // Both axes are perpendicular to the ray. Each corner lies at ±h along each axis from the
    // ray's origin.
    ray.direction.GetArbitraryAxes(across, up);
    const double h = apertureHalfWidth;
    const CPoint3d& o = ray.origin;
    auto at = [&](double s, double t) { return o + CVector3d(across) * s + CVector3d(up) * t; };
    // With h = 0.5, out[0] is origin - 0.5·across + 0.5·up, and out[3] is the opposite corner.
    out[0] = at(-h, h);
    out[1] = at(h, h);
    out[2] = at(-h, -h);
    out[3] = at(h, -h);
}

FaceTest::~FaceTest()
{
    // Puts back a default-constructed version, so a version set by SetWriterVersion does not carry
    // into the next test.
    CurrentFileVersion().Copy(CVersionInfo());
}

CFace* FaceTest::NewFace(const std::vector<CPoint3d>& outline)
{
    // outline must not be empty. The plane passes through its first point with normal +z whatever
    // the outline, so the outline should lie at one z.
    std::vector<CEdge*> edges = NewPolygon(outline);
    return new CFace(static_cast<int>(edges.size()), edges.data(),
                     CPlane3d(outline[0], orbisk::geometry::CUnitVector3d::ZAxis()));
}

std::vector<CPoint3d> FaceTest::Square(const CPoint3d& corner, double side)
{
    // The corners run counter-clockwise seen from +z. Corner (0, 0, 0) with side 2 gives (0,0,0),
    // (2,0,0), (2,2,0), (0,2,0).
    return {corner, corner + CVector3d(side, 0, 0), corner + CVector3d(side, side, 0),
            corner + CVector3d(0, side, 0)};
}

CFace* FaceTest::NewSquareFace(const CPoint3d& corner, double side)
{
    return NewFace(Square(corner, side));
}

CLoop* FaceTest::AddHole(CFace* face, const std::vector<CPoint3d>& outline)
{
    std::vector<CEdge*> edges = NewPolygon(outline);
    // The hole takes the face's normal and is added to the face; the returned pointer is the loop
    // now inside it.
    auto* hole = new CLoop(static_cast<int>(edges.size()), edges.data(), face->GetPlane().GetNormal());
    face->AddLoop(hole);
    return hole;
}

CMaterial* FaceTest::NewMaterial(bool transparent)
{
    auto* material = new CMaterial;
    // Only a transparent material gets transparency switched on, at 0.5. Otherwise the material
    // keeps its defaults.
    if (transparent) {
        material->SetUseTransparency(true);
        material->SetTransparency(0.5);
    }
    return material;
}

void FaceTest::UseSchemas(const FaceRecords& records)
{
    InstallVersionMap(records.GetVersionMap(), ModelFileWriter::VersionMap{{"CMaterial", 7}});
}

CObject* FaceTest::ReadWithStandIns(const Bytes& bytes, std::initializer_list<const CObject*> standIns)
{
    CObject* object = nullptr;
    // finished is set only once the callback gets past ReadObject, so a read that stops earlier
    // yields null rather than a half-read object.
    bool finished = false;
    ReadExpectingAll(bytes, [&](CArchive& ar) {
        FaceRecords::MapStandIns(ar, standIns);
        object = ar.ReadObject(nullptr);
        finished = true;
    });
    return finished ? object : nullptr;
}

int FaceTest::FailureWithStandIns(const Bytes& bytes, std::initializer_list<const CObject*> standIns)
{
    CSuspendUndo unrecorded;
    return ArchiveCause([&] {
        ReadFrom(bytes, [&](CArchive& ar) {
            FaceRecords::MapStandIns(ar, standIns);
            CObject* object = ar.ReadObject(nullptr);
            // An entity that was read is erased at once; only the failure cause is returned.
            if (auto* entity = dynamic_cast<CEntity*>(object))
                entity->Erase();
        });
    });
}

TopologyRecords::LoopRecord& FaceTest::SquareLoopRecord(TopologyRecords& records, double offset)
{
    // The corners of a unit square shifted by offset along x, counter-clockwise. Each vertex
    // record is made once and shared by the two edges that meet there.
    const CPoint3d corners[] = {{offset, 0, 0}, {offset + 1, 0, 0}, {offset + 1, 1, 0}, {offset, 1, 0}};
    TopologyRecords::VertexRecord* vertices[4];
    for (int i = 0; i < 4; ++i)
        vertices[i] = &records.Vertex(corners[i]);
    auto& loop = records.Loop();
    loop.convex = false;
    for (int i = 0; i < 4; ++i) {
        // Edge i runs from vertex i to vertex (i + 1) % 4, so edge 3 closes the loop back at
        // vertex 0.
        auto& edge = records.Edge(*vertices[i], *vertices[(i + 1) % 4]);
        loop.uses.push_back(&records.EdgeUse(edge, false, loop));
    }
    return loop;
}

void FaceTest::SetWriterVersion(int major, int minor)
{
    // The patch number is always 0. The destructor restores the default.
    CurrentFileVersion().Copy(CVersionInfo(major, minor, 0));
}
