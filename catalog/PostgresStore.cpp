#include "catalog/PostgresStore.h"

#include <libpq-fe.h>

#include <algorithm>
#include <charconv>
#include <cstring>
#include <optional>
#include <utility>
#include <vector>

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
// a round trip).
constexpr std::int64_t kFirstIdBlock = 5000;
constexpr std::int64_t kLargestIdBlock = 160000;
// Inserted entries after which a commit refreshes the planner's statistics.
constexpr std::size_t kAnalyzeRows = 20000;
// Deletes or new statuses held back at most.
constexpr std::size_t kChangesAtOnce = 5000;
// How many rows per entry of a drive reading its tree may pass over rather
// than follow the parent index.
constexpr std::int64_t kScanShare = 4;
// Rows fetched from a search's cursor at a time.
constexpr int kFetchRows = 200;
// "Flvx": the advisory lock that lets one program at a time make the tables.
constexpr long long kSchemaLock = 0x466C7678;

const char* const kSchema[] = {
    "CREATE EXTENSION IF NOT EXISTS pg_trgm",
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
    "CREATE INDEX entry_key ON folvex.entry USING gin (key gin_trgm_ops)",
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
    }
    void Commit() override {
        Flush();
        Exec("COMMIT");
        m_inWrite = false;
        // Statistics for the planner after a large change, before autovacuum
        // would take them: without them the next update's tree request
        // was planned as scans (24 s instead of 3 s for 400,000 entries).
        if (m_written >= kAnalyzeRows) Exec("ANALYZE folvex.entry");
        m_written = 0;
    }
    void Rollback() override {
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
        Query(
            "WITH RECURSIVE below(id) AS (SELECT root_entry FROM folvex.drive WHERE id = $1"
            " UNION ALL SELECT e.id FROM folvex.entry e JOIN below ON e.parent = below.id)"
            " DELETE FROM folvex.entry WHERE id IN (SELECT id FROM below)",
            Params().Int(drive));
        Query("DELETE FROM folvex.drive WHERE id = $1", Params().Int(drive));
    }

    std::int64_t InsertEntry(const EntryRecord& e) override {
        if (m_ids.empty()) ReserveIds();
        const std::int64_t id = m_ids.back();
        m_ids.pop_back();
        std::string& row = m_copy;
        row += std::to_string(id);
        row += '\t';
        row += std::to_string(e.drive);
        row += '\t';
        CopyOptional(row, e.parent != 0, e.parent);
        row += '\t';
        CopyBytes(row, e.name);
        row += '\t';
        CopyText(row, NameKey(e.name));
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
        // is a bound parameter, and the LIKE pattern has its %, _ and
        // backslashes escaped.
        std::string sql =
            "SELECT e.id, e.drive, e.parent, e.name, e.folder, e.entered, e.size, e.mtime, e.path,"
            " p.path FROM folvex.entry e JOIN folvex.entry p ON p.id = e.parent WHERE true";
        Params params;
        int at = 1;
        const auto next = [&at] { return "$" + std::to_string(at++); };
        if (CharacterCount(query.key) >= 3) {
            // The trigram index narrows a LIKE; the key is matched exactly
            // as the pattern's recheck.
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
        if (!query.drives.empty()) {
            sql += " AND e.drive IN (";
            for (std::size_t i = 0; i < query.drives.size(); ++i) {
                sql += (i == 0 ? "" : ", ") + next();
                params.Int(query.drives[i]);
            }
            sql += ')';
        }
        Cursor(sql, params, [&](const Result& r, int row) {
            SearchHit hit;
            hit.entry = EntryOf(r, row, 1, 0);
            hit.folderPath = Bytes(r, row, 9);
            return take(hit);
        });
    }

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
            "SELECT (pg_total_relation_size('folvex.entry') + "
            "pg_total_relation_size('folvex.drive'))"
            "::bigint",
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
        if (CheckOurs() == 1 && mode == OpenMode::change) {
            // Schema 2 changed SQLite's name index only: here the version
            // goes up and the tables stay.
            Exec("BEGIN");
            Query("UPDATE folvex.meta SET value = $1 WHERE key = 'schema' AND value = '1'",
                  Params().Text(std::to_string(kCatalogSchemaVersion)));
            Exec("COMMIT");
            if (m_notice) m_notice(m_name + ": upgraded from catalog schema 1 to 2 (the tables stay)");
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
            const Result trigrams =
                Query("SELECT coalesce(array_length(show_trgm('全家福'), 1), 0)::bigint", Params());
            if (Int(trigrams, 0, 0) == 0) {
                throw CatalogError(
                    m_name +
                    ": pg_trgm here leaves Chinese characters out of its trigrams (the "
                    "database's LC_CTYPE is C); make the database with a UTF-8 character "
                    "type: CREATE DATABASE ... TEMPLATE template0 ENCODING 'UTF8' LC_CTYPE "
                    "'C.UTF-8'");
            }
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
        const Result r = Query("SELECT nextval('folvex.entry_id') FROM generate_series(1, $1)",
                               Params().Int(m_idBlock));
        for (int row = PQntuples(r.get()) - 1; row >= 0; --row) m_ids.push_back(Int(r, row, 0));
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
    bool m_inWrite = false;
    std::string m_copy;     // rows not yet sent, COPY's text format
    bool m_copying = false;  // a COPY is open on the connection
    // Subtrees to delete and statuses to store, not yet sent.
    std::vector<std::optional<std::int64_t>> m_deletes;
    std::vector<std::optional<std::int64_t>> m_statusIds, m_sizes, m_mtimes;
    std::size_t m_written = 0;  // entries inserted by this transaction
    std::vector<std::int64_t> m_ids;
    std::int64_t m_idBlock = kFirstIdBlock;
    unsigned m_cursors = 0;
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
