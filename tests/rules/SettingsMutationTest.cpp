// Many mutations of valid settings records, made from a fixed seed: the
// reader never crashes or hangs, allocates in proportion to the bytes it is
// given, and leaves a sheet whose rules are whole and distinct, so that
// writing it and reading it back gives the same record.

#include <gtest/gtest.h>

#include <cstdlib>
#include <new>
#include <random>
#include <set>

#include "rules/SettingsFile.h"
#include "rules/SettingsSamples.h"
#include "support/TempDir.h"

namespace {

// Allocations made through operator new while a probe is active.
thread_local bool g_tracking = false;
// Largest single request seen in the probe. The counters are per thread, so allocations on other
// threads do not disturb a measurement.
thread_local std::size_t g_largest = 0;
// Sum of all requested sizes. Freeing never lowers it, so a buffer that grows step by step counts
// once for each size it had.
thread_local std::size_t g_total = 0;

}  // namespace

// Replaces the allocator of the whole test program. The default array and nothrow forms forward to
// this one, so they are counted too.
void* operator new(std::size_t size) {
    // Counted before the attempt, so a huge request shows up in the numbers even when malloc
    // refuses it.
    if (g_tracking) {
        g_largest = std::max(g_largest, size);
        g_total += size;
    }
    // malloc(0) may return null, which would look like exhausted memory here, so an empty request
    // takes one byte.
    if (void* memory = std::malloc(size == 0 ? 1 : size)) return memory;
    throw std::bad_alloc();
}
// The replaced operator new allocates with malloc, so free is the match;
// GCC cannot see that through the replacement.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif
void operator delete(void* memory) noexcept { std::free(memory); }
void operator delete(void* memory, std::size_t) noexcept { std::free(memory); }
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

