#include "snapshot/SnapshotReader.h"

#include <rapidjson/error/en.h>
#include <rapidjson/reader.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <charconv>
#include <condition_variable>
#include <cstring>
#include <limits>
#include <mutex>
#include <vector>

#include "platform/Encoding.h"
#include "platform/NameOrder.h"
#include "snapshot/SnapshotLines.h"
#include "walk/TreeWalk.h"

namespace folvex {

namespace {

using snapshotlines::IsUtf8;
using snapshotlines::kMaxNameBytes;
using snapshotlines::NameFault;

// The bytes the reader takes for one token (and the blanks before it): a
// longer string would be held whole before it could be looked at. Room for
// the longest path with every byte escaped.
constexpr std::size_t kMaxTokenBytes = std::size_t{1} << 20;

// Iterative: the reader's own stack grows on the heap, not the call stack,
// however deep the tree. The encoding is judged by the handler, a string at
// a time (IsUtf8), so the reader can copy the plain runs of a string whole
// (SnapshotStream::TakePlain) rather than a byte at a time.
constexpr unsigned kParseFlags = rapidjson::kParseIterativeFlag;

// What the reader is inside of.
enum class FrameKind { document, contents, node, drive, skipped };

// The document's bytes in blocks of 64 KiB, with Peek and Take inline for
// the reader. A token (and the blanks before it) of more than kMaxTokenBytes
// ends the stream (it gives NUL, which no JSON text holds outside a string's
// escapes); that is judged at each refill, so a token is stopped within one
// block of the bound, before it is held whole.
class SnapshotStream {
  public:
    using Ch = char;
    explicit SnapshotStream(SnapshotBytes read) : m_read(std::move(read)) { Refill(); }
    Ch Peek() const { return *m_current; }
    Ch Take() {
        const Ch c = *m_current;
        if (m_current < m_last) {
            ++m_current;
        } else {
            Refill();
        }
        return c;
    }
    std::size_t Tell() const {
        return m_consumed + static_cast<std::size_t>(m_current - m_buffer.data());
    }
    Ch* PutBegin() { return nullptr; }
    void Put(Ch) {}
    void Flush() {}
    std::size_t PutEnd(Ch*) { return 0; }

    void TokenDone() { m_tokenStart = Tell(); }
    bool Over() const { return m_over; }

    // Takes the blanks before a token at once, within this block.
    void TakeBlanks() {
        while (m_current < m_last && (*m_current == ' ' || *m_current == '\n' ||
                                      *m_current == '\r' || *m_current == '\t'))
            ++m_current;
    }

    // Copies the bytes of a string up to its next quote, backslash or
    // control character to `out` at once, within this block; the last byte
    // of the block is left to Take, which reads the next one.
    template <class Out>
    void TakePlain(Out& out) {
        const char* end = m_current;
        while (end < m_last && *end != '"' && *end != '\\' &&
               static_cast<unsigned char>(*end) >= 0x20)
            ++end;
        const auto count = static_cast<rapidjson::SizeType>(end - m_current);
        if (count == 0) return;
        std::memcpy(out.Push(count), m_current, count);
        m_current += count;
    }

  private:
    static constexpr std::size_t kBlock = 64 * 1024;

    void Refill() {
        if (m_eof) return;
        m_consumed += m_held;
        m_current = m_buffer.data();
        if (m_consumed - m_tokenStart > kMaxTokenBytes) {
            m_over = true;
            End(0);
            return;
        }
        // Fewer bytes than asked for is the end.
        m_held = m_read(m_buffer.data(), kBlock);
        if (m_held < kBlock) {
            End(m_held);
        } else {
            m_last = m_buffer.data() + m_held - 1;
        }
    }

    void End(std::size_t at) {
        m_buffer[at] = '\0';
        m_last = m_buffer.data() + at;
        m_held = at;
        m_eof = true;
    }

    SnapshotBytes m_read;
    std::vector<char> m_buffer = std::vector<char>(kBlock + 1);
    char* m_current = nullptr;
    char* m_last = nullptr;
    std::size_t m_held = 0;      // bytes in the buffer
    std::size_t m_consumed = 0;  // bytes of the blocks before it
    std::size_t m_tokenStart = 0;
    bool m_eof = false;
    bool m_over = false;
};

// The reader's blanks for our stream: found by argument-dependent lookup, a
// better match than the reader's own template.
inline void SkipWhitespace(SnapshotStream& in) {
    in.TakeBlanks();
    rapidjson::SkipWhitespace<SnapshotStream>(in);
}

}  // namespace
}  // namespace folvex

// The reader's hook for copying a string's plain runs, for our stream.
template <>
template <>
inline void rapidjson::GenericReader<rapidjson::UTF8<>, rapidjson::UTF8<>>::ScanCopyUnescapedString<
    folvex::SnapshotStream,
    rapidjson::GenericReader<rapidjson::UTF8<>, rapidjson::UTF8<>>::StackStream<char>>(
    folvex::SnapshotStream& in, StackStream<char>& out) {
    in.TakePlain(out);
}

