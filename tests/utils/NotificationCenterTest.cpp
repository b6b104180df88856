/*
 * Checks the process-wide notification centre from outside: observers subscribe to a name, a post
 * calls them, and the tests pin down what happens when observers change subscriptions, post again,
 * throw or switch delivery off while a post runs. Every test works on the one singleton, so the
 * fixture's three Recorders write to a single shared log and TearDown re-enables delivery and
 * unsubscribes them, leaving nothing behind for the next test or table case. Post clears the log
 * first and returns only what that post delivered. Suspenders and a per-thread switch are checked
 * through IsEnabled and through delivery.
 */
#include "support/NotificationCenter.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace orbisk::utils {
namespace {

using Log = std::vector<std::string>;

// Logs "label:name" for every delivery, then runs its action once if it has one.
class Recorder : public IObserver {
public:
    Recorder(std::string label, Log& log) : m_label(std::move(label)), m_log(log) {}

    // Taken with std::exchange before it runs, so it fires at most once: a later delivery to the
    // same recorder only logs, and an action may set a new action that stays.
    std::function<void()> action;

    void OnNotification(const char* name, void*) override
    {
        // The entry is logged before the action runs, so in a nested post the outer observer's
        // entry comes before everything the nested post delivers, as the "A:N", "C:M" order in the
        // table expects.
        m_log.push_back(m_label + ":" + name);
        if (auto run = std::exchange(action, nullptr))
            run();
    }

private:
    std::string m_label;
    // Refers to the fixture's log, which is declared before the recorders and so is constructed
    // first.
    Log& m_log;
};

class NotificationCenterTest : public ::testing::Test {
public:  // the scenario table reaches the observers through the fixture
    // Also called by hand after each ReentrancyRules case, so it must leave the centre as a fresh
    // test finds it; EnableAll keeps a case that switched delivery off from silencing the next.
    void TearDown() override
    {
        centre.EnableAll();
        for (Recorder* observer : {&a, &b, &c}) {
            centre.RemoveObserverFromAll(observer);
            // An action that never ran would otherwise fire in a later case.
            observer->action = nullptr;
        }
    }

    // Actions that post again add to this same log, so nested deliveries appear inside the
    // returned copy.
    Log Post(const char* name)
    {
        log.clear();
        centre.PostNotification(name, nullptr);
        return log;
    }

