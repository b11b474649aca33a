#include "catalog/PostgresStore.h"

#include <libpq-fe.h>

#include <algorithm>
#include <charconv>
#include <cstring>
#include <optional>
#include <utility>
#include <vector>

#include "catalog/NameGrams.h"
#include "catalog/NameKey.h"

namespace folvex {

namespace {

// Type numbers of the parameters this store binds (pg_type's oids).
constexpr Oid kBool = 16;
constexpr Oid kBytea = 17;
constexpr Oid kInt8 = 20;
constexpr Oid kText = 25;
constexpr Oid kInt8Array = 1016;

// Bytes of rows held back before they go to the server's COPY, which stays
// open while the walk goes on: the server stores rows while the walk finds
// the next ones.
constexpr std::size_t kCopyBytes = 256 * 1024;
// Entry ids taken from the sequence at a time: a first block, doubled with
// each block a change takes up to the largest (each block ends the COPY for
// a round trip). Ids a program leaves unused are never given again.
constexpr std::int64_t kFirstIdBlock = 5000;
constexpr std::int64_t kLargestIdBlock = 1280000;
// Inserted entries after which a commit refreshes the planner's statistics.
constexpr std::size_t kAnalyzeRows = 20000;
// Deletes or new statuses held back at most.
constexpr std::size_t kChangesAtOnce = 5000;
// How many rows per entry of a drive reading its tree may pass over rather
// than follow the parent index.
constexpr std::int64_t kScanShare = 4;
// Rows fetched from a search's cursor at a time.
constexpr int kFetchRows = 200;
// "Flvx": the advisory lock that lets one program at a time make the tables;
// the next one, for taking a block of entry ids.
constexpr long long kSchemaLock = 0x466C7678;
constexpr long long kIdLock = kSchemaLock + 1;
// Threads that build the posting lists of a change.
constexpr unsigned kIndexThreads = 4;
// Parts of a drive's name index past which a change writes them again as one.
constexpr std::int64_t kMostParts = 8;
// Bytes of keys held in memory before an upgrade writes their posting lists
// as a part.
constexpr std::size_t kUpgradeKeyBytes = 64 << 20;
// Candidates a search confirms with one statement: the first batch small,
// for the first hits soon, then doubled up to the largest.
constexpr std::size_t kFirstConfirmBatch = 64;
constexpr std::size_t kLargestConfirmBatch = 4096;

// The name index (NameGrams.h), as on SQLite: per gram and drive the
// posting lists of the entries whose keys have the gram, one part per change
// that stored entries, written with one COPY when the change commits.
const char* const kGramTables[] = {
    "CREATE TABLE folvex.gram(gram bigint NOT NULL, drive bigint NOT NULL, part bigint NOT NULL,"
    " ids bytea NOT NULL, PRIMARY KEY (gram, drive, part))",
    "CREATE TABLE folvex.gram_part(drive bigint NOT NULL, part bigint NOT NULL,"
    " PRIMARY KEY (drive, part))",
};

const char* const kSchema[] = {
    "CREATE SCHEMA folvex",
    "CREATE TABLE folvex.meta(key text PRIMARY KEY, value text NOT NULL)",
    "CREATE TABLE folvex.drive(id bigserial PRIMARY KEY, label bytea NOT NULL,"
    " root bytea NOT NULL, mount bytea NOT NULL, serial bytea NOT NULL, fs bytea NOT NULL,"
    " size bigint, free bigint, scanned bigint NOT NULL, root_entry bigint NOT NULL,"
    " folders bigint NOT NULL, files bigint NOT NULL, walk bytea NOT NULL)",
    "CREATE SEQUENCE folvex.entry_id",
    "CREATE TABLE folvex.entry(id bigint PRIMARY KEY, drive bigint NOT NULL, parent bigint,"
    " name bytea NOT NULL, key text NOT NULL, ext text NOT NULL, folder boolean NOT NULL,"
    " entered boolean NOT NULL, size bigint, mtime bigint, path bytea)",
    "CREATE INDEX entry_parent ON folvex.entry(parent)",
    kGramTables[0],
    kGramTables[1],
};

struct ClearResult {
    void operator()(PGresult* result) const { PQclear(result); }
};
using Result = std::unique_ptr<PGresult, ClearResult>;

std::string BigEndian(std::int64_t value) {
    std::string bytes(8, '\0');
    auto bits = static_cast<std::uint64_t>(value);
    for (int i = 7; i >= 0; --i) {
        bytes[static_cast<std::size_t>(i)] = static_cast<char>(bits & 0xFF);
        bits >>= 8;
    }
    return bytes;
}

std::int64_t Signed(std::uint64_t value) {
    return value > static_cast<std::uint64_t>(INT64_MAX) ? INT64_MAX
                                                         : static_cast<std::int64_t>(value);
}

// Parameters in binary form, each with its type: values never become SQL
// text.
class Params {
  public:
    Params& Int(std::int64_t value) { return Add(BigEndian(value), kInt8); }
    Params& Bytes(std::string_view value) { return Add(std::string(value), kBytea); }
    Params& Text(std::string_view value) { return Add(std::string(value), kText); }
    Params& Bool(bool value) { return Add(std::string(1, value ? '\1' : '\0'), kBool); }
    Params& Optional(std::optional<std::uint64_t> value) {
        return value ? Int(Signed(*value)) : Null(kInt8);
    }
    Params& Optional(std::optional<std::int64_t> value) {
        return value ? Int(*value) : Null(kInt8);
    }
    Params& Null(Oid type) {
        m_values.emplace_back();
        m_null.push_back(true);
        m_types.push_back(type);
        m_text.push_back(false);
        return *this;
    }
    // A bigint[] of numbers and NULLs in the array's text form ("{1,NULL}").
    Params& IntArray(const std::vector<std::optional<std::int64_t>>& values) {
        std::string text = "{";
        for (std::size_t i = 0; i < values.size(); ++i) {
            if (i != 0) text += ',';
            text += values[i] ? std::to_string(*values[i]) : std::string("NULL");
        }
        text += '}';
        Add(std::move(text), kInt8Array);
        m_text.back() = true;
        return *this;
    }