namespace folvex {
namespace {

// The "type" of an entry or the report.
enum class NodeType { none, directory, file, report, other };

NodeType NodeTypeOf(std::string_view type) {
    return type == "directory" ? NodeType::directory
           : type == "file"    ? NodeType::file
           : type == "report"  ? NodeType::report
                               : NodeType::other;
}

struct Frame {
    FrameKind kind = FrameKind::skipped;
    int depth = -1;    // node: the entry's depth; contents: its entries'
    int nesting = 0;   // skipped: containers open inside it
    SnapshotMember key = SnapshotMember::none;  // node, drive: the member whose value comes next
    NodeType type = NodeType::none;
    std::string name;  // node
    bool entered = false;
    SnapshotItem details;  // node: size, time and report members so far
};

}  // namespace

// Items on their way from the reader's thread to Next: the batch and its
// items are made on the reader's thread and go back to it to be filled
// again, so the strings keep their room and are freed where they were made.
struct SnapshotReader::Batch {
    std::vector<SnapshotItem> items;
    std::size_t count = 0;  // items[0, count) are this batch's
    std::string error;

    SnapshotItem& Add() {
        if (count == items.size()) items.emplace_back();
        return items[count++];
    }
};

// The RapidJSON handler: turns tokens into items.
struct SnapshotReader::State {
    explicit State(SnapshotBytes read) : stream(std::move(read)) {}

    SnapshotStream stream;
    rapidjson::Reader reader;
    // frames[0, open) are the containers open; the others are kept for
    // their strings' room.
    std::vector<Frame> frames;
    std::size_t open = 0;
    Batch* ready = nullptr;
    std::string fault;  // the shape is not a snapshot's

    void Push(FrameKind kind, int depth = -1, int nesting = 0) {
        if (open == frames.size()) frames.emplace_back();
        Frame& frame = frames[open++];
        frame.kind = kind;
        frame.depth = depth;
        frame.nesting = nesting;
        frame.key = SnapshotMember::none;
        frame.type = NodeType::none;
        frame.name.clear();
        frame.entered = false;
        ClearItemFacts(frame.details);
    }

    bool Refuse(const char* what) {
        if (fault.empty()) fault = what;
        return false;
    }

    Frame* Top() { return open == 0 ? nullptr : &frames[open - 1]; }

    // The batch's next item, made from `node`; a node that is `done` gives
    // its texts over and takes the item's old ones for their room.
    SnapshotItem& ItemOf(Frame& node, SnapshotItem::Kind kind, bool done = false) {
        SnapshotItem& item = ready->Add();
        if (done) {
            SnapshotItem& details = node.details;
            item.sizeListed = details.sizeListed;
            item.size.swap(details.size);
            item.sizeIsNumber = details.sizeIsNumber;
            item.partial = details.partial;
            item.timeListed = details.timeListed;
            item.time.swap(details.time);
            item.bytes = details.bytes;
            item.seconds = details.seconds;
            item.directories = details.directories;
            item.files = details.files;
            item.created.swap(details.created);
            item.driveLabel.swap(details.driveLabel);
            item.driveSize = details.driveSize;
        } else {
            item = node.details;
        }
        item.kind = kind;
        if (done && node.name.find('\\') == std::string::npos) {
            item.name.swap(node.name);
        } else {
            HostNameOfSnapshotText(node.name, item.name);
        }
        item.depth = node.depth;
        return item;
    }

    // Hands a listed folder, a folder or a file on, when its name is one.
    bool Emit(Frame& node, SnapshotItem::Kind kind, bool done = false) {
        const SnapshotItem& item = ItemOf(node, kind, done);
        if (const char* wrong = NameFault(item.name, kind == SnapshotItem::Kind::root)) {
            --ready->count;
            return Refuse(wrong);
        }
        return true;
    }

    // A container starts: the document's array, a folder's contents, an
    // entry, the report's drive, or something skipped.
    bool Open(bool isArray) {
        Frame* top = Top();
        if (top == nullptr) {
            if (!isArray) return Refuse("a snapshot is an array");
            Push(FrameKind::document);
            return true;
        }
        switch (top->kind) {
            case FrameKind::skipped:
                ++top->nesting;
                return true;
            case FrameKind::document:
            case FrameKind::contents: {
                if (isArray) return Refuse("an entry is an object");
                Push(FrameKind::node, top->kind == FrameKind::document ? -1 : top->depth);
                return true;
            }
            case FrameKind::node: {
                const SnapshotMember key = top->key;
                top->key = SnapshotMember::none;
                if (isArray && key == SnapshotMember::contents) {
                    if (top->type != NodeType::directory)
                        return Refuse("\"contents\" before the folder's type and name");
                    if (top->entered) return Refuse("two \"contents\" in one folder");
                    // A walk lists a folder at the last depth it reaches
                    // without its entries; deeper ones are no walk's.
                    if (top->depth + 1 >= kMaxDepth)
                        return Refuse("folders nested deeper than a walk goes (4096 levels)");
                    top->entered = true;
                    if (!Emit(*top, top->depth < 0 ? SnapshotItem::Kind::root
                                                   : SnapshotItem::Kind::folder))
                        return false;
                    // What came before the contents was reported with them;
                    // the leave carries what follows.
                    top->details.sizeListed = false;
                    top->details.sizeIsNumber = false;
                    top->details.timeListed = false;
                    top->details.size.clear();
                    top->details.time.clear();
                    top->details.bytes.reset();
                    top->details.seconds.reset();
                    top->details.partial = false;
                    Push(FrameKind::contents, top->depth + 1);
                    return true;
                }
                if (!isArray && key == SnapshotMember::drive) {
                    Push(FrameKind::drive);
                    return true;
                }
                Push(FrameKind::skipped, 0, 1);
                return true;
            }
            case FrameKind::drive:
                top->key = SnapshotMember::none;
                Push(FrameKind::skipped, 0, 1);
                return true;
        }
        return true;
    }