namespace folvex {
namespace {

using test::FromHex;
using test::Hex;

struct Allocations {
    std::size_t largest;
    std::size_t total;
};

// Counts only what ReadSettings allocates on this thread: tracking goes on just before the call
// and off just after it, so building the sheet and the caller's own strings stay out of the
// figures.
bool ReadCounted(std::string_view bytes, CSheetData& sheet, Allocations& allocations) {
    g_largest = g_total = 0;
    g_tracking = true;
    const bool complete = ReadSettings(bytes, sheet);
    g_tracking = false;
    allocations = {g_largest, g_total};
    return complete;
}

// Empty of faults, or the first fault found for `bytes`.
std::string CheckOne(const std::string& bytes) {
    CSheetData sheet;
    Allocations allocations{};
    // The result is ignored on purpose: a read that fails half-way leaves a partly filled sheet,
    // and that sheet has to pass the checks below as well.
    ReadCounted(bytes, sheet, allocations);
    // A rule costs its object and a list slot, an extension a string in an
    // array that may have doubled: a few dozen bytes per byte of the file.
    if (allocations.largest > 64 * bytes.size() + 4096 ||
        allocations.total > 256 * bytes.size() + 65536) {
        // For the 91-byte worked example the limits come to 9920 bytes for one request and 88832
        // in total. The added constants keep very short inputs from failing on fixed costs.
        return "allocated " + std::to_string(allocations.total) + " bytes (largest " +
               std::to_string(allocations.largest) + ") for " + std::to_string(bytes.size());
    }

    // Distinct means distinct objects, not names: two rules may share a name, but one object
    // listed twice is a fault.
    std::set<const CRule*> seen;
    const CRuleList& list = *sheet.GetRuleList();
    for (int i = 0; i < list.GetCount(); ++i) {
        const CRule* rule = list.GetAt(i);
        if (rule == nullptr) return "null rule at " + std::to_string(i);
        if (!seen.insert(rule).second) return "rule twice at " + std::to_string(i);
    }

    // The two written forms are compared with each other and not with the input, which may be
    // damaged or use forms the writer does not produce.
    const std::string written = WriteSettings(sheet);
    CSheetData again;
    if (!ReadSettings(written, again)) return "what it read does not read back";
    if (WriteSettings(again) != written) return "what it read does not write back the same";
    return {};
}

// The starting points for the mutations: the worked example, an untouched sheet, a large sheet and
// a hand-made record.
std::vector<std::string> Samples() {
    std::vector<std::string> samples = {test::WorkedExampleBytes()};

    CSheetData empty;
    samples.push_back(WriteSettings(empty));

    CSheetData large;
    test::FillWorkedExample(large);
    // 300 characters are more than a single length byte can count.
    large.GetMakeData().m_strFolder = std::string(300, 'f');
    for (int i = 0; i < 12; ++i) {
        auto rule = std::make_unique<CRule>("rule" + std::to_string(i));
        // The number of extensions runs 0, 1, 2, 3 and starts over. Rule 3, for one, gets
        // extensions of 0, 90 and 180 characters, so empty strings are covered too.
        for (int e = 0; e < i % 4; ++e)
            rule->AddExtension(std::string(static_cast<std::size_t>(e * 90), 'x'));
        large.GetRuleList()->AddTail(std::move(rule));
    }
    samples.push_back(WriteSettings(large));

    // Forms this program reads but never writes: UTF-16 strings, a null tag,
    // a back reference and the 7FFF escapes.
    samples.push_back(test::WorkedExampleBytes().substr(0, 16) +
                      FromHex("FF FE FF 02 41 00 3D D8  FF FE FF FF 01 00 42 00"
                              "FF FF FF FF  02 00 00 00  05 00"
                              "FF FF 01 00 05 00 43 52 75 6C 65  01 00 00 00 01 61 01 62"
                              "00 00  02 00  FF 7F 01 00 00 80 00 00 00 00 00"
                              "FF 7F 03 00 00 00  03 00 00 00"));
    return samples;
}

using Mutation = std::function<void(std::string&, std::mt19937&)>;

// An index below `bound`. Zero is handled apart because bound - 1 would wrap round to the largest
// size_t. How the distribution maps the generator's numbers is up to the standard library, so a
// seed repeats its inputs only with the same library.
std::size_t Pick(std::mt19937& random, std::size_t bound) {
    return bound == 0 ? 0 : std::uniform_int_distribution<std::size_t>(0, bound - 1)(random);
}

// Writes the low `width` bytes of the value, lowest first, and stops at the end of the string,
// which never grows: 0x7FFF with width 2 becomes FF 7F.
void PutValue(std::string& bytes, std::size_t at, std::uint32_t value, std::size_t width) {
    for (std::size_t i = 0; i < width && at + i < bytes.size(); ++i) {
        bytes[at + i] = static_cast<char>(value >> (8 * i));
    }
}

// The last mutation keeps a reference to `samples`, so the vector passed in must outlive the
// returned functions.
std::vector<Mutation> Mutations(const std::vector<std::string>& samples) {
    // Values at the edges of one-, two- and four-byte numbers, signed and unsigned, where length
    // and count arithmetic tends to wrap.
    static constexpr std::uint32_t kHostile[] = {
        0,      1,      0x7F,   0x80,    0xFE,       0xFF,       0x7FFF,     0x8000,
        0x8001, 0xFFFE, 0xFFFF, 0x10000, 0x7FFFFFFF, 0x80000001, 0xFFFFFFFE, 0xFFFFFFFF};
    return {
        [](std::string& b, std::mt19937& r) {
            // Flips a single bit. Pick returns 0 for an empty string, and there is no byte there
            // to change, hence the test.
            if (!b.empty()) b[Pick(r, b.size())] ^= static_cast<char>(1 << Pick(r, 8));
        },
        [](std::string& b, std::mt19937& r) {
            if (!b.empty()) b[Pick(r, b.size())] = static_cast<char>(Pick(r, 256));
        },
        [](std::string& b, std::mt19937& r) {
            // No test for empty is needed, since PutValue checks each position. The language
            // leaves the order of these draws open, so another compiler may make other inputs from
            // the same seed.
            PutValue(b, Pick(r, b.size()), kHostile[Pick(r, std::size(kHostile))], 1 + Pick(r, 4));
        },
        [](std::string& b, std::mt19937& r) { b.resize(Pick(r, b.size() + 1)); },
        [](std::string& b, std::mt19937& r) { b.erase(Pick(r, b.size() + 1), 1 + Pick(r, 8)); },
        [](std::string& b, std::mt19937& r) {
            std::string junk(1 + Pick(r, 8), '\0');
            for (char& c : junk) c = static_cast<char>(Pick(r, 256));
            b.insert(Pick(r, b.size() + 1), junk);
        },
        [](std::string& b, std::mt19937& r) {
            // `from` may equal the size; substr then gives an empty string and nothing is
            // inserted.
            const std::size_t from = Pick(r, b.size() + 1);
            b.insert(Pick(r, b.size() + 1), b.substr(from, 1 + Pick(r, 16)));
        },
        [&samples](std::string& b, std::mt19937& r) {
            // Joins a front part of the record to a back part of some sample. Either part may be
            // empty or whole, so the result ranges from nothing to both records in full.
            const std::string& other = samples[Pick(r, samples.size())];
            b = b.substr(0, Pick(r, b.size() + 1)) + other.substr(Pick(r, other.size() + 1));
        },
    };
}

// Keeps the first fault instead of asserting on each input, so one bad reader does not flood the
// log. Each test gets a fresh fixture and so its own samples and count.
class SettingsMutation : public testing::Test {
  protected:
    void Check(const std::string& bytes) {
        ++m_checked;
        // Inputs after the first fault are counted but not examined, so the number in the final
        // message is of inputs offered, not the position of the fault.
        if (!m_firstFault.empty()) return;
        const std::string fault = CheckOne(bytes);
        if (!fault.empty()) m_firstFault = fault + "\ninput: " + Hex(bytes);
    }

