// Where a model's vertices, edges, edge uses, loops and faces live: the slabs of a set (blocks
// reused after a free, other sizes refused, chunks given back when the set and its last block
// are gone), and the entities themselves, which come from the current model's slabs (from the
// general heap under AddressSanitizer and without a model), go back to them when erased, and stay
// valid when they outlive their model.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <set>
#include <utility>
#include <vector>

#include "components/Component.h"
#include "database/AttributeContainer.h"
#include "database/AttributeNamed.h"
#include "database/CurrentModel.h"
#include "database/EntitySlabs.h"
#include "database/EntityTypes.h"
#include "database/UndoManager.h"
#include "model/ZephyronModel.h"
#include "platform/mfc/Archive.h"
#include "platform/mfc/MemFile.h"
#include "tests/support/FaceBuilding.h"
#include "tests/support/ModelFiles.h"
#include "tests/support/TexturedTerrain.h"
#include "topology/Edge.h"
#include "topology/EdgeUse.h"
#include "topology/Face.h"
#include "topology/Loop.h"
#include "topology/Vertex.h"

using orbisk::geometry::CPoint3d;

namespace {

// A set that the test releases at its end.
class HeldSet {
public:
    HeldSet() : m_set(CEntitySlabs::Create()) {}
    ~HeldSet()
    {
        if (m_set)
            m_set->Release();
    }
    HeldSet(const HeldSet&) = delete;
    HeldSet& operator=(const HeldSet&) = delete;
    CEntitySlabs* operator->() const { return m_set; }
    CEntitySlabs* Get() const { return m_set; }
    void Release() { std::exchange(m_set, nullptr)->Release(); }

private:
    CEntitySlabs* m_set;
};

bool FromSlab(const void* object)
{
    return CEntitySlabs::IsSlabBlock(object);
}

}  // namespace

TEST(EntitySlabsTest, AFreedBlockIsTheNextOneHandedOutOfItsSlab)
{
    HeldSet set;
    void* first = set->Allocate(kEntityVertex, 72);
    void* second = set->Allocate(kEntityVertex, 72);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_TRUE(FromSlab(first));
    EXPECT_EQ(static_cast<char*>(second) - static_cast<char*>(first), 72);
    EXPECT_EQ(set->GetLiveCount(), 2u);

    CEntitySlabs::Free(first);
    EXPECT_EQ(set->GetLiveCount(), 1u);
    EXPECT_EQ(set->GetFreeCount(kEntityVertex), 1u);
    EXPECT_EQ(set->Allocate(kEntityVertex, 72), first);
    EXPECT_EQ(set->GetFreeCount(kEntityVertex), 0u);
    CEntitySlabs::Free(first);
    CEntitySlabs::Free(second);
    EXPECT_EQ(set->GetLiveCount(), 0u);
}

TEST(EntitySlabsTest, RequestsTheSlabsCannotServeAreRefused)
{
    HeldSet set;
    struct Case {
        int type;
        size_t size;
    };
    void* edge = set->Allocate(kEntityEdge, 120);
    ASSERT_NE(edge, nullptr);
    for (const Case& c : std::vector<Case>{{kEntityEdge, 128},  // not the slab's block size
                                           {-1, 64},
                                           {CEntitySlabs::kMaxSlabs, 64},
                                           {kEntityFace, 0},
                                           {kEntityFace, CEntitySlabs::kMaxBlockSize + 1}}) {
        EXPECT_EQ(set->Allocate(c.type, c.size), nullptr) << c.type << ", " << c.size;
    }
    EXPECT_EQ(set->GetLiveCount(), 1u);
    EXPECT_FALSE(FromSlab(&set));
    CEntitySlabs::Free(edge);
}

TEST(EntitySlabsTest, ASlabGrowsByChunksThatGoBackWhenTheSetGoes)
{
    HeldSet set;
    const size_t perChunk = CEntitySlabs::kChunkSize / 1024;
    std::vector<void*> blocks;
    for (size_t i = 0; i < perChunk + 1; ++i)
        blocks.push_back(set->Allocate(kEntityFace, 1024));
    EXPECT_EQ(set->GetChunkCount(), 2u);
    for (void* block : blocks)
        ASSERT_NE(block, nullptr);
    for (void* block : blocks)
        CEntitySlabs::Free(block);
    const size_t spareBefore = CEntitySlabs::GetSpareChunkCount();
    set.Release();
    EXPECT_EQ(CEntitySlabs::GetSpareChunkCount(), spareBefore + 2);
}