    bool Close() {
        Frame* top = Top();
        if (top == nullptr) return Refuse("unbalanced document");
        if (top->kind == FrameKind::skipped && --top->nesting > 0) return true;
        if (top->kind == FrameKind::node) {
            // EndNode opens no frame: the node stays as it is until reused.
            --open;
            return EndNode(*top);
        }
        if (top->kind == FrameKind::drive && open >= 2) {
            SnapshotItem& owner = frames[open - 2].details;
            owner.driveLabel = top->details.driveLabel;
            owner.driveSize = top->details.driveSize;
        }
        --open;
        return true;
    }

    bool EndNode(Frame& node) {
        using Kind = SnapshotItem::Kind;
        if (node.type == NodeType::directory) {
            if (!node.entered && !Emit(node, node.depth < 0 ? Kind::root : Kind::folder))
                return false;
            // A leave carries only what its folder states after its
            // contents (everything, when it has none, was said with the
            // folder itself).
            SnapshotItem& leave = ready->Add();
            snapshotlines::ResetItem(leave);
            leave.kind = Kind::leave;
            leave.depth = node.depth;
            HostNameOfSnapshotText(node.name, leave.name);
            if (node.entered) {
                const SnapshotItem& details = node.details;
                leave.sizeListed = details.sizeListed;
                leave.size = details.size;
                leave.sizeIsNumber = details.sizeIsNumber;
                leave.partial = details.partial;
                leave.timeListed = details.timeListed;
                leave.time = details.time;
                leave.bytes = details.bytes;
                leave.seconds = details.seconds;
            }
            return true;
        }
        if (node.type == NodeType::file) {
            if (node.depth < 0) return Refuse("a file at the top of a snapshot");
            return Emit(node, Kind::file, true);
        }
        if (node.type == NodeType::report && node.depth < 0) {
            ItemOf(node, Kind::report);
            return true;
        }
        return Refuse("an object of unknown type");
    }

    // A scalar value: a member of an entry, the report or its drive.
    template <class Set>
    bool Value(Set set) {
        Frame* top = Top();
        if (top == nullptr) return Refuse("a snapshot is an array");
        if (top->kind == FrameKind::skipped) return true;
        if (top->kind == FrameKind::document || top->kind == FrameKind::contents)
            return Refuse("an entry is an object");
        set(*top, top->key);
        top->key = SnapshotMember::none;
        return true;
    }

    bool Text(const char* text, rapidjson::SizeType length) {
        const std::string_view value(text, length);
        // A name is judged once its escapes are undone; nothing else is
        // longer than a name.
        const Frame* top = Top();
        if (value.size() > kMaxNameBytes && !(top != nullptr && top->key == SnapshotMember::name))
            return Refuse("a text longer than any name");
        return Value([&](Frame& frame, SnapshotMember key) {
            SnapshotItem& d = frame.details;
            if (frame.kind == FrameKind::drive) {
                if (key == SnapshotMember::label) {
                    if (!d.driveLabel) d.driveLabel.emplace();
                    HostNameOfSnapshotText(value, *d.driveLabel);
                }
                return;
            }
            if (key == SnapshotMember::type) {
                frame.type = NodeTypeOf(value);
            } else if (key == SnapshotMember::name) {
                frame.name = value;
            } else if (key == SnapshotMember::size) {
                d.sizeListed = true;
                d.size = value;
                d.sizeIsNumber = false;
                d.bytes.reset();
            } else if (key == SnapshotMember::time) {
                d.timeListed = true;
                d.time = value;
                d.seconds = ParseSnapshotTime(value);
            } else if (key == SnapshotMember::created) {
                d.created = value;
            }
        });
    }

    bool Number(std::uint64_t number) {
        return Value([&](Frame& frame, SnapshotMember key) {
            SnapshotItem& d = frame.details;
            if (frame.kind == FrameKind::drive) {
                if (key == SnapshotMember::size) d.driveSize = number;
                return;
            }
            if (key == SnapshotMember::size) {
                d.sizeListed = true;
                d.size = std::to_string(number);
                d.sizeIsNumber = true;
                d.bytes = number;
            } else if (key == SnapshotMember::directories) {
                d.directories = number;
            } else if (key == SnapshotMember::files) {
                d.files = number;
            }
        });
    }

    bool Null() {
        return Value([&](Frame& frame, SnapshotMember key) {
            SnapshotItem& d = frame.details;
            if (frame.kind != FrameKind::node) return;
            if (key == SnapshotMember::size) {
                d.sizeListed = true;
                d.size.clear();
                d.bytes.reset();
            } else if (key == SnapshotMember::time) {
                d.timeListed = true;
                d.time.clear();
                d.seconds.reset();
            }
        });
    }

    bool Bool(bool value) {
        return Value([&](Frame& frame, SnapshotMember key) {
            if (frame.kind == FrameKind::node && key == SnapshotMember::partial)
                frame.details.partial = value;
        });
    }