    // A reference to the singleton, so every fixture instance works on the same centre.
    CNotificationCenter& centre = CNotificationCenter::GetInstance();
    Log log;
    Recorder a{"A", log}, b{"B", log}, c{"C", log};
};

TEST_F(NotificationCenterTest, ReentrancyRules)
{
    // Each case posts "N" twice: the first post shows what changes made during a post do to that
    // post, the second what they leave behind.
    struct Case {
        const char* rule;
        std::function<void(NotificationCenterTest&)> arrange;
        Log firstPost;   // of "N"
        Log secondPost;  // of "N", once the first post has returned
    };
    const Case cases[] = {
        {"observers are called in subscription order",
         [](auto& t) {
             t.centre.AddObserver("N", &t.a);
             t.centre.AddObserver("N", &t.b);
         },
         {"A:N", "B:N"},
         {"A:N", "B:N"}},
        {"an observer subscribed twice is called twice",
         [](auto& t) {
             t.centre.AddObserver("N", &t.a);
             t.centre.AddObserver("N", &t.a);
         },
         {"A:N", "A:N"},
         {"A:N", "A:N"}},
        {"an observer added during a post is reached in that post",
         [](auto& t) {
             t.centre.AddObserver("N", &t.a);
             t.centre.AddObserver("N", &t.b);
             // The action is used up in the first post, so the second shows C subscribed exactly
             // once.
             t.a.action = [&t] { t.centre.AddObserver("N", &t.c); };
         },
         {"A:N", "B:N", "C:N"},
         {"A:N", "B:N", "C:N"}},
        {"an observer removed by name during a post is skipped, then gone",
         [](auto& t) {
             t.centre.AddObserver("N", &t.a);
             t.centre.AddObserver("N", &t.b);
             t.a.action = [&t] { t.centre.RemoveObserver("N", &t.b); };
         },
         {"A:N"},
         {"A:N"}},
        {"an observer removed from all names during a post is skipped, then gone",
         [](auto& t) {
             t.centre.AddObserver("N", &t.a);
             t.centre.AddObserver("N", &t.b);
             t.a.action = [&t] { t.centre.RemoveObserverFromAll(&t.b); };
         },
         {"A:N"},
         {"A:N"}},
        {"an observer removed and added again during a post ends unsubscribed",
         [](auto& t) {
             t.centre.AddObserver("N", &t.a);
             t.centre.AddObserver("N", &t.b);
             // The re-add does not cancel the pending removal: both posts skip B.
             t.a.action = [&t] {
                 t.centre.RemoveObserver("N", &t.b);
                 t.centre.AddObserver("N", &t.b);
             };
         },
         {"A:N"},
         {"A:N"}},
        {"the last observer removing itself empties the name",
         [](auto& t) {
             t.centre.AddObserver("N", &t.a);
             t.a.action = [&t] { t.centre.RemoveObserver("N", &t.a); };
         },
         {"A:N"},
         {}},
        {"disabling delivery during a post stops the rest of it",
         [](auto& t) {
             t.centre.AddObserver("N", &t.a);
             t.centre.AddObserver("N", &t.b);
             // The second post is empty too, because delivery stays off until TearDown calls
             // EnableAll.
             t.a.action = [&t] { t.centre.DisableAll(); };
         },
         {"A:N"},
         {}},
        {"a nested post runs completely before the outer one goes on",
         [](auto& t) {
             t.centre.AddObserver("N", &t.a);
             t.centre.AddObserver("N", &t.b);
             t.centre.AddObserver("M", &t.c);
             // The second post has no action left, so it delivers only N's observers.
             t.a.action = [&t] { t.centre.PostNotification("M", nullptr); };
         },
         {"A:N", "C:M", "B:N"},
         {"A:N", "B:N"}},
        {"a removal made in a nested post waits for the outermost post",
         [](auto& t) {
             t.centre.AddObserver("N", &t.a);
             t.centre.AddObserver("N", &t.b);
             t.centre.AddObserver("M", &t.c);
             t.a.action = [&t] { t.centre.PostNotification("M", nullptr); };
             // C removes B inside the nested post of "M"; B is skipped for the rest of the outer
             // post and stays gone afterwards.
             t.c.action = [&t] { t.centre.RemoveObserver("N", &t.b); };
         },
         {"A:N", "C:M"},
         {"A:N"}},
        {"a removal pending under one name keeps delivery under another",
         [](auto& t) {
             t.centre.AddObserver("N", &t.a);
             t.centre.AddObserver("N", &t.b);
             t.centre.AddObserver("M", &t.b);
             t.centre.AddObserver("M", &t.c);
             // B's removal from "M" is pending when "M" is posted, so only C gets it, yet B still
             // gets "N" later in the same outer post: a pending removal covers only the name it
             // was made for.
             t.a.action = [&t] {
                 t.centre.RemoveObserver("M", &t.b);
                 t.centre.PostNotification("M", nullptr);
             };
         },
         {"A:N", "C:M", "B:N"},
         {"A:N", "B:N"}},
    };
    // All cases share one fixture, so TearDown runs after each to reset the centre, and
    // SCOPED_TRACE names the rule whose checks fail.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rule);
        c.arrange(*this);
        EXPECT_EQ(Post("N"), c.firstPost);
        EXPECT_EQ(Post("N"), c.secondPost);
        TearDown();
    }
}

TEST_F(NotificationCenterTest, NamesAreComparedByContentNotAddress)
{
    centre.AddObserver("Layer Changed", &a);
    const std::string name = "Layer Changed";
    // The name comes from a separate buffer holding the same text, so matching goes by content;
    // the lower-case post shows it is case-sensitive.
    EXPECT_EQ(Post(name.c_str()), (Log{"A:Layer Changed"}));
    EXPECT_TRUE(Post("layer changed").empty());
}

TEST_F(NotificationCenterTest, PayloadReachesObserverUnchanged)
{
    struct Capture : IObserver {
        void* seen = nullptr;
        void OnNotification(const char*, void* payload) override { seen = payload; }
    } capture;
    centre.AddObserver("N", &capture);
    int record = 7;
    centre.PostNotification("N", &record);
    // Unsubscribed here because capture lives on the stack and TearDown removes only a, b and c.
    centre.RemoveObserverFromAll(&capture);
    EXPECT_EQ(capture.seen, &record);
}

TEST_F(NotificationCenterTest, PostWhileDisabledLeavesNoTrace)
{
    centre.AddObserver("N", &a);
    centre.AddObserver("N", &b);
    centre.DisableAll();
    EXPECT_TRUE(Post("N").empty());
    // Not inside a post, so the removal is immediate.
    centre.RemoveObserver("N", &b);
    EXPECT_FALSE(centre.IsRemovalPending("N", &b));
    centre.EnableAll();
    EXPECT_EQ(Post("N"), (Log{"A:N"}));
}