    // The parameter at `at` (from 0) becomes the first of `other`.
    Params& Replace(std::size_t at, const Params& other) {
        m_values[at] = other.m_values.front();
        m_null[at] = other.m_null.front();
        m_text[at] = other.m_text.front();
        m_types[at] = other.m_types.front();
        return *this;
    }

    int Count() const { return static_cast<int>(m_values.size()); }
    const Oid* Types() const { return m_types.data(); }
    void Fill(std::vector<const char*>& values, std::vector<int>& lengths,
              std::vector<int>& formats) const {
        for (std::size_t i = 0; i < m_values.size(); ++i) {
            values.push_back(m_null[i] ? nullptr : m_values[i].c_str());
            lengths.push_back(static_cast<int>(m_values[i].size()));
            formats.push_back(m_text[i] ? 0 : 1);
        }
    }

  private:
    Params& Add(std::string value, Oid type) {
        m_values.push_back(std::move(value));
        m_null.push_back(false);
        m_types.push_back(type);
        m_text.push_back(false);
        return *this;
    }
    std::vector<std::string> m_values;
    std::vector<bool> m_null;
    std::vector<bool> m_text;  // in text form, not binary
    std::vector<Oid> m_types;
};

// Appends a value to a row of COPY's text format.
void CopyText(std::string& row, std::string_view text) {
    for (const char c : text) {
        switch (c) {
            case '\\':
                row += "\\\\";
                break;
            case '\t':
                row += "\\t";
                break;
            case '\n':
                row += "\\n";
                break;
            case '\r':
                row += "\\r";
                break;
            default:
                row += c;
        }
    }
}
void CopyBytes(std::string& row, std::string_view bytes) {
    static constexpr char kHex[] = "0123456789abcdef";
    row += "\\\\x";
    for (const char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        row += kHex[b >> 4];
        row += kHex[b & 0x0F];
    }
}
void CopyOptional(std::string& row, bool has, std::int64_t value) {
    row += has ? std::to_string(value) : std::string("\\N");
}

// COPY's binary format, for the posting lists: a header, then per row its
// count of fields and each field as its length and bytes, all numbers big
// endian; a count of -1 ends the data.
void AppendBigEndian(std::string& out, std::uint64_t value, int bytes) {
    for (int i = bytes - 1; i >= 0; --i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
}
void CopyBinaryHeader(std::string& out) {
    out.append("PGCOPY\n\377\r\n\0", 11);
    AppendBigEndian(out, 0, 4);  // flags
    AppendBigEndian(out, 0, 4);  // no header extension
}
void CopyBinaryInt(std::string& out, std::int64_t value) {
    AppendBigEndian(out, 8, 4);
    AppendBigEndian(out, static_cast<std::uint64_t>(value), 8);
}
void CopyBinaryBytes(std::string& out, std::string_view bytes) {
    AppendBigEndian(out, bytes.size(), 4);
    out.append(bytes);
}

class PostgresStore final : public CatalogStore {
  public:
    PostgresStore(const std::string& address, OpenMode mode,
                  std::function<void(const std::string&)> notice)
        : m_name(AddressWithoutPassword(address)), m_notice(std::move(notice)) {
        m_db = PQconnectdb(address.c_str());
        try {
            if (m_db == nullptr || PQstatus(m_db) != CONNECTION_OK)
                throw CatalogError(m_name + ": cannot connect: " + Why());
            Open(mode);
        } catch (const CatalogError&) {
            PQfinish(m_db);
            throw;
        }
    }
    ~PostgresStore() override {
        // A transaction without Commit ends with the connection, undone.
        PQfinish(m_db);
    }

    std::string Name() const override { return m_name; }

    void BeginWrite() override {
        Exec("BEGIN");
        m_inWrite = true;
        m_idBlock = kFirstIdBlock;
        m_newEntries.clear();
    }
    void Commit() override {
        Flush();
        IndexNewEntries();
        Exec("COMMIT");
        m_inWrite = false;
        // Statistics for the planner after a large change, before autovacuum
        // would take them: without them the next update's tree request
        // was planned as scans (24 s instead of 3 s for 400,000 entries).
        // The columns that tree requests and searches plan on: the names
        // would cost an add of 400,000 entries a tenth of a second more.
        if (m_written >= kAnalyzeRows)
            Exec("ANALYZE folvex.entry (id, drive, parent, folder, size)");
        m_written = 0;
    }
    void Rollback() override {
        m_newEntries.clear();
        m_copy.clear();
        m_deletes.clear();
        m_statusIds.clear();
        m_sizes.clear();
        m_mtimes.clear();
        if (m_copying) {
            // The server drops what the COPY brought.
            m_copying = false;
            if (PQputCopyEnd(m_db, "the change is undone") == 1) {
                while (PGresult* rest = PQgetResult(m_db)) PQclear(rest);
            }
        }
        m_written = 0;
        if (m_inWrite) Exec("ROLLBACK");
        m_inWrite = false;
    }

    std::vector<DriveRecord> Drives() override {
        Flush();
        const Result r = Query(
            "SELECT id, label, root, mount, serial, fs, size, free, scanned, root_entry, folders,"
            " files, walk FROM folvex.drive ORDER BY id",
            Params());
        std::vector<DriveRecord> drives;
        for (int row = 0; row < PQntuples(r.get()); ++row) {
            DriveRecord d;
            d.id = Int(r, row, 0);
            d.label = Bytes(r, row, 1);
            d.root = Bytes(r, row, 2);
            d.mountPoint = Bytes(r, row, 3);
            d.serial = Bytes(r, row, 4);
            d.fileSystem = Bytes(r, row, 5);
            d.size = OptionalUnsigned(r, row, 6);
            d.free = OptionalUnsigned(r, row, 7);
            d.scanned = Int(r, row, 8);
            d.rootEntry = Int(r, row, 9);
            d.folders = static_cast<std::uint64_t>(Int(r, row, 10));
            d.files = static_cast<std::uint64_t>(Int(r, row, 11));
            d.walk = Bytes(r, row, 12);
            drives.push_back(std::move(d));
        }
        return drives;
    }

    std::int64_t InsertDrive(const DriveRecord& d) override {
        Flush();
        const Result r = Query(
            "INSERT INTO folvex.drive(label, root, mount, serial, fs, size, free, scanned,"
            " root_entry, folders, files, walk) VALUES ($1, $2, $3, $4, $5, $6, $7, $8, $9, $10,"
            " $11, $12) RETURNING id",
            DriveParams(d));
        return Int(r, 0, 0);
    }

    void UpdateDrive(const DriveRecord& d) override {
        Flush();
        Params p = DriveParams(d);
        p.Int(d.id);
        Query(
            "UPDATE folvex.drive SET label = $1, root = $2, mount = $3, serial = $4, fs = $5,"
            " size = $6, free = $7, scanned = $8, root_entry = $9, folders = $10, files = $11,"
            " walk = $12 WHERE id = $13",
            p);
    }

    void DeleteDrive(std::int64_t drive) override {
        Flush();
        std::erase_if(m_newEntries,
                      [drive](const auto& pending) { return pending.first == drive; });
        if (m_schema >= 3) ForgetPostings(drive);
        Query(
            "WITH RECURSIVE below(id) AS (SELECT root_entry FROM folvex.drive WHERE id = $1"
            " UNION ALL SELECT e.id FROM folvex.entry e JOIN below ON e.parent = below.id)"
            " DELETE FROM folvex.entry WHERE id IN (SELECT id FROM below)",
            Params().Int(drive));
        Query("DELETE FROM folvex.drive WHERE id = $1", Params().Int(drive));
    }

    std::int64_t InsertEntry(const EntryRecord& e) override {
        if (m_nextId == m_endId) ReserveIds();
        const std::int64_t id = m_nextId++;
        std::string& row = m_copy;
        row += std::to_string(id);
        row += '\t';
        row += std::to_string(e.drive);
        row += '\t';
        CopyOptional(row, e.parent != 0, e.parent);
        row += '\t';
        CopyBytes(row, e.name);
        row += '\t';
        const std::string key = NameKey(e.name);
        CopyText(row, key);
        if (m_schema >= 3) NewEntries(e.drive).Add(id, key);
        row += '\t';
        CopyText(row, e.folder ? std::string() : ExtensionKey(e.name));
        row += e.folder ? "\tt" : "\tf";
        row += e.entered ? "\tt\t" : "\tf\t";
        CopyOptional(row, e.size.has_value(), Signed(e.size.value_or(0)));
        row += '\t';
        CopyOptional(row, e.mtime.has_value(), e.mtime.value_or(0));
        row += '\t';
        if (e.folder) {
            CopyBytes(row, e.path);
        } else {
            row += "\\N";
        }
        row += '\n';
        ++m_written;
        if (m_copy.size() >= kCopyBytes) SendRows();
        return id;
    }

    // Deletes and new sizes and times wait, as rows do, for the next request
    // that is not one of them, and then go as one statement each: an update
    // of a drive makes thousands, each a round trip to the server on its own.
    void DeleteSubtree(std::int64_t entry) override {
        m_deletes.emplace_back(entry);
        if (m_deletes.size() >= kChangesAtOnce) Flush();
    }

    void UpdateStatus(std::int64_t entry, std::optional<std::uint64_t> size,
                      std::optional<std::int64_t> mtime) override {
        m_statusIds.emplace_back(entry);
        m_sizes.push_back(size ? std::optional<std::int64_t>(Signed(*size)) : std::nullopt);
        m_mtimes.push_back(mtime);
        if (m_statusIds.size() >= kChangesAtOnce) Flush();
    }

    std::optional<EntryRecord> Entry(std::int64_t entry) override {
        Flush();
        const Result r = Query(std::string(kEntryColumns) + " WHERE id = $1", Params().Int(entry));
        if (PQntuples(r.get()) == 0) return std::nullopt;
        return EntryOf(r, 0, 0, 8);
    }

    void Children(std::int64_t parent, std::vector<EntryRecord>& children) override {
        Flush();
        children.clear();
        const Result r =
            Query(std::string(kEntryColumns) + " WHERE parent = $1", Params().Int(parent));
        for (int row = 0; row < PQntuples(r.get()); ++row)
            children.push_back(EntryOf(r, row, 0, 8));
    }

    void Subtree(std::int64_t folder, std::vector<EntryRecord>& entries) override {
        Flush();
        entries.clear();
        // A drive's whole tree: ids only grow, so all its entries have ids
        // above its folder's. When the rows from there on are not many more
        // than the drive's own, one range of the primary key beats following
        // the parent index folder by folder.
        const Result range = Query(
            "SELECT d.id, d.folders + d.files, (SELECT max(id) FROM folvex.entry) - d.root_entry"
            " FROM folvex.drive d WHERE d.root_entry = $1",
            Params().Int(folder));
        if (PQntuples(range.get()) == 1 &&
            Int(range, 0, 2) <= kScanShare * (Int(range, 0, 1) + 1)) {
            const Result r =
                Query(std::string(kEntryColumns) + " WHERE id > $1 AND drive = $2",
                      Params().Int(folder).Int(Int(range, 0, 0)));
            entries.reserve(static_cast<std::size_t>(PQntuples(r.get())));
            for (int row = 0; row < PQntuples(r.get()); ++row)
                entries.push_back(EntryOf(r, row, 0, 8));
            return;
        }
        const Result r = Query(
            "WITH RECURSIVE below(id) AS (SELECT id FROM folvex.entry WHERE parent = $1 UNION ALL"
            " SELECT e.id FROM folvex.entry e JOIN below ON e.parent = below.id) " +
                std::string(kEntryColumns) + " WHERE id IN (SELECT id FROM below)",
            Params().Int(folder));
        entries.reserve(static_cast<std::size_t>(PQntuples(r.get())));
        for (int row = 0; row < PQntuples(r.get()); ++row) entries.push_back(EntryOf(r, row, 0, 8));
    }

    void Search(const StoreQuery& query,
                const std::function<bool(const SearchHit&)>& take) override {
        // Only fixed text goes into the statement; every value the user gave
        // is a bound parameter, and the LIKE pattern of an older catalog has
        // its %, _ and backslashes escaped.
        const bool indexed = !query.key.empty() && m_schema >= 3;
        std::string sql =
            "SELECT e.id, e.drive, e.parent, e.name, e.folder, e.entered, e.size, e.mtime, e.path,"
            " p.path FROM folvex.entry e JOIN folvex.entry p ON p.id = e.parent WHERE true";
        Params params;
        int at = 1;
        const auto next = [&at] { return "$" + std::to_string(at++); };
        if (indexed) {
            // The candidates of one drive from the name index, a batch at a
            // time, each confirmed against its key.
            sql += " AND e.id = ANY(" + next() + "::bigint[])";
            sql += " AND e.drive = " + next();
            sql += " AND strpos(e.key, " + next() + ") > 0";
            params.IntArray({}).Int(0).Text(query.key);
        } else if (CharacterCount(query.key) >= 3) {
            // Schema 2 and before: the trigram index narrows a LIKE; the key
            // is matched exactly as the pattern's recheck.
            sql += " AND e.key LIKE " + next();
            std::string pattern = "%";
            for (const char c : query.key) {
                if (c == '%' || c == '_' || c == '\\') pattern += '\\';
                pattern += c;
            }
            pattern += '%';
            params.Text(pattern);
        } else if (!query.key.empty()) {
            // Fewer characters than a trigram: a scan of the keys.
            sql += " AND strpos(e.key, " + next() + ") > 0";
            params.Text(query.key);
        }
        if (query.minSize) {
            sql += " AND e.size >= " + next();
            params.Int(Signed(*query.minSize));
        }
        if (query.maxSize) {
            sql += " AND e.size <= " + next();
            params.Int(Signed(*query.maxSize));
        }
        if (query.newer) {
            sql += " AND e.mtime >= " + next();
            params.Int(*query.newer);
        }
        if (query.older) {
            sql += " AND e.mtime < " + next();
            params.Int(*query.older);
        }
        if (query.folders) {
            sql += " AND e.folder = " + next();
            params.Bool(*query.folders);
        }
        if (!query.extensions.empty()) {
            sql += " AND e.ext IN (";
            for (std::size_t i = 0; i < query.extensions.size(); ++i) {
                sql += (i == 0 ? "" : ", ") + next();
                params.Text(query.extensions[i]);
            }
            sql += ')';
        }
        const auto hit = [&](const Result& r, int row) {
            SearchHit found;
            found.entry = EntryOf(r, row, 1, 0);
            found.folderPath = Bytes(r, row, 9);
            return take(found);
        };
        if (!indexed) {
            if (!query.drives.empty()) {
                sql += " AND e.drive IN (";
                for (std::size_t i = 0; i < query.drives.size(); ++i) {
                    sql += (i == 0 ? "" : ", ") + next();
                    params.Int(query.drives[i]);
                }
                sql += ')';
            }
            Cursor(sql, params, hit);
            return;
        }
        // The statements repeated for each drive and batch are prepared once
        // and planned once, for any values: planning each took more than
        // running it (2 to 8 ms a statement among 10 million names, where
        // the plan is always the same index lookups). Only here: a drive's
        // tree is better planned for its values. Servers before 12 have no
        // such setting and plan each.
        const bool generic = PQserverVersion(m_db) >= 120000;
        if (generic) Exec("SET plan_cache_mode = force_generic_plan");
        try {
            SearchIndexed(query, sql, params, hit);
        } catch (const CatalogError&) {
            if (generic) PQclear(PQexec(m_db, "RESET plan_cache_mode"));
            throw;
        }
        if (generic) Exec("RESET plan_cache_mode");
    }

  private:
    void SearchIndexed(const StoreQuery& query, const std::string& sql, Params& params,
                       const std::function<bool(const Result&, int)>& hit) {
        const std::vector<GramRange> ranges = QueryGramRanges(query.key);
        std::vector<std::int64_t> drives = query.drives;
        if (drives.empty()) {
            for (const DriveRecord& drive : Drives()) drives.push_back(drive.id);
        }
        std::vector<std::int64_t> candidates;
        std::size_t batch = kFirstConfirmBatch;
        for (const std::int64_t drive : drives) {
            Candidates(drive, ranges, candidates);
            for (std::size_t first = 0; first < candidates.size(); first += batch) {
                if (first != 0) batch = std::min(batch * 2, kLargestConfirmBatch);
                const std::size_t end = std::min(candidates.size(), first + batch);
                std::vector<std::optional<std::int64_t>> ids(candidates.begin() +
                                                                 static_cast<std::ptrdiff_t>(first),
                                                             candidates.begin() +
                                                                 static_cast<std::ptrdiff_t>(end));
                params.Replace(0, Params().IntArray(ids));
                params.Replace(1, Params().Int(drive));
                const Result r = QueryPrepared(sql, params);
                for (int row = 0; row < PQntuples(r.get()); ++row) {
                    if (!hit(r, row)) return;
                }
            }
        }
    }

  public:
    void Dupes(const std::function<bool(const DupeRow&)>& take) override {
        Cursor(
            "SELECT e.size, e.key, e.id, e.drive, e.parent, e.name, e.folder, e.entered, e.size,"
            " e.mtime, e.path, p.path FROM folvex.entry e JOIN folvex.entry p ON p.id = e.parent"
            " JOIN (SELECT size, key FROM folvex.entry WHERE NOT folder AND size > 0"
            "  GROUP BY size, key HAVING count(DISTINCT drive) > 1) g"
            "  ON g.size = e.size AND g.key = e.key"
            " WHERE NOT e.folder ORDER BY e.size DESC, e.key COLLATE \"C\", e.drive, e.id",
            Params(), [&](const Result& r, int row) {
                DupeRow dupe;
                dupe.size = static_cast<std::uint64_t>(Int(r, row, 0));
                dupe.key = Bytes(r, row, 1);
                dupe.file.entry = EntryOf(r, row, 3, 2);
                dupe.file.folderPath = Bytes(r, row, 11);
                return take(dupe);
            });
    }

    std::optional<std::uint64_t> BytesUsed() override {
        Flush();
        const Result r = Query(
            m_schema >= 3 ? "SELECT (pg_total_relation_size('folvex.entry') +"
                            " pg_total_relation_size('folvex.drive') +"
                            " pg_total_relation_size('folvex.gram') +"
                            " pg_total_relation_size('folvex.gram_part'))::bigint"
                          : "SELECT (pg_total_relation_size('folvex.entry') +"
                            " pg_total_relation_size('folvex.drive'))::bigint",
            Params());
        return static_cast<std::uint64_t>(Int(r, 0, 0));
    }

  private:
    static constexpr const char* kEntryColumns =
        "SELECT drive, parent, name, folder, entered, size, mtime, path, id FROM folvex.entry";

    void Open(OpenMode mode) {
        Exec("SET client_min_messages = warning");
        // Compiling a large search's plan takes longer than the search's
        // first hits (150 ms among 10 million names).
        Exec("SET jit = off");
        const Result encoding = Query(
            "SELECT pg_encoding_to_char(encoding) FROM pg_database"
            " WHERE datname = current_database()",
            Params());
        if (PQntuples(encoding.get()) == 1 && Bytes(encoding, 0, 0) != "UTF8") {
            throw CatalogError(m_name + ": the database's encoding is " + Bytes(encoding, 0, 0) +
                               "; a catalog needs a UTF8 database");
        }
        if (!SchemaExists()) {
            if (mode == OpenMode::read) {
                throw CatalogError(m_name +
                                   ": no catalog in this database yet; "
                                   "'folvex-catalog add FOLDER' makes it");
            }
            CreateSchema();
            return;
        }
        m_schema = CheckOurs();
        if (m_schema < kCatalogSchemaVersion && mode == OpenMode::change) {
            const int from = Upgrade();
            if (from != 0 && m_notice) {
                m_notice(m_name + ": upgraded from catalog schema " + std::to_string(from) +
                         " to " + std::to_string(kCatalogSchemaVersion) +
                         " (the name index is the catalog's own, in place of pg_trgm's)");
            }
        } else if (m_schema < kCatalogSchemaVersion) {
            if (m_notice) {
                m_notice(m_name + ": a catalog of schema " + std::to_string(m_schema) +
                         ": searched through pg_trgm until a command that changes it upgrades "
                         "it to schema " +
                         std::to_string(kCatalogSchemaVersion));
            }
        }
    }

    // Schemas 1 and 2 had pg_trgm's GIN index of the keys; schema 3 the
    // catalog's own (gram). The upgrade writes the posting lists of every
    // entry, a part at a time, and drops the GIN index, all in one
    // transaction. The version it upgraded from, 0 when another program
    // did it meanwhile.
    int Upgrade() {
        const int was = m_schema;
        Exec("BEGIN");
        m_inWrite = true;
        try {
            Query("SELECT pg_advisory_xact_lock(" + std::to_string(kSchemaLock) + ")", Params());
            const int from = CheckOurs();
            if (from >= kCatalogSchemaVersion) {
                Exec("COMMIT");
                m_inWrite = false;
                m_schema = from;
                return 0;
            }
            for (const char* statement : kGramTables) Exec(statement);
            m_schema = kCatalogSchemaVersion;
            std::size_t bytes = 0;
            Cursor("SELECT id, drive, key FROM folvex.entry ORDER BY id", Params(),
                   [&](const Result& r, int row) {
                       NewEntryKeys& keys = NewEntries(Int(r, row, 1));
                       const std::size_t before = keys.Bytes();
                       keys.Add(Int(r, row, 0), Bytes(r, row, 2));
                       bytes += keys.Bytes() - before;
                       if (bytes >= kUpgradeKeyBytes) {
                           IndexNewEntries(false);
                           bytes = 0;
                       }
                       return true;
                   });
            IndexNewEntries(false);
            Exec("DROP INDEX IF EXISTS folvex.entry_key");
            Query("UPDATE folvex.meta SET value = $1 WHERE key = 'schema'",
                  Params().Text(std::to_string(kCatalogSchemaVersion)));
            Exec("COMMIT");
            m_inWrite = false;
            return from;
        } catch (const CatalogError&) {
            Rollback();
            m_schema = was;
            throw;
        }
    }

    NewEntryKeys& NewEntries(std::int64_t drive) {
        for (auto& [id, keys] : m_newEntries) {
            if (id == drive) return keys;
        }
        return m_newEntries.emplace_back(drive, NewEntryKeys{}).second;
    }

    // Writes the posting lists of the entries stored since the last call,
    // each drive's as a part of its own.
    void IndexNewEntries(bool mayJoin = true) {
        auto pending = std::move(m_newEntries);
        m_newEntries.clear();
        for (const auto& [drive, keys] : pending) WritePostings(drive, keys, mayJoin);
    }

    void WritePostings(std::int64_t drive, const NewEntryKeys& keys, bool mayJoin) {
        if (keys.Empty()) return;
        // Two changes of one drive at once take their part numbers in turn.
        Query("SELECT id FROM folvex.drive WHERE id = $1 FOR UPDATE", Params().Int(drive));
        const Result next = Query(
            "SELECT coalesce(max(part), 0) + 1 FROM folvex.gram_part WHERE drive = $1",
            Params().Int(drive));
        const std::int64_t number = Int(next, 0, 0);
        std::string data;
        CopyBinaryHeader(data);
        const auto send = [&] {
            if (PQputCopyData(m_db, data.data(), static_cast<int>(data.size())) != 1)
                throw CatalogError(m_name + ": " + Why());
            data.clear();
        };
        const Result start(PQexec(m_db, "COPY folvex.gram(gram, drive, part, ids) FROM STDIN"
                                        " (FORMAT binary)"));
        if (!start || PQresultStatus(start.get()) != PGRES_COPY_IN) Fail(start.get());
        m_copying = true;
        for (const auto& [gram, blob] : keys.Postings(kIndexThreads)) {
            AppendBigEndian(data, 4, 2);
            CopyBinaryInt(data, gram);
            CopyBinaryInt(data, drive);
            CopyBinaryInt(data, number);
            CopyBinaryBytes(data, blob);
            if (data.size() >= kCopyBytes) send();
        }
        AppendBigEndian(data, 0xFFFF, 2);
        send();
        Flush();
        Query("INSERT INTO folvex.gram_part(drive, part) VALUES ($1, $2)",
              Params().Int(drive).Int(number));
        if (!mayJoin) return;
        const Result parts = Query("SELECT count(*)::bigint FROM folvex.gram_part WHERE drive = $1",
                                   Params().Int(drive));
        if (Int(parts, 0, 0) > kMostParts) JoinPostings(drive);
    }

    void ForgetPostings(std::int64_t drive) {
        Query("DELETE FROM folvex.gram WHERE drive = $1", Params().Int(drive));
        Query("DELETE FROM folvex.gram_part WHERE drive = $1", Params().Int(drive));
    }

    // A drive's lists written again as one part, from its entries as they
    // are now.
    void JoinPostings(std::int64_t drive) {
        ForgetPostings(drive);
        NewEntryKeys keys;
        Cursor("SELECT id, key FROM folvex.entry WHERE drive = $1 ORDER BY id", Params().Int(drive),
               [&](const Result& r, int row) {
                   keys.Add(Int(r, row, 0), Bytes(r, row, 1));
                   return true;
               });
        WritePostings(drive, keys, false);
    }

    // The entries of a drive whose keys have a gram in every range, from the
    // name index: in increasing order, each once.
    void Candidates(std::int64_t drive, const std::vector<GramRange>& ranges,
                    std::vector<std::int64_t>& candidates) {
        candidates.clear();
        std::vector<std::int64_t> ids, kept;
        for (std::size_t i = 0; i < ranges.size(); ++i) {
            const Result r = QueryPrepared(
                "SELECT ids FROM folvex.gram WHERE gram BETWEEN $1 AND $2 AND drive = $3",
                Params().Int(ranges[i].first).Int(ranges[i].last).Int(drive));
            ids.clear();
            const int lists = PQntuples(r.get());
            for (int row = 0; row < lists; ++row) {
                const std::string_view blob(PQgetvalue(r.get(), row, 0),
                                            static_cast<std::size_t>(PQgetlength(r.get(), row, 0)));
                if (!ReadPostings(blob, ids))
                    throw CatalogError(m_name + ": the catalog is damaged (a posting list)");
            }
            NarrowCandidates(candidates, ids, static_cast<std::size_t>(lists), i == 0, kept);
            if (candidates.empty()) return;
        }
    }

    bool SchemaExists() {
        const Result r =
            Query("SELECT count(*)::bigint FROM pg_namespace WHERE nspname = 'folvex'", Params());
        return Int(r, 0, 0) > 0;
    }

    // The schema version of our catalog here; throws for any other.
    int CheckOurs() {
        const Result tables = Query(
            "SELECT count(*)::bigint FROM pg_tables WHERE schemaname = 'folvex' AND tablename = "
            "'meta'",
            Params());
        if (Int(tables, 0, 0) == 0) {
            throw CatalogError(m_name +
                               ": the schema \"folvex\" here is not a Folvex catalog; "
                               "left as it is");
        }
        const Result meta = Query(
            "SELECT (SELECT value FROM folvex.meta WHERE key = 'application'),"
            " (SELECT value FROM folvex.meta WHERE key = 'schema')",
            Params());
        if (PQgetisnull(meta.get(), 0, 0) || Bytes(meta, 0, 0) != "folvex-catalog")
            throw CatalogError(m_name +
                               ": the schema \"folvex\" here is not a Folvex catalog; "
                               "left as it is");
        const std::string text = Bytes(meta, 0, 1);
        int version = 0;
        const char* end = text.data() + text.size();
        if (std::from_chars(text.data(), end, version).ptr != end || version < 1)
            throw CatalogError(m_name + ": a damaged catalog (schema \"" + text + "\")");
        if (version > kCatalogSchemaVersion) {
            throw CatalogError(m_name + ": a catalog of a newer Folvex (schema " + text +
                               "; this program knows schema " +
                               std::to_string(kCatalogSchemaVersion) + "); left as it is");
        }
        return version;
    }

    void CreateSchema() {
        Exec("BEGIN");
        try {
            // Two programs that make the first catalog at once: one makes
            // it, the other finds it made.
            Query("SELECT pg_advisory_xact_lock(" + std::to_string(kSchemaLock) + ")", Params());
            if (SchemaExists()) {
                Exec("COMMIT");
                CheckOurs();
                return;
            }
            for (const char* statement : kSchema) Exec(statement);
            Query(
                "INSERT INTO folvex.meta(key, value) VALUES ('application', 'folvex-catalog'),"
                " ('schema', $1)",
                Params().Text(std::to_string(kCatalogSchemaVersion)));
            Exec("COMMIT");
        } catch (const CatalogError&) {
            PQclear(PQexec(m_db, "ROLLBACK"));
            throw;
        }
    }

    std::string Why() const {
        std::string why = m_db != nullptr ? PQerrorMessage(m_db) : "out of memory";
        while (!why.empty() && (why.back() == '\n' || why.back() == ' ')) why.pop_back();
        return why;
    }

    [[noreturn]] void Fail(const PGresult* result) const {
        const char* state =
            result != nullptr ? PQresultErrorField(result, PG_DIAG_SQLSTATE) : nullptr;
        const std::string code = state != nullptr ? state : "";
        if (code == "55P03" || code == "40P01")
            throw CatalogError(m_name + ": the catalog is locked by another program");
        if (code == "42501") throw CatalogError(m_name + ": not allowed here: " + Why());
        if (code == "53100") throw CatalogError(m_name + ": the server's disk is full");
        throw CatalogError(m_name + ": " + Why());
    }

    void Exec(const std::string& sql) {
        Flush();
        const Result r(PQexec(m_db, sql.c_str()));
        const ExecStatusType status = r ? PQresultStatus(r.get()) : PGRES_FATAL_ERROR;
        if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) Fail(r.get());
    }

    Result Query(const std::string& sql, const Params& params) {
        Flush();
        std::vector<const char*> values;
        std::vector<int> lengths, formats;
        params.Fill(values, lengths, formats);
        Result r(PQexecParams(m_db, sql.c_str(), params.Count(), params.Types(), values.data(),
                              lengths.data(), formats.data(), 1));
        const ExecStatusType status = r ? PQresultStatus(r.get()) : PGRES_FATAL_ERROR;
        if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) Fail(r.get());
        return r;
    }