    bool Key(const char* text, rapidjson::SizeType length) {
        Frame* top = Top();
        if (top != nullptr && (top->kind == FrameKind::node || top->kind == FrameKind::drive))
            top->key = SnapshotMemberOf(std::string_view(text, length));
        return true;
    }
};

namespace {

// RapidJSON's handler interface, passed on to the state.
template <class State, class Pipe>
struct TokenHandler {
    State& s;
    Pipe& pipe;
    bool Done(bool ok) {
        s.stream.TokenDone();
        return ok && pipe.TokenDone();
    }
    bool Null() { return Done(s.Null()); }
    bool Bool(bool b) { return Done(s.Bool(b)); }
    bool Int(int i) { return Int64(i); }
    bool Uint(unsigned u) { return Done(s.Number(u)); }
    bool Int64(std::int64_t i) {
        return i < 0 ? s.Refuse("a negative number")
                     : Done(s.Number(static_cast<std::uint64_t>(i)));
    }
    bool Uint64(std::uint64_t u) { return Done(s.Number(u)); }
    bool Double(double) { return s.Refuse("a number that is not a whole number"); }
    bool RawNumber(const char*, rapidjson::SizeType, bool) { return false; }
    bool String(const char* text, rapidjson::SizeType length, bool) {
        if (!IsUtf8(text, length)) return s.Refuse("a text that is not UTF-8");
        return Done(s.Text(text, length));
    }
    bool StartObject() { return Done(s.Open(false)); }
    bool Key(const char* text, rapidjson::SizeType length, bool) {
        if (!IsUtf8(text, length)) return s.Refuse("a text that is not UTF-8");
        return Done(s.Key(text, length));
    }
    bool EndObject(rapidjson::SizeType) { return Done(s.Close()); }
    bool StartArray() { return Done(s.Open(true)); }
    bool EndArray(rapidjson::SizeType) { return Done(s.Close()); }
};

}  // namespace

// The reader runs on a thread of its own, RapidJSON's reader pushing
// tokens into the state; the items go over to Next in batches, at most a
// few batches ahead, so the memory held stays small. Next gives each batch
// back once it has copied its items out; the reader's thread fills it again
// and, at the end, frees every batch itself.
class SnapshotReader::Pipe {
  public:
    explicit Pipe(SnapshotBytes read) : m_state(std::move(read)) { m_free.reserve(kBatches); }

    void Run() {
        m_filling = std::make_unique<Batch>();
        m_state.ready = m_filling.get();
        TokenHandler<State, Pipe> handler{m_state, *this};
        const rapidjson::ParseResult result =
            m_state.reader.Parse<kParseFlags>(m_state.stream, handler);
        std::string error;
        if (!result && !m_stopped) {
            const std::string cause = !m_state.fault.empty() ? m_state.fault
                                      : m_state.stream.Over()
                                          ? "a text longer than any name or path"
                                          : rapidjson::GetParseError_En(result.Code());
            error = "not a snapshot at byte " + std::to_string(result.Offset()) + ": " + cause;
        } else if (result && m_state.open != 0) {
            error = "not a snapshot: the document ends early";
        }
        SnapshotItem& end = m_filling->Add();
        ClearItemFacts(end);
        end.kind = SnapshotItem::Kind::end;
        end.name.clear();
        end.depth = -1;
        HandOver(std::move(error), true);

        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [&] { return m_stopped.load(); });
        for (auto& batch : m_full) batch.reset();
        m_free.clear();
        m_filling.reset();
    }

    // Called by the handler after each token: hands a full batch over.
    bool TokenDone() {
        if (m_filling->count >= kBatch) HandOver({}, false);
        return !m_stopped;
    }

    // Gives `done` back (when set) and waits for the next batch.
    std::unique_ptr<Batch> Take(std::unique_ptr<Batch> done) {
        std::unique_lock lock(m_mutex);
        if (done) m_free.push_back(std::move(done));
        m_changed.wait(lock, [&] { return m_fullCount != 0; });
        std::unique_ptr<Batch> batch = std::move(m_full[m_fullFirst]);
        m_fullFirst = (m_fullFirst + 1) % m_full.size();
        --m_fullCount;
        m_changed.notify_all();
        return batch;
    }

    // Gives `held` back and lets the reader's thread end.
    void Stop(std::unique_ptr<Batch> held) {
        std::lock_guard lock(m_mutex);
        if (held) m_free.push_back(std::move(held));
        m_stopped = true;
        m_changed.notify_all();
    }

  private:
    static constexpr std::size_t kBatch = 512;
    static constexpr std::size_t kBatchesAhead = 8;
    // Ahead, the one last handed over past them, the one being filled and
    // the one Next reads.
    static constexpr std::size_t kBatches = kBatchesAhead + 3;

    void HandOver(std::string error, bool last) {
        m_filling->error = std::move(error);
        {
            std::unique_lock lock(m_mutex);
            m_changed.wait(lock, [&] { return m_stopped || m_fullCount < kBatchesAhead || last; });
            if (m_stopped && !last) return;
            m_full[(m_fullFirst + m_fullCount) % m_full.size()] = std::move(m_filling);
            ++m_fullCount;
            if (!m_free.empty()) {
                m_filling = std::move(m_free.back());
                m_free.pop_back();
            }
            m_changed.notify_all();
        }
        if (last) return;
        if (!m_filling) m_filling = std::make_unique<Batch>();
        m_filling->count = 0;
        m_filling->error.clear();
        m_state.ready = m_filling.get();
    }

