/*
 * Turns keys into sorted codes of three-character grams, packs the ids of the keys that hold each
 * gram into compact lists, and narrows a search by intersecting such lists. Storing runs from
 * NewEntryKeys::Add through BuildShare and KeyGrams to Postings, which joins the lists built in
 * chunks and shares into one per gram. Searching takes ranges from QueryGramRanges, decodes their
 * lists with ReadPostings and hands them to NarrowCandidates one range at a time. Ids have to be
 * added in increasing order, because joining and intersecting both rely on it.
 */
#include "catalog/NameGrams.h"

#include <algorithm>
#include <iterator>
#include <thread>
#include <unordered_map>

#include "platform/Gb18030.h"

namespace folvex {

namespace {

// One past the last code point, U+10FFFF, so it equals no character and still fits in 21 bits.
constexpr GramCode kEndMark = 0x110000;
constexpr int kBits = 21;
constexpr GramCode kAll = (GramCode{1} << kBits) - 1;

// Three 21-bit values fill 63 bits, so the sign bit stays clear and comparing codes as signed
// numbers orders them by first, second, then third character.
GramCode Code(GramCode a, GramCode b, GramCode c) {
    return (a << (2 * kBits)) | (b << kBits) | c;
}

// The code points of a valid UTF-8 text; a byte that does not start a
// sequence stands for itself (a key never has one).
void CodePoints(std::string_view text, std::vector<GramCode>& points) {
    points.clear();
    for (std::size_t at = 0; at < text.size();) {
        const auto lead = static_cast<unsigned char>(text[at]);
        if (lead < 0x80) {
            points.push_back(lead);
            ++at;
            continue;
        }
        std::size_t length = 0;
        const char32_t c = DecodeUtf8(text.substr(at), length);
        // A failed decode still consumes one byte, so the loop moves on.
        if (c == 0 || length == 0) {
            points.push_back(lead);
            ++at;
        } else {
            points.push_back(static_cast<GramCode>(c));
            at += length;
        }
    }
}

}  // namespace

// "aaaa" gives aaa twice, then aa and a padded with end marks: three grams once the repeat is
// gone. BuildShare adds the key's id once per gram returned, so a repeat left here would put the
// id in a list twice.
void KeyGrams(std::string_view key, std::vector<GramCode>& grams) {
    thread_local std::vector<GramCode> points;
    CodePoints(key, points);
    grams.clear();
    const std::size_t n = points.size();
    for (std::size_t i = 0; i < n; ++i) {
        const GramCode b = i + 1 < n ? points[i + 1] : kEndMark;
        const GramCode c = i + 2 < n ? points[i + 2] : kEndMark;
        grams.push_back(Code(points[i], b, c));
    }
    std::sort(grams.begin(), grams.end());
    grams.erase(std::unique(grams.begin(), grams.end()), grams.end());
}

std::vector<GramRange> QueryGramRanges(std::string_view key) {
    std::vector<GramCode> points;
    CodePoints(key, points);
    std::vector<GramRange> ranges;
    if (points.size() == 1) {
        // kAll lies above kEndMark, so the range also takes in the grams of keys that end right
        // after this character.
        ranges.push_back({Code(points[0], 0, 0), Code(points[0], kAll, kAll)});
    } else if (points.size() == 2) {
        ranges.push_back({Code(points[0], points[1], 0), Code(points[0], points[1], kAll)});
    } else {
        // Every third trigram and the last one cover every character of the
        // query: each list read costs more than the few more candidates to
        // confirm that the others would have spared.
        const std::size_t trigrams = points.size() - 2;
        for (std::size_t i = 0; i < trigrams; ++i) {
            // Seven characters have five trigrams, of which i = 0, 3 and 4 are kept: they cover
            // characters 0-2, 3-5 and 4-6.
            if (i % 3 != 0 && i + 1 != trigrams) continue;
            const GramCode code = Code(points[i], points[i + 1], points[i + 2]);
            ranges.push_back({code, code});
        }
        std::sort(ranges.begin(), ranges.end(),
                  [](const GramRange& a, const GramRange& b) { return a.first < b.first; });
        // "abcabc" picks abc at both 0 and 3; one range is enough, and its list is then read once.
        ranges.erase(std::unique(ranges.begin(), ranges.end(),
                                 [](const GramRange& a, const GramRange& b) {
                                     return a.first == b.first;
                                 }),
                     ranges.end());
    }
    return ranges;
}

// Distances start from 0 on each call, whatever the blob already holds. Ids 5 and 305 become 0x05
// and then 300 as 0xAC 0x02.
void AppendPostings(std::string& blob, const std::vector<std::int64_t>& ids) {
    std::int64_t last = 0;
    for (const std::int64_t id : ids) {
        auto gap = static_cast<std::uint64_t>(id - last);
        last = id;
        while (gap >= 0x80) {
            blob += static_cast<char>((gap & 0x7F) | 0x80);
            gap >>= 7;
        }
        blob += static_cast<char>(gap);
    }
}

// Adds to what `ids` holds, so several lists can be gathered before NarrowCandidates sorts them.
// On false, the ids decoded before the bad bytes remain in it.
bool ReadPostings(std::string_view blob, std::vector<std::int64_t>& ids) {
    std::uint64_t last = 0;
    for (std::size_t at = 0; at < blob.size();) {
        std::uint64_t gap = 0;
        for (int shift = 0;; shift += 7) {
            // A number cut off by the end of the blob is refused, and so is an eleventh group:
            // ten, at shifts 0 to 63, hold any 64-bit value.
            if (at == blob.size() || shift > 63) return false;
            const auto byte = static_cast<unsigned char>(blob[at++]);
            gap |= static_cast<std::uint64_t>(byte & 0x7F) << shift;
            if ((byte & 0x80) == 0) break;
        }
        last += gap;
        ids.push_back(static_cast<std::int64_t>(last));
    }
    return true;
}

// Per gram, the list of one run of keys as written, and the first and last
// id in it.
struct GramPart {
    // Begins with the distance from 0, which is `first` itself; Postings replaces that number when
    // it joins this list to an earlier one.
    std::string blob;
    std::int64_t first = 0;
    std::int64_t last = 0;
};
struct GramShare {
    std::unordered_map<GramCode, GramPart> grams;
};

namespace {

// The lists of keys [first, end) of a buffer of keys.
std::shared_ptr<const GramShare> BuildShare(const std::vector<std::int64_t>& ids,
                                            const std::vector<std::size_t>& ends,
                                            std::string_view bytes, std::size_t first,
                                            std::size_t end) {
    std::unordered_map<GramCode, std::vector<std::int64_t>> lists;
    std::vector<GramCode> grams;
    for (std::size_t i = first; i < end; ++i) {
        // Offsets count from the start of the whole buffer, so a share that begins later finds its
        // first key through the end of the key before it.
        const std::size_t start = i == 0 ? 0 : ends[i - 1];
        KeyGrams(bytes.substr(start, ends[i] - start), grams);
        for (const GramCode gram : grams) lists[gram].push_back(ids[i]);
    }
    auto share = std::make_shared<GramShare>();
    share->grams.reserve(lists.size());
    for (auto& [gram, list] : lists) {
        GramPart& part = share->grams[gram];
        AppendPostings(part.blob, list);
        part.first = list.front();
        part.last = list.back();
    }
    return share;
}

}  // namespace

NewEntryKeys::NewEntryKeys(std::size_t chunkEntries) : m_chunkEntries(chunkEntries) {}
NewEntryKeys::NewEntryKeys(NewEntryKeys&&) noexcept = default;
NewEntryKeys& NewEntryKeys::operator=(NewEntryKeys&&) noexcept = default;
// The last future of a std::async task waits for the task when destroyed, so this, Clear and
// assignment can block until running chunks are built.
NewEntryKeys::~NewEntryKeys() = default;

void NewEntryKeys::Add(std::int64_t id, std::string_view key) {
    m_ids.push_back(id);
    m_bytes.append(key);
    m_ends.push_back(m_bytes.size());
    ++m_count;
    m_added += key.size();
    if (m_chunkEntries == 0 || m_ids.size() < m_chunkEntries) return;
    // Keys that come faster than the lists are built (an upgrade reading
    // them from the catalog) wait for the chunk a few before this one.
    constexpr std::size_t kChunksAtOnce = 4;
    // With four chunks started this waits for chunk 0 before starting the fifth, so at most four
    // are being built at once.
    if (m_built.size() >= kChunksAtOnce) m_built[m_built.size() - kChunksAtOnce].wait();
    // The chunk's keys move to its thread, which owns them from here.
    m_built.push_back(std::async(std::launch::async,
                                 [ids = std::move(m_ids), ends = std::move(m_ends),
                                  bytes = std::move(m_bytes)] {
                                     return BuildShare(ids, ends, bytes, 0, ids.size());
                                 })
                          .share());
    // A moved-from container may hold anything; all three must be empty together, as the next
    // key's end is counted from the start of m_bytes.
    m_ids.clear();
    m_ends.clear();
    m_bytes.clear();
}

void NewEntryKeys::Clear() {
    m_built.clear();
    m_count = 0;
    m_added = 0;
    m_ids.clear();
    m_ends.clear();
    m_bytes.clear();
}

std::vector<std::pair<GramCode, std::string>> NewEntryKeys::Postings(unsigned threads) const {
    // Fewer entries than this to a thread are not worth starting it for.
    constexpr std::size_t kEntriesPerThread = 20000;
    const std::size_t count = m_ids.size();
    // 45,000 keys and 4 threads give 2 shares, [0, 22500) and [22500, 45000); neighbouring bounds
    // come from the same formula, so no key is missed or taken twice.
    const std::size_t shares = std::max<std::size_t>(
        1, std::min<std::size_t>(std::max(threads, 1u), count / kEntriesPerThread));
    std::vector<std::shared_ptr<const GramShare>> tail(shares);
    const auto build = [&](std::size_t share) {
        tail[share] = BuildShare(m_ids, m_ends, m_bytes, count * share / shares,
                                 count * (share + 1) / shares);
    };
    {
        // Each worker writes only its own slot of `tail`, and leaving this block joins them all
        // before the slots are read.
        std::vector<std::jthread> workers;
        for (std::size_t share = 1; share < shares; ++share) workers.emplace_back(build, share);
        build(0);
    }
    std::vector<const GramShare*> parts;
    // Waits for a chunk still being built and rethrows what its thread threw. Chunks come before
    // the tail because their ids are lower.
    for (const auto& built : m_built) parts.push_back(built.get().get());
    for (const auto& share : tail) parts.push_back(share.get());
    // The shares in order, so each gram's ids stay increasing: a later
    // share's list follows, its first distance now from the last id before.
    std::unordered_map<GramCode, std::pair<std::string, std::int64_t>> all;
    for (const GramShare* share : parts) {
        for (const auto& [gram, part] : share->grams) {
            auto [at, added] = all.try_emplace(gram);
            std::string& blob = at->second.first;
            if (added) {
                blob = part.blob;
            } else {
                // Ids 10, 300 followed by a part with 310, 315: the part's leading 310 takes two
                // bytes, so skip is 1. It is replaced by 310 - 300 = 10, and the remaining
                // distance 5 is copied unchanged.
                std::size_t skip = 0;
                while (static_cast<unsigned char>(part.blob[skip]) & 0x80) ++skip;
                AppendPostings(blob, {part.first - at->second.second});
                blob.append(part.blob, skip + 1, std::string::npos);
            }
            at->second.second = part.last;
        }
    }
    std::vector<std::pair<GramCode, std::string>> postings;
    postings.reserve(all.size());
    for (auto& [gram, list] : all) postings.emplace_back(gram, std::move(list.first));
    return postings;
}

void NarrowCandidates(std::vector<std::int64_t>& candidates, std::vector<std::int64_t>& ids,
                      std::size_t lists, bool first, std::vector<std::int64_t>& kept) {
    // One list is already in order without repeats. Several can share an id: for the query "a",
    // the key "aba" is listed under two grams.
    if (lists > 1) {
        std::sort(ids.begin(), ids.end());
        ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    }
    if (first) {
        candidates.swap(ids);
        return;
    }
    // `kept` still holds the candidates swapped out by an earlier call, and back_inserter would
    // add after them.
    kept.clear();
    std::set_intersection(candidates.begin(), candidates.end(), ids.begin(), ids.end(),
                          std::back_inserter(kept));
    candidates.swap(kept);
}

}  // namespace folvex
