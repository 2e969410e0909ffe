// The effect dialogs' Preview, Apply and Cancel, and the direct effect commands.
#include "document/command_dispatch.h"
#include "document/commands.h"
#include "document/effect_session.h"
#include "effects/random.h"
#include "test_host.h"

namespace {

// An effect that paints the first pixel with a value, as a new picture.
CEffectRun Paint(uint8_t value) {
    // The value is captured by copy because the returned effect runs after Paint has returned.
    return [value](CPicture& source, std::unique_ptr<CPicture>& output) {
        // Painting goes into a copy, so the source keeps its pixels and the session can go back to
        // them.
        output = std::make_unique<CPicture>(source);
        output->GetBits(0)[0] = value;
        return CEffectResult::Done();
    };
}

// Reads the very byte that Paint writes, so the result tells which effect run the document shows.
uint8_t Mark(const CPictureDocument& doc) { return doc.GetPicture()->GetBits(0)[0]; }

class EffectsTest : public DocumentTest {};

}  // namespace

TEST_F(EffectsTest, PreviewsThenCancelLeaveThePictureAndHistory) {
    CPictureDocument& doc = Document(SolidPicture(4, 4, {0, 0, 0, 0}));
    // One step exists before the session starts, which lets the checks below tell the session's
    // own step from earlier history.
    doc.SaveSnapshot();
    {
        CEffectSession session(doc);
        EXPECT_TRUE(doc.GetStretch());
        // The previews replace one another instead of piling up: after three of them the level is
        // 2, the snapshot plus one step for the session.
        for (uint8_t value : {uint8_t{1}, uint8_t{2}, uint8_t{3}}) ASSERT_TRUE(session.Preview(Paint(value)));
        EXPECT_EQ(Mark(doc), 3);
        EXPECT_EQ(doc.History().Level(), 2);
        session.Cancel();
    }
    EXPECT_FALSE(doc.GetStretch());
    EXPECT_EQ(Mark(doc), 0);
    // Cancelling takes back the session's step only; the snapshot made before it stays.
    EXPECT_EQ(doc.History().Level(), 1);
    // The last preview waits on the redo side.
    doc.OnRedo();
    // Redo brings back 3, the last value previewed, and not 1 or 2.
    EXPECT_EQ(Mark(doc), 3);
}

TEST_F(EffectsTest, ApplyKeepsOneStep) {
    CPictureDocument& doc = Document(SolidPicture(4, 4, {0, 0, 0, 0}));
    {
        CEffectSession session(doc);
        ASSERT_TRUE(session.Preview(Paint(1)));
        // Apply after a preview replaces the previewed result. The level is then 1 and not 2, and
        // a single undo leads to the original 0 instead of the previewed 1.
        ASSERT_TRUE(session.Apply(Paint(2)));
    }
    EXPECT_EQ(Mark(doc), 2);
    EXPECT_EQ(doc.History().Level(), 1);
    doc.OnUndo();
    EXPECT_EQ(Mark(doc), 0);

    // Apply without a preview applies once; Cancel without one changes nothing.
    {
        // The undo above brought the level back to 0, so the 1 expected below comes from this
        // Apply alone.
        CEffectSession session(doc);
        ASSERT_TRUE(session.Apply(Paint(5)));
    }
    EXPECT_EQ(doc.History().Level(), 1);
    {
        // Cancel must not undo blindly: with no preview made, the step on top belongs to the
        // earlier Apply, and value 5 has to survive.
        CEffectSession session(doc);
        session.Cancel();
    }
    EXPECT_EQ(Mark(doc), 5);
    EXPECT_EQ(doc.History().Level(), 1);
}

TEST_F(EffectsTest, ThePicturesNewSizeShowsInTheStatusBar) {
    CPictureDocument& doc = Document(SolidPicture(4, 4, {0, 0, 0, 0}));
    // Returns a picture of another size but the same depth, so only the dimensions in the status
    // text change.
    const CEffectRun enlarge = [](CPicture& source, std::unique_ptr<CPicture>& output) {
        output = std::make_unique<CPicture>(10, 6, source.GetBpp());
        return CEffectResult::Done();
    };
    {
        CEffectSession session(doc);
        ASSERT_TRUE(session.Preview(enlarge));
        // Only the start of the pane's text is compared, since the zoom follows the size.
        EXPECT_EQ(m_host.m_panes[STATUS_PANE_SIZE].rfind("(10x6x24)", 0), 0u) << m_host.m_panes[STATUS_PANE_SIZE];
        session.Cancel();
        EXPECT_EQ(m_host.m_panes[STATUS_PANE_SIZE].rfind("(4x4x24)", 0), 0u) << m_host.m_panes[STATUS_PANE_SIZE];
    }
    // The same effect run without a session must refresh the pane as well.
    ASSERT_TRUE(RunDirectEffect(doc, enlarge));
    EXPECT_EQ(m_host.m_panes[STATUS_PANE_SIZE].rfind("(10x6x24)", 0), 0u) << m_host.m_panes[STATUS_PANE_SIZE];
}