    State m_state;
    std::unique_ptr<Batch> m_filling;  // the reader's thread's own
    std::mutex m_mutex;
    std::condition_variable m_changed;
    // A ring of the batches handed over, and the batches given back: their
    // room is taken once, so nothing is allocated on one thread and freed
    // on the other.
    std::array<std::unique_ptr<Batch>, kBatchesAhead + 1> m_full;
    std::size_t m_fullFirst = 0;
    std::size_t m_fullCount = 0;
    std::vector<std::unique_ptr<Batch>> m_free;
    std::atomic<bool> m_stopped{false};
};

SnapshotBytes SnapshotFileBytes(std::FILE* file) {
    return [file](char* into, std::size_t size) {
        // A short read is the end: fread gives one only at the end of the
        // file or on an error.
        std::size_t got = 0;
        while (got < size) {
            const std::size_t now = std::fread(into + got, 1, size - got, file);
            if (now == 0) break;
            got += now;
        }
        return got;
    };
}

// Blocks of whole lines read from the document and read into items on a
// few threads, handed to Next in their order; at most a ring of blocks is
// held. Each block's bytes and items stay with it, filled again when Next
// gives it back; the last thread to end frees them all, so nothing made on
// these threads is freed on the reader's.
class SnapshotReader::Lines {
  public:
    enum class Step { block, end, unknown };

    Lines(SnapshotBytes read, unsigned threads, std::size_t blockBytes)
        : m_read(std::move(read)), m_blockBytes(blockBytes), m_slots(threads + 2) {
        m_running = threads;
        for (unsigned i = 0; i < threads; ++i) m_threads.emplace_back([this] { Work(); });
    }

    ~Lines() {
        {
            std::lock_guard lock(m_mutex);
            m_stop = true;
            m_changed.notify_all();
        }
        for (std::thread& thread : m_threads) thread.join();
    }

    Lines(const Lines&) = delete;
    Lines& operator=(const Lines&) = delete;

    // Gives the block taken before back and takes the next one: `block`
    // with its items; `end` after the block that ends the document;
    // `unknown` when the document leaves the writer's layout here.
    Step Next(const SnapshotItem*& items, std::size_t& count) {
        std::unique_lock lock(m_mutex);
        if (m_held != nullptr) {
            m_given += m_held->block.count;
            m_held->state = State::free;
            m_held = nullptr;
            m_changed.notify_all();
        }
        if (m_ended) return Step::end;
        Slot& slot = m_slots[static_cast<std::size_t>(m_taken % m_slots.size())];
        m_changed.wait(lock, [&] { return slot.state == State::ready; });
        ++m_taken;
        slot.state = State::held;
        m_held = &slot;
        lock.unlock();

        using snapshotlines::Shape;
        const snapshotlines::LineBlock& block = slot.block;
        bool known = block.known && slot.whole;
        if (known && block.first.shape != Shape::none) {
            known = m_lastShape.shape == Shape::none
                        ? block.first.shape == Shape::start
                        : snapshotlines::Follows(m_lastShape, block.first);
            m_lastShape = block.last;
        }
        if (known && slot.last) known = m_lastShape.shape == Shape::end;
        if (!known) return Step::unknown;
        m_ended = slot.last;
        items = block.items.data();
        count = block.count;
        return Step::block;
    }

    // The items of the blocks given back.
    std::size_t Given() const { return m_given; }

  private:
    // No line the writer makes is longer (a root's path of 98,304 bytes,
    // every one escaped); a longer one is left to the full reader.
    static constexpr std::size_t kLongestLine = std::size_t{4} << 20;

    enum class State { free, filling, ready, held };
    struct Slot {
        std::vector<char> bytes;
        std::size_t size = 0;  // bytes[0, size) are whole lines
        bool last = false;     // the document ends in this block
        bool whole = true;     // false: bytes after the last line, or a line too long
        snapshotlines::LineBlock block;
        std::uint64_t number = 0;  // of the block in the document
        State state = State::free;
    };

    void Work() {
        std::string scratch;
        for (;;) {
            Slot* slot = nullptr;
            {
                std::unique_lock read(m_readMutex);
                if (m_readEnd) break;
                Slot& next = m_slots[static_cast<std::size_t>(m_readNext % m_slots.size())];
                {
                    std::unique_lock lock(m_mutex);
                    m_changed.wait(lock, [&] { return m_stop || next.state == State::free; });
                    if (m_stop) break;
                    next.state = State::filling;
                }
                ReadBlock(next);
                next.number = m_readNext++;
                slot = &next;
            }
            snapshotlines::ReadLines(slot->bytes.data(), slot->size, slot->block, scratch);
            std::unique_lock lock(m_mutex);
            // The ends of folders opened in the blocks before get their
            // names, block after block.
            m_changed.wait(lock, [&] { return m_stop || m_named == slot->number; });
            if (m_stop) break;
            NameEnds(slot->block);
            ++m_named;
            slot->state = State::ready;
            m_changed.notify_all();
        }
        std::unique_lock lock(m_mutex);
        if (--m_running != 0) return;
        m_changed.wait(lock, [&] { return m_stop; });
        m_slots.clear();
        m_carry = std::string();
        m_openNames.clear();
    }

