/*
 * Reads and writes a tagged little-endian binary format in memory. Writes funnel through Put,
 * which appends to the caller's string, and reads through Take, which moves a position over the
 * caller's bytes; both first check the archive's mode. Strings and counts start with a short
 * length that escapes to a wider one when its largest values are reached. Objects sit behind tags
 * that refer to earlier classes by number, so the reader must add to its load map in exactly the
 * order in which the writer counts. Faults leave as CArchiveException.
 */
#include "rules/Archive.h"

#include "platform/Encoding.h"
#include "platform/Gb18030.h"
#include "platform/SettingsText.h"

namespace folvex {

namespace {

constexpr std::uint16_t kNullTag = 0x0000;
constexpr std::uint16_t kBigObjectTag = 0x7FFF;  // a 32-bit number follows
constexpr std::uint16_t kClassTag = 0x8000;
constexpr std::uint16_t kNewClassTag = 0xFFFF;
constexpr std::uint32_t kBigClassTag = 0x80000000;
constexpr std::uint16_t kUnicodeMark = 0xFFFE;  // after FF: a UTF-16 string
constexpr std::size_t kMaxClassNameBytes = 63;

const char* CauseText(CArchiveException::Cause cause) {
    switch (cause) {
        case CArchiveException::none:
            return "archive: no fault";
        case CArchiveException::readOnly:
            return "archive: write on a loading archive";
        case CArchiveException::endOfFile:
            return "archive: the data ends early";
        case CArchiveException::writeOnly:
            return "archive: read on a storing archive";
        case CArchiveException::badIndex:
            return "archive: tag names a number not read";
        case CArchiveException::badClass:
            return "archive: unknown or unexpected class";
        case CArchiveException::badSchema:
            return "archive: wrong schema";
        case CArchiveException::generic:
            break;
    }
    return "archive: fault";
}

// UTF-16LE units to UTF-8, the program's text on every host; a surrogate
// without its partner becomes U+FFFD.
std::string Utf16ToUtf8(const char* data, std::size_t units) {
    auto unit = [data](std::size_t i) {
        return static_cast<std::uint32_t>(static_cast<unsigned char>(data[2 * i]) |
                                          static_cast<unsigned char>(data[2 * i + 1]) << 8);
    };
    std::string out;
    // A unit gives at most three bytes and a surrogate pair four for its two units, so the string
    // does not grow again.
    out.reserve(units * 3);
    for (std::size_t i = 0; i < units; ++i) {
        const std::uint32_t u = unit(i);
        if (u >= 0xD800 && u < 0xDC00 && i + 1 < units) {
            const std::uint32_t low = unit(i + 1);
            if (low >= 0xDC00 && low < 0xE000) {
                // Each half carries ten bits: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 =
                // 0x1F600. The extra step of i skips the low half, which is used up.
                AppendUtf8(out, 0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00));
                ++i;
                continue;
            }
        }
        AppendUtf8(out, u >= 0xD800 && u < 0xE000 ? 0xFFFD : u);
    }
    return out;
}

// Valid UTF-8 to UTF-16LE units.
std::string Utf8ToUtf16(std::string_view text) {
    std::string out;
    const auto unit = [&out](std::uint32_t u) {
        out += static_cast<char>(u & 0xFF);
        out += static_cast<char>(u >> 8);
    };
    for (std::size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        const std::size_t length = lead < 0x80 ? 1 : Utf8SequenceLength(text.substr(i));
        if (length == 0) {
            // A byte that starts no sequence becomes one U+FFFD, and reading resumes at the very
            // next byte.
            unit(0xFFFD);
            ++i;
            continue;
        }
        // The mask strips the length bits from the lead byte. For E2 82 AC the length is 3, the
        // mask 0x0F, and the code grows from 0x2 over 0x82 to 0x20AC.
        std::uint32_t code = length == 1 ? lead : lead & (0xFFu >> (length + 1));
        for (std::size_t k = 1; k < length; ++k)
            code = (code << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3Fu);
        if (code >= 0x10000) {
            unit(0xD800 + ((code - 0x10000) >> 10));
            unit(0xDC00 + ((code - 0x10000) & 0x3FF));
        } else {
            unit(code);
        }
        i += length;
    }
    return out;
}

}  // namespace

CArchiveException::CArchiveException(Cause cause)
    : std::runtime_error(CauseText(cause)), m_cause(cause) {}

CArchive::CArchive(std::string_view bytes) : m_mode(load), m_in(bytes) {
    // Number 0 stands for the null pointer, so the first class read lands at index 1, the number a
    // storing archive gives first.
    m_loadMap.push_back({false, nullptr});
}

CArchive::CArchive(std::string* out) : m_mode(store), m_out(out) {}

CArchive::~CArchive() = default;

void CArchive::RequireLoading() const {
    if (m_mode != load) throw CArchiveException(CArchiveException::writeOnly);
}

void CArchive::RequireStoring() const {
    if (m_mode != store) throw CArchiveException(CArchiveException::readOnly);
}

