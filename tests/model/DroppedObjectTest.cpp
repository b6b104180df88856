// Objects that reading drops but the archive may still hand out again: they live in the
// dropped-object pool of the model being read until that model goes, unless someone takes them
// over first.

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "database/CurrentModel.h"
#include "database/DroppedObjectPool.h"
#include "database/EntityDisposal.h"
#include "database/Layer.h"
#include "database/LayerManager.h"
#include "database/Material.h"
#include "database/MaterialManager.h"
#include "database/VersionMap.h"
#include "model/ZephyronModel.h"
#include "settings/RenderingOptions.h"
#include "support/NotificationCenter.h"
#include "tests/model/ManagerTestSupport.h"
#include "topology/Curve.h"
#include "topology/Edge.h"
#include "topology/Vertex.h"

// An entity that counts its instances alive.
class DroppedProbe : public CEntity {
    DECLARE_SERIAL(DroppedProbe)
public:
    DroppedProbe() { ++alive; }
    ~DroppedProbe() override
    {
        --alive;
        destroyed.push_back(this);
    }

    static inline int alive = 0;
    static inline std::vector<const DroppedProbe*> destroyed;
};

IMPLEMENT_SERIAL(DroppedProbe, CEntity, VERSIONABLE_SCHEMA | 0)

// A layer manager that counts the notifications it receives and its instances alive.
class ListeningLayerManager : public CLayerManager {
    DECLARE_SERIAL(ListeningLayerManager)
public:
    ListeningLayerManager() { ++alive; }
    ~ListeningLayerManager() override { --alive; }
    void OnNotification(const char* name, void* payload) override
    {
        ++notified;
        CLayerManager::OnNotification(name, payload);
    }

    static inline int alive = 0;
    static inline int notified = 0;
};

IMPLEMENT_SERIAL(ListeningLayerManager, CLayerManager, VERSIONABLE_SCHEMA | 4)

namespace {

class DroppedObjectTest : public ManagerTest {
protected:
    DroppedObjectTest()
    {
        UseSchemas({{"CLayerManager", 4},
                    {"CLayer", 2},
                    {"CMaterialManager", 4},
                    {"CMaterial", 12},
                    {"CRelationship", 0}});
    }

    // Reads the objects of the record in one archive with the model being read current.
    template <class Read>
    void ReadInto(const Bytes& record, Read read)
    {
        CCurrentModelScope current(reading.get());
        ReadFrom(record, read);
    }

    CDroppedObjectPool& Dropped() { return reading->GetDroppedObjects(); }

    static void PostRenderingOptionsChange()
    {
        // The payload the real model's listeners (its style manager among them) take.
        CRenderingOptionsChange xRay{38, nullptr};
        orbisk::utils::CNotificationCenter::GetInstance().PostNotification(
            kRenderingOptionsChangeNotification, &xRay);
    }

    std::unique_ptr<CZephyronModel> reading = std::make_unique<CZephyronModel>();
};

using ManagerPointer = std::unique_ptr<CLayerManager, void (*)(CEntity*)>;

}  // namespace

TEST_F(DroppedObjectTest, WhatARecordDropsLivesUntilTheModelBeingReadGoes)
{
    // Objects: manager class 1, manager 2, layer class 3, layer "Only" 4, then the current layer
    // "Stale" 5, which the list does not hold; relationship class 6, relationship 7, whose
    // driving entity, a probe (class 8, object 9), nothing owns.
    const Bytes manager = NewObject("CLayerManager") + EntityPart() + LittleEndian(int32_t{1}) +
                          NewObject("CLayer") + LayerBody("Only") + ObjectReference(0x8003) +
                          LayerBody("Stale");
    const Bytes relationship =
        NewObject("CRelationship") + EntityPart() + NewObject("DroppedProbe") + EntityPart() + kNullObject;
    ManagerPointer read(nullptr, &DeleteUnrecorded);
    std::unique_ptr<CEntity, void (*)(CEntity*)> related(nullptr, &DeleteUnrecorded);
    ReadInto(manager + relationship, [&](CArchive& ar) {
        read.reset(dynamic_cast<CLayerManager*>(ar.ReadObject(nullptr)));
        related.reset(dynamic_cast<CEntity*>(ar.ReadObject(nullptr)));
    });
    ASSERT_TRUE(read && related);
    EXPECT_EQ(read->GetCount(), 1);
    EXPECT_EQ(read->GetCurrentLayer()->GetName(), CString(L"Only"));
    EXPECT_EQ(Dropped().GetCount(), 2) << "the stale layer and the probe";
    EXPECT_TRUE(model.GetDroppedObjects().IsEmpty()) << "the pool of the model being read, no other";

    related.reset();
    read.reset();
    EXPECT_EQ(DroppedProbe::alive, 1) << "the relationship does not own what it refers to";
    reading.reset();
    EXPECT_EQ(DroppedProbe::alive, 0);
}