    // Called with m_mutex held, for each block in its order.
    void NameEnds(snapshotlines::LineBlock& block) {
        if (!block.known) return;
        for (const std::size_t leave : block.endsBefore) {
            if (m_openCount == 0) {
                block.known = false;  // more ends than folders
                return;
            }
            block.items[leave].name.swap(m_openNames[--m_openCount]);
        }
        for (const std::size_t folder : block.stillOpen) {
            if (m_openCount == m_openNames.size()) m_openNames.emplace_back();
            m_openNames[m_openCount++].assign(block.items[folder].name);
        }
    }

    // Called with m_readMutex held: the next whole lines of the document,
    // after the part of a line the block before left.
    void ReadBlock(Slot& slot) {
        std::vector<char>& bytes = slot.bytes;
        if (bytes.size() < m_blockBytes + m_carry.size())
            bytes.resize(m_blockBytes + m_carry.size());
        std::memcpy(bytes.data(), m_carry.data(), m_carry.size());
        std::size_t held = m_carry.size();
        m_carry.clear();
        slot.size = 0;
        slot.whole = true;
        bool end = false;
        for (;;) {
            const std::size_t wanted = bytes.size() - held;
            const std::size_t got = m_read(bytes.data() + held, wanted);
            held += got;
            end = got < wanted;
            std::size_t last = held;
            while (last > 0 && bytes[last - 1] != '\n') --last;
            if (last > 0) {
                slot.size = last;
                m_carry.assign(bytes.data() + last, held - last);
                break;
            }
            if (end) {
                m_carry.assign(bytes.data(), held);
                break;
            }
            if (bytes.size() >= kLongestLine) {
                slot.whole = false;
                end = true;
                break;
            }
            bytes.resize(bytes.size() * 2);
        }
        slot.last = end;
        if (end) {
            if (!m_carry.empty()) slot.whole = false;
            m_readEnd = true;
        }
    }

    SnapshotBytes m_read;
    const std::size_t m_blockBytes;
    // The reading threads' own, under m_readMutex.
    std::mutex m_readMutex;
    std::string m_carry;  // the start of a line the last block cut
    std::uint64_t m_readNext = 0;
    bool m_readEnd = false;

    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<Slot> m_slots;  // block n in m_slots[n % size]
    unsigned m_running = 0;
    bool m_stop = false;
    // The names of the folders open at the end of the blocks named so far.
    std::uint64_t m_named = 0;
    std::vector<std::string> m_openNames;
    std::size_t m_openCount = 0;

    // Next's own.
    std::uint64_t m_taken = 0;
    Slot* m_held = nullptr;
    std::size_t m_given = 0;
    snapshotlines::LineShape m_lastShape;
    bool m_ended = false;

    std::vector<std::thread> m_threads;
};

namespace {

// A block of lines: some 1,250 entries of a snapshot with sizes and times.
constexpr std::size_t kLineBlockBytes = 128 * 1024;

unsigned LineThreads(unsigned asked) {
    if (asked != 0) return asked;
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    return std::clamp(cores / 4, 1u, 4u);
}

}  // namespace

SnapshotReader::SnapshotReader(std::FILE* file, SnapshotReadOptions options)
    : m_read(SnapshotFileBytes(file)) {
    // The full reader starts where the file stood, when the blocks of
    // lines give up.
    const long start = std::ftell(file);
    if (start < 0) {
        StartFullReader(0);
        return;
    }
    m_rewind = [file, start] { return std::fseek(file, start, SEEK_SET) == 0; };
    m_lines =
        std::make_unique<Lines>(m_read, LineThreads(options.threads),
                                options.blockBytes != 0 ? options.blockBytes : kLineBlockBytes);
}

SnapshotReader::SnapshotReader(SnapshotBytes read) : m_read(std::move(read)) { StartFullReader(0); }

SnapshotReader::SnapshotReader(SnapshotBytes written, SnapshotReadOptions options)
    : m_read(std::move(written)) {
    m_lines =
        std::make_unique<Lines>(m_read, LineThreads(options.threads),
                                options.blockBytes != 0 ? options.blockBytes : kLineBlockBytes);
}

SnapshotReader::~SnapshotReader() {
    m_lines.reset();
    if (m_pipe) m_pipe->Stop(std::move(m_batch));
    if (m_thread.joinable()) m_thread.join();
}

void SnapshotReader::StartFullReader(std::size_t skip) {
    m_lineItems = nullptr;
    m_lineCount = 0;
    m_at = 0;
    if (m_rewind && !m_rewind()) {
        m_error = "not a snapshot: it cannot be read again from its start";
        m_done = true;
        return;
    }
    m_pipe = std::make_unique<Pipe>(m_read);
    m_thread = std::thread([this] { m_pipe->Run(); });
    for (std::size_t i = 0; i < skip && Fill(); ++i) ++m_at;
}

