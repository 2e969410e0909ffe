/*
 * Checks how ParallelRows and ParallelBands split a range of indices among calls that may run at
 * the same time. Atomic counters record the visits, so an index that is skipped or handed out
 * twice shows. A cancel request on the picture stops the hand-out and makes the call return false.
 * ParallelRows also moves the picture's progress through the given span, which ParallelBands
 * leaves alone.
 */
#include <algorithm>
#include <atomic>
#include <memory>
#include <utility>

#include "kit/parallel.h"
#include "kit/picture.h"
#include "test_support.h"

TEST(ParallelRows, CoversEveryRowOnceAndFillsTheProgressSpan) {
    for (uint32_t rows : {0u, 1u, 63u, 64u, 1001u}) {
        // The extra element keeps the array from being empty when rows is 0.
        auto visits = std::make_unique<std::atomic<int>[]>(rows + 1);
        CPicture picture(1, 1, 8);
        const bool done = ParallelRows(
            rows,
            [&](uint32_t begin, uint32_t end) {
                ASSERT_LT(begin, end);
                ASSERT_LE(end, rows);
                for (uint32_t y = begin; y < end; ++y) ++visits[y];
            },
            &picture, SProgressSpan{20, 60});
        EXPECT_TRUE(done);
        for (uint32_t y = 0; y < rows; ++y) ASSERT_EQ(visits[y], 1) << rows << " rows, row " << y;
        if (rows > 0) {
            EXPECT_EQ(picture.GetProgress(), 60) << rows;
        }
    }
}

TEST(ParallelRows, StopsHandingOutRowsOnceCancelled) {
    CPicture picture(1, 1, 8);
    std::atomic<uint32_t> done{0};
    const bool finished = ParallelRows(
        100000,
        [&](uint32_t begin, uint32_t end) {
            done += end - begin;
            picture.RequestCancel(true);
        },
        &picture);
    EXPECT_FALSE(finished);
    // Pieces already handed out still finish, so the test allows some rows, but under 1000 of
    // 100000.
    EXPECT_LT(done.load(), 1000u);
    EXPECT_TRUE(picture.IsCancelRequested());
}

TEST(ParallelBands, HandsOutWholeBandsOfTheGivenSizeAndStopsOnCancel) {
    for (const auto& [units, band] : {std::pair<uint32_t, uint32_t>{0, 4}, {1, 4}, {3, 1}, {10, 3}, {1000, 7}}) {
        auto visits = std::make_unique<std::atomic<int>[]>(units + 1);
        const bool done = ParallelBands(units, band, [&](uint32_t begin, uint32_t end) {
            // Bands start at multiples of the size and the last may be short: 10 units by 3 give
            // 0-3, 3-6, 6-9 and 9-10, ends excluded.
            ASSERT_EQ(begin % band, 0u);
            ASSERT_EQ(end, std::min(units, begin + band));
            for (uint32_t i = begin; i < end; ++i) ++visits[i];
        });
        EXPECT_TRUE(done);
        for (uint32_t i = 0; i < units; ++i) ASSERT_EQ(visits[i], 1) << units << " units, unit " << i;
    }
    CPicture picture(1, 1, 8);
    std::atomic<uint32_t> bands{0};
    const bool finished = ParallelBands(
        1000, 1,
        [&](uint32_t, uint32_t) {
            ++bands;
            picture.RequestCancel(true);
        },
        &picture);
    EXPECT_FALSE(finished);
    EXPECT_LT(bands.load(), 10u);
    EXPECT_EQ(picture.GetProgress(), 0);  // the progress is the caller's
}