TEST(EntitySlabsTest, AReleasedSetKeepsItsChunksUntilItsLastBlockIsFreed)
{
    HeldSet set;
    void* block = set->Allocate(kEntityLoop, 56);
    ASSERT_NE(block, nullptr);
    static_cast<char*>(block)[55] = 7;
    const size_t spareBefore = CEntitySlabs::GetSpareChunkCount();
    set.Release();
    EXPECT_EQ(CEntitySlabs::GetSpareChunkCount(), spareBefore);
    EXPECT_EQ(static_cast<char*>(block)[55], 7);
    CEntitySlabs::Free(block);
    EXPECT_EQ(CEntitySlabs::GetSpareChunkCount(), spareBefore + 1);
}

// While a file is read, a slab past its first chunk holds the next one, prepared on another
// thread; the blocks it hands out are the same whether or not the thread has finished with them.
TEST(EntitySlabsTest, WhileReadingAheadASlabPastItsFirstChunkHoldsTheNextUntilTheReadEnds)
{
    HeldSet set;
    set->BeginReadingAhead();
    const size_t perChunk = CEntitySlabs::kChunkSize / 1024 - 1;
    std::vector<void*> blocks;
    const auto fill = [&](size_t count) {
        for (size_t i = 0; i < count; ++i) {
            void* block = set->Allocate(kEntityFace, 1024);
            ASSERT_NE(block, nullptr);
            std::memset(block, static_cast<int>(blocks.size() % 251), 1024);
            blocks.push_back(block);
        }
    };
    struct Step {
        size_t blocks;
        size_t chunks;
        size_t ahead;
    };
    // A first chunk is a small model's: nothing is taken ahead of it.
    for (const Step step :
         {Step{perChunk, 1, 0}, Step{1, 2, 1}, Step{perChunk, 3, 1}, Step{2 * perChunk, 5, 1}}) {
        fill(step.blocks);
        EXPECT_EQ(set->GetChunkCount(), step.chunks) << blocks.size();
        EXPECT_EQ(set->GetChunkAheadCount(), step.ahead) << blocks.size();
    }
    const size_t spareBefore = CEntitySlabs::GetSpareChunkCount();
    set->EndReadingAhead();
    EXPECT_EQ(set->GetChunkAheadCount(), 0u);
    EXPECT_EQ(CEntitySlabs::GetSpareChunkCount(), spareBefore + 1) << "the chunk ahead goes back";
    // After the read a slab grows as before, without a chunk ahead.
    fill(perChunk);
    EXPECT_EQ(set->GetChunkCount(), 6u);
    EXPECT_EQ(set->GetChunkAheadCount(), 0u);

    std::set<void*> distinct(blocks.begin(), blocks.end());
    EXPECT_EQ(distinct.size(), blocks.size());
    for (size_t i = 0; i < blocks.size(); ++i) {
        const auto* bytes = static_cast<const unsigned char*>(blocks[i]);
        ASSERT_TRUE(bytes[0] == i % 251 && bytes[1023] == i % 251) << "block " << i;
    }
    for (void* block : blocks)
        CEntitySlabs::Free(block);
}

// A model that goes in the middle of its read (an exception that unwinds past it) stops the
// thread and gives back every chunk, the one ahead with the rest.
TEST(EntitySlabsTest, ASetReleasedWhileReadingAheadGivesBackEveryChunk)
{
    for (const size_t chunks : {size_t{1}, size_t{2}, size_t{4}}) {
        HeldSet set;
        set->BeginReadingAhead();
        std::vector<void*> blocks;
        while (set->GetChunkCount() < chunks)
            blocks.push_back(set->AllocateSmall(256));
        const size_t ahead = set->GetChunkAheadCount();
        EXPECT_EQ(ahead, chunks > 1 ? 1u : 0u);
        for (void* block : blocks)
            CEntitySlabs::Free(block);
        const size_t spareBefore = CEntitySlabs::GetSpareChunkCount();
        set.Release();
        EXPECT_EQ(CEntitySlabs::GetSpareChunkCount(), spareBefore + chunks + ahead) << chunks;
    }
}

