// Undo and redo, and how they drive the Save rule.
#include <cstring>
#include <functional>
#include <tuple>
#include <vector>

#include "document/command_dispatch.h"
#include "document/commands.h"
#include "kit/codecs/picture_files.h"
#include "test_host.h"

namespace {

// A recorded change: the picture's first pixel takes the value.
void Change(CPictureDocument& doc, uint8_t value) {
    // The snapshot has to come before the write: it records the pixels as they still are, so that
    // undo brings back the old value. In the reverse order the step would already hold the new
    // one.
    doc.SaveSnapshot();
    doc.GetPicture()->GetBits(0)[0] = value;
}

// Reads back the byte that Change writes, so one number tells which state the document shows.
// Tests that expect 0 for the untouched picture start from an all-zero one.
uint8_t Mark(const CPictureDocument& doc) { return doc.GetPicture()->GetBits(0)[0]; }

// Asks the command state rather than the history itself, so a test sees what a menu or toolbar
// would be told.
bool Enabled(CPictureDocument& doc, int id) { return EvaluateCommand(doc, id).enabled; }

class HistoryTest : public DocumentTest {};

}  // namespace

TEST_F(HistoryTest, NineChangesLeaveEightSteps) {
    CPictureDocument& doc = Document(SolidPicture(4, 4, {0, 0, 0, 0}));
    // The start value 0 is recorded by change 1, and the ninth snapshot pushes that step out. What
    // stays are the states 1 to 8, with 9 as the current picture.
    for (uint8_t value = 1; value <= 9; ++value) Change(doc, value);
    EXPECT_EQ(doc.History().Level(), 8);
    EXPECT_EQ(EvaluateCommand(doc, ID_EDIT_UNDO).text, "Undo (8)\tCtrl+Z");
    for (int i = 0; i < 8; ++i) doc.OnUndo();
    // The state before the first change is gone: the oldest step reachable is after change 1.
    EXPECT_EQ(Mark(doc), 1);
    EXPECT_FALSE(Enabled(doc, ID_EDIT_UNDO));
    EXPECT_EQ(EvaluateCommand(doc, ID_EDIT_UNDO).text, "Undo (0)\tCtrl+Z");
}

TEST_F(HistoryTest, ChangeAfterUndoDropsTheRedoStates) {
    CPictureDocument& doc = Document(SolidPicture(4, 4, {0, 0, 0, 0}));
    for (uint8_t value = 1; value <= 5; ++value) Change(doc, value);
    // Five changes and three undos leave level 2 with the mark at 2, and the pictures 3, 4 and 5
    // as redo states.
    for (int i = 0; i < 3; ++i) doc.OnUndo();
    EXPECT_TRUE(Enabled(doc, ID_EDIT_REDO));
    Change(doc, 42);
    EXPECT_EQ(doc.History().Level(), 5 - 3 + 1);
    EXPECT_FALSE(Enabled(doc, ID_EDIT_REDO));
    // Looks at the slots themselves from the new level 3 upwards: the old redo pictures must be
    // let go, not just hidden behind a disabled command.
    for (int slot = doc.History().Level(); slot < CUndoHistory::kSlots; ++slot)
        EXPECT_FALSE(doc.History().HasStep(slot));
    // The step recorded before 42 was written held mark 2, so that is where undo lands, not at 5.
    doc.OnUndo();
    EXPECT_EQ(Mark(doc), 2);
}

TEST_F(HistoryTest, UndoAndRedoExchangeThePictureObjects) {
    CPictureDocument& doc = Document(SolidPicture(4, 4, {0, 0, 0, 0}));
    Change(doc, 1);
    // Kept for its address only. Undo must move this very object into the history and redo must
    // bring it back; a copy would pass the checks on the mark but fail the pointer comparison.
    const CPicture* current = doc.GetPicture();
    doc.OnUndo();
    EXPECT_NE(doc.GetPicture(), current);
    EXPECT_EQ(Mark(doc), 0);
    doc.OnRedo();
    EXPECT_EQ(doc.GetPicture(), current);
    EXPECT_EQ(Mark(doc), 1);
    // Each exchange refits the views and shows the status.
    ASSERT_GE(m_host.m_updates.size(), 2u);
    EXPECT_EQ(m_host.m_updates.back().second, HINT_REFIT);
    EXPECT_EQ(m_host.m_panes[STATUS_PANE_SIZE], "(4x4x24)  100%");
}