TEST_F(DroppedObjectTest, ADroppedManagerStopsListeningWhenTheModelBeingReadGoes)
{
    // A relationship (class 1, object 2) driven by a listening manager (class 3, object 4) that
    // nothing else holds.
    const Bytes record = NewObject("CRelationship") + EntityPart() + NewObject("ListeningLayerManager") +
                         EntityPart() + LittleEndian(int32_t{0}) + kNullObject;
    std::unique_ptr<CEntity, void (*)(CEntity*)> related(nullptr, &DeleteUnrecorded);
    ReadInto(record, [&](CArchive& ar) { related.reset(dynamic_cast<CEntity*>(ar.ReadObject(nullptr))); });
    ASSERT_NE(related, nullptr);
    related.reset();
    ASSERT_EQ(ListeningLayerManager::alive, 1);
    ListeningLayerManager::notified = 0;
    PostRenderingOptionsChange();
    EXPECT_EQ(ListeningLayerManager::notified, 1) << "dropped, but alive for later references";

    reading.reset();
    EXPECT_EQ(ListeningLayerManager::alive, 0);
    PostRenderingOptionsChange();
    EXPECT_EQ(ListeningLayerManager::notified, 1);
}

TEST_F(DroppedObjectTest, AnObjectTakenOverLaterLeavesThePool)
{
    // A stale current layer of one manager that a later manager lists. Objects: manager class 1,
    // manager 2, layer class 3, layer "A" 4, stale layer "S" 5; the second manager 6 lists 5
    // and makes it current.
    const Bytes first = NewObject("CLayerManager") + EntityPart() + LittleEndian(int32_t{1}) +
                        NewObject("CLayer") + LayerBody("A") + ObjectReference(0x8003) + LayerBody("S");
    const Bytes second = ObjectReference(0x8001) + EntityPart() + LittleEndian(int32_t{1}) +
                         ObjectReference(5) + ObjectReference(5);
    ManagerPointer dropping(nullptr, &DeleteUnrecorded);
    ManagerPointer adopting(nullptr, &DeleteUnrecorded);
    ReadInto(first + second, [&](CArchive& ar) {
        dropping.reset(dynamic_cast<CLayerManager*>(ar.ReadObject(nullptr)));
        EXPECT_EQ(Dropped().GetCount(), 1);
        adopting.reset(dynamic_cast<CLayerManager*>(ar.ReadObject(nullptr)));
    });
    ASSERT_TRUE(dropping && adopting);
    EXPECT_TRUE(Dropped().IsEmpty());
    reading.reset();
    ASSERT_EQ(adopting->GetCount(), 1);
    EXPECT_EQ(adopting->GetLayerAt(0)->GetName(), CString(L"S")) << "its owner keeps it";
    EXPECT_EQ(adopting->GetCurrentLayer(), adopting->GetLayerAt(0));
}