    // Runs a statement prepared on the connection the first time its text
    // comes.
    Result QueryPrepared(const std::string& sql, const Params& params) {
        Flush();
        std::string name;
        for (const auto& [text, prepared] : m_prepared) {
            if (text == sql) name = prepared;
        }
        if (name.empty()) {
            name = "folvex_statement" + std::to_string(m_prepared.size() + 1);
            const Result made(
                PQprepare(m_db, name.c_str(), sql.c_str(), params.Count(), params.Types()));
            if (!made || PQresultStatus(made.get()) != PGRES_COMMAND_OK) Fail(made.get());
            m_prepared.emplace_back(sql, name);
        }
        std::vector<const char*> values;
        std::vector<int> lengths, formats;
        params.Fill(values, lengths, formats);
        Result r(PQexecPrepared(m_db, name.c_str(), params.Count(), values.data(), lengths.data(),
                                formats.data(), 1));
        const ExecStatusType status = r ? PQresultStatus(r.get()) : PGRES_FATAL_ERROR;
        if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) Fail(r.get());
        return r;
    }

    // Runs a query through a cursor, a batch of rows at a time, until `row`
    // returns false or the rows end; in a read-only transaction of its own
    // unless a change is open.
    void Cursor(const std::string& sql, const Params& params,
                const std::function<bool(const Result&, int)>& row) {
        Flush();
        const bool own = !m_inWrite;
        if (own) Exec("BEGIN READ ONLY");
        const std::string name = "folvex_rows" + std::to_string(++m_cursors);
        try {
            Query("DECLARE " + name + " NO SCROLL CURSOR FOR " + sql, params);
            bool more = true;
            while (more) {
                const Result r =
                    Query("FETCH " + std::to_string(kFetchRows) + " FROM " + name, Params());
                const int rows = PQntuples(r.get());
                for (int i = 0; i < rows && more; ++i) more = row(r, i);
                if (rows < kFetchRows) break;
            }
            Exec("CLOSE " + name);
            if (own) Exec("COMMIT");
        } catch (const CatalogError&) {
            if (own) PQclear(PQexec(m_db, "ROLLBACK"));
            throw;
        }
    }