TEST(EntitySlabsTest, SmallBlocksShareASlabPerSizeAndComeBackToIt)
{
    HeldSet set;
    void* first = set->AllocateSmall(20);
    void* second = set->AllocateSmall(24);
    void* larger = set->AllocateSmall(36);
    for (void* block : {first, second, larger}) {
        ASSERT_NE(block, nullptr);
        EXPECT_TRUE(FromSlab(block));
    }
    // 20 and 24 bytes round to the same 24-byte slab; 36 bytes take another slab's chunk.
    EXPECT_EQ(static_cast<char*>(second) - static_cast<char*>(first), 24);
    const auto chunkOf = [](const void* block) {
        return reinterpret_cast<uintptr_t>(block) & ~(CEntitySlabs::kChunkSize - 1);
    };
    EXPECT_NE(chunkOf(larger), chunkOf(first));
    for (size_t size : {size_t(0), CEntitySlabs::kMaxSmallBlockSize + 1})
        EXPECT_EQ(set->AllocateSmall(size), nullptr) << size;
    EXPECT_EQ(set->GetLiveCount(), 3u);

    CEntitySlabs::Free(first);
    EXPECT_EQ(set->AllocateSmall(17), first);
    for (void* block : {first, second, larger})
        CEntitySlabs::Free(block);
    EXPECT_EQ(set->GetLiveCount(), 0u);
}

TEST(EntityLayoutTest, TheHotClassesStayCompactWhereEntitiesComeFromSlabs)
{
    if (!CEntitySlabs::AreSlabsUsedForEntities())
        GTEST_SKIP() << "links are plain pointers under AddressSanitizer";
    struct Case {
        const char* name;
        size_t size;
        size_t most;
    };
    // An edge: the entity part, the drawing element's 8 bytes and three links (its curve lives
    // beside it). A loop: the entity part and two links (face, first use).
    for (const Case& c : {Case{"CEntity", sizeof(CEntity), 16}, Case{"CVertex", sizeof(CVertex), 48},
                          Case{"CEdge", sizeof(CEdge), 40}, Case{"CEdgeUse", sizeof(CEdgeUse), 40},
                          Case{"CLoop", sizeof(CLoop), 24}, Case{"CFace", sizeof(CFace), 64}})
        EXPECT_LE(c.size, c.most) << c.name;
    EXPECT_EQ(sizeof(CEntity), 16u) << "the classes below lay out their fields from there";
}

// A link that holds an entity or, while it names none, a place: slab and heap entities alike,
// and places up to the largest, each read back as set, and setting one drops the other.
TEST(SlabRefOrPlaceTest, ALinkHoldsAnEntityOrAPlaceNeverBoth)
{
    CZephyronModel model;
    CSuspendUndo unrecorded;
    CVertex* slabVertex = nullptr;
    {
        CCurrentModelScope current(&model);
        slabVertex = new CVertex(CPoint3d(1, 0, 0));
    }
    auto* heapVertex = new CVertex(CPoint3d(2, 0, 0));
    using Link = CSlabRefOrPlace<CEntity>;
    for (CEntity* entity : std::vector<CEntity*>{slabVertex, heapVertex}) {
        for (const uint32_t place : {1u, 2u, Link::kMaxPlace}) {
            Link link;
            EXPECT_EQ(link.Get(), nullptr);
            EXPECT_EQ(link.GetPlace(), 0u);
            link.Set(entity);
            EXPECT_EQ(link.Get(), entity);
            EXPECT_EQ(link.GetPlace(), 0u);
            link.SetPlace(place);
            EXPECT_EQ(link.Get(), nullptr) << place;
            EXPECT_EQ(link.GetPlace(), place);
            link.Set(entity);
            EXPECT_EQ(link.Get(), entity) << place;
            EXPECT_EQ(link.GetPlace(), 0u);
            link.SetPlace(place);
            link.SetPlace(0);
            EXPECT_EQ(link.Get(), nullptr);
            EXPECT_EQ(link.GetPlace(), 0u);
        }
    }
    EXPECT_EQ(Link::kMaxPlace, (1u << 30) - 1);
    delete heapVertex;
    delete slabVertex;
}

class EntityAllocationTest : public ::testing::Test {
protected:
    void SetUp() override { SetCurrentUndoManager(nullptr); }
    void TearDown() override { EXPECT_EQ(GetCurrentModel(), nullptr); }
};

TEST_F(EntityAllocationTest, EntitiesWithoutACurrentModelComeFromTheHeap)
{
    ASSERT_EQ(GetCurrentModel(), nullptr);
    auto* vertex = new CVertex(CPoint3d(1, 2, 3));
    auto* use = new CEdgeUse;
    EXPECT_FALSE(FromSlab(vertex));
    EXPECT_FALSE(FromSlab(use));
    delete use;
    delete vertex;
}