TEST_F(EffectsTest, FailedEffectShowsItsTextAndCancelRestores) {
    CPictureDocument& doc = Document(SolidPicture(4, 4, {0, 0, 0, 0}));
    CEffectSession session(doc);
    const CEffectRun failing = [](CPicture&, std::unique_ptr<CPicture>&) {
        // The effect's own text must reach the user unchanged, and the output is left unset.
        return CEffectResult::Failed("Cannot read /img/patterns/missing.jpg");
    };
    EXPECT_FALSE(session.Apply(failing));
    EXPECT_EQ(m_host.m_messages, std::vector<std::string>{"Cannot read /img/patterns/missing.jpg"});
    EXPECT_EQ(Mark(doc), 0);
    session.Cancel();
    // A failed Apply leaves no step behind, so after Cancel the history is as empty as before.
    EXPECT_EQ(doc.History().Level(), 0);
}

TEST_F(EffectsTest, DirectCommandsAreOneUndoableStep) {
    CPictureDocument& doc = Document(SolidPicture(200, 100));
    ASSERT_TRUE(RunDocumentCommand(doc, ID_SQUARE));
    // The 200 x 100 picture becomes as wide as its shorter side.
    EXPECT_EQ(doc.GetPicture()->GetWidth(), 100u);
    EXPECT_EQ(doc.History().Level(), 1);
    EXPECT_EQ(m_host.m_updates.back().second, HINT_REPAINT);
    doc.OnUndo();
    EXPECT_EQ(doc.GetPicture()->GetWidth(), 200u);

    ASSERT_TRUE(RunDocumentCommand(doc, ID_TRIANGLE));
    // The corner lies outside the triangle and has turned black, which is what RGBQUAD{} holds.
    EXPECT_EQ(doc.GetPicture()->GetPixelColor(0, 0, false), RGBQUAD{});
    EXPECT_EQ(doc.History().Level(), 1);

    // Without a picture nothing runs; the ellipse transform is disabled outright.
    CPictureDocument empty(m_app, m_host);
    EXPECT_FALSE(EvaluateCommand(empty, ID_ELLIPSE_TRANSFORM).enabled);
    EXPECT_TRUE(EvaluateCommand(empty, ID_OVAL).enabled);
    // Being enabled does not mean that the command can run: without a picture it still reports
    // failure.
    EXPECT_FALSE(RunDocumentCommand(empty, ID_OVAL));
}

TEST_F(EffectsTest, RandomEffectWithoutCollectionsSaysSo) {
    CTempFolder folder;
    // The program folder is empty, so an effect that wants a collection picture finds none.
    m_app.m_settings.m_program_folder = folder.Path().string();
    CPictureDocument& doc = Document(SolidPicture(60, 40));
    // A fixed seed makes the sequence of drawn effects repeatable.
    SetFixedRandomSeed(7);
    // Some effects need no collection picture; run until one that does is drawn.
    int runs = 0;
    size_t updatesBefore = 0;
    while (m_host.m_messages.empty() && runs < 40) {
        // Taken anew before each run, so after the loop it holds the count from just before the
        // run that failed.
        updatesBefore = m_host.m_updates.size();
        RunDocumentCommand(doc, ID_RANDOM_EFFECT);
        ++runs;
    }
    // Randomness is restored before the assertion below, which could leave the test early and pass
    // the fixed seed on to later tests.
    SetFixedRandomSeed(std::nullopt);
    ASSERT_FALSE(m_host.m_messages.empty());
    // The run that could not pick a picture leaves the views alone and records no step.
    EXPECT_EQ(m_host.m_updates.size(), updatesBefore);
    // Each run but the last records one step, up to the history's capacity. If the fourth run
    // fails, the level is 3, or kSlots if that is smaller.
    EXPECT_EQ(doc.History().Level(), std::min(runs - 1, CUndoHistory::kSlots));
    EXPECT_TRUE(doc.GetPicture()->IsValid());
}