    void ReserveIds() {
        Flush();
        // A block of the sequence in one step, under a lock of the session
        // (not of the transaction: another program's change takes its block
        // meanwhile) that every program taking ids holds for it.
        Query("SELECT pg_advisory_lock(" + std::to_string(kIdLock) + ")", Params());
        const Result r = Query(
            "SELECT setval('folvex.entry_id', nextval('folvex.entry_id') + $1 - 1)",
            Params().Int(m_idBlock));
        Query("SELECT pg_advisory_unlock(" + std::to_string(kIdLock) + ")", Params());
        m_endId = Int(r, 0, 0) + 1;
        m_nextId = m_endId - m_idBlock;
        m_idBlock = std::min(m_idBlock * 2, kLargestIdBlock);
    }

    // Hands the rows held back to the server's COPY, opening it first.
    void SendRows() {
        if (m_copy.empty()) return;
        if (!m_copying) {
            const Result start(PQexec(m_db,
                                      "COPY folvex.entry(id, drive, parent, name, key, ext, folder,"
                                      " entered, size, mtime, path) FROM STDIN"));
            if (!start || PQresultStatus(start.get()) != PGRES_COPY_IN) Fail(start.get());
            m_copying = true;
        }
        if (PQputCopyData(m_db, m_copy.data(), static_cast<int>(m_copy.size())) != 1)
            throw CatalogError(m_name + ": " + Why());
        m_copy.clear();
    }