TEST_F(HistoryTest, FullHistoryBoundary) {
    CPictureDocument& doc = Document(SolidPicture(4, 4, {0, 0, 0, 0}));
    // Eight changes fill the history to the brim, the edge where there is no later step to look
    // at, so Redo must be off. One undo lowers the level to 7, and the picture just left sits in
    // slot 7, which turns Redo on.
    for (uint8_t value = 1; value <= 8; ++value) Change(doc, value);
    ASSERT_EQ(doc.History().Level(), 8);
    EXPECT_FALSE(Enabled(doc, ID_EDIT_REDO));
    doc.OnUndo();
    EXPECT_EQ(doc.History().Level(), 7);
    EXPECT_TRUE(Enabled(doc, ID_EDIT_REDO));
    EXPECT_TRUE(doc.History().HasStep(7));
    doc.OnRedo();
    EXPECT_EQ(doc.History().Level(), 8);
    EXPECT_EQ(Mark(doc), 8);
}

TEST_F(HistoryTest, PictureWithoutPixelsRecordsNothingButDropsRedo) {
    CPictureDocument& doc = Document(SolidPicture(4, 4));
    Change(doc, 1);
    Change(doc, 2);
    doc.OnUndo();
    ASSERT_TRUE(Enabled(doc, ID_EDIT_REDO));
    // With an empty picture in place the snapshot has nothing to record, so the level stays at 1,
    // yet it still ends the redo chain. The real picture is held in the meantime and put back
    // before Redo is checked.
    auto kept = doc.ExchangePicture(std::make_unique<CPicture>());
    doc.SaveSnapshot();
    EXPECT_EQ(doc.History().Level(), 1);
    doc.SetPicture(std::move(kept));
    EXPECT_FALSE(Enabled(doc, ID_EDIT_REDO));
}

TEST_F(HistoryTest, SaveFollowsTheHistory) {
    CTempFolder folder;
    const std::string path = folder / "a.bmp";
    CPictureDocument& doc = Document(SolidPicture(4, 4));
    doc.SetPathName(path);
    doc.GetPicture()->SetType(FORMAT_BMP);
    // A fresh picture: nothing to save, but Save As is offered.
    EXPECT_FALSE(Enabled(doc, ID_FILE_SAVE));
    EXPECT_TRUE(Enabled(doc, ID_FILE_SAVE_AS));
    EXPECT_FALSE(doc.IsModified());

    Change(doc, 1);
    EXPECT_TRUE(Enabled(doc, ID_FILE_SAVE));
    EXPECT_TRUE(doc.IsModified());
    // The path is already set, so this save writes straight to it and opens no dialog.
    ASSERT_TRUE(doc.DoSave(path, true));
    EXPECT_TRUE(m_host.m_file_dialogs.empty());
    EXPECT_FALSE(Enabled(doc, ID_FILE_SAVE));
    EXPECT_FALSE(doc.IsModified());

    doc.OnUndo();
    EXPECT_FALSE(Enabled(doc, ID_FILE_SAVE));
    // Redo turns Save on again although the picture now equals the one just written: the rule
    // follows the steps of the history and does not compare pixels with the file.
    doc.OnRedo();
    EXPECT_TRUE(Enabled(doc, ID_FILE_SAVE));
    // Undoing every step leaves nothing to save.
    doc.OnUndo();
    EXPECT_FALSE(Enabled(doc, ID_FILE_SAVE));
}

TEST_F(HistoryTest, APictureOnlyInMemoryCountsAsUnsavedUntilWritten) {
    CTempFolder folder;
    CPictureDocument& doc = Document(SolidPicture(4, 4), "Clipboard Image 1");
    doc.GetPicture()->SetType(FORMAT_BMP);
    EXPECT_TRUE(Enabled(doc, ID_FILE_SAVE));
    EXPECT_TRUE(doc.IsModified());
    // Save asks for a name, as Save As does; the picture then has a file and nothing left to save.
    m_host.m_file_dialog = [&folder](SFileDialogState& state) {
        // Plays the user's part: fills in the name and returns true, as pressing OK would.
        state.m_file_name = folder / "clip.bmp";
        return true;
    };
    ASSERT_TRUE(RunDocumentCommand(doc, ID_FILE_SAVE));
    EXPECT_EQ(m_host.m_file_dialogs.size(), 1u);
    EXPECT_TRUE(LoadedPicture(folder / "clip.bmp").IsValid());
    EXPECT_FALSE(Enabled(doc, ID_FILE_SAVE));

    // A further frame of an open file, or a built-in sample, can be read again: closing it loses nothing.
    CPictureDocument frame(m_app, m_host);
    frame.SetPicture(SolidPicture(4, 4));
    // No change is recorded here and no path is set, as with the clipboard image above; this mark
    // is what keeps Save off.
    frame.MarkReadableAgain();
    EXPECT_FALSE(Enabled(frame, ID_FILE_SAVE));
}