    std::vector<std::string> m_samples = Samples();
    std::size_t m_checked = 0;
    std::string m_firstFault;
};

TEST_F(SettingsMutation, SamplesAreValid) {
    for (const std::string& sample : m_samples) {
        CSheetData sheet;
        // CheckOne does not report whether the read was complete, so that is asserted here on its
        // own.
        EXPECT_TRUE(ReadSettings(sample, sheet)) << Hex(sample);
        EXPECT_EQ(CheckOne(sample), "");
    }
}

TEST_F(SettingsMutation, EveryTruncationAndEveryByteSubstitution) {
    static constexpr unsigned char kBytes[] = {0x00, 0x01, 0x7F, 0x80, 0xFE, 0xFF};
    for (const std::string& sample : m_samples) {
        // Runs from the empty string up to and including the whole sample.
        for (std::size_t length = 0; length <= sample.size(); ++length)
            Check(sample.substr(0, length));
        for (std::size_t at = 0; at < sample.size(); ++at) {
            // A fresh copy for each position undoes the previous change, so exactly one byte is
            // replaced at a time.
            std::string bytes = sample;
            for (const unsigned char value : kBytes) {
                bytes[at] = static_cast<char>(value);
                Check(bytes);
            }
            // The complement always differs from the original byte, while one of the fixed values
            // may equal it. With the truncations, the 91-byte example gives 92 + 91 * 7 = 729
            // inputs.
            bytes[at] = static_cast<char>(~sample[at]);
            Check(bytes);
        }
    }
    EXPECT_EQ(m_firstFault, "") << "after " << m_checked << " inputs";
}

TEST_F(SettingsMutation, SeededRandomMutations) {
    std::mt19937 random(20261215);
    const std::vector<Mutation> mutations = Mutations(m_samples);
    for (int round = 0; round < 40000; ++round) {
        std::string bytes = m_samples[Pick(random, m_samples.size())];
        // One to four mutations are stacked, so later ones work on bytes that are already damaged.
        const std::size_t steps = 1 + Pick(random, 4);
        for (std::size_t step = 0; step < steps; ++step) {
            mutations[Pick(random, mutations.size())](bytes, random);
        }
        Check(bytes);
    }
    EXPECT_EQ(m_firstFault, "") << "after " << m_checked << " inputs";
}

TEST_F(SettingsMutation, RandomBytes) {
    std::mt19937 random(7);
    for (int round = 0; round < 5000; ++round) {
        std::string bytes(Pick(random, 300), '\0');
        // Mostly the bytes that matter to prefixes and tags.
        for (char& c : bytes) {
            // A quarter of the bytes are FF, a quarter 00, and the rest are drawn from all 256
            // values.
            const std::size_t kind = Pick(random, 4);
            c = static_cast<char>(kind == 0 ? 0xFF : kind == 1 ? 0x00 : Pick(random, 256));
        }
        Check(bytes);
    }
    EXPECT_EQ(m_firstFault, "") << "after " << m_checked << " inputs";
}

// Lengths and counts that claim far more than the file holds are found
// before anything is allocated for them.
TEST(SettingsAllocation, HugeClaimsAllocateNothingForThem) {
    // 16 bytes of number fields, 7 of folder, 12 of list path and 8 for fields 7 and 8: the cut
    // falls right before the rule count.
    const std::string page = test::WorkedExampleBytes().substr(0, 43);
    const std::string cls = FromHex("FF FF 01 00 05 00 43 52 75 6C 65");
    // The first two put the false claim where the folder string starts, the third in the rule
    // count, and the last two in a rule's extension count and name length.
    const std::string cases[] = {
        test::WorkedExampleBytes().substr(0, 16) + FromHex("FF FF FF FF FF FF FF 00 00"),
        test::WorkedExampleBytes().substr(0, 16) + FromHex("FF FE FF FF FF FF FF FF FF 7F"),
        page + FromHex("FF FF FF FF FF FF") + cls,
        page + FromHex("01 00") + cls + FromHex("FF FF FF 7F 00"),
        page + FromHex("01 00") + cls + FromHex("01 00 00 00 FF FF FF FF FF FF 0F"),
    };
    for (const std::string& bytes : cases) {
        SCOPED_TRACE(Hex(bytes));
        CSheetData sheet;
        Allocations allocations{};
        EXPECT_FALSE(ReadCounted(bytes, sheet, allocations));
        // Fixed limits, because the inputs are only 25 to 67 bytes long while their claims run far
        // beyond that.
        EXPECT_LE(allocations.largest, 4096u);
        EXPECT_LE(allocations.total, 8192u);
    }
}

}  // namespace
}  // namespace folvex
