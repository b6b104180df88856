// A face's texture coordinates: their record in every schema, the checks on the pair counts it
// holds, the inverse of a mapping, the texture staying in place on a face that moves, the check
// with its repair, and equal sides of one read kept once.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>

#include "database/ReadSession.h"
#include "database/Validity.h"
#include "platform/mfc/ArchiveException.h"
#include "support/NotificationCenter.h"
#include "support/Observer.h"
#include "tests/topology/FaceTestSupport.h"
#include "topology/FaceTextureCoords.h"
#include "topology/Loop.h"

namespace {

using orbisk::geometry::CPoint2d;
using orbisk::geometry::CTransform2d;
using orbisk::geometry::CTransform3d;
using orbisk::geometry::CUnitVector3d;

// Scales texture space by 2 and moves it by (1, 3).
const std::array<double, 9> kScaledAndMoved = {2, 0, 0, 0, 2, 0, 1, 3, 1};

// Copies the nine values in order into mapping.m, which must hold nine. kScaledAndMoved thus puts
// 2 at m[0] and m[4] and the move (1, 3) at m[6] and m[7].
CTransform2d MappingOf(const std::array<double, 9>& values)
{
    CTransform2d mapping;
    std::copy(values.begin(), values.end(), mapping.m);
    return mapping;
}

// Measures p from the world origin, not from a point of the plane, along two axes across the
// normal from GetArbitraryAxes. Equal normals therefore give comparable coordinates before and
// after a move.
CPoint2d PlaneCoordinates(const CPlane3d& plane, const CPoint3d& p)
{
    CUnitVector3d x;
    CUnitVector3d y;
    CUnitVector3d(plane.GetNormal()).GetArbitraryAxes(x, y);
    const CVector3d v = p - CPoint3d();
    return {v.Dot(x), v.Dot(y)};
}

// Where a point of the face lies in texture space.
CPoint2d TextureAt(const CFaceTextureMapping& side, const CPlane3d& plane, const CPoint3d& p)
{
    // Takes the point into the side's mapping plane, runs (u, v, 1) through the inverse mapping
    // and divides by the resulting q. With the identity as inverse, planar (3, 4) stays (3, 4).
    const CPoint2d planar = PlaneCoordinates(side.GetMappingPlane(plane), p);
    CPoint3d uvq(planar.x, planar.y, 1.0);
    side.inverseMapping.TransformPoint(uvq);
    return {uvq.x / uvq.z, uvq.y / uvq.z};
}

// Counts the change notices of one entity.
class ChangeNotices : public orbisk::utils::IObserver {
public:
    // Listens to every "EntityChanged" notice but counts only those whose payload is this entity.
    // The destructor unregisters it from all names, so a counter on the stack cleans up after
    // itself.
    explicit ChangeNotices(const CEntity* entity) : m_entity(entity)
    {
        orbisk::utils::CNotificationCenter::GetInstance().AddObserver("EntityChanged", this);
    }
    ~ChangeNotices() override
    {
        orbisk::utils::CNotificationCenter::GetInstance().RemoveObserverFromAll(this);
    }
    void OnNotification(const char*, void* payload) override
    {
        if (payload == m_entity)
            ++count;
    }
    int count = 0;

private:
    const CEntity* m_entity;
};

class FaceTextureCoordsTest : public FaceTest {
protected:
    CFaceTextureCoords* Read(FaceRecords& records, const FaceRecords::TextureCoordsRecord& record)
    {
        // The version map has to be installed before the archive is read back.
        UseSchemas(records);
        return ReadOne<CFaceTextureCoords>(records.Archive({&record}));
    }
};

// Table from the cases: schema 1 leaves the back unmapped with flags 0. Schemas 1 to 3 ignore the
// stored front flags (0) and derive 1, and give the back flags 1 once it is mapped. Schema 4 keeps
// the stored front flags 2 and back flags 0 even though the back is mapped. Reference pairs
// survive only from schema 3 on.
TEST_F(FaceTextureCoordsTest, EverySchemaReadsItsFieldsAndOlderOnesDeriveTheFlags)
{
    struct Case {
        int32_t schema;
        uint32_t storedFrontFlags;
        uint32_t frontFlags;
        uint32_t backFlags;
        bool backMapped;
        size_t frontPairs;
    };
    const Case cases[] = {
        {1, 0, 1, 0, false, 0},  // front mapping and projection only
        {2, 0, 1, 1, true, 0},   // the back side too
        {3, 0, 1, 1, true, 1},   // with the reference pairs; a mapping that is not the identity is mapped
        {4, 2, 2, 0, true, 1},   // the stored flags as they are
    };
    for (const Case& c : cases) {
        TopologyRecords topology;
        // Only the texture-coords schema changes between rounds; the record's fields are filled in
        // the same way each time.
        FaceRecords records(topology, {.faceTextureCoords = c.schema});
        auto& record = records.TextureCoords();
        record.front.mapping = kScaledAndMoved;
        record.front.projection = {0, 0, 1};
        record.front.pairs = {{0, 0, 1, 3}};
        record.front.flags = c.storedFrontFlags;
        record.back.mapping = kScaledAndMoved;
        record.back.projection = {1, 0, 0};

        const CFaceTextureCoords* coords = Read(records, record);

        ASSERT_NE(coords, nullptr) << "schema " << c.schema;
        const CFaceTextureMapping& front = coords->GetFrontSide();
        const CFaceTextureMapping& back = coords->GetBackSide();
        EXPECT_EQ(front.mapping.m[6], 1.0);
        EXPECT_EQ(front.projection.z, 1.0);
        EXPECT_EQ(front.flags, c.frontFlags) << "schema " << c.schema;
        EXPECT_EQ(back.flags, c.backFlags) << "schema " << c.schema;
        EXPECT_EQ(back.mapping.IsIdentity(), !c.backMapped) << "schema " << c.schema;
        EXPECT_EQ(back.projection.x, c.backMapped ? 1.0 : 0.0);
        EXPECT_EQ(front.referencePairs.size(), c.frontPairs);
        // The inverse of a scale by 2 scales by 0.5, so m[0] is 0.5 whatever the schema.
        EXPECT_NEAR(front.inverseMapping.m[0], 0.5, 1e-12) << "the inverse is recomputed";
    }
}

TEST_F(FaceTextureCoordsTest, APairCountTheRecordCannotHoldFailsBeforeAnythingIsReserved)
{
    struct Case {
        int32_t count;
        int cause;
    };
    // -1 fails as a generic exception. 0x7FFFFFFF and 3 both claim more pairs than the one that is
    // written, so both run into end of file.
    const Case cases[] = {
        {-1, CArchiveException::genericException},
        {0x7FFFFFFF, CArchiveException::endOfFile},
        {3, CArchiveException::endOfFile},
    };
    for (const Case& c : cases) {
        TopologyRecords topology;
        FaceRecords records(topology);
        auto& record = records.TextureCoords();
        record.back.pairs = {{1, 2, 3, 4}};
        record.back.pairCount = c.count;
        UseSchemas(records);
        EXPECT_EQ(ReadFailure(records.Archive({&record})), c.cause) << c.count;
    }
}

TEST_F(FaceTextureCoordsTest, ASingularMappingHasTheIdentityAsItsInverse)
{
    CFaceTextureMapping side;
    // The rows (1, 2) and (2, 4) are proportional: the determinant 1·4 - 2·2 is 0. The side keeps
    // the identity as its inverse, yet is still flagged mapped.
    side.SetMapping(MappingOf({1, 2, 0, 2, 4, 0, 0, 0, 1}));
    EXPECT_TRUE(side.inverseMapping.IsIdentity());
    EXPECT_EQ(side.flags, CFaceTextureMapping::kMapped);
    side.Reset();
    EXPECT_TRUE(side.IsEmpty());
}

TEST_F(FaceTextureCoordsTest, TheTextureStaysOnTheSameSpotsOfAMovedFace)
{
    CFace* face = NewSquareFace({0, 0, 0}, 4);
    auto* coords = new CFaceTextureCoords;
    coords->SetFrontMapping(MappingOf(kScaledAndMoved));
    // A quarter turn of texture space with no move, so the two sides differ.
    coords->SetBackMapping(MappingOf({0, 1, 0, -1, 0, 0, 0, 0, 1}));
    const CPoint3d spot(1.5, 2.5, 0);
    CFaceTextureMapping front = coords->GetFrontSide();
    // Ties texture point (7, 7) to the spot's plane coordinates before the move.
    front.referencePairs = {{{7, 7}, PlaneCoordinates(face->GetPlane(), spot)}};
    coords->SetFrontSide(front);
    face->AddAttributeDictionary(coords);
    ASSERT_EQ(GetFaceTextureCoords(face), coords);
    const CPlane3d before = face->GetPlane();
    const CPoint2d frontBefore = TextureAt(coords->GetFrontSide(), before, spot);
    const CPoint2d backBefore = TextureAt(coords->GetBackSide(), before, spot);

    // A turn about an axis through (1, 0, 0), composed with a shift, so both the plane's normal
    // and its offset change.
    CTransform3d move(CPoint3d(1, 0, 0), CUnitVector3d(1, 1, 0), 0.7);
    CTransform3d shift;
    shift.SetTranslation({3, -2, 5});
    move = shift * move;
    face->Transform(move);

    // The spot goes through the same transformation as the face. The check below ensures it lies
    // on the new plane before the texture is looked up.
    const CPoint3d moved = move.MultiplyPoint(spot);
    ASSERT_NEAR(face->GetPlane().SignedDistance(moved), 0.0, 1e-9);
    const CPoint2d frontAfter = TextureAt(coords->GetFrontSide(), face->GetPlane(), moved);
    const CPoint2d backAfter = TextureAt(coords->GetBackSide(), face->GetPlane(), moved);
    EXPECT_NEAR(frontAfter.x, frontBefore.x, 1e-9);
    EXPECT_NEAR(frontAfter.y, frontBefore.y, 1e-9);
    EXPECT_NEAR(backAfter.x, backBefore.x, 1e-9);
    EXPECT_NEAR(backAfter.y, backBefore.y, 1e-9);
    const auto pair = coords->GetFrontSide().referencePairs.front();
    const CPoint2d expected = PlaneCoordinates(face->GetPlane(), moved);
    EXPECT_NEAR(pair.second.x, expected.x, 1e-9) << "the pair's face point moves with the face";
    EXPECT_NEAR(pair.second.y, expected.y, 1e-9);
    EXPECT_EQ(pair.first.x, 7.0) << "its texture point stays";
    face->Erase();
}

TEST_F(FaceTextureCoordsTest, AProjectedSideTurnsItsDirectionWithTheFace)
{
    CFace* face = NewSquareFace({0, 0, 0}, 4);
    auto* coords = new CFaceTextureCoords;
    // Projected along +z. A quarter turn about x takes that direction to -y, as checked below.
    coords->SetFrontProjection({0, 0, 1}, true);
    coords->SetFrontMapping(MappingOf(kScaledAndMoved));
    face->AddAttributeDictionary(coords);
    const CTransform3d turn(CPoint3d(), CUnitVector3d(1, 0, 0), orbisk::geometry::kPi / 2);
    face->Transform(turn);
    const CVector3d direction = coords->GetFrontSide().projection;
    EXPECT_NEAR(direction.y, -1.0, 1e-12);
    EXPECT_NEAR(direction.z, 0.0, 1e-12);
    // Only the front was set, so the back is empty while the whole is not.
    EXPECT_TRUE(coords->IsSideEmpty(false));
    EXPECT_FALSE(coords->IsEmpty());
    face->Erase();
}

TEST_F(FaceTextureCoordsTest, SettingTheSameProjectionAgainChangesNothing)
{
    auto* coords = new CFaceTextureCoords;
    ChangeNotices notices(coords);
    coords->SetBackProjection({0, 1, 0}, true);
    // (0, 1.0005, 0) counts as the same projection as (0, 1, 0), so no second notice is sent.
    // Clearing the projected flag with the same direction does send one, and leaves the back flags
    // 0.
    coords->SetBackProjection({0, 1.0005, 0}, true);
    EXPECT_EQ(notices.count, 1);
    coords->SetBackProjection({0, 1, 0}, false);
    EXPECT_EQ(notices.count, 2) << "the projected flag changed";
    EXPECT_EQ(coords->GetBackSide().flags, 0u);
}

TEST_F(FaceTextureCoordsTest, TheCheckResetsAnInvalidSideInFixMode)
{
    auto* coords = new CFaceTextureCoords;
    // A zero in m[8] makes the side fail the check. Check mode reports 1 with a message, fix mode
    // resets the front side and returns 0, and a later check finds nothing.
    coords->SetFrontMapping(MappingOf({1, 0, 0, 0, 1, 0, 0, 0, 0}));
    SetValidityChecksEnabled(true);
    EXPECT_EQ(coords->CheckValidity(kValidityCheck, nullptr), 1);
    EXPECT_NE(Report().find(L"texture coordinates for"), std::wstring::npos);
    EXPECT_EQ(coords->CheckValidity(kValidityFix, nullptr), 0);
    EXPECT_TRUE(coords->IsSideEmpty(true));
    EXPECT_EQ(coords->CheckValidity(kValidityCheck, nullptr), 0);
}

TEST_F(FaceTextureCoordsTest, ACloneDropsTheReferencePairsAnUndoCopyKeepsThem)
{
    auto* coords = new CFaceTextureCoords;
    CFaceTextureMapping side;
    side.referencePairs = {{{1, 2}, {3, 4}}};
    coords->SetFrontSide(side);
    coords->SetBackSide(side);
    // Clone drops the reference pairs on both sides; CreateCopy keeps them.
    std::unique_ptr<CAttribute> clone(coords->Clone());
    std::unique_ptr<CEntity> copy(coords->CreateCopy());
    const auto* cloned = dynamic_cast<CFaceTextureCoords*>(clone.get());
    const auto* copied = dynamic_cast<CFaceTextureCoords*>(copy.get());
    ASSERT_NE(cloned, nullptr);
    ASSERT_NE(copied, nullptr);
    EXPECT_TRUE(cloned->GetFrontSide().referencePairs.empty());
    EXPECT_TRUE(cloned->GetBackSide().referencePairs.empty());
    EXPECT_EQ(copied->GetBackSide().referencePairs.size(), 1u);
    EXPECT_TRUE(side.CopyWithoutPairs()->IsValid());
}

// Five records written into one archive and read back together. Faces 0 and 1 come back sharing
// one front side. A side that differs only in the sign of a zero, one with its own pairs, and
// another mapping all stay separate, and each matches its written bits.
TEST_F(FaceTextureCoordsTest, EqualSidesOfOneReadAreKeptOnceAndReadBitForBit)
{
    TopologyRecords topology;
    FaceRecords records(topology);
    // A rotation (0.6² + 0.8² = 1) with a move of (3, 2).
    const std::array<double, 9> turned = {0.6, 0.8, 0, -0.8, 0.6, 0, 3, 2, 1};
    std::array<double, 9> negativeZero = turned;
    // -0.0 == 0.0 as doubles, so only the bitwise comparisons tell face 2's side from face 0's.
    negativeZero[2] = -0.0;
    struct Case {
        std::array<double, 9> mapping;
        std::vector<std::array<double, 4>> pairs;
    };
    // Faces 0 and 1 alike; 2 differs by the sign of a zero; 3 has pairs of its own; 4 another turn.
    const Case cases[] = {{turned, {}},
                          {turned, {}},
                          {negativeZero, {}},
                          {turned, {{0, 0, 1, 1}}},
                          {kScaledAndMoved, {}}};
    std::vector<const CObject*> written;
    for (const Case& c : cases) {
        auto& record = records.TextureCoords();
        record.front.mapping = c.mapping;
        record.front.flags = CFaceTextureMapping::kMapped;
        record.front.pairs = c.pairs;
        written.push_back(&record);
    }
    Bytes bytes = records.Archive({written[0], written[1], written[2], written[3], written[4]});

    std::vector<CFaceTextureCoords*> read;
    {
        // One session covers all five reads and closes before the checks.
        CReadSession session;
        for (CObject* object : ReadObjects(bytes, std::size(cases)))
            read.push_back(dynamic_cast<CFaceTextureCoords*>(object));
    }
    for (size_t i = 0; i < std::size(cases); ++i) {
        ASSERT_NE(read[i], nullptr) << i;
        const CFaceTextureMapping front = read[i]->GetFrontSide();
        // memcmp rather than ==, so a -0.0 read back as +0.0 would fail.
        EXPECT_EQ(std::memcmp(front.mapping.m, cases[i].mapping.data(), sizeof(front.mapping.m)), 0) << i;
        EXPECT_EQ(front.referencePairs.size(), cases[i].pairs.size()) << i;
        EXPECT_TRUE(read[i]->IsSideEmpty(false)) << i;
    }
    EXPECT_TRUE(read[0]->SharesSide(*read[1], true)) << "equal sides are one";
    for (size_t i : {2, 3, 4})
        EXPECT_FALSE(read[0]->SharesSide(*read[i], true)) << i;
    EXPECT_TRUE(std::signbit(read[2]->GetFrontSide().mapping.m[2]));

    // A change to one face's side is that face's alone.
    read[0]->SetFrontMapping(MappingOf(kScaledAndMoved));
    // Setting a shared side gives this face its own side; face 1 keeps 0.6.
    EXPECT_FALSE(read[0]->SharesSide(*read[1], true));
    EXPECT_EQ(read[0]->GetFrontSide().mapping.m[0], 2.0);
    EXPECT_EQ(read[1]->GetFrontSide().mapping.m[0], 0.6);
    const CTransform3d turn(CPoint3d(), CUnitVector3d(0, 0, 1), 0.3);
    // A 0.3 turn about z through the origin moves face 1's side, so its m[6] leaves 3. Face 2's
    // side, never shared with it, stays bit for bit.
    read[1]->TransformWithFace(turn, CPlane3d(CPoint3d(), CUnitVector3d(0, 0, 1)));
    EXPECT_EQ(std::memcmp(read[2]->GetFrontSide().mapping.m, negativeZero.data(), sizeof(negativeZero)), 0);
    EXPECT_NE(read[1]->GetFrontSide().mapping.m[6], 3.0) << "the moved face's side moved";
}

}  // namespace