TEST_F(NotificationCenterTest, RemovalIsPendingOnlyDuringThePost)
{
    centre.AddObserver("N", &a);
    centre.AddObserver("N", &b);
    bool pendingForN = false, pendingForOther = true;
    a.action = [&] {
        centre.RemoveObserver("N", &b);
        // Asked inside the post, right after the removal; the untouched name reports nothing
        // pending.
        pendingForN = centre.IsRemovalPending("N", &b);
        pendingForOther = centre.IsRemovalPending("Other", &b);
    };
    Post("N");
    EXPECT_TRUE(pendingForN);
    EXPECT_FALSE(pendingForOther);
    // Once the post has returned, the removal has been carried out.
    EXPECT_FALSE(centre.IsRemovalPending("N", &b));
}

TEST_F(NotificationCenterTest, UnknownNamesAndObserversChangeNothing)
{
    centre.AddObserver("N", &a);
    // A name nobody uses, an observer not subscribed to "N" and an observer with no subscriptions:
    // each removal must change nothing.
    centre.RemoveObserver("Nobody", &a);
    centre.RemoveObserver("N", &b);
    centre.RemoveObserverFromAll(&c);
    EXPECT_TRUE(Post("Nobody").empty());
    EXPECT_EQ(Post("N"), (Log{"A:N"}));
}

TEST_F(NotificationCenterTest, ExceptionFromObserverReachesPosterAndEndsThePost)
{
    centre.AddObserver("N", &a);
    centre.AddObserver("N", &b);
    a.action = [&] {
        centre.RemoveObserver("N", &b);
        throw std::runtime_error("observer failed");
    };
    // The exception leaves PostNotification and ends the post, yet the removal made before the
    // throw is still carried out, so only A remains.
    EXPECT_THROW(centre.PostNotification("N", nullptr), std::runtime_error);
    EXPECT_FALSE(centre.IsRemovalPending("N", &b));
    EXPECT_EQ(Post("N"), (Log{"A:N"}));
}

TEST_F(NotificationCenterTest, SuspenderTurnsDeliveryOffForItsLifetime)
{
    centre.AddObserver("N", &a);
    {
        // Suspenders nest: after the inner one ends the outer one still keeps delivery off, and
        // only leaving the outer scope turns it back on.
        CNotificationSuspender outer;
        EXPECT_TRUE(Post("N").empty());
        {
            CNotificationSuspender inner;
            EXPECT_TRUE(Post("N").empty());
        }
        EXPECT_FALSE(centre.IsEnabled());
        EXPECT_TRUE(Post("N").empty());
    }
    EXPECT_TRUE(centre.IsEnabled());
    EXPECT_EQ(Post("N"), (Log{"A:N"}));
}

TEST_F(NotificationCenterTest, SuspenderMadeWhileDisabledChangesNothing)
{
    centre.DisableAll();
    {
        // Destroying a suspender made while delivery was off does not turn delivery on.
        CNotificationSuspender suspender;
    }
    EXPECT_FALSE(centre.IsEnabled());
}

// A thread with a switch of its own posts nothing, and its suspenders and switching leave the
// process's delivery as it is, which other threads keep using.
TEST_F(NotificationCenterTest, AThreadWithItsOwnSwitchPostsNothingAndLeavesTheProcesssSwitchAlone)
{
    centre.AddObserver("N", &a);
    bool ownAtFirst = true;
    bool ownAfterEnable = false;
    bool ownInSuspender = true;
    bool processAfter = true;
    std::thread([&] {
        // Gives this thread its own switch, which starts off; the post made before EnableAll
        // delivers nothing, and the final DisableAll affects only this thread.
        CThreadNotificationSwitch own;
        ownAtFirst = centre.IsEnabled();
        centre.PostNotification("N", nullptr);
        centre.EnableAll();
        ownAfterEnable = centre.IsEnabled();
        {
            CNotificationSuspender suspender;
            ownInSuspender = centre.IsEnabled();
        }
        centre.DisableAll();
    }).join();
    // Read on the main thread after join.
    processAfter = centre.IsEnabled();

    EXPECT_FALSE(ownAtFirst) << "off at first";
    EXPECT_TRUE(ownAfterEnable);
    EXPECT_FALSE(ownInSuspender);
    EXPECT_TRUE(processAfter) << "the thread's DisableAll was its own";
    EXPECT_TRUE(log.empty()) << "nothing was delivered from the thread";
    EXPECT_EQ(Post("N"), (Log{"A:N"}));
}

TEST_F(NotificationCenterTest, ThereIsOneCentre)
{
    EXPECT_EQ(&CNotificationCenter::GetInstance(), &centre);
}

}  // namespace
}  // namespace orbisk::utils
