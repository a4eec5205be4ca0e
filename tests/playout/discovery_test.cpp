// Which outputs the dialog offers, and what happens when there is none.
#include "support/playout_fixture.h"

namespace kestrum::testing {
namespace {

// Opens the dialog on a made-up list of outputs and checks which lines the combo box offers, which
// list index each line stands for, and what the operator is told when nothing is left. Entries
// come from Named or UnusableEntry, and any faults are set before OpenDialog, because the list is
// read while the dialog opens. Results are then read from the dialog's state, the captured message
// boxes and the recorded list calls. Once an entry is skipped, line number and list index differ,
// and m_outputIds leads from one to the other.
constexpr const char16_t* kNoRenderer = u"There is no video renderer!\n\nTurn off 'Title mixer' and try again";

std::vector<std::u16string> Lines(const CComboBox& combo) {
    std::vector<std::u16string> lines;
    for (int i = 0; i < combo.GetCount(); ++i) lines.push_back(combo.GetLBText(i));
    return lines;
}

// The preset supplies the video part only; info is cleared first, so that just the state, kind and
// names set here differ from the defaults.
vo::OutputEntry Named(const char* primary, const char* secondary) {
    vo::OutputEntry entry = PresetEntry("1080i50");
    entry.info = OutputInfo{};
    entry.info.state = kOutputStateUsable;
    entry.info.kind = kOutputKindVideoRenderer;
    vo::SetPrimaryName(entry.info, primary);
    vo::SetSecondaryName(entry.info, secondary);
    return entry;
}

std::size_t CountListCalls(vo::ListOperation operation) {
    std::size_t count = 0;
    for (const auto& call : vo::ListCalls()) count += call.operation == operation ? 1 : 0;
    return count;
}

using DiscoveryTest = PlayoutTest;

TEST_F(DiscoveryTest, OffersOnlyUsableVideoRenderersAndRemembersTheirIndices) {
    OpenDialog({UnusableEntry(0, 3), Named("Card", "One"), UnusableEntry(2, 3), UnusableEntry(1, 2),
                Named("Card", "Four")});
    EXPECT_TRUE(messageBoxes_.empty());
    EXPECT_FALSE(dialog_->HasEnded());
    EXPECT_EQ(State().m_outputCount, 2);
    EXPECT_EQ(State().m_outputIds[0], 1);
    EXPECT_EQ(State().m_outputIds[1], 4);
    EXPECT_EQ(Lines(State().m_outputCombo), (std::vector<std::u16string>{u"Card One", u"Card Four"}));
}

TEST_F(DiscoveryTest, SecondLineOpensListIndexFour) {
    OpenDialog({UnusableEntry(0, 3), Named("Card", "One"), UnusableEntry(2, 3), UnusableEntry(1, 2),
                Named("Card", "Four")});
    ASSERT_EQ(Lines(State().m_outputCombo), (std::vector<std::u16string>{u"Card One", u"Card Four"}));
    State().m_outputCombo.SetCurSel(1);
    // Drops the calls made while the dialog opened, so the loop below sees only what
    // PreparePlayout did.
    vo::ClearListCalls();
    ASSERT_EQ(dialog_->PreparePlayout(), 0);
    // The checks in the loop run only if an open call was recorded; this flag makes the test fail
    // when there was none.
    bool opened = false;
    for (const auto& call : vo::ListCalls()) {
        if (call.operation == vo::ListOperation::kOpen) {
            EXPECT_EQ(call.index, 4);
            EXPECT_EQ(call.kind, kOutputKindVideoRenderer);
            opened = true;
        }
    }
    EXPECT_TRUE(opened);
    EXPECT_EQ(vo::LatestOutput().ListIndex(), 4);
}

TEST_F(DiscoveryTest, LinesAreBuiltFromBothNames) {
    vo::OutputEntry unterminated = Named("", "");
    // Every unit is filled, leaving no terminator in either name. The line must still stop at each
    // field's size instead of running on past its end.
    for (auto& unit : unterminated.info.primaryName) unit = u'P';
    for (auto& unit : unterminated.info.secondaryName) unit = u'S';
    OpenDialog({Named("", ""), Named("Only first", ""), unterminated});
    const auto lines = Lines(State().m_outputCombo);
    ASSERT_EQ(lines.size(), 3u);
    // The space between the names is there even when one or both are empty, hence a lone space
    // here and a trailing one in the next line.
    EXPECT_EQ(lines[0], u" ");
    EXPECT_EQ(lines[1], u"Only first ");
    EXPECT_EQ(lines[2], std::u16string(kOutputInfoPrimaryUnits, u'P') + u" " +
                            std::u16string(kOutputInfoSecondaryUnits, u'S'));
}

TEST_F(DiscoveryTest, ListsAtMostSixteenOutputs) {
    std::vector<vo::OutputEntry> entries;
    for (int i = 0; i < 20; ++i) entries.push_back(Named("Card", std::to_string(i).c_str()));
    OpenDialog(entries);
    EXPECT_EQ(State().m_outputCount, CKestrumDlg::kMaxOutputs);
    EXPECT_EQ(State().m_outputCombo.GetCount(), CKestrumDlg::kMaxOutputs);
    // No entry is skipped, so the last slot holds index 15: the first sixteen of the twenty are
    // kept and the other four are left out without a message.
    EXPECT_EQ(State().m_outputIds[15], 15);
    EXPECT_TRUE(messageBoxes_.empty());
}

TEST_F(DiscoveryTest, EntryWhoseInfoFailsIsSkipped) {
    vo::Faults faults;
    // Holds the list indices whose info query fails. Entry 0 drops out, so the first line offered
    // stands for index 1.
    faults.failGetInfo = {0};
    vo::SetFaults(faults);
    OpenDialog({Named("Card", "Zero"), Named("Card", "One")});
    EXPECT_EQ(Lines(State().m_outputCombo), (std::vector<std::u16string>{u"Card One"}));
    EXPECT_EQ(State().m_outputIds[0], 1);
}

// Every way of finding nothing usable tells the operator once and ends the
// dialog with the cancel result.
TEST_F(DiscoveryTest, NothingUsableTellsTheOperatorAndCancels) {
    struct Case {
        const char* label;
        std::vector<vo::OutputEntry> entries;
        vo::Faults faults;
        // Tells how far the search got: no info may be asked for when the list is empty, was not
        // created or could not be counted.
        bool expectInfoCalls;
    };
    vo::Faults noList;
    noList.failCreate = true;
    vo::Faults noCount;
    noCount.failGetCount = true;
    vo::Faults allInfoFails;
    allInfoFails.failGetInfo = {0, 1};
    const std::vector<Case> cases = {
        {"no entries", {}, {}, false},
        {"no usable entry", {UnusableEntry(0, 3), UnusableEntry(1, 2)}, {}, true},
        {"list object not created", {Named("A", "B")}, noList, false},
        {"count query fails", {Named("A", "B")}, noCount, false},
        {"every info query fails", {Named("A", "B"), Named("C", "D")}, allInfoFails, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // All cases share one fixture, so the previous case's state must go first; the faults are
        // set after this and before the dialog opens.
        vo::Reset();
        vo::SetQuiet(true);
        vo::SetFaults(c.faults);
        messageBoxes_.clear();
        OpenDialog(c.entries);
        // Exactly one message, even when several entries fail; the assertion also guards the
        // access to element 0 below.
        ASSERT_EQ(messageBoxes_.size(), 1u);
        EXPECT_EQ(messageBoxes_[0], kNoRenderer);
        EXPECT_TRUE(dialog_->HasEnded());
        EXPECT_EQ(dialog_->GetEndResult(), IDCANCEL);
        // Compares only whether info was asked for, not how often.
        EXPECT_EQ(CountListCalls(vo::ListOperation::kGetInfo) > 0, c.expectInfoCalls);
        CloseDialog();
    }
}

}  // namespace
}  // namespace kestrum::testing