    // Sends the rows held back and ends the COPY, then the deletes and new
    // statuses held back, before anything else reaches the server.
    void Flush() {
        SendRows();
        if (m_copying) {
            m_copying = false;
            if (PQputCopyEnd(m_db, nullptr) != 1) throw CatalogError(m_name + ": " + Why());
            for (;;) {
                const Result done(PQgetResult(m_db));
                if (!done) break;
                if (PQresultStatus(done.get()) != PGRES_COMMAND_OK) {
                    while (PGresult* rest = PQgetResult(m_db)) PQclear(rest);
                    Fail(done.get());
                }
            }
        }
        if (m_deletes.empty() && m_statusIds.empty()) return;
        // Taken first: the statements below come back through here.
        Params deletes, statuses;
        const bool deleting = !m_deletes.empty();
        const bool restating = !m_statusIds.empty();
        if (deleting) deletes.IntArray(m_deletes);
        if (restating) statuses.IntArray(m_statusIds).IntArray(m_sizes).IntArray(m_mtimes);
        m_deletes.clear();
        m_statusIds.clear();
        m_sizes.clear();
        m_mtimes.clear();
        if (deleting) {
            Query(
                "WITH RECURSIVE below(id) AS (SELECT unnest($1::bigint[]) UNION ALL"
                " SELECT e.id FROM folvex.entry e JOIN below ON e.parent = below.id)"
                " DELETE FROM folvex.entry WHERE id IN (SELECT id FROM below)",
                deletes);
        }
        if (restating) {
            Query(
                "UPDATE folvex.entry e SET size = v.size, mtime = v.mtime"
                " FROM unnest($1::bigint[], $2::bigint[], $3::bigint[]) AS v(id, size, mtime)"
                " WHERE e.id = v.id",
                statuses);
        }
    }