TEST_F(EntityAllocationTest, TheCurrentModelsEntitiesComeFromItsSlabsUnlessTheSanitizerWatches)
{
    CZephyronModel model;
    CCurrentModelScope current(&model);
    CSuspendUndo unrecorded;
    CFace* face = AddSquareFace(*model.GetRoot(), 0, 0, 1);
    CLoop* loop = face->GetOuterLoop();
    ASSERT_NE(loop, nullptr);
    CEdgeUse* use = loop->GetFirstEdgeUse();
    CEdge* edge = use->GetEdge();
    CVertex* vertex = edge->GetStart();
    const bool slabs = CEntitySlabs::AreSlabsUsedForEntities();
    for (const void* object : std::vector<const void*>{face, loop, use, edge, vertex})
        EXPECT_EQ(FromSlab(object), slabs);
    // 4 vertices and their edge lists, 4 edges, 4 uses, a loop, and a face and its loop list.
    EXPECT_EQ(model.GetEntitySlabs()->GetLiveCount(), slabs ? 19u : 0u);
}

TEST_F(EntityAllocationTest, ErasedEntitiesGoBackToTheirSlabsForTheNextOnes)
{
    if (!CEntitySlabs::AreSlabsUsedForEntities())
        GTEST_SKIP() << "entities come from the heap under AddressSanitizer";
    CZephyronModel model;
    CCurrentModelScope current(&model);
    CSuspendUndo unrecorded;
    CEntitySlabs* slabs = model.GetEntitySlabs();
    CFace* face = AddSquareFace(*model.GetRoot(), 0, 0, 1);
    const void* faceBlock = face;
    ASSERT_TRUE(face->EraseFrom(model.GetRoot()));
    EXPECT_EQ(slabs->GetFreeCount(kEntityFace), 1u);
    EXPECT_EQ(slabs->GetFreeCount(kEntityLoop), 1u);
    EXPECT_EQ(slabs->GetFreeCount(kEntityEdgeUse), 4u);
    EXPECT_EQ(slabs->GetLiveCount(), 12u);  // the edges, the vertices and their edge lists stay

    EXPECT_EQ(AddSquareFace(*model.GetRoot(), 5, 5, 1), faceBlock);
    EXPECT_EQ(slabs->GetFreeCount(kEntityFace), 0u);

    model.Clear();
    EXPECT_EQ(slabs->GetLiveCount(), 0u);
    EXPECT_EQ(slabs->GetFreeCount(kEntityVertex), 8u);
}

TEST_F(EntityAllocationTest, AnEntityThatOutlivesItsModelStaysValidAndGivesTheChunkBackLast)
{
    if (!CEntitySlabs::AreSlabsUsedForEntities())
        GTEST_SKIP() << "entities come from the heap under AddressSanitizer";
    CVertex* vertex = nullptr;
    const size_t spareBefore = CEntitySlabs::GetSpareChunkCount();
    {
        CZephyronModel model;
        CCurrentModelScope current(&model);
        vertex = new CVertex(CPoint3d(1, 2, 3));
    }
    ASSERT_TRUE(FromSlab(vertex));
    const size_t spareWhileAlive = CEntitySlabs::GetSpareChunkCount();
    vertex->SetPosition(CPoint3d(4, 5, 6));
    EXPECT_EQ(vertex->GetPosition(), CPoint3d(4, 5, 6));
    delete vertex;
    EXPECT_EQ(CEntitySlabs::GetSpareChunkCount(), spareWhileAlive + 1);
    EXPECT_GE(CEntitySlabs::GetSpareChunkCount(), spareBefore);
}

TEST_F(EntityAllocationTest, UndoCopiesComeFromTheSlabOfTheModelCurrentWhenTheyAreMade)
{
    if (!CEntitySlabs::AreSlabsUsedForEntities())
        GTEST_SKIP() << "entities come from the heap under AddressSanitizer";
    CZephyronModel model;
    CCurrentModelScope current(&model);
    CSuspendUndo unrecorded;
    CFace* face = AddSquareFace(*model.GetRoot(), 0, 0, 1);
    const size_t live = model.GetEntitySlabs()->GetLiveCount();
    CEntity* copy = face->CreateCopy();
    EXPECT_TRUE(FromSlab(copy));
    // The copy and its own loop list.
    EXPECT_EQ(model.GetEntitySlabs()->GetLiveCount(), live + 2);
    delete copy;
    EXPECT_EQ(model.GetEntitySlabs()->GetLiveCount(), live);
}