void CArchive::Put(const void* data, std::size_t size) {
    // Must come before the append: a loading archive has no output string, and m_out is null
    // there.
    RequireStoring();
    m_out->append(static_cast<const char*>(data), size);
}

const char* CArchive::Take(std::size_t size) {
    RequireLoading();
    // Compared with the bytes left rather than by adding to m_pos, so a huge size cannot overflow.
    // On a throw the position has not moved. The pointer returned leads into the caller's bytes
    // and is not NUL-terminated.
    if (size > GetBytesLeft()) throw CArchiveException(CArchiveException::endOfFile);
    const char* data = m_in.data() + m_pos;
    m_pos += size;
    return data;
}

CArchive& CArchive::operator<<(std::uint8_t value) {
    Put(&value, 1);
    return *this;
}

CArchive& CArchive::operator<<(std::uint16_t value) {
    const unsigned char bytes[2] = {static_cast<unsigned char>(value),
                                    static_cast<unsigned char>(value >> 8)};
    Put(bytes, sizeof bytes);
    return *this;
}

CArchive& CArchive::operator<<(std::uint32_t value) {
    const unsigned char bytes[4] = {
        static_cast<unsigned char>(value), static_cast<unsigned char>(value >> 8),
        static_cast<unsigned char>(value >> 16), static_cast<unsigned char>(value >> 24)};
    Put(bytes, sizeof bytes);
    return *this;
}

CArchive& CArchive::operator<<(std::int32_t value) {
    return *this << static_cast<std::uint32_t>(value);
}

CArchive& CArchive::operator<<(const std::string& program) {
    std::string text;
    std::size_t length = 0;
    if (Utf8ToSettingsBytes(program, text)) {
        length = text.size();
    } else {
        // The UTF-16 form: the mark, then the same prefix forms counting
        // 16-bit units.
        text = Utf8ToUtf16(program);
        // The prefix counts units, not bytes, while the Put at the end still writes all of the
        // bytes, two per unit.
        length = text.size() / 2;
        *this << std::uint8_t{0xFF} << kUnicodeMark;
    }
    // 254 is written as FE and 255 as FF FF 00. 65534 already takes the 32-bit form although it
    // fits 16 bits, because FF followed by FFFE would be read as the UTF-16 mark.
    if (length < 0xFF) {
        *this << static_cast<std::uint8_t>(length);
    } else if (length < 0xFFFE) {
        *this << std::uint8_t{0xFF} << static_cast<std::uint16_t>(length);
    } else if (length <= 0xFFFFFFFFu) {
        *this << std::uint8_t{0xFF} << std::uint16_t{0xFFFF} << static_cast<std::uint32_t>(length);
    } else {
        throw CArchiveException(CArchiveException::generic);
    }
    Put(text.data(), text.size());
    return *this;
}

CArchive& CArchive::operator>>(std::uint8_t& value) {
    value = static_cast<std::uint8_t>(*Take(1));
    return *this;
}

CArchive& CArchive::operator>>(std::uint16_t& value) {
    const auto* b = reinterpret_cast<const unsigned char*>(Take(2));
    value = static_cast<std::uint16_t>(b[0] | b[1] << 8);
    return *this;
}

CArchive& CArchive::operator>>(std::uint32_t& value) {
    const auto* b = reinterpret_cast<const unsigned char*>(Take(4));
    value = static_cast<std::uint32_t>(b[0]) | static_cast<std::uint32_t>(b[1]) << 8 |
            static_cast<std::uint32_t>(b[2]) << 16 | static_cast<std::uint32_t>(b[3]) << 24;
    return *this;
}

CArchive& CArchive::operator>>(std::int32_t& value) {
    std::uint32_t raw = 0;
    *this >> raw;
    // Keeps the bits as they are, so FF FF FF FF comes back as -1.
    value = static_cast<std::int32_t>(raw);
    return *this;
}

// Prefix forms: 00..FE; FF + 16-bit below FFFE; FF FFFF + 32-bit. FF FFFE
// marks UTF-16 text, and a second prefix (the same forms, where FFFE is a
// length) counts its 16-bit units.
std::uint64_t CArchive::ReadStringLength(bool& wide) {
    wide = false;
    std::uint8_t byteLength = 0;
    std::uint16_t wordLength = 0;
    *this >> byteLength;
    if (byteLength < 0xFF) return byteLength;
    *this >> wordLength;
    if (wordLength == kUnicodeMark) {
        // FF FE FF 03 announces three UTF-16 units, six bytes of text. The mark is not looked for
        // a second time, so FFFE in the next prefix counts 65534 units.
        wide = true;
        *this >> byteLength;
        if (byteLength < 0xFF) return byteLength;
        *this >> wordLength;
    }
    if (wordLength < 0xFFFF) return wordLength;
    std::uint32_t longLength = 0;
    *this >> longLength;
    return longLength;
}

