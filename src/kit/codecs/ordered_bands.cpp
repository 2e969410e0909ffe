#include "kit/codecs/ordered_bands.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <new>

#include "kit/codecs/codec_support.h"
#include "kit/parallel.h"
#include "kit/picture.h"

namespace {

// Bands encoded ahead of the oldest one not yet written: enough that no core waits for another's
// slow band, few enough that the compressed data held stays small.
constexpr uint64_t kBandsAhead = 8;
constexpr std::chrono::milliseconds kCancelPoll{50};

class COrderedBands {
public:
    COrderedBands(uint32_t units, uint32_t band, const BandEncoder& encode, const BandWriter& write, CPicture& picture)
        : m_units(units), m_band(band), m_encode(encode), m_write(write), m_picture(picture) {}

    void Run(uint32_t begin, uint32_t end) {
        try {
            SEncodedBand encoded;
            if (!WaitForRoom(begin, encoded)) return;
            std::string reason;
            const bool ok = m_encode(begin, end, encoded, reason);
            std::lock_guard guard(m_lock);
            if (!ok) return Fail(reason);
            m_ready.emplace(begin, SReady{end, std::move(encoded)});
            WriteReadyBands();
        } catch (const std::bad_alloc&) {
            std::lock_guard guard(m_lock);
            Fail(kOutOfMemory);
        }
    }

    bool Failed(std::string& error) const {
        if (!m_failed) return false;
        error = m_error;
        return true;
    }

private:
    struct SReady {
        uint32_t end = 0;
        SEncodedBand band;
    };

    // Waits until the band may start and hands it a written band's memory.
    bool WaitForRoom(uint32_t begin, SEncodedBand& encoded) {
        std::unique_lock guard(m_lock);
        // A cancel seen by the thread that took an earlier band leaves that band undone for good, and
        // nothing would wake this one: waits look at the cancel flag now and then.
        while (!m_failed && begin >= uint64_t{m_nextUnit} + kBandsAhead * m_band) {
            if (m_picture.IsCancelRequested()) Fail(kCancelled);
            else m_written.wait_for(guard, kCancelPoll);
        }
        if (m_failed) return false;
        if (!m_spare.empty()) {
            encoded = std::move(m_spare.back());
            m_spare.pop_back();
        }
        encoded.bytes.clear();
        encoded.pieces.clear();
        return true;
    }

    // Called with the lock held.
    void WriteReadyBands() {
        for (auto next = m_ready.find(m_nextUnit); !m_failed && next != m_ready.end();
             next = m_ready.find(m_nextUnit)) {
            std::string reason;
            if (!m_write(next->first, next->second.end, next->second.band, reason)) return Fail(reason);
            m_nextUnit = next->second.end;
            m_picture.SetProgress(static_cast<long>(uint64_t{m_nextUnit} * 100 / m_units));
            m_spare.push_back(std::move(next->second.band));
            m_ready.erase(next);
        }
        m_written.notify_all();
    }

    // Called with the lock held; the first reason is the one kept.
    void Fail(const std::string& reason) {
        if (!m_failed) m_error = reason;
        m_failed = true;
        m_ready.clear();
        m_written.notify_all();
    }

    const uint32_t m_units;
    const uint32_t m_band;
    const BandEncoder& m_encode;
    const BandWriter& m_write;
    CPicture& m_picture;
    std::mutex m_lock;
    std::condition_variable m_written;
    std::map<uint32_t, SReady> m_ready;
    std::vector<SEncodedBand> m_spare;
    uint32_t m_nextUnit = 0;
    bool m_failed = false;
    std::string m_error;
};

}  // namespace

bool EncodeBandsInOrder(uint32_t units, uint32_t band, const BandEncoder& encode, const BandWriter& write,
                        CPicture& picture, std::string& error) {
    band = std::max(band, 1u);
    COrderedBands bands(units, band, encode, write, picture);
    const bool finished = ParallelBands(
        units, band, [&](uint32_t begin, uint32_t end) { bands.Run(begin, end); }, &picture);
    if (bands.Failed(error)) return false;
    if (!finished) {
        error = kCancelled;
        return false;
    }
    return true;
}