TEST_F(EntityAllocationTest, AttributesAndTheirContainersComeFromTheSlabsOfTheCurrentModel)
{
    if (!CEntitySlabs::AreSlabsUsedForEntities())
        GTEST_SKIP() << "entities come from the heap under AddressSanitizer";
    CZephyronModel model;
    CCurrentModelScope current(&model);
    CSuspendUndo unrecorded;
    CFace* face = AddSquareFace(*model.GetRoot(), 0, 0, 1);
    const size_t live = model.GetEntitySlabs()->GetLiveCount();
    auto* named = new CAttributeNamed(L"info");
    auto* plain = new CAttribute;
    face->AddAttributeDictionary(named);
    face->AddAttributeDictionary(plain);
    CAttributeContainer* container = face->GetAttributeContainer();
    ASSERT_NE(container, nullptr);
    for (const void* object : std::vector<const void*>{container, named, plain})
        EXPECT_TRUE(FromSlab(object));
    // The attributes keep their container as parent through a link that names a slab place.
    EXPECT_EQ(named->GetParent(), container);
    EXPECT_EQ(plain->GetParent(), container);
    // The container, the attributes, and the face's entry in the table of containers.
    EXPECT_EQ(model.GetEntitySlabs()->GetLiveCount(), live + 4);
    container->Remove(plain);  // its last holder: the attribute goes back to its slab
    EXPECT_EQ(model.GetEntitySlabs()->GetLiveCount(), live + 3);
}

TEST_F(EntityAllocationTest, LinksBetweenSlabAndHeapEntitiesLeadWhereTheyWereSet)
{
    // The middle vertex and edge come from the model's slabs (unless the sanitizer watches), the
    // others, the loop and its uses from the heap: the links cross both ways.
    CZephyronModel model;
    CSuspendUndo unrecorded;
    std::vector<CVertex*> vertices{new CVertex(CPoint3d(0, 0, 0))};
    std::vector<CEdge*> edges;
    {
        CCurrentModelScope current(&model);
        vertices.push_back(new CVertex(CPoint3d(1, 0, 0)));
        vertices.push_back(new CVertex(CPoint3d(1, 1, 0)));
        edges.push_back(new CEdge(vertices[0], vertices[1], false));
        edges.push_back(new CEdge(vertices[1], vertices[2], false));
    }
    edges.push_back(new CEdge(vertices[2], vertices[0], false));
    EXPECT_EQ(FromSlab(edges[1]), CEntitySlabs::AreSlabsUsedForEntities());
    EXPECT_FALSE(FromSlab(edges[2]));
    auto* loop = new CLoop(3, edges.data(), orbisk::geometry::CVector3d(0, 0, 1));

    const std::vector<CEdgeUse*> ring = loop->GetEdgeUses();
    ASSERT_EQ(ring.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(edges[i]->GetStart(), vertices[i]);
        EXPECT_EQ(edges[i]->GetEnd(), vertices[(i + 1) % 3]);
        EXPECT_TRUE(vertices[i]->HasEdge(edges[i]));
        EXPECT_EQ(edges[i]->GetFirstUse()->GetEdge(), edges[i]);
        EXPECT_EQ(ring[i]->GetLoop(), loop);
        EXPECT_EQ(ring[i]->GetNext(), ring[(i + 1) % 3]);
        EXPECT_EQ(ring[(i + 1) % 3]->GetPrevious(), ring[i]);
        EXPECT_EQ(ring[i]->GetPartner(), ring[i]);
    }
    EXPECT_EQ(loop->GetFirstEdgeUse(), ring[0]);

    loop->Erase();
    for (CEdge* edge : edges)
        edge->Erase();
    EXPECT_EQ(model.GetEntitySlabs()->GetLiveCount(), 0u) << "the vertices went with their last edges";
}

