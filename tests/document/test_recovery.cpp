// Recovery copies: where they go, how they are named, written, removed and read back, and what
// happens to a damaged one.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>

#include "document/commands.h"
#include "document/recovery_store.h"
#include "test_host.h"

namespace fs = std::filesystem;

namespace {

// Searches subfolders too, since the copies lie in session folders below the root. The folder must
// exist, because this iterator throws when it cannot open it.
size_t CopiesIn(const fs::path& folder) {
    size_t count = 0;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        if (entry.path().extension() == ".kxr") ++count;
    return count;
}

class RecoveryTest : public DocumentTest {
protected:
    CTempFolder m_folder;
    std::string Root() const { return m_folder / "recovery"; }
};

// Sets an environment variable for one test, and puts the old value back.
class CEnvironment {
public:
    // A null value removes the variable. The old value is copied before the change, as the pointer
    // from getenv may not survive setenv.
    CEnvironment(const char* name, const char* value) : m_name(name) {
        if (const char* old = std::getenv(name)) m_old = old;
        if (value) setenv(name, value, 1);
        else unsetenv(name);
    }
    // An empty m_old means the variable was not set, which differs from set to an empty text, so
    // both states come back as they were.
    ~CEnvironment() {
        if (m_old) setenv(m_name, m_old->c_str(), 1);
        else unsetenv(m_name);
    }

private:
    // Kept as a pointer, so the name must outlive the object; the tests pass literals.
    const char* m_name;
    std::optional<std::string> m_old;
};

}  // namespace

TEST(RecoveryFolder, FollowsTheStateHomeOrFallsBackToTheHomeFolder) {
    // Stays set for the whole test, while each XDG_STATE_HOME below ends with its own scope.
    CEnvironment home("HOME", "/home/u");
    {
        CEnvironment state("XDG_STATE_HOME", "/var/state");
        EXPECT_EQ(CRecoveryStore::DefaultFolder(), "/var/state/kestrix/recovery");
    }
    // Unset, empty and relative values all count as not given. The cast gives the list one element
    // type, which could not be deduced from a bare nullptr beside the texts.
    for (const char* ignored : {static_cast<const char*>(nullptr), "", "relative/state"}) {
        CEnvironment state("XDG_STATE_HOME", ignored);
        EXPECT_EQ(CRecoveryStore::DefaultFolder(), "/home/u/.local/state/kestrix/recovery")
            << (ignored ? ignored : "unset");
    }
}

// Takes a copy from writing through reading to removal, with values unlike the defaults of a new
// picture where a loss would otherwise go unseen.
TEST_F(RecoveryTest, CopiesReadBackWithTitlePathTypeAndPixels) {
    CRecoveryStore store(Root());
    std::string error;
    ASSERT_TRUE(store.Open(error)) << error;
    const std::string first = store.NewName(), second = store.NewName();
    EXPECT_NE(first, second);
    auto picture = PhotoLikePicture(20, 10);
    picture->SetType(FORMAT_JPG);
    picture->SetJpegQuality(77);
    picture->AlphaCreate();
    picture->AlphaSet(3, 4, 9);
    // The comparison needs its own copy, because Write takes over the picture.
    const CPicture expected = *picture;
    store.Write(first, "Copy 1 of a.jpg", "/pictures/a.jpg", std::move(picture));
    // Writes are queued, so the error text and the folder mean something after the flush and not
    // before.
    store.Flush();
    EXPECT_EQ(store.LastWriteError(), "");
    ASSERT_EQ(CopiesIn(Root()), 1u);

    // A second editor sees nothing while this one runs.
    CRecoveryStore other(Root());
    ASSERT_TRUE(other.Open(error));
    EXPECT_TRUE(other.ClaimOrphans().empty());

    // Dereferencing the result is valid because exactly one copy was counted above. With none, it
    // would be the end iterator.
    const fs::path file = *std::find_if(fs::recursive_directory_iterator(Root()), fs::recursive_directory_iterator(),
                                        [](const auto& entry) { return entry.path().extension() == ".kxr"; });
    SRecoveredPicture recovered;
    ASSERT_TRUE(CRecoveryStore::Read(file.string(), recovered, error)) << error;
    EXPECT_EQ(recovered.title, "Copy 1 of a.jpg");
    EXPECT_EQ(recovered.path, "/pictures/a.jpg");
    EXPECT_EQ(recovered.picture->GetType(), FORMAT_JPG);
    EXPECT_EQ(recovered.picture->GetJpegQuality(), 77);
    ASSERT_EQ(recovered.picture->GetImageSize(), expected.GetImageSize());
    // The picture is marked as a JPEG of quality 77, yet its pixels must come back byte for byte,
    // so the copy may not be stored with loss. The size check before this keeps the comparison
    // within both buffers.
    EXPECT_EQ(0, std::memcmp(recovered.picture->GetBits(0), expected.GetBits(0), expected.GetImageSize()));
    EXPECT_EQ(recovered.picture->AlphaGet(3, 4), 9);

    store.Remove(first);
    store.Flush();
    EXPECT_EQ(CopiesIn(Root()), 0u);
}

