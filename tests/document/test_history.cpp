// Undo and redo, and how they drive the Save rule.
#include "document/commands.h"
#include "test_host.h"

namespace {

// A recorded change: the picture's first pixel takes the value.
void Change(CDemoDoc& doc, uint8_t value) {
    doc.SaveSnapshot();
    doc.GetPicture()->GetBits(0)[0] = value;
}

uint8_t Mark(const CDemoDoc& doc) { return doc.GetPicture()->GetBits(0)[0]; }

bool Enabled(CDemoDoc& doc, int id) { return EvaluateCommand(doc, id).enabled; }

class HistoryTest : public DocumentTest {};

}  // namespace

TEST_F(HistoryTest, NineChangesLeaveEightSteps) {
    CDemoDoc& doc = Document(SolidPicture(4, 4, {0, 0, 0, 0}));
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
    CDemoDoc& doc = Document(SolidPicture(4, 4, {0, 0, 0, 0}));
    for (uint8_t value = 1; value <= 5; ++value) Change(doc, value);
    for (int i = 0; i < 3; ++i) doc.OnUndo();
    EXPECT_TRUE(Enabled(doc, ID_EDIT_REDO));
    Change(doc, 42);
    EXPECT_EQ(doc.History().Level(), 5 - 3 + 1);
    EXPECT_FALSE(Enabled(doc, ID_EDIT_REDO));
    for (int slot = doc.History().Level(); slot < CUndoHistory::kSlots; ++slot)
        EXPECT_EQ(doc.History().Slot(slot), nullptr);
    doc.OnUndo();
    EXPECT_EQ(Mark(doc), 2);
}

TEST_F(HistoryTest, UndoAndRedoExchangeThePictureObjects) {
    CDemoDoc& doc = Document(SolidPicture(4, 4, {0, 0, 0, 0}));
    Change(doc, 1);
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
    CDemoDoc& doc = Document(SolidPicture(4, 4, {0, 0, 0, 0}));
    for (uint8_t value = 1; value <= 8; ++value) Change(doc, value);
    ASSERT_EQ(doc.History().Level(), 8);
    EXPECT_FALSE(Enabled(doc, ID_EDIT_REDO));
    doc.OnUndo();
    EXPECT_EQ(doc.History().Level(), 7);
    EXPECT_TRUE(Enabled(doc, ID_EDIT_REDO));
    EXPECT_EQ(doc.History().Slot(7)->GetBits(0)[0], 8);
    doc.OnRedo();
    EXPECT_EQ(doc.History().Level(), 8);
    EXPECT_EQ(Mark(doc), 8);
}

TEST_F(HistoryTest, PictureWithoutPixelsRecordsNothingButDropsRedo) {
    CDemoDoc& doc = Document(SolidPicture(4, 4));
    Change(doc, 1);
    Change(doc, 2);
    doc.OnUndo();
    ASSERT_TRUE(Enabled(doc, ID_EDIT_REDO));
    auto kept = doc.ExchangePicture(std::make_unique<CPicture>());
    doc.SaveSnapshot();
    EXPECT_EQ(doc.History().Level(), 1);
    doc.SetPicture(std::move(kept));
    EXPECT_FALSE(Enabled(doc, ID_EDIT_REDO));
}

TEST_F(HistoryTest, SaveFollowsTheHistory) {
    CTempFolder folder;
    const std::string path = folder / "a.bmp";
    CDemoDoc& doc = Document(SolidPicture(4, 4));
    doc.SetPathName(path);
    doc.GetPicture()->SetType(FORMAT_BMP);
    // A fresh picture: nothing to save, but Save As is offered.
    EXPECT_FALSE(Enabled(doc, ID_FILE_SAVE));
    EXPECT_TRUE(Enabled(doc, ID_FILE_SAVE_AS));
    EXPECT_FALSE(doc.IsModified());

    Change(doc, 1);
    EXPECT_TRUE(Enabled(doc, ID_FILE_SAVE));
    EXPECT_TRUE(doc.IsModified());
    ASSERT_TRUE(doc.DoSave(path, true));
    EXPECT_TRUE(m_host.m_file_dialogs.empty());
    EXPECT_FALSE(Enabled(doc, ID_FILE_SAVE));
    EXPECT_FALSE(doc.IsModified());

    doc.OnUndo();
    EXPECT_FALSE(Enabled(doc, ID_FILE_SAVE));
    doc.OnRedo();
    EXPECT_TRUE(Enabled(doc, ID_FILE_SAVE));
    // Undoing every step leaves nothing to save.
    doc.OnUndo();
    EXPECT_FALSE(Enabled(doc, ID_FILE_SAVE));
}