    static Params DriveParams(const DriveRecord& d) {
        Params p;
        p.Bytes(d.label).Bytes(d.root).Bytes(d.mountPoint).Bytes(d.serial).Bytes(d.fileSystem);
        p.Optional(d.size).Optional(d.free).Int(d.scanned).Int(d.rootEntry);
        p.Int(Signed(d.folders)).Int(Signed(d.files)).Bytes(d.walk);
        return p;
    }

    static std::int64_t Int(const Result& r, int row, int column) {
        const auto* bytes =
            reinterpret_cast<const unsigned char*>(PQgetvalue(r.get(), row, column));
        if (PQgetlength(r.get(), row, column) != 8) return 0;
        std::uint64_t value = 0;
        for (int i = 0; i < 8; ++i) value = (value << 8) | bytes[i];
        return static_cast<std::int64_t>(value);
    }
    static bool Bool(const Result& r, int row, int column) {
        return PQgetlength(r.get(), row, column) == 1 && PQgetvalue(r.get(), row, column)[0] != 0;
    }
    static std::string Bytes(const Result& r, int row, int column) {
        return std::string(PQgetvalue(r.get(), row, column),
                           static_cast<std::size_t>(PQgetlength(r.get(), row, column)));
    }
    static std::optional<std::uint64_t> OptionalUnsigned(const Result& r, int row, int column) {
        if (PQgetisnull(r.get(), row, column)) return std::nullopt;
        return static_cast<std::uint64_t>(Int(r, row, column));
    }
    static std::optional<std::int64_t> OptionalSigned(const Result& r, int row, int column) {
        if (PQgetisnull(r.get(), row, column)) return std::nullopt;
        return Int(r, row, column);
    }

