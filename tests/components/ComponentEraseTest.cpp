// Erasing a component's contents as a whole: what observers hear while a model lives, is
// emptied or goes.

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "components/Component.h"
#include "database/CurrentModel.h"
#include "database/UndoManager.h"
#include "model/ZephyronModel.h"
#include "support/NotificationCenter.h"
#include "support/NotificationNames.h"
#include "topology/ConstructionPoint.h"

using orbisk::geometry::CPoint3d;

namespace {

// Each payload of an entity-changed notification is kept in order of arrival, pointer for pointer.
// The observer registers on construction and leaves every notification on destruction, so its
// lifetime bounds what a test hears.
class Changes : public orbisk::utils::IObserver {
public:
    Changes() { orbisk::utils::CNotificationCenter::GetInstance().AddObserver(kEntityChangedNotification, this); }
    ~Changes() override { orbisk::utils::CNotificationCenter::GetInstance().RemoveObserverFromAll(this); }
    void OnNotification(const char*, void* payload) override { payloads.push_back(payload); }
    bool Named(const void* entity) const
    {
        // Matches by address only, so an entity counts as named whenever its own pointer was sent
        // as a payload.
        return std::find(payloads.begin(), payloads.end(), entity) != payloads.end();
    }
    bool NamedAny(const std::vector<CDrawingElement*>& entities) const
    {
        // True as soon as any one entity was named, so a false result means that none of them was
        // announced.
        return std::any_of(entities.begin(), entities.end(), [this](const CEntity* e) { return Named(e); });
    }
    std::vector<void*> payloads;
};

CDrawingElement* AddPoint(CComponent& component, double x)
{
    // Each point lies on the x axis at x, which keeps the points distinct.
    auto* point = new CConstructionPoint(CPoint3d(x, 0, 0), CPoint3d(), false);
    component.AddEntity(point);
    return point;
}

// Points go at x = 0, 1, ..., count - 1 and are returned in that order.
std::vector<CDrawingElement*> AddPoints(CComponent& component, int count)
{
    std::vector<CDrawingElement*> points;
    for (int i = 0; i < count; ++i)
        points.push_back(AddPoint(component, i));
    return points;
}

// A live model's erased entity is announced; a model emptied or deleted as a whole announces
// none of its entities, only the root's change or its own deletion.
TEST(ComponentEraseTest, ContentsErasedAsAWholeAreNotAnnouncedOneByOne)
{
    // Each run builds its own model, so clearing and deleting start from the same four points.
    for (const bool deleting : {false, true}) {
        SCOPED_TRACE(deleting ? "deleting the model" : "clearing the model");
        auto* model = new CZephyronModel;
        CComponent* root = model->GetRoot();
        std::vector<CDrawingElement*> points;
        {
            // The model is current and undo is suspended only while the points are added and one
            // is erased. The scope ends before the second observer is made.
            CCurrentModelScope current(model);
            CSuspendUndo unrecorded;
            points = AddPoints(*root, 4);
            Changes changes;
            CDrawingElement* single = points.back();
            // The erased point leaves the list, so the list then holds the three points still in
            // the model.
            points.pop_back();
            root->EraseEntity(single);
            EXPECT_TRUE(changes.Named(single)) << "an entity erased from a live model";
        }
        // Made after the inner scope has closed, this observer hears only what clearing or
        // deleting announces.
        Changes changes;
        if (deleting) {
            // The test expects the model's last reference to go here. The deleting run then skips
            // the clearing checks.
            EXPECT_EQ(model->Release(), 0);
            EXPECT_FALSE(changes.NamedAny(points));
            continue;
        }
        model->Clear();
        EXPECT_EQ(root->GetCount(), 0);
        EXPECT_FALSE(changes.NamedAny(points));
        // The root is cast to CEntity* so that the address compared is the one a notification
        // would carry for it.
        EXPECT_TRUE(changes.Named(static_cast<CEntity*>(root))) << "one change for the emptied root";
        EXPECT_EQ(model->Release(), 0);
    }
}

}  // namespace
