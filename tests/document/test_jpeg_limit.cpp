// Saving a JPEG file within a size limit.
#include <filesystem>
#include <fstream>
#include <map>

#include "document/jpeg_size_limit.h"
#include "kit/codecs/picture_files.h"
#include "test_host.h"

namespace {

// Runs the search over a table of sizes by quality; returns the qualities tried.
std::vector<int> Search(int64_t limit, const std::map<int, int64_t>& sizes, bool* ok = nullptr) {
    std::vector<int> tried;
    const bool result = SearchJpegQuality(limit, [&](int quality) -> std::optional<int64_t> {
                            tried.push_back(quality);
                            const auto size = sizes.lower_bound(quality);
                            return size == sizes.end() ? sizes.rbegin()->second : size->second;
                        }) != CJpegFit::AttemptFailed;
    if (ok) *ok = result;
    return tried;
}

// The size of the picture's JPEG file at a quality.
int64_t JpegSize(CPicture& picture, const std::string& path, int quality) {
    picture.SetJpegQuality(static_cast<uint8_t>(quality));
    if (!SavePicture(picture, path, FORMAT_JPG)) return -1;
    return static_cast<int64_t>(std::filesystem::file_size(path));
}

std::vector<int> Qualities(const std::vector<SJpegAttempt>& attempts) {
    std::vector<int> qualities;
    for (const SJpegAttempt& attempt : attempts) qualities.push_back(attempt.quality);
    return qualities;
}

}  // namespace

TEST(JpegSizeSearch, QualitySequences) {
    // Sizes in KB by quality: steps of 20 to 100, each quality in between as large as the next step up.
    const std::map<int, int64_t> sizes = {{20, 8}, {40, 11}, {60, 15}, {80, 22}, {100, 30}};
    // A limit above the largest file: one attempt.
    EXPECT_EQ(Search(40, sizes), std::vector<int>{100});
    // Nothing fits: the coarse steps only, and the search says so.
    EXPECT_EQ(Search(5, sizes), (std::vector<int>{100, 80, 60, 40, 20}));
    EXPECT_EQ(SearchJpegQuality(5, [&sizes](int quality) { return std::optional<int64_t>(sizes.at(quality)); }),
              CJpegFit::NothingFits);
    // Limit 10: halving between 20 and 40, then one step down when the last try is too large; 21 is
    // still too large, so the file is written at 20, which fitted.
    EXPECT_EQ(Search(10, sizes), (std::vector<int>{100, 80, 60, 40, 20, 30, 25, 22, 21, 20}));
    // Where the step down fits, it stays.
    EXPECT_EQ(Search(10, {{20, 8}, {21, 9}, {40, 11}, {60, 15}, {80, 22}, {100, 30}}),
              (std::vector<int>{100, 80, 60, 40, 20, 30, 25, 22, 21}));
    // A size equal to the limit stops the halving at once.
    EXPECT_EQ(Search(11, {{20, 8}, {30, 11}, {40, 12}, {60, 15}, {80, 22}, {100, 30}}),
              (std::vector<int>{100, 80, 60, 40, 20, 30}));
    // A failed write ends the search.
    bool ok = true;
    std::vector<int> tried;
    SearchJpegQuality(10, [&](int quality) -> std::optional<int64_t> {
        tried.push_back(quality);
        if (quality == 60) return std::nullopt;
        return 100;
    });
    EXPECT_EQ(tried, (std::vector<int>{100, 80, 60}));
    Search(-1, sizes, &ok);
    EXPECT_TRUE(ok);
}

