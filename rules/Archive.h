#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace folvex {

// What the class record of an object's first tag holds: the class's name
// and its schema. A class the archive writes and reads as objects has one,
// as its kArchiveClass, and a Serialize(CArchive&).
struct ArchiveClass {
    const char* name;
    std::uint16_t schema;
};

// Thrown by a loading archive when the bytes break the layout; the reader of
// a whole record catches it (the settings file) and keeps what was read.
class CArchiveException : public std::runtime_error {
  public:
    enum Cause {
        none = 0,
        generic = 1,
        readOnly = 2,   // a write on a loading archive
        endOfFile = 3,  // the data ends early, or a length or count runs past it
        writeOnly = 4,  // a read on a storing archive
        badIndex = 5,   // a tag names a class or object number not read
        badClass = 6,   // a class name unknown, too long, or not the one expected
        badSchema = 7,  // a class record with another schema
    };

    explicit CArchiveException(Cause cause);
    Cause m_cause;
};

// The framework archive's binary layout over bytes in memory: a loading
// archive reads the whole content of a file, a storing one appends to a
// string that is then written out in one go.
//
// Layout: little-endian numbers without padding; strings with a length
// prefix of 1, 3 or 7 bytes; object counts of 2 or 6 bytes; objects behind
// tags that number class records and objects from 1 in the order written.
//
// A loading archive checks every length and count against the bytes left
// before it allocates anything for it, and throws CArchiveException for
// every fault of the data.
class CArchive {
  public:
    enum Mode { store = 0, load = 1 };

    // Load mode over `bytes`, which stay alive as long as the archive.
    explicit CArchive(std::string_view bytes);
    explicit CArchive(std::string&& bytes) = delete;  // would not stay alive
    // Store mode, appending to `*out`.
    explicit CArchive(std::string* out);
    CArchive(const CArchive&) = delete;
    CArchive& operator=(const CArchive&) = delete;
    ~CArchive();

    bool IsLoading() const { return m_mode == load; }
    bool IsStoring() const { return m_mode == store; }
    // Load mode: bytes not read yet.
    std::size_t GetBytesLeft() const { return m_in.size() - m_pos; }

    CArchive& operator<<(std::uint8_t value);
    CArchive& operator<<(std::uint16_t value);
    CArchive& operator<<(std::uint32_t value);
    CArchive& operator<<(std::int32_t value);
    CArchive& operator<<(const std::string& text);

    // A value is stored only when it was read whole.
    CArchive& operator>>(std::uint8_t& value);
    CArchive& operator>>(std::uint16_t& value);
    CArchive& operator>>(std::uint32_t& value);
    CArchive& operator>>(std::int32_t& value);
    // The text of a UTF-16 string (prefix FF FFFE) comes out as UTF-8.
    CArchive& operator>>(std::string& text);

    void WriteCount(std::uint32_t count);
    std::uint32_t ReadCount();
    // Load mode: throws endOfFile unless `count` items of at least
    // `minBytesEach` bytes fit into the bytes left.
    void CheckCount(std::uint64_t count, std::size_t minBytesEach) const;

    // Writes the object's tag (with its class record the first time the
    // class is written), then the object's own fields. Every call writes the
    // object whole: the lists this program writes hold distinct objects.
    template <class T>
    void WriteObject(T& object) {
        WriteObjectTag(T::kArchiveClass);
        object.Serialize(*this);
    }

    // Reads one object tag. A new object of class T is made, numbered, read
    // with its Serialize and returned. The null tag and a reference to an
    // object read before give nullptr: the caller gets no pointer twice. Any
    // other class, a class record of another name or schema, or a number not
    // read yet throws.
    template <class T>
    std::unique_ptr<T> ReadObject() {
        if (!ReadObjectTag(T::kArchiveClass)) return nullptr;
        auto object = std::make_unique<T>();
        object->Serialize(*this);
        return object;
    }

  private:
    void Put(const void* data, std::size_t size);
    const char* Take(std::size_t size);
    void RequireLoading() const;
    void RequireStoring() const;
    std::uint64_t ReadStringLength(bool& wide);
    void WriteObjectTag(const ArchiveClass& archiveClass);
    // True when a new object of `requested` follows the tag.
    bool ReadObjectTag(const ArchiveClass& requested);
    void ReadClassRecord(const ArchiveClass& requested);

    // What a number of the load map stands for.
    struct LoadEntry {
        bool isClass;
        const ArchiveClass* archiveClass;
    };

    Mode m_mode;
    std::string_view m_in;
    std::size_t m_pos = 0;
    std::string* m_out = nullptr;

    std::vector<LoadEntry> m_loadMap;  // index 0: the null pointer
    std::unordered_map<const ArchiveClass*, std::uint32_t> m_storedClasses;
    std::uint32_t m_nMapCount = 1;  // next number a storing archive gives
};

}  // namespace folvex