bool SnapshotReader::FillLines() {
    while (m_at == m_lineCount) {
        switch (m_lines->Next(m_lineItems, m_lineCount)) {
            case Lines::Step::block:
                m_at = 0;
                break;
            case Lines::Step::end:
                m_lines.reset();
                m_lineItems = nullptr;
                m_lineCount = m_at = 0;
                m_done = true;
                return false;
            case Lines::Step::unknown: {
                const std::size_t given = m_lines->Given();
                m_lines.reset();
                if (!m_rewind) {
                    m_lineItems = nullptr;
                    m_lineCount = m_at = 0;
                    m_error =
                        "not a snapshot: it ends early, or is not laid out as this program "
                        "writes one";
                    m_done = true;
                    return false;
                }
                StartFullReader(given);
                return false;
            }
        }
    }
    return true;
}

bool SnapshotReader::Fill() {
    if (m_lines) {
        if (FillLines()) return true;
    }
    if (!m_pipe) return false;
    if (m_batch && m_at < m_batch->count) return true;
    if (m_done) return false;
    m_batch = m_pipe->Take(std::move(m_batch));
    m_at = 0;
    if (!m_batch->error.empty()) {
        m_error = m_batch->error;
        m_done = true;
        m_at = m_batch->count;
        return false;
    }
    if (m_batch->count != 0 && m_batch->items[m_batch->count - 1].kind == SnapshotItem::Kind::end)
        m_done = true;
    return m_at < m_batch->count;
}

const SnapshotItem* SnapshotReader::Current() const {
    return m_lineItems != nullptr ? &m_lineItems[m_at] : &m_batch->items[m_at];
}

const SnapshotItem* SnapshotReader::Peek() {
    if (!Fill()) return nullptr;
    const SnapshotItem* item = Current();
    return item->kind == SnapshotItem::Kind::end ? nullptr : item;
}

const SnapshotItem* SnapshotReader::Take() {
    if (!Fill()) return nullptr;
    const SnapshotItem* item = Current();
    if (item->kind == SnapshotItem::Kind::end) return nullptr;
    ++m_at;
    return item;
}

bool SnapshotReader::Next(SnapshotItem& item) {
    if (!Fill()) {
        item = SnapshotItem{};
        return false;
    }
    // Copied, not moved: the batch's strings stay with the reader's thread.
    item = *Current();
    if (item.kind == SnapshotItem::Kind::end) return false;  // the end stays the end
    ++m_at;
    return true;
}