    // Columns drive, parent, name, folder, entered, size, mtime, path from
    // `first` on, and the id.
    static EntryRecord EntryOf(const Result& r, int row, int first, int idColumn) {
        EntryRecord e;
        e.drive = Int(r, row, first);
        e.parent = PQgetisnull(r.get(), row, first + 1) ? 0 : Int(r, row, first + 1);
        e.name = Bytes(r, row, first + 2);
        e.folder = Bool(r, row, first + 3);
        e.entered = Bool(r, row, first + 4);
        e.size = OptionalUnsigned(r, row, first + 5);
        e.mtime = OptionalSigned(r, row, first + 6);
        e.path = Bytes(r, row, first + 7);
        e.id = Int(r, row, idColumn);
        return e;
    }

    std::string m_name;
    std::function<void(const std::string&)> m_notice;
    PGconn* m_db = nullptr;
    int m_schema = kCatalogSchemaVersion;  // the open catalog's
    // The entries stored by this transaction and not yet in the name index,
    // per drive.
    std::vector<std::pair<std::int64_t, NewEntryKeys>> m_newEntries;
    bool m_inWrite = false;
    std::string m_copy;     // rows not yet sent, COPY's text format
    bool m_copying = false;  // a COPY is open on the connection
    // Subtrees to delete and statuses to store, not yet sent.
    std::vector<std::optional<std::int64_t>> m_deletes;
    std::vector<std::optional<std::int64_t>> m_statusIds, m_sizes, m_mtimes;
    std::size_t m_written = 0;  // entries inserted by this transaction
    std::int64_t m_nextId = 0, m_endId = 0;  // the ids of the block not yet given
    std::int64_t m_idBlock = kFirstIdBlock;
    unsigned m_cursors = 0;
    // Statements prepared on the connection, by their text.
    std::vector<std::pair<std::string, std::string>> m_prepared;
};

}  // namespace

std::string AddressWithoutPassword(const std::string& address) {
    const auto scheme = address.find("://");
    if (scheme == std::string::npos) return address;
    const auto start = scheme + 3;
    const auto at = address.find('@', start);
    const auto slash = address.find('/', start);
    if (at == std::string::npos || (slash != std::string::npos && slash < at)) return address;
    const auto colon = address.find(':', start);
    if (colon == std::string::npos || colon > at) return address;
    return address.substr(0, colon) + address.substr(at);
}

std::unique_ptr<CatalogStore> OpenPostgresStore(const std::string& address, OpenMode mode,
                                                std::function<void(const std::string&)> notice) {
    return std::make_unique<PostgresStore>(address, mode, std::move(notice));
}

}  // namespace folvex

namespace folvex {

std::unique_ptr<CatalogStore> OpenServerCatalog(const std::string& address, OpenMode mode,
                                                std::function<void(const std::string&)> notice) {
    return OpenPostgresStore(address, mode, std::move(notice));
}

}  // namespace folvex