CArchive& CArchive::operator>>(std::string& text) {
    RequireLoading();
    bool wide = false;
    const std::uint64_t length = ReadStringLength(wide);
    // Doubled in 64 bits, where a 32-bit length cannot overflow, and compared with the bytes left
    // before it is narrowed to size_t.
    const std::uint64_t bytes = wide ? length * 2 : length;
    if (bytes > GetBytesLeft()) throw CArchiveException(CArchiveException::endOfFile);
    const char* data = Take(static_cast<std::size_t>(bytes));
    if (wide) {
        text = Utf16ToUtf8(data, static_cast<std::size_t>(length));
    } else {
        text = SettingsBytesToUtf8(std::string_view(data, static_cast<std::size_t>(bytes)));
    }
    return *this;
}

void CArchive::WriteCount(std::uint32_t count) {
    // FFFF is the escape to the 32-bit form, so a count of 65535 itself must take that form and
    // fills six bytes.
    if (count < 0xFFFF) {
        *this << static_cast<std::uint16_t>(count);
    } else {
        *this << std::uint16_t{0xFFFF} << count;
    }
}

std::uint32_t CArchive::ReadCount() {
    std::uint16_t wordCount = 0;
    *this >> wordCount;
    if (wordCount != 0xFFFF) return wordCount;
    std::uint32_t count = 0;
    *this >> count;
    return count;
}

void CArchive::CheckCount(std::uint64_t count, std::size_t minBytesEach) const {
    RequireLoading();
    const std::uint64_t left = GetBytesLeft();
    // Dividing avoids the overflow that count * minBytesEach could have. With 10 bytes left and 4
    // for each item, 2 items pass and 3 throw. A minimum of 0 switches the check off.
    if (minBytesEach != 0 && count > left / minBytesEach) {
        throw CArchiveException(CArchiveException::endOfFile);
    }
}

// Classes and objects share one run of numbers. The first object of a class takes 1 for the class
// and 2 for itself; a second one is written with tag 8001 and becomes 3; the first of another
// class then takes 4 and 5. Classes are told apart by the address of their ArchiveClass, not by
// name, so each class needs a single such object.
void CArchive::WriteObjectTag(const ArchiveClass& archiveClass) {
    RequireStoring();
    const auto stored = m_storedClasses.find(&archiveClass);
    if (stored == m_storedClasses.end()) {
        const std::string_view name = archiveClass.name;
        *this << kNewClassTag << archiveClass.schema << static_cast<std::uint16_t>(name.size());
        Put(name.data(), name.size());
        m_storedClasses.emplace(&archiveClass, m_nMapCount++);
    } else if (stored->second < kBigObjectTag) {
        *this << static_cast<std::uint16_t>(kClassTag | stored->second);
    } else {
        *this << kBigObjectTag << (kBigClassTag | stored->second);
    }
    ++m_nMapCount;
}

// Class record: schema (16-bit), name length (16-bit), name bytes. Only the
// class the reader asks for is accepted.
void CArchive::ReadClassRecord(const ArchiveClass& requested) {
    std::uint16_t schema = 0;
    std::uint16_t nameLength = 0;
    *this >> schema >> nameLength;
    // The name is compared before the schema, so a different class is reported as badClass
    // whatever its schema. The view points straight into the archive's bytes and copies nothing.
    if (nameLength > kMaxClassNameBytes) throw CArchiveException(CArchiveException::badClass);
    const std::string_view name(Take(nameLength), nameLength);
    if (name != requested.name) throw CArchiveException(CArchiveException::badClass);
    if (schema != requested.schema) throw CArchiveException(CArchiveException::badSchema);
}

bool CArchive::ReadObjectTag(const ArchiveClass& requested) {
    RequireLoading();
    std::uint16_t tag = 0;
    *this >> tag;

    if (tag == kNewClassTag) {
        ReadClassRecord(requested);
        // The class takes its number before the object that follows it, as in WriteObjectTag;
        // swapping the two would shift every later reference.
        m_loadMap.push_back({true, &requested});
    } else {
        bool isClass = (tag & kClassTag) != 0;
        std::uint32_t number = tag & 0x7FFFu;
        // 7FFF has no class bit of its own, so both values taken from the short tag are replaced
        // by those of the 32-bit one.
        if (tag == kBigObjectTag) {
            std::uint32_t bigTag = 0;
            *this >> bigTag;
            isClass = (bigTag & kBigClassTag) != 0;
            number = bigTag & ~kBigClassTag;
        }
        if (!isClass && number == kNullTag) return false;
        // The bounds are tested before the map is indexed. Tag 8000, a class with number 0, ends
        // here too, since 0 is kept for null. The last test refuses a class number used as an
        // object and the reverse.
        if (number == 0 || number >= m_loadMap.size() || m_loadMap[number].isClass != isClass) {
            throw CArchiveException(CArchiveException::badIndex);
        }
        // The entry is known but belongs to a type other than the one the caller wants to make.
        if (m_loadMap[number].archiveClass != &requested) {
            throw CArchiveException(CArchiveException::badClass);
        }
        // An object read before: its owner has it already.
        if (!isClass) return false;
    }
    // Reached for a new class and for a known one alike. The object is numbered before ReadObject
    // runs its Serialize, so objects nested in it get higher numbers, just as WriteObject counts
    // them.
    m_loadMap.push_back({false, &requested});
    return true;
}

}  // namespace folvex