namespace {

void PutNumber(std::string& out, std::uint64_t value) {
    for (int i = 0; i < 8; ++i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

void PutText(std::string& out, const std::string& text) {
    PutNumber(out, text.size());
    out += text;
}

bool GetNumber(std::FILE* file, std::uint64_t& value) {
    unsigned char bytes[8];
    if (std::fread(bytes, 1, 8, file) != 8) return false;
    value = 0;
    for (int i = 7; i >= 0; --i) value = (value << 8) | bytes[i];
    return true;
}

bool GetText(std::FILE* file, std::string& text) {
    std::uint64_t length = 0;
    if (!GetNumber(file, length) || length > (std::uint64_t{1} << 32)) return false;
    text.resize(static_cast<std::size_t>(length));
    return length == 0 || std::fread(text.data(), 1, text.size(), file) == text.size();
}

// Offsets go through fseek's long: a spool beyond its range is refused.
bool SeekTo(std::FILE* file, std::uint64_t at) {
    if (at > static_cast<std::uint64_t>(std::numeric_limits<long>::max())) return false;
    return std::fseek(file, static_cast<long>(at), SEEK_SET) == 0;
}

}  // namespace

SortedSnapshot::SortedSnapshot(SnapshotItems& source, std::FILE* items, std::FILE* index,
                               const std::string& spoolFolder)
    : m_items(items), m_index(index), m_spoolFolder(spoolFolder) {
    if (!Build(source) && m_error.empty()) SpoolFailed("written");
}

void SortedSnapshot::SpoolFailed(const char* what) {
    if (!m_error.empty()) return;
    m_error = std::string("a temporary file") +
              (m_spoolFolder.empty() ? std::string() : " in " + TerminalText(m_spoolFolder)) +
              " could not be " + what;
}

std::uint64_t SortedSnapshot::WriteItem(const SnapshotItem& item) {
    std::string record;
    record += static_cast<char>(item.kind);
    PutNumber(record, static_cast<std::uint64_t>(static_cast<std::int64_t>(item.depth)));
    record += static_cast<char>((item.sizeListed ? 1 : 0) | (item.sizeIsNumber ? 2 : 0) |
                                (item.partial ? 4 : 0) | (item.timeListed ? 8 : 0));
    PutText(record, item.name);
    PutText(record, item.size);
    PutText(record, item.time);
    const std::uint64_t at = m_itemsEnd;
    if (std::fwrite(record.data(), 1, record.size(), m_items) != record.size())
        SpoolFailed("written");
    m_itemsEnd += record.size();
    return at;
}

bool SortedSnapshot::ReadItem(std::uint64_t at, SnapshotItem& item) {
    item = SnapshotItem{};
    unsigned char kind = 0;
    std::uint64_t depth = 0;
    unsigned char flags = 0;
    if (!SeekTo(m_items, at) || std::fread(&kind, 1, 1, m_items) != 1 ||
        !GetNumber(m_items, depth) || std::fread(&flags, 1, 1, m_items) != 1 ||
        !GetText(m_items, item.name) || !GetText(m_items, item.size) ||
        !GetText(m_items, item.time))
        return false;
    item.kind = static_cast<SnapshotItem::Kind>(kind);
    item.depth = static_cast<int>(static_cast<std::int64_t>(depth));
    item.sizeListed = (flags & 1) != 0;
    item.sizeIsNumber = (flags & 2) != 0;
    item.partial = (flags & 4) != 0;
    item.timeListed = (flags & 8) != 0;
    if (item.sizeIsNumber && !item.size.empty()) {
        std::uint64_t bytes = 0;
        const char* end = item.size.data() + item.size.size();
        if (std::from_chars(item.size.data(), end, bytes).ptr == end) item.bytes = bytes;
    }
    if (item.timeListed) item.seconds = ParseSnapshotTime(item.time);
    return true;
}

std::uint64_t SortedSnapshot::WriteBlock(std::vector<Child>& children) {
    std::sort(children.begin(), children.end(),
              [](const Child& a, const Child& b) { return NameOrderLess(a.name, b.name); });
    std::string block;
    PutNumber(block, children.size());
    for (const Child& child : children) {
        PutNumber(block, child.item);
        PutNumber(block, child.block);
        block += child.folder ? '\1' : '\0';
    }
    const std::uint64_t at = m_indexEnd;
    if (std::fwrite(block.data(), 1, block.size(), m_index) != block.size())
        SpoolFailed("written");
    m_indexEnd += block.size();
    return at;
}

bool SortedSnapshot::ReadBlock(std::uint64_t at, Frame& frame) {
    std::uint64_t count = 0;
    if (!SeekTo(m_index, at) || !GetNumber(m_index, count)) return false;
    frame.items.resize(static_cast<std::size_t>(count));
    frame.blocks.resize(static_cast<std::size_t>(count));
    frame.folders.resize(static_cast<std::size_t>(count));
    for (std::size_t i = 0; i < count; ++i) {
        char folder = 0;
        if (!GetNumber(m_index, frame.items[i]) || !GetNumber(m_index, frame.blocks[i]) ||
            std::fread(&folder, 1, 1, m_index) != 1)
            return false;
        frame.folders[i] = folder;
    }
    frame.next = 0;
    return true;
}

bool SortedSnapshot::Build(SnapshotItems& source) {
    SnapshotItem item;
    if (!source.Next(item) || item.kind != SnapshotItem::Kind::root) {
        m_error = source.Error().empty() ? std::string("lists no folder") : source.Error();
        return true;
    }
    m_root = item;
    std::vector<std::vector<Child>> open(1);
    while (source.Next(item)) {
        switch (item.kind) {
            case SnapshotItem::Kind::folder:
                open.back().push_back(Child{item.name, WriteItem(item), 0, true});
                open.emplace_back();
                break;
            case SnapshotItem::Kind::file:
                open.back().push_back(Child{item.name, WriteItem(item), 0, false});
                break;
            case SnapshotItem::Kind::leave: {
                const std::uint64_t block = WriteBlock(open.back());
                open.pop_back();
                if (open.empty()) {
                    m_rootBlock = block;
                    m_rootLeave = item;
                    if (AnotherRootFollows(source)) m_error = kSnapshotOfSeveralFolders;
                    return std::fflush(m_items) == 0 && std::fflush(m_index) == 0;
                }
                open.back().back().block = block;
                break;
            }
            default:
                break;
        }
    }
    m_error = source.Error().empty() ? std::string("ends inside a folder") : source.Error();
    return true;
}

bool SortedSnapshot::Fill() {
    if (!m_error.empty() || m_done) return false;
    if (!m_started) {
        m_started = true;
        m_ready.push_back(m_root);
        m_frames.emplace_back();
        m_frames.back().depth = 0;
        if (!ReadBlock(m_rootBlock, m_frames.back()))
            SpoolFailed("read");
        return m_error.empty();
    }
    if (m_frames.empty()) {
        m_done = true;
        return false;
    }
    Frame& frame = m_frames.back();
    if (frame.next < frame.items.size()) {
        const std::size_t i = frame.next++;
        SnapshotItem item;
        if (!ReadItem(frame.items[i], item)) {
            SpoolFailed("read");
            return false;
        }
        const bool folder = frame.folders[i] != 0;
        const std::uint64_t block = frame.blocks[i];
        const int depth = frame.depth;
        m_ready.push_back(std::move(item));
        if (folder) {
            Frame inner;
            inner.depth = depth + 1;
            if (!ReadBlock(block, inner)) {
                SpoolFailed("read");
                return false;
            }
            m_frames.push_back(std::move(inner));
        }
        return true;
    }
    SnapshotItem leave;
    if (frame.depth == 0) {
        // The listed folder's end carries what its snapshot states after
        // its contents: a --du sum.
        leave = m_rootLeave;
        leave.name = m_root.name;
    }
    leave.kind = SnapshotItem::Kind::leave;
    leave.depth = frame.depth - 1;
    m_frames.pop_back();
    m_ready.push_back(std::move(leave));
    return true;
}

const SnapshotItem* SortedSnapshot::Peek() {
    if (m_ready.empty() && !Fill()) return nullptr;
    return &m_ready.front();
}

bool SortedSnapshot::Next(SnapshotItem& item) {
    if (m_ready.empty() && !Fill()) {
        item = SnapshotItem{};
        return false;
    }
    item = std::move(m_ready.front());
    m_ready.pop_front();
    return true;
}

}  // namespace folvex