TEST_F(DroppedObjectTest, ADroppedObjectDestroyedByItsNewHolderLeavesThePool)
{
    // A material manager record whose current material is not listed: the material is dropped.
    // Objects: manager class 1, manager 2, material class 3, material "A" 4, material "Loose" 5.
    const Bytes record = NewObject("CMaterialManager") + EntityPart() + LittleEndian(int32_t{1}) +
                         NewObject("CMaterial") + MaterialBody("A") + ObjectReference(0x8003) +
                         MaterialBody("Loose");
    std::unique_ptr<CMaterialManager, void (*)(CEntity*)> read(nullptr, &DeleteUnrecorded);
    CMaterial* loose = nullptr;
    ReadInto(record, [&](CArchive& ar) {
        read.reset(dynamic_cast<CMaterialManager*>(ar.ReadObject(nullptr)));
        loose = dynamic_cast<CMaterial*>(ar.GetLoadedObject(5));
    });
    ASSERT_TRUE(read && loose);
    ASSERT_TRUE(Dropped().Contains(loose));
    {
        CCurrentModelScope current(reading.get());
        // An unlisted current material belongs to the manager, which deletes it when it is
        // replaced.
        read->SetCurrentMaterial(loose, nullptr);
        read->SetCurrentMaterial(nullptr, nullptr);
    }
    EXPECT_TRUE(Dropped().IsEmpty());
    reading.reset();
}

// A reader keeps thousands of entities until their owners' lists come and releases most of them
// on the way: the pool still holds exactly the others, finds and releases them, and frees them
// the last kept first.
TEST(DroppedObjectPoolOrder, ReleasingMostOfManyKeepsTheRestInTheirOrder)
{
    auto owned = [](DroppedProbe* probe) {
        return std::unique_ptr<CEntity, void (*)(CEntity*)>(probe, &DeleteUnrecorded);
    };
    std::vector<std::unique_ptr<CEntity, void (*)(CEntity*)>> adopted;
    std::vector<DroppedProbe*> held;
    auto* map = new CVersionMap;  // not an entity: the pool notes its place itself
    const int aliveBefore = DroppedProbe::alive;
    {
        CDroppedObjectPool pool;
        for (int round = 0; round < 3; ++round) {
            for (int i = 0; i < 4000; ++i) {
                auto* probe = new DroppedProbe;
                pool.Keep(probe);
                if (i % 9 == 0) {
                    held.push_back(probe);
                    continue;
                }
                EXPECT_TRUE(pool.Release(probe));
                adopted.push_back(owned(probe));
            }
            if (round == 0)
                pool.Keep(map);
        }
        EXPECT_EQ(pool.GetCount(), static_cast<int>(held.size()) + 1);
        EXPECT_TRUE(pool.Contains(map));
        for (const DroppedProbe* probe : held)
            ASSERT_TRUE(pool.Contains(probe));
        for (const auto& probe : adopted)
            ASSERT_FALSE(pool.Contains(probe.get()));

        // One from the middle leaves, and a kept one is not kept twice.
        DroppedProbe* middle = held[held.size() / 2];
        EXPECT_TRUE(pool.Release(middle));
        EXPECT_FALSE(pool.Release(middle));
        adopted.push_back(owned(middle));
        held.erase(held.begin() + static_cast<std::ptrdiff_t>(held.size() / 2));
        pool.Keep(held.front());
        EXPECT_EQ(pool.GetCount(), static_cast<int>(held.size()) + 1);

        DroppedProbe::destroyed.clear();
    }
    EXPECT_EQ(DroppedProbe::alive, aliveBefore + static_cast<int>(adopted.size()));
    const std::vector<const DroppedProbe*> lastFirst(held.rbegin(), held.rend());
    EXPECT_EQ(DroppedProbe::destroyed, lastFirst);
}

namespace {

using ProbePointer = std::unique_ptr<CEntity, void (*)(CEntity*)>;

ProbePointer OwnedProbe()
{
    return ProbePointer(new DroppedProbe, &DeleteUnrecorded);
}

class DroppedEntityParentTest : public ::testing::Test {
protected:
    CDroppedObjectPool& Pool() { return reading.GetDroppedObjects(); }

    CSuspendUndo unrecorded;
    ProbePointer parent = OwnedProbe();
    CZephyronModel reading;
};

}  // namespace