TEST(JpegSizeLimit, RealWrites) {
    CTempFolder folder;
    auto picture = PhotoLikePicture(160, 120);
    const std::string probe = folder / "probe.jpg";
    const int64_t size100 = JpegSize(*picture, probe, 100);
    if (size100 < 0) GTEST_SKIP() << "JPEG writing not available: " << picture->GetLastError();
    const int64_t size20 = JpegSize(*picture, probe, 20);
    const int64_t size70 = JpegSize(*picture, probe, 70);
    ASSERT_LT(size20, size70);
    ASSERT_LT(size70, size100);
    const std::string path = folder / "out.jpg";

    std::vector<SJpegAttempt> attempts;
    ASSERT_TRUE(SaveJpegWithinLimit(*picture, path, static_cast<int32_t>(size100), {}, &attempts));
    EXPECT_EQ(Qualities(attempts), std::vector<int>{100});

    // Nothing fits: refused with the smallest size, the file left as it was, unless the answer is to
    // write the smallest all the same.
    attempts.clear();
    const int64_t before = static_cast<int64_t>(std::filesystem::file_size(path));
    const auto limit20 = static_cast<int32_t>(size20 - 1);
    EXPECT_FALSE(SaveJpegWithinLimit(*picture, path, limit20, {}, &attempts));
    EXPECT_EQ(Qualities(attempts), (std::vector<int>{100, 80, 60, 40, 20}));
    EXPECT_EQ(picture->GetLastError(), JpegOversizeText(limit20, {20, size20}));
    EXPECT_EQ(static_cast<int64_t>(std::filesystem::file_size(path)), before);
    int asked = 0;
    ASSERT_TRUE(SaveJpegWithinLimit(*picture, path, limit20, [&](const SJpegAttempt& smallest) {
        ++asked;
        return smallest.quality == 20 && smallest.size == size20;
    }));
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(static_cast<int64_t>(std::filesystem::file_size(path)), size20);
    EXPECT_EQ(picture->GetJpegQuality(), 20);

    // Exactly the size at quality 70: 100 and 80 are too large, 60 fits, 70 matches and stops.
    attempts.clear();
    ASSERT_TRUE(SaveJpegWithinLimit(*picture, path, static_cast<int32_t>(size70), {}, &attempts));
    EXPECT_EQ(Qualities(attempts), (std::vector<int>{100, 80, 60, 70}));
    EXPECT_EQ(static_cast<int64_t>(std::filesystem::file_size(path)), size70);
    for (const SJpegAttempt& attempt : attempts) EXPECT_EQ(attempt.size > size70, attempt.quality > 70);

    // Only the result and the probe are left in the folder.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.Path()), {}), 2);
}

TEST(JpegSizeLimit, OversizeTextNamesLimitQualityAndSize) {
    EXPECT_EQ(JpegOversizeText(10 * 1024, {20, 10734}),
              "No JPEG quality keeps the file within 10 KB: the smallest, at quality 20, takes 10,734 bytes.");
    EXPECT_EQ(JpegOversizeText(1024, {20, 999}),
              "No JPEG quality keeps the file within 1 KB: the smallest, at quality 20, takes 999 bytes.");
}

TEST_F(DocumentTest, SizeLimitAppliesToJpegSaves) {
    CTempFolder folder;
    const std::string path = folder / "limited.jpg";
    std::ofstream(path) << "old";
    CPictureDocument& doc = Document(PhotoLikePicture(300, 200), "limited.jpg");
    doc.GetPicture()->SetJpegQuality(100);
    m_app.m_settings.m_save_max = true;
    m_app.m_settings.m_save_bytes = 20;
    if (!doc.OnSaveDocument(path)) GTEST_SKIP() << "JPEG writing not available";
    EXPECT_LE(std::filesystem::file_size(path), 20u * 1024u);
    EXPECT_LT(doc.GetPicture()->GetJpegQuality(), 100);

    // Without the limit the picture's own quality is used once.
    m_app.m_settings.m_save_max = false;
    doc.GetPicture()->SetJpegQuality(100);
    ASSERT_TRUE(doc.OnSaveDocument(path));
    EXPECT_GT(std::filesystem::file_size(path), 20u * 1024u);
    EXPECT_EQ(doc.GetPicture()->GetJpegQuality(), 100);
}

TEST_F(DocumentTest, ALimitNoQualityMeetsIsAskedAboutBeforeAnythingIsWritten) {
    CTempFolder folder;
    const std::string path = folder / "limited.jpg";
    std::ofstream(path) << "old";
    CPictureDocument& doc = Document(PhotoLikePicture(300, 200), "limited.jpg");
    m_app.m_settings.m_save_max = true;
    m_app.m_settings.m_save_bytes = 1;
    m_host.m_answer_ok = false;
    EXPECT_FALSE(doc.OnSaveDocument(path));
    ASSERT_EQ(m_host.m_questions.size(), 1u);
    EXPECT_NE(m_host.m_questions[0].find("within 1 KB"), std::string::npos);
    EXPECT_TRUE(m_host.m_messages.empty());
    EXPECT_EQ(std::filesystem::file_size(path), 3u);

    m_host.m_answer_ok = true;
    ASSERT_TRUE(doc.OnSaveDocument(path));
    EXPECT_GT(std::filesystem::file_size(path), 1024u);
}
