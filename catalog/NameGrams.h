#pragma once

#include <cstdint>
#include <future>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace folvex {

// The name index of an SQLite catalog: for every key (NameKey) the grams
// that start at each of its characters, a gram being that character and the
// two after it, with an end mark standing in for those past the key's end.
// A substring of three characters or more is in a key only if each of its
// own trigrams is one of the key's grams; a substring of one or two
// characters starts one of the key's grams, so the grams that begin with it
// (one range of gram codes) find the keys that hold it. Either way the hit
// is confirmed against the key itself.
//
// A gram's code is its three code points (21 bits each, the end mark
// 0x110000), the first in the highest bits, so the grams that begin with
// the same one or two characters are one range of codes.
using GramCode = std::int64_t;

struct GramRange {
    GramCode first = 0;
    GramCode last = 0;
};

// The distinct grams of a key (valid UTF-8), in no particular order.
void KeyGrams(std::string_view key, std::vector<GramCode>& grams);

// What finds the keys that hold `key` (one character or more, valid UTF-8):
// ranges of codes, every one of which a key must have a gram in (for three
// characters and more, trigrams of the key that cover each of its
// characters; not every one).
std::vector<GramRange> QueryGramRanges(std::string_view key);

// A posting list: entry ids in increasing order, each as its distance from
// the one before (the first from 0) in 7-bit groups, low group first, the
// high bit set on every group but a number's last.
void AppendPostings(std::string& blob, const std::vector<std::int64_t>& ids);
// Appends the ids of a posting list; false when the bytes are not one.
bool ReadPostings(std::string_view blob, std::vector<std::int64_t>& ids);

// Joins into `candidates` the ids of one gram range, read from `lists`
// posting lists into `ids` (put in order and each once here): the first
// range's ids become the candidates, a later range's keep those in both.
// `kept` is room for the work.
void NarrowCandidates(std::vector<std::int64_t>& candidates, std::vector<std::int64_t>& ids,
                      std::size_t lists, bool first, std::vector<std::int64_t>& kept);

// The grams of a run of keys, each with the run's posting list (NameGrams.cpp).
struct GramShare;

// The keys of new entries of one drive, in the order they were stored (ids
// increasing), kept until their posting lists are written. Every
// `chunkEntries` keys (0: never) the lists of those keys are built on a
// thread of their own while more keys come, so that Postings finds most of
// the work done.
class NewEntryKeys {
  public:
    static constexpr std::size_t kChunkEntries = 50000;

    explicit NewEntryKeys(std::size_t chunkEntries = kChunkEntries);
    NewEntryKeys(NewEntryKeys&&) noexcept;
    NewEntryKeys& operator=(NewEntryKeys&&) noexcept;
    ~NewEntryKeys();

    void Add(std::int64_t id, std::string_view key);
    bool Empty() const { return m_count == 0; }
    std::size_t Count() const { return m_count; }
    // Bytes of the keys added.
    std::size_t Bytes() const { return m_added; }
    void Clear();

    // Every gram of the keys with its posting list, in no particular order:
    // the keys not built yet on up to `threads` threads, each taking a share
    // of them.
    std::vector<std::pair<GramCode, std::string>> Postings(unsigned threads) const;

  private:
    std::size_t m_chunkEntries;
    std::size_t m_count = 0;
    std::size_t m_added = 0;
    // The lists of the chunks started, in the order of their keys.
    std::vector<std::shared_future<std::shared_ptr<const GramShare>>> m_built;
    // The keys after them.
    std::vector<std::int64_t> m_ids;
    std::vector<std::size_t> m_ends;  // where each key ends in m_bytes
    std::string m_bytes;
};

}  // namespace folvex