// A kept entity has no parent: the entity notes its place in the pool where it would note its
// parent, so it gets a parent only by leaving the pool, and an entity with a parent is not kept.
TEST_F(DroppedEntityParentTest, AnEntityThatGetsAParentLeavesThePoolAndOneWithAParentIsNotKept)
{
    auto* kept = new DroppedProbe;
    auto* adopted = new DroppedProbe;
    ProbePointer owned(adopted, &DeleteUnrecorded);
    {
        CCurrentModelScope current(&reading);
        Pool().Keep(kept);
        Pool().Keep(adopted);
        kept->SetParent(nullptr);
        EXPECT_TRUE(Pool().Contains(kept)) << "a null parent leaves it kept";
        EXPECT_EQ(kept->GetParent(), nullptr);

        adopted->SetParent(parent.get());
        EXPECT_FALSE(Pool().Contains(adopted));
        EXPECT_EQ(adopted->GetParent(), parent.get());
        EXPECT_EQ(Pool().GetCount(), 1);
        Pool().Keep(adopted);
        EXPECT_FALSE(Pool().Contains(adopted)) << "its parent owns it";
        EXPECT_EQ(adopted->GetParent(), parent.get());

        DroppedProbe::destroyed.clear();
        Pool().Free();
    }
    EXPECT_EQ(DroppedProbe::destroyed, std::vector<const DroppedProbe*>{kept});
    adopted->SetParent(nullptr);
}

// Adopting outside the reading model leaves the pool that kept the entity unaware: the pool
// neither frees the adopted entity nor counts it, even when the entity loses its parent and is
// kept again.
TEST_F(DroppedEntityParentTest, AnEntityAdoptedWhileAnotherModelIsCurrentIsFreedOnceAtMost)
{
    auto* probe = new DroppedProbe;
    {
        CCurrentModelScope current(&reading);
        Pool().Keep(probe);
    }
    CZephyronModel other;
    {
        CCurrentModelScope current(&other);
        probe->SetParent(parent.get());
    }
    EXPECT_EQ(probe->GetParent(), parent.get());
    CCurrentModelScope current(&reading);
    EXPECT_FALSE(Pool().Contains(probe));

    // Enough others come and go for the pool to squeeze its order: the adopted one is no
    // longer counted.
    std::vector<ProbePointer> passing;
    for (int i = 0; i < 3000; ++i) {
        passing.push_back(OwnedProbe());
        Pool().Keep(passing.back().get());
        EXPECT_TRUE(Pool().Release(passing.back().get()));
    }
    EXPECT_EQ(Pool().GetCount(), 0);

    probe->SetParent(nullptr);
    Pool().Keep(probe);
    EXPECT_TRUE(Pool().Contains(probe));
    EXPECT_EQ(Pool().GetCount(), 1);
    DroppedProbe::destroyed.clear();
    Pool().Free();
    EXPECT_EQ(DroppedProbe::destroyed, std::vector<const DroppedProbe*>{probe});
}

// The same without a squeeze between: the pool's stale note of the entity is passed over.
TEST_F(DroppedEntityParentTest, AnEntityKeptAgainAfterAStrayAdoptionIsFreedOnce)
{
    auto* probe = new DroppedProbe;
    CZephyronModel other;
    {
        CCurrentModelScope current(&reading);
        Pool().Keep(probe);
    }
    {
        CCurrentModelScope current(&other);
        probe->SetParent(parent.get());
        probe->SetParent(nullptr);
    }
    CCurrentModelScope current(&reading);
    Pool().Keep(probe);
    DroppedProbe::destroyed.clear();
    Pool().Free();
    EXPECT_EQ(DroppedProbe::destroyed, std::vector<const DroppedProbe*>{probe});
    EXPECT_TRUE(Pool().IsEmpty());
}

// An edge's curve follows the edge into its parent, and so leaves the pool as well.
TEST_F(DroppedEntityParentTest, AKeptCurveLeavesThePoolWithTheEdgeThatGetsAParent)
{
    CCurrentModelScope current(&reading);
    auto* curve = new CCurve;
    Pool().Keep(curve);
    auto* edge = new CEdge(new CVertex(orbisk::geometry::CPoint3d(0, 0, 0)),
                           new CVertex(orbisk::geometry::CPoint3d(1, 0, 0)), false);
    edge->SetCurve(curve);
    EXPECT_TRUE(Pool().Contains(curve)) << "the edge has no parent yet";
    edge->SetParent(parent.get());
    EXPECT_FALSE(Pool().Contains(curve));
    EXPECT_EQ(curve->GetParent(), parent.get());
    EXPECT_TRUE(Pool().IsEmpty());
    edge->SetParent(nullptr);
    curve->SetParent(nullptr);
    DeleteUnrecorded(edge);
}