// The parts of a face read from a file wait in the dropped-object pool until their component's
// list takes them: the pool's place and the parent share an entity's word, and each part ends
// with its parent, an id of its own, and out of the pool.
TEST_F(EntityAllocationTest, AModelFileReadLeavesEveryPartWithItsParentAndOutOfThePool)
{
    WholeModel file;
    TopologyRecords& topology = file.Topology();
    std::vector<const CObject*> listed;
    auto& loop = topology.OutlineLoop({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, &listed);
    listed.insert(listed.begin(), &file.Faces().Face({0, 0, 1, 0}, {&loop}));
    auto& root = file.Components().Component();
    root.entities = listed;
    file.root = &root;
    const Bytes bytes = file.Write();

    CZephyronModel model;
    {
        CMemFile memory(bytes.data(), bytes.size());
        CArchive ar(&memory, CArchive::load);
        model.Serialize(ar);
    }
    ASSERT_EQ(model.GetStatus(), kModelRead);
    CComponent* component = model.GetRoot();
    ASSERT_EQ(component->GetCount(), 5);
    auto* face = dynamic_cast<CFace*>(component->GetAt(0));
    ASSERT_NE(face, nullptr);
    CLoop* outer = face->GetOuterLoop();
    ASSERT_NE(outer, nullptr);
    std::vector<CEntity*> parts{face, outer};
    for (CEdgeUse* use : outer->GetEdgeUses()) {
        parts.push_back(use);
        parts.push_back(use->GetEdge());
        parts.push_back(use->GetEdge()->GetStart());
    }
    ASSERT_EQ(parts.size(), 14u);
    std::set<int32_t> ids;
    for (CEntity* part : parts) {
        SCOPED_TRACE(part->GetClassName().GetString());
        EXPECT_EQ(part->GetParent(), component);
        EXPECT_FALSE(model.GetDroppedObjects().Contains(part));
        EXPECT_GT(part->GetId(), 0);
        ids.insert(part->GetId());
        EXPECT_EQ(FromSlab(part), CEntitySlabs::AreSlabsUsedForEntities());
    }
    EXPECT_EQ(ids.size(), parts.size());
    for (int i = 1; i < 5; ++i)
        EXPECT_EQ(component->GetAt(i)->GetParent(), component);
}

// A terrain large enough that its edge uses, loops and faces fill several chunks each reads the
// same while chunks are prepared ahead, and nothing is held ahead after the read, whether it
// finished or stopped at a cut.
TEST_F(EntityAllocationTest, ALargeModelReadsTheSameWhileItsChunksArePreparedAhead)
{
    WholeModel file;
    const TexturedTerrain terrain(file, {.columns = 160, .rows = 160});
    const Bytes bytes = file.Write();

    for (const size_t cut : {bytes.size() / 3, bytes.size() * 4 / 5}) {
        CZephyronModel damaged;
        try {
            BytesLeftAfter(Bytes(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(cut)),
                           [&](CArchive& ar) { damaged.Serialize(ar); });
        } catch (const CArchiveException&) {}
        EXPECT_EQ(damaged.GetEntitySlabs()->GetChunkAheadCount(), 0u) << cut;
    }

    CZephyronModel model;
    EXPECT_EQ(BytesLeftAfter(bytes, [&](CArchive& ar) { model.Serialize(ar); }), 0u);
    ASSERT_EQ(model.GetStatus(), 0);
    EXPECT_EQ(model.GetEntitySlabs()->GetChunkAheadCount(), 0u);
    if (CEntitySlabs::AreSlabsUsedForEntities()) {
        EXPECT_GE(model.GetEntitySlabs()->GetChunkCount(), 10u);
    }

    const TriangleMesh& mesh = terrain.Mesh();
    const auto sorted = [](std::array<std::array<double, 3>, 3> corners) {
        std::sort(corners.begin(), corners.end());
        return corners;
    };
    size_t faces = 0;
    for (int i = 0; i < model.GetRoot()->GetCount(); ++i) {
        auto* face = dynamic_cast<CFace*>(model.GetRoot()->GetAt(i));
        if (!face)
            continue;
        ASSERT_LT(faces, mesh.triangles.size());
        EXPECT_EQ(FromSlab(face), CEntitySlabs::AreSlabsUsedForEntities());
        std::array<std::array<double, 3>, 3> read{};
        std::array<std::array<double, 3>, 3> meant{};
        const std::vector<CEdgeUse*> uses = face->GetOuterLoop()->GetEdgeUses();
        ASSERT_EQ(uses.size(), 3u) << "face " << faces;
        for (size_t k = 0; k < 3; ++k) {
            const CPoint3d position = uses[k]->GetStartVertex()->GetPosition();
            read[k] = {position.x, position.y, position.z};
            const auto& corner = mesh.vertices[static_cast<size_t>(mesh.triangles[faces][k])];
            meant[k] = {corner[0], corner[1], corner[2]};
        }
        read = sorted(read);
        meant = sorted(meant);
        for (size_t k = 0; k < 3; ++k) {
            for (size_t axis = 0; axis < 3; ++axis)
                ASSERT_NEAR(read[k][axis], meant[k][axis], 1e-3) << "face " << faces;
        }
        ++faces;
    }
    EXPECT_EQ(faces, mesh.triangles.size());
}