namespace {

// Everything a step must give back exactly: planes, palette and the attributes beside them.
void ExpectSamePicture(const CPicture& actual, const CPicture& expected) {
    // The sizes are asserted before the bytes are compared, because memcmp reads as many bytes
    // from both pictures as the expected one has. A failed ASSERT leaves this helper only; the
    // calling test goes on.
    ASSERT_EQ(actual.GetWidth(), expected.GetWidth());
    ASSERT_EQ(actual.GetHeight(), expected.GetHeight());
    ASSERT_EQ(actual.GetBpp(), expected.GetBpp());
    EXPECT_EQ(0, std::memcmp(actual.GetBits(0), expected.GetBits(0), expected.GetImageSize()));
    ASSERT_EQ(actual.GetNumColors(), expected.GetNumColors());
    if (expected.GetNumColors() > 0) {
        EXPECT_EQ(0,
                  std::memcmp(actual.GetPalette(), expected.GetPalette(), expected.GetNumColors() * sizeof(RGBQUAD)));
    }
    ASSERT_EQ(actual.AlphaIsValid(), expected.AlphaIsValid());
    if (expected.AlphaIsValid()) {
        // Alpha takes one byte per pixel. The width is widened first so that the product is formed
        // in size_t.
        EXPECT_EQ(0, std::memcmp(actual.AlphaGetPointer(), expected.AlphaGetPointer(),
                                 size_t{expected.GetWidth()} * expected.GetHeight()));
    }
    EXPECT_EQ(actual.SelectionIsValid(), expected.SelectionIsValid());
    EXPECT_EQ(actual.SelectionGetBox().left, expected.SelectionGetBox().left);
    EXPECT_EQ(actual.SelectionGetBox().top, expected.SelectionGetBox().top);
    EXPECT_EQ(actual.GetTransIndex(), expected.GetTransIndex());
    EXPECT_EQ(actual.GetType(), expected.GetType());
    EXPECT_EQ(actual.GetXDPI(), expected.GetXDPI());
}

// The name becomes part of the test's name, so it may hold letters, digits and underscores only.
// The function builds a fresh picture for each test that uses the case.
struct SPackCase {
    const char* name;
    std::function<std::unique_ptr<CPicture>()> make;
};

std::unique_ptr<CPicture> NoisyPicture(uint32_t bpp, bool alpha, bool selection) {
    auto picture = std::make_unique<CPicture>(37, 23, bpp, FORMAT_PNG);
    uint32_t seed = 12345;
    for (size_t i = 0; i < picture->GetImageSize(); ++i) {
        // The seed is fixed, so each run gets the same noise. Unsigned arithmetic wraps by
        // definition, and the byte is taken from the higher bits because the low bits of such a
        // generator repeat quickly.
        seed = seed * 1103515245 + 12345;
        picture->GetBits(0)[i] = static_cast<uint8_t>(seed >> 16);
    }
    if (bpp <= 8) picture->SetPaletteColor(1, {1, 2, 3, 0});
    if (alpha) {
        picture->AlphaCreate();
        // One alpha value per column, along a diagonal that starts again at the top: x = 30 lands
        // in row 7. The largest value is 36 * 7 = 252, which still fits a byte.
        for (long x = 0; x < 37; ++x) picture->AlphaSet(x, x % 23, static_cast<uint8_t>(x * 7));
    }
    if (selection) {
        const SPoint triangle[] = {{2, 2}, {30, 5}, {10, 20}};
        picture->SelectionAddPolygon(triangle, 3);
    }
    picture->SetTransIndex(bpp <= 8 ? 5 : -1);
    picture->SetXDPI(300);
    return picture;
}

class PackedHistoryTest : public DocumentTest, public testing::WithParamInterface<std::tuple<SPackCase, int>> {};

}  // namespace