// Ownership passes from the ended store to the first one that claims, and forgetting the files
// clears the disk.
TEST_F(RecoveryTest, AnEndedEditorsCopiesAreClaimedOnceAndForgotten) {
    std::string error;
    {
        CRecoveryStore ended(Root());
        ASSERT_TRUE(ended.Open(error));
        ended.Write(ended.NewName(), "a.png", "", PhotoLikePicture(4, 4));
        ended.Write(ended.NewName(), "b.png", "", PhotoLikePicture(4, 4));
        ended.Flush();
        // The store goes without its pictures being closed: as if the editor had died.
    }
    CRecoveryStore next(Root());
    ASSERT_TRUE(next.Open(error));
    const std::vector<std::string> orphans = next.ClaimOrphans();
    ASSERT_EQ(orphans.size(), 2u);
    // Claimed: a third editor starting meanwhile does not offer them again.
    CRecoveryStore third(Root());
    ASSERT_TRUE(third.Open(error));
    EXPECT_TRUE(third.ClaimOrphans().empty());
    // Forgetting the last copy must also remove the folder of the ended session, which the check
    // on the parent path shows.
    for (const std::string& file : orphans) next.Forget(file);
    EXPECT_EQ(CopiesIn(Root()), 0u);
    EXPECT_FALSE(fs::exists(fs::path(orphans[0]).parent_path()));
}

TEST_F(RecoveryTest, DamagedCopiesAreExplainedAndSetAside) {
    // Made by hand, with no store behind it, so the next store must take it for the session of an
    // ended editor.
    const fs::path session = fs::path(Root()) / "session-1-1";
    fs::create_directories(session);
    std::string error;
    std::vector<uint8_t> good;
    auto picture = PhotoLikePicture(8, 8);
    ASSERT_TRUE(CRecoveryStore::Encode("t", "", *picture, good));
    // Three depths of damage: a foreign signature, a file that stops after 12 bytes, and one that
    // lost its last 40 bytes, so the start is intact but the picture is not. The last field is a
    // part of the message, not all of it.
    struct SDamage {
        const char* name;
        std::vector<uint8_t> bytes;
        const char* says;
    } damages[] = {
        {"foreign.kxr", {'P', 'K', 3, 4, 0, 0, 0, 0, 0, 0}, "not a recovery copy"},
        {"header.kxr", std::vector<uint8_t>(good.begin(), good.begin() + 12), "cut short"},
        {"pixels.kxr", std::vector<uint8_t>(good.begin(), good.end() - 40), "no readable picture"},
    };
    for (const SDamage& damage : damages)
        std::ofstream(session / damage.name, std::ios::binary)
            .write(reinterpret_cast<const char*>(damage.bytes.data()), std::streamsize(damage.bytes.size()));

    CRecoveryStore store(Root());
    ASSERT_TRUE(store.Open(error));
    const std::vector<std::string> orphans = store.ClaimOrphans();
    // Claiming does not judge contents: damaged copies are handed out too, and Read is what finds
    // the fault.
    ASSERT_EQ(orphans.size(), 3u);
    for (const SDamage& damage : damages) {
        const std::string file = (session / damage.name).string();
        SRecoveredPicture recovered;
        EXPECT_FALSE(CRecoveryStore::Read(file, recovered, error));
        EXPECT_NE(error.find(damage.says), std::string::npos) << damage.name << ": " << error;
        const std::string aside = store.SetAside(file);
        ASSERT_FALSE(aside.empty());
        // Set aside whole, not lost.
        EXPECT_EQ(fs::file_size(aside), damage.bytes.size());
    }
    // The files set aside still exist, so they must lie outside this folder, which goes once its
    // last copy has been moved.
    EXPECT_FALSE(fs::exists(session));
}

TEST_F(RecoveryTest, SavingOrClosingAPictureRemovesItsCopy) {
    CRecoveryStore store(Root());
    std::string error;
    ASSERT_TRUE(store.Open(error));
    m_app.m_recovery = &store;
    const std::string path = m_folder / "a.bmp";
    CPictureDocument& doc = Document(SolidPicture(4, 4));
    doc.GetPicture()->SetType(FORMAT_BMP);
    doc.SaveSnapshot();
    // The name links the document to its copy, which is how saving or closing finds the file to
    // remove.
    doc.SetRecoveryName(store.NewName());
    store.Write(doc.RecoveryName(), doc.GetTitle(), "", std::make_unique<CPicture>(*doc.GetPicture()));
    store.Flush();
    ASSERT_EQ(CopiesIn(Root()), 1u);
    ASSERT_TRUE(doc.DoSave(path, true));
    store.Flush();
    EXPECT_EQ(CopiesIn(Root()), 0u);

    // A copy queued or being written when the picture closes does not outlive it.
    doc.SaveSnapshot();
    doc.SetRecoveryName(store.NewName());
    // A picture this large makes it likely that the write is still waiting or under way when the
    // document closes on the next line.
    store.Write(doc.RecoveryName(), doc.GetTitle(), "", std::make_unique<CPicture>(*PhotoLikePicture(2000, 2000)));
    // Destroys the document, so doc must not be used from here on.
    m_doc.reset();
    store.Flush();
    EXPECT_EQ(CopiesIn(Root()), 0u);
    // The store is a local of this test and ends with it, while the fixture's m_app lives on, so
    // the pointer has to be cleared.
    m_app.m_recovery = nullptr;
}

// Save is off for an unchanged picture that has a path, comes on through MarkRecovered without any
// edit, and goes off again after a save.
TEST_F(RecoveryTest, ARecoveredPictureCountsAsChangedUntilSaved) {
    CPictureDocument& doc = Document(SolidPicture(4, 4));
    doc.GetPicture()->SetType(FORMAT_BMP);
    doc.SetPathName(m_folder / "a.bmp");
    EXPECT_FALSE(EvaluateCommand(doc, ID_FILE_SAVE).enabled);
    doc.MarkRecovered();
    EXPECT_TRUE(EvaluateCommand(doc, ID_FILE_SAVE).enabled);
    EXPECT_TRUE(doc.IsModified());
    ASSERT_TRUE(doc.DoSave(m_folder / "a.bmp", true));
    EXPECT_FALSE(EvaluateCommand(doc, ID_FILE_SAVE).enabled);
}
