// Edge uses: the loop ring and the partner ring they sit in, their record in both schemas,
// and a use read without an edge.
#include <gtest/gtest.h>

#include "database/UndoManager.h"
#include "database/Validity.h"
#include "tests/topology/TopologyTestSupport.h"
#include "topology/Edge.h"
#include "topology/EdgeUse.h"
#include "topology/Loop.h"
#include "topology/TopologyEnumerators.h"
#include "topology/Vertex.h"

namespace {

// Each test starts with one edge from (0,0,0) to (1,0,0) and an empty loop.
class EdgeUseTest : public TopologyTest {
protected:
    CEdge* edge = NewEdge(NewVertex({0, 0, 0}), NewVertex({1, 0, 0}));
    CLoop* loop = new CLoop;

    // Collects the edge's uses in the order the enumerator yields them; Next fills use and returns
    // false once the walk is done.
    std::vector<CEdgeUse*> PartnerRing() const
    {
        std::vector<CEdgeUse*> uses;
        CEnumEdgeUseEdge walk(edge);
        for (CEdgeUse* use = nullptr; walk.Next(use);)
            uses.push_back(use);
        return uses;
    }
};

TEST_F(EdgeUseTest, AUseWithoutPredecessorFormsItsOwnRing)
{
    auto* first = new CEdgeUse(edge, false, nullptr, loop);
    // Only the first use becomes the loop's head; the second, made with no predecessor, links only
    // to itself in the loop ring.
    auto* alone = new CEdgeUse(edge, true, nullptr, loop);
    EXPECT_EQ(loop->GetFirstEdgeUse(), first);
    EXPECT_EQ(alone->GetNext(), alone);
    EXPECT_EQ(alone->GetPrevious(), alone);
}

TEST_F(EdgeUseTest, NewUsesEnterThePartnerRingBeforeTheFirst)
{
    auto* first = new CEdgeUse(edge, false, nullptr, loop);
    // Uses made with a null loop still join the edge's partner ring; each enters just before the
    // first, so the walk meets them in creation order and the last one's partner wraps back to
    // first.
    auto* second = new CEdgeUse(edge, true, nullptr, nullptr);
    auto* third = new CEdgeUse(edge, false, nullptr, nullptr);
    EXPECT_EQ(PartnerRing(), (std::vector<CEdgeUse*>{first, second, third}));
    EXPECT_EQ(third->GetPartner(), first);
}

TEST_F(EdgeUseTest, PartnerRingsOfAnyLengthKeepTheirOrderAsUsesJoinAndLeave)
{
    // Short rings and rings longer than a walk takes without remembering the uses it passed.
    for (const size_t length : {size_t{2}, size_t{40}}) {
        std::vector<CEdgeUse*> uses;
        for (size_t i = 0; i < length; ++i)
            uses.push_back(new CEdgeUse(edge, i % 2 == 1, nullptr, nullptr));
        EXPECT_EQ(PartnerRing(), uses) << length << " uses";
        EXPECT_EQ(uses.back()->GetPartner(), uses.front());

        // For length 2, middle is 1, middle-1 is 0 and (1+1)%2 wraps to 0, so uses[0] becomes its
        // own partner; for 40, uses 19 and 21 become neighbours.
        const size_t middle = length / 2;
        uses[middle]->LeavePartnerRing();
        EXPECT_EQ(uses[middle]->GetPartner(), uses[middle]);
        EXPECT_EQ(uses[middle - 1]->GetPartner(), uses[(middle + 1) % length]);
        uses.erase(uses.begin() + static_cast<std::ptrdiff_t>(middle));
        // Removing the head as well checks that the ring's start moves on; once every use has
        // left, the edge has no first use.
        uses.front()->LeavePartnerRing();
        uses.erase(uses.begin());
        EXPECT_EQ(PartnerRing(), uses) << length << " uses";
        for (CEdgeUse* use : uses)
            use->LeavePartnerRing();
        EXPECT_EQ(edge->GetFirstUse(), nullptr);
    }
}

TEST_F(EdgeUseTest, ErasingAUseMovesTheHeadsOfItsRings)
{
    auto* first = new CEdgeUse(edge, false, nullptr, loop);
    // first heads both the loop and the edge's ring, second follows it in the loop on another
    // edge, and partner joins the edge's ring.
    auto* second = new CEdgeUse(NewEdge(edge->GetEnd(), NewVertex({1, 1, 0})), false, first, loop);
    auto* partner = new CEdgeUse(edge, true, nullptr, nullptr);
    // Erasing first hands the edge's head to partner and the loop's head to second, which is then
    // alone in the loop ring.
    first->Erase();
    EXPECT_EQ(edge->GetFirstUse(), partner);
    EXPECT_EQ(loop->GetFirstEdgeUse(), second);
    EXPECT_EQ(second->GetNext(), second);
    partner->Erase();
    EXPECT_EQ(edge->GetFirstUse(), nullptr);
}

TEST_F(EdgeUseTest, SettingTheSameEdgeChangesNothing)
{
    auto* use = new CEdgeUse(edge, false, nullptr, loop);
    // Giving the use its current edge leaves it forward even with the reverse flag set.
    use->SetEdge(edge, true);
    EXPECT_FALSE(use->IsReversed());
    CEdge* other = NewEdge(edge->GetEnd(), edge->GetStart());
    // Moving to other, which runs from end to start, with the flag set leaves edge with no use and
    // keeps the use starting at the same vertex.
    use->SetEdge(other, true);
    EXPECT_EQ(edge->GetFirstUse(), nullptr);
    EXPECT_EQ(other->GetFirstUse(), use);
    EXPECT_EQ(use->GetStartVertex(), edge->GetStart());
}

TEST_F(EdgeUseTest, ReadsItsLoopRingOnlyInTheOldSchema)
{
    for (int32_t schema : {0, 1}) {
        // Both schemas write next and previous links for the two uses; whichever schema is read,
        // the loop must return with a two-use ring on an edge that has two uses.
        TopologyRecords records({.edgeUse = schema, .loop = schema});
        auto& edgeRecord = records.Edge(records.Vertex({0, 0, 0}), records.Vertex({1, 0, 0}));
        auto& loopRecord = records.Loop();
        auto& u1 = records.EdgeUse(edgeRecord, false, loopRecord);
        auto& u2 = records.EdgeUse(edgeRecord, true, loopRecord);
        u1.previous = u1.next = &u2;
        u2.previous = u2.next = &u1;
        loopRecord.uses = {&u1, &u2};
        UseSchemas(records);
        auto* read = ReadOne<CLoop>(TopologyRecords::Archive({&loopRecord}));
        ASSERT_NE(read, nullptr) << "schema " << schema;
        CEdgeUse* first = read->GetFirstEdgeUse();
        EXPECT_EQ(first->GetNext()->GetNext(), first);
        EXPECT_NE(first->GetNext(), first);
        EXPECT_EQ(first->GetEdge()->GetUseCount(), 2);
    }
}

TEST_F(EdgeUseTest, AUseReadWithoutAnEdgeJoinsNoRingAndIsReported)
{
    TopologyRecords records;
    auto& edgeRecord = records.Edge(records.Vertex({0, 0, 0}), records.Vertex({1, 0, 0}));
    auto& loopRecord = records.Loop();
    auto& use = records.EdgeUse(edgeRecord, false, loopRecord);
    // The use keeps its loop but loses its edge link.
    use.edge = nullptr;
    loopRecord.uses = {&use};
    UseSchemas(records);
    auto* loopRead = ReadOne<CLoop>(TopologyRecords::Archive({&loopRecord}));
    ASSERT_NE(loopRead, nullptr);
    CEdgeUse* read = loopRead->GetFirstEdgeUse();
    EXPECT_EQ(read->GetEdge(), nullptr);
    // With no edge the use joins no partner ring and stays its own partner.
    EXPECT_EQ(read->GetPartner(), read);
    CValidityCheckScope checking;
    EXPECT_EQ(read->CheckValidity(kValidityCheck, nullptr), 3);
    EXPECT_EQ(Report(), L"The edge for CEdgeUse (" + std::to_wstring(read->GetId()) + L") is not valid\n");
}

TEST_F(EdgeUseTest, AUseAfterASplitContinuesTheEdgeInItsDirection)
{
    CVertex* middle = NewVertex({2, 0, 0});
    CEdge* continuation = NewEdge(middle, NewVertex({3, 0, 0}));
    auto* forward = new CEdgeUse(edge, false, nullptr, loop);
    // A forward use on the edge gets the split piece inserted after it in its loop, and the piece
    // stays forward.
    CEdgeUse* added = forward->AddSplitEdge(continuation);
    EXPECT_EQ(forward->GetNext(), added);
    EXPECT_FALSE(added->IsReversed());

    CLoop* other = new CLoop;
    auto* backward = new CEdgeUse(edge, true, nullptr, other);
    // A reversed use walks the edge backwards, so the piece goes before it in its loop and is
    // itself reversed.
    CEdgeUse* before = backward->AddSplitEdge(continuation);
    EXPECT_EQ(before->GetNext(), backward);
    EXPECT_TRUE(before->IsReversed());
}

}  // namespace