// Steps packed in memory, or on disk when the budget is 0, come back exactly as they were recorded.
TEST_P(PackedHistoryTest, UndoAndRedoGiveBackEveryPictureExactly) {
    const auto& [kind, budgetMb] = GetParam();
    m_app.m_settings.m_undo_memory_mb = budgetMb;
    CPictureDocument& doc = Document(kind.make());
    // Full copies outside the history, to compare with: index 0 is the start, index n the picture
    // after change n.
    std::vector<CPicture> states{*doc.GetPicture()};
    for (uint8_t value = 1; value <= 9; ++value) {
        Change(doc, value);
        // A second byte, in another row than the mark, changes with each step. A row of 37 pixels
        // at 1 bit needs only a few bytes, so the remainder keeps the index inside it.
        doc.GetPicture()->GetBits(doc.GetPicture()->GetHeight() - 1)[value % doc.GetPicture()->GetRowStride()] = value;
        states.push_back(*doc.GetPicture());
    }
    ASSERT_EQ(doc.History().Level(), 8);
    // Only the neighbours of the current picture stay whole, unless the budget sends them to disk too.
    EXPECT_EQ(doc.History().IsWhole(7), budgetMb != 0);
    EXPECT_FALSE(doc.History().IsWhole(0));
    if (budgetMb == 0) {
        EXPECT_GT(m_app.m_undo_memory.BytesOnDisk(), 0u);
    } else {
        EXPECT_EQ(m_app.m_undo_memory.BytesOnDisk(), 0u);
    }
    // Undo runs from the ninth state back to the eighth and down to the first. The start picture
    // at index 0 is out of reach, since nine changes leave eight steps.
    for (int step = 8; step >= 1; --step) {
        doc.OnUndo();
        ExpectSamePicture(*doc.GetPicture(), states[size_t(step)]);
    }
    for (int step = 2; step <= 9; ++step) {
        doc.OnRedo();
        ExpectSamePicture(*doc.GetPicture(), states[size_t(step)]);
    }
    EXPECT_TRUE(m_host.m_messages.empty());
    // Destroying the document must give back what its steps held, in memory and on disk; the
    // shared counters would otherwise keep charging later documents.
    m_doc.reset();
    EXPECT_EQ(m_app.m_undo_memory.BytesOnDisk(), 0u);
    EXPECT_EQ(m_app.m_undo_memory.BytesInMemory(), 0u);
}

// Three pictures times two budgets make six tests, with names such as palette_8_on_disk.
INSTANTIATE_TEST_SUITE_P(
    Pictures, PackedHistoryTest,
    testing::Combine(testing::Values(SPackCase{"colour_alpha_selection", [] { return NoisyPicture(24, true, true); }},
                                     SPackCase{"palette_8", [] { return NoisyPicture(8, false, false); }},
                                     SPackCase{"palette_1_alpha", [] { return NoisyPicture(1, true, false); }}),
                     testing::Values(1024, 0)),
    [](const auto& test) {
        return std::string(std::get<0>(test.param).name) + (std::get<1>(test.param) == 0 ? "_on_disk" : "_in_memory");
    });

// The budget counts every document: the oldest steps of any of them go to disk first.
TEST_F(HistoryTest, BudgetSpillsTheOldestStepsOfAllDocuments) {
    // 600 x 600 x 3 bytes of noise barely pack: each step holds about 1 MB.
    m_app.m_settings.m_undo_memory_mb = 5;
    auto noise = [] {
        auto picture = std::make_unique<CPicture>(600, 600, 24);
        uint32_t seed = 7;
        for (size_t i = 0; i < picture->GetImageSize(); ++i) {
            seed = seed * 1664525 + 1013904223;
            picture->GetBits(0)[i] = static_cast<uint8_t>(seed >> 24);
        }
        // The first byte is the mark, so it is set to 0 to make the state before change 1
        // recognisable at the end.
        picture->GetBits(0)[0] = 0;
        return picture;
    };
    // Both documents must live at once, so they are made here: the fixture's Document keeps a
    // single one and replaces it on the next call.
    CPictureDocument first(m_app, m_host);
    first.SetPicture(noise());
    CPictureDocument second(m_app, m_host);
    second.SetPicture(noise());
    for (uint8_t value = 1; value <= 4; ++value) Change(first, value);
    EXPECT_EQ(m_app.m_undo_memory.BytesOnDisk(), 0u);
    // The first four steps, about 4 MB, stay under the 5 MB budget. Four more would bring the
    // total to about 8 MB, so some have to move to disk.
    for (uint8_t value = 1; value <= 4; ++value) Change(second, value);
    EXPECT_LE(m_app.m_undo_memory.BytesInMemory(), 5u << 20);
    EXPECT_GT(m_app.m_undo_memory.BytesOnDisk(), 0u);
    // The second document's steps are the newest: still in memory, and every step still undoes.
    for (int i = 0; i < 4; ++i) first.OnUndo();
    EXPECT_EQ(Mark(first), 0);
    for (int i = 0; i < 4; ++i) second.OnUndo();
    EXPECT_EQ(Mark(second), 0);
    EXPECT_TRUE(m_host.m_messages.empty());
}
