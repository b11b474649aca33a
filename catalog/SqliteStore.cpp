#include "catalog/SqliteStore.h"

#include <sqlite3.h>

#include <array>
#include <chrono>
#include <filesystem>
#include <thread>
#include <utility>

#include "catalog/NameGrams.h"
#include "catalog/NameKey.h"

namespace folvex {

namespace {

// A path of the program's (UTF-8 on every host) for the standard library,
// which reads a plain string in the ANSI code page on Windows.
std::filesystem::path FsPath(const std::string& utf8) {
    return std::filesystem::path(
        std::u8string(reinterpret_cast<const char8_t*>(utf8.data()), utf8.size()));
}

// "Flvx": PRAGMA application_id of a Folvex catalog.
constexpr int kApplicationId = 0x466C7678;
// How long a change waits for another program's change to end.
constexpr int kBusyWaitMilliseconds = 10 * 60 * 1000;

// The name index (NameGrams.h): per gram and drive, the posting lists of
// the entries whose keys have the gram, one part per change that stored
// entries (numbered from 1 per drive). An add writes its drive's
// lists at once when it commits, a few thousand rows for 400,000 entries
// (FTS5's trigram index took six times as long). Entries removed later
// stay in the lists: a hit is confirmed against the entry itself. gram_part
// holds the parts of each drive: when a change makes them more than
// kMostParts, the drive's lists are written again as one part from its
// entries as they are, which also drops the removed ones.
constexpr const char* kGramTable =
    "CREATE TABLE gram(gram INTEGER NOT NULL, drive INTEGER NOT NULL, part INTEGER NOT NULL,"
    " ids BLOB NOT NULL, PRIMARY KEY (gram, drive, part)) WITHOUT ROWID";
constexpr const char* kGramPartTable =
    "CREATE TABLE gram_part(drive INTEGER NOT NULL, part INTEGER NOT NULL,"
    " PRIMARY KEY (drive, part)) WITHOUT ROWID";
constexpr std::int64_t kMostParts = 8;

const char* const kSchema[] = {
    "CREATE TABLE meta(key TEXT PRIMARY KEY, value TEXT NOT NULL)",
    "CREATE TABLE drive(id INTEGER PRIMARY KEY, label TEXT NOT NULL, root BLOB NOT NULL,"
    " mount BLOB NOT NULL, serial TEXT NOT NULL, fs TEXT NOT NULL, size INTEGER, free INTEGER,"
    " scanned INTEGER NOT NULL, root_entry INTEGER NOT NULL, folders INTEGER NOT NULL,"
    " files INTEGER NOT NULL, walk TEXT NOT NULL)",
    "CREATE TABLE entry(id INTEGER PRIMARY KEY, drive INTEGER NOT NULL, parent INTEGER,"
    " name BLOB NOT NULL, key TEXT NOT NULL, ext TEXT NOT NULL, folder INTEGER NOT NULL,"
    " entered INTEGER NOT NULL, size INTEGER, mtime INTEGER, path BLOB)",
    // A folder's entries; one index only, as each one costs every add its
    // share (drives and sizes are filters on what the name index finds).
    "CREATE INDEX entry_parent ON entry(parent)",
    kGramTable,
    kGramPartTable,
};

// Bytes of keys held in memory before an upgrade writes their posting lists
// as a part.
constexpr std::size_t kUpgradeKeyBytes = 64 << 20;
// Threads that build the posting lists of a change.
constexpr unsigned kIndexThreads = 4;
// Entries a search confirms with one statement.
constexpr int kConfirmBatch = 64;

class Statement {
  public:
    Statement() = default;
    Statement(sqlite3_stmt* statement) : m_statement(statement) {}
    Statement(Statement&& other) noexcept
        : m_statement(std::exchange(other.m_statement, nullptr)) {}
    Statement& operator=(Statement&& other) noexcept {
        std::swap(m_statement, other.m_statement);
        return *this;
    }
    ~Statement() { sqlite3_finalize(m_statement); }
    sqlite3_stmt* get() const { return m_statement; }

  private:
    sqlite3_stmt* m_statement = nullptr;
};

// An entry waiting to be stored.
struct NewRow {
    std::int64_t id = 0;
    std::int64_t drive = 0;
    std::int64_t parent = 0;
    std::string name, key, path;
    bool folder = false;
    bool entered = false;
    std::optional<std::uint64_t> size;
    std::optional<std::int64_t> mtime;
};

class SqliteStore final : public CatalogStore {
  public:
    SqliteStore(std::string path, OpenMode mode, std::function<void()> announceWait,
                std::function<void(const std::string&)> notice)
        : m_path(std::move(path)),
          m_announceWait(std::move(announceWait)),
          m_notice(std::move(notice)) {
        try {
            Open(mode);
        } catch (const CatalogError&) {
            m_prepared.clear();
            sqlite3_close_v2(m_db);
            throw;
        }
    }
    ~SqliteStore() override {
        m_prepared.clear();
        // Without Commit the open transaction ends here, undone.
        sqlite3_close_v2(m_db);
    }

    std::string Name() const override { return m_path; }

    void BeginWrite() override {
        Exec("BEGIN IMMEDIATE");
        m_newEntries.clear();
        m_nextId = 0;
    }
    void Commit() override {
        IndexNewEntries();
        Exec("COMMIT");
        m_nextId = 0;
    }
    void Rollback() override {
        m_newEntries.clear();
        m_rowCount = 0;
        m_nextId = 0;
        if (!sqlite3_get_autocommit(m_db)) Exec("ROLLBACK");
    }

    std::vector<DriveRecord> Drives() override {
        sqlite3_stmt* s = Prepared(
            "SELECT id, label, root, mount, serial, fs, size, free, scanned, root_entry, folders,"
            " files, walk FROM drive ORDER BY id");
        std::vector<DriveRecord> drives;
        while (Step(s)) {
            DriveRecord d;
            d.id = sqlite3_column_int64(s, 0);
            d.label = Text(s, 1);
            d.root = Text(s, 2);
            d.mountPoint = Text(s, 3);
            d.serial = Text(s, 4);
            d.fileSystem = Text(s, 5);
            d.size = OptionalUnsigned(s, 6);
            d.free = OptionalUnsigned(s, 7);
            d.scanned = sqlite3_column_int64(s, 8);
            d.rootEntry = sqlite3_column_int64(s, 9);
            d.folders = static_cast<std::uint64_t>(sqlite3_column_int64(s, 10));
            d.files = static_cast<std::uint64_t>(sqlite3_column_int64(s, 11));
            d.walk = Text(s, 12);
            drives.push_back(std::move(d));
        }
        return drives;
    }

    std::int64_t InsertDrive(const DriveRecord& d) override {
        sqlite3_stmt* s = Prepared(
            "INSERT INTO drive(label, root, mount, serial, fs, size, free, scanned, root_entry,"
            " folders, files, walk) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
        BindDrive(s, d, 1);
        Run(s);
        return sqlite3_last_insert_rowid(m_db);
    }

    void UpdateDrive(const DriveRecord& d) override {
        sqlite3_stmt* s = Prepared(
            "UPDATE drive SET label = ?, root = ?, mount = ?, serial = ?, fs = ?, size = ?,"
            " free = ?, scanned = ?, root_entry = ?, folders = ?, files = ?, walk = ? WHERE id = "
            "?");
        BindDrive(s, d, 1);
        sqlite3_bind_int64(s, 13, d.id);
        Run(s);
    }

    void DeleteDrive(std::int64_t drive) override {
        std::erase_if(m_newEntries, [drive](const auto& pending) { return pending.first == drive; });
        if (m_schema >= 2) {
            ForgetPostings(drive);
        }
        sqlite3_stmt* root = Prepared("SELECT root_entry FROM drive WHERE id = ?");
        sqlite3_bind_int64(root, 1, drive);
        const std::int64_t rootEntry = Step(root) ? sqlite3_column_int64(root, 0) : 0;
        sqlite3_reset(root);
        if (rootEntry != 0) DeleteSubtree(rootEntry);
        sqlite3_stmt* s = Prepared("DELETE FROM drive WHERE id = ?");
        sqlite3_bind_int64(s, 1, drive);
        Run(s);
    }

    // New entries wait in a batch and go as one statement of many rows: a
    // statement per entry cost twice as much. The ids are given here, one
    // above the largest there is: the change holds the only write lock.
    std::int64_t InsertEntry(const EntryRecord& e) override {
        if (m_nextId == 0) m_nextId = Int64Of("SELECT coalesce(max(id), 0) + 1 FROM entry");
        NewRow& row = m_rows[m_rowCount++];
        row.id = m_nextId++;
        row.drive = e.drive;
        row.parent = e.parent;
        row.name.assign(e.name);
        row.key.clear();
        AppendNameKey(row.key, e.name);
        row.folder = e.folder;
        row.entered = e.entered;
        row.size = e.size;
        row.mtime = e.mtime;
        row.path.assign(e.folder ? std::string_view(e.path) : std::string_view());
        if (m_schema >= 2) NewEntries(e.drive).Add(row.id, row.key);
        const std::int64_t id = row.id;
        if (m_rowCount == kRowsAtOnce) FlushRows();
        return id;
    }

    void DeleteSubtree(std::int64_t entry) override {
        sqlite3_stmt* s = Prepared(
            "WITH RECURSIVE below(id) AS (SELECT ? UNION ALL"
            " SELECT e.id FROM entry e JOIN below ON e.parent = below.id)"
            " DELETE FROM entry WHERE id IN below");
        sqlite3_bind_int64(s, 1, entry);
        Run(s);
    }

    void UpdateStatus(std::int64_t entry, std::optional<std::uint64_t> size,
                      std::optional<std::int64_t> mtime) override {
        sqlite3_stmt* s = Prepared("UPDATE entry SET size = ?, mtime = ? WHERE id = ?");
        BindOptional(s, 1, size);
        BindOptional(s, 2, mtime);
        sqlite3_bind_int64(s, 3, entry);
        Run(s);
    }

    std::optional<EntryRecord> Entry(std::int64_t entry) override {
        sqlite3_stmt* s = Prepared(std::string(kEntryColumns) + " WHERE id = ?");
        sqlite3_bind_int64(s, 1, entry);
        return OneEntry(s);
    }

    void Children(std::int64_t parent, std::vector<EntryRecord>& children) override {
        children.clear();
        sqlite3_stmt* s = Prepared(std::string(kEntryColumns) + " WHERE parent = ?");
        sqlite3_bind_int64(s, 1, parent);
        while (Step(s)) children.push_back(EntryOf(s, 0, 8));
    }

    void Subtree(std::int64_t folder, std::vector<EntryRecord>& entries) override {
        entries.clear();
        // A drive's whole tree: ids only grow, so all its entries have ids
        // above its folder's. When the rows from there on are not many more
        // than the drive's own, one pass over them is several times faster
        // than following the parent index folder by folder.
        sqlite3_stmt* range = Prepared(
            "SELECT d.id, d.folders + d.files, (SELECT max(id) FROM entry) - d.root_entry"
            " FROM drive d WHERE d.root_entry = ?");
        sqlite3_bind_int64(range, 1, folder);
        if (Step(range)) {
            const std::int64_t drive = sqlite3_column_int64(range, 0);
            const std::int64_t count = sqlite3_column_int64(range, 1);
            const std::int64_t span = sqlite3_column_int64(range, 2);
            sqlite3_reset(range);
            if (span <= kScanShare * (count + 1)) {
                sqlite3_stmt* s =
                    Prepared(std::string(kEntryColumns) + " WHERE id > ? AND drive = ?");
                sqlite3_bind_int64(s, 1, folder);
                sqlite3_bind_int64(s, 2, drive);
                entries.reserve(static_cast<std::size_t>(count));
                while (Step(s)) entries.push_back(EntryOf(s, 0, 8));
                return;
            }
        }
        sqlite3_stmt* s = Prepared(
            "WITH RECURSIVE below(id) AS (SELECT id FROM entry WHERE parent = ? UNION ALL"
            " SELECT e.id FROM entry e JOIN below ON e.parent = below.id) " +
            std::string(kEntryColumns) + " WHERE id IN below");
        sqlite3_bind_int64(s, 1, folder);
        while (Step(s)) entries.push_back(EntryOf(s, 0, 8));
    }

    void Search(const StoreQuery& query,
                const std::function<bool(const SearchHit&)>& take) override {
        // Only fixed text goes into the statement; every value the user gave
        // is a bound parameter.
        const bool indexed = !query.key.empty() && m_schema >= 2;
        std::string sql =
            "SELECT e.id, e.drive, e.parent, e.name, e.folder, e.entered, e.size, e.mtime, e.path,"
            " p.path FROM entry e JOIN entry p ON p.id = e.parent WHERE ";
        if (indexed) {
            // The candidates of one drive from the name index, a batch at a time.
            AppendList(sql, "e.id IN (", kConfirmBatch);
            sql += " AND e.drive = ?";
        } else {
            sql += "1";
        }
        if (!query.key.empty()) sql += " AND instr(e.key, ?) > 0";
        if (query.minSize) sql += " AND e.size >= ?";
        if (query.maxSize) sql += " AND e.size <= ?";
        if (query.newer) sql += " AND e.mtime >= ?";
        if (query.older) sql += " AND e.mtime < ?";
        if (query.folders) sql += " AND e.folder = ?";
        AppendList(sql, " AND e.ext IN (", query.extensions.size());
        if (!indexed) AppendList(sql, " AND e.drive IN (", query.drives.size());
        Statement statement = PrepareOnce(sql);
        sqlite3_stmt* s = statement.get();
        int at = indexed ? kConfirmBatch + 2 : 1;
        if (!query.key.empty()) BindText(s, at++, query.key);
        if (query.minSize) sqlite3_bind_int64(s, at++, Signed(*query.minSize));
        if (query.maxSize) sqlite3_bind_int64(s, at++, Signed(*query.maxSize));
        if (query.newer) sqlite3_bind_int64(s, at++, *query.newer);
        if (query.older) sqlite3_bind_int64(s, at++, *query.older);
        if (query.folders) sqlite3_bind_int(s, at++, *query.folders ? 1 : 0);
        for (const std::string& ext : query.extensions) BindText(s, at++, ext);
        const auto hits = [&] {
            while (Step(s)) {
                SearchHit hit;
                hit.entry = EntryOf(s, 1, 0);
                hit.folderPath = Text(s, 9);
                if (!take(hit)) return false;
            }
            return true;
        };
        if (!indexed) {
            for (const std::int64_t drive : query.drives) sqlite3_bind_int64(s, at++, drive);
            hits();
            return;
        }
        const std::vector<GramRange> ranges = QueryGramRanges(query.key);
        std::vector<std::int64_t> drives = query.drives;
        if (drives.empty()) {
            for (const DriveRecord& drive : Drives()) drives.push_back(drive.id);
        }
        std::vector<std::int64_t> candidates;
        for (const std::int64_t drive : drives) {
            Candidates(drive, ranges, candidates);
            for (std::size_t first = 0; first < candidates.size(); first += kConfirmBatch) {
                sqlite3_reset(s);
                for (int i = 0; i < kConfirmBatch; ++i) {
                    const std::size_t k = first + static_cast<std::size_t>(i);
                    // Id 0 is no entry's: it fills the last batch.
                    sqlite3_bind_int64(s, i + 1, k < candidates.size() ? candidates[k] : 0);
                }
                sqlite3_bind_int64(s, kConfirmBatch + 1, drive);
                if (!hits()) return;
            }
        }
    }

    void Dupes(const std::function<bool(const DupeRow&)>& take) override {
        Statement statement = PrepareOnce(
            "SELECT e.size, e.key, e.id, e.drive, e.parent, e.name, e.folder, e.entered, e.size,"
            " e.mtime, e.path, p.path FROM entry e JOIN entry p ON p.id = e.parent"
            " JOIN (SELECT size, key FROM entry WHERE folder = 0 AND size > 0 GROUP BY size, key"
            "  HAVING count(DISTINCT drive) > 1) g ON g.size = e.size AND g.key = e.key"
            " WHERE e.folder = 0 ORDER BY e.size DESC, e.key, e.drive, e.id");
        sqlite3_stmt* s = statement.get();
        while (Step(s)) {
            DupeRow row;
            row.size = static_cast<std::uint64_t>(sqlite3_column_int64(s, 0));
            row.key = Text(s, 1);
            row.file.entry = EntryOf(s, 3, 2);
            row.file.folderPath = Text(s, 11);
            if (!take(row)) break;
        }
    }

    std::optional<std::uint64_t> BytesUsed() override {
        std::error_code error;
        std::uint64_t bytes = std::filesystem::file_size(FsPath(m_path), error);
        if (error) return std::nullopt;
        const auto wal = std::filesystem::file_size(FsPath(m_path + "-wal"), error);
        if (!error) bytes += wal;
        return bytes;
    }

  private:
    static constexpr const char* kEntryColumns =
        "SELECT drive, parent, name, folder, entered, size, mtime, path, id FROM entry";
    // How many rows per entry of a drive a pass over the rows may read
    // rather than follow the parent index (a row read in a pass costs about
    // a sixth of an entry found through the index).
    static constexpr std::int64_t kScanShare = 4;

    NewEntryKeys& NewEntries(std::int64_t drive) {
        for (auto& [id, keys] : m_newEntries) {
            if (id == drive) return keys;
        }
        return m_newEntries.emplace_back(drive, NewEntryKeys{}).second;
    }

    // Writes the posting lists of the entries stored since the last call,
    // each drive's as a part of its own.
    void IndexNewEntries(bool mayJoin = true) {
        for (const auto& [drive, keys] : m_newEntries) WritePostings(drive, keys, mayJoin);
        m_newEntries.clear();
    }

    void WritePostings(std::int64_t drive, const NewEntryKeys& keys, bool mayJoin) {
        if (keys.Empty()) return;
        // The next number, not the first new id: the id of the last entry,
        // once it is removed, is given again.
        sqlite3_stmt* next =
            Prepared("SELECT coalesce(max(part), 0) + 1 FROM gram_part WHERE drive = ?");
        sqlite3_bind_int64(next, 1, drive);
        const std::int64_t number = Step(next) ? sqlite3_column_int64(next, 0) : 1;
        sqlite3_reset(next);
        sqlite3_stmt* s = Prepared("INSERT INTO gram(gram, drive, part, ids) VALUES (?, ?, ?, ?)");
        for (const auto& [gram, blob] : keys.Postings(kIndexThreads)) {
            sqlite3_reset(s);
            sqlite3_bind_int64(s, 1, gram);
            sqlite3_bind_int64(s, 2, drive);
            sqlite3_bind_int64(s, 3, number);
            BindBlob(s, 4, blob);
            Run(s);
        }
        sqlite3_stmt* part = Prepared("INSERT INTO gram_part(drive, part) VALUES (?, ?)");
        sqlite3_bind_int64(part, 1, drive);
        sqlite3_bind_int64(part, 2, number);
        Run(part);
        if (!mayJoin) return;
        sqlite3_stmt* parts = Prepared("SELECT count(*) FROM gram_part WHERE drive = ?");
        sqlite3_bind_int64(parts, 1, drive);
        const std::int64_t count = Step(parts) ? sqlite3_column_int64(parts, 0) : 0;
        sqlite3_reset(parts);
        if (count > kMostParts) JoinPostings(drive);
    }

    void ForgetPostings(std::int64_t drive) {
        for (const char* sql :
             {"DELETE FROM gram WHERE drive = ?", "DELETE FROM gram_part WHERE drive = ?"}) {
            sqlite3_stmt* s = Prepared(sql);
            sqlite3_bind_int64(s, 1, drive);
            Run(s);
        }
    }

    // A drive's lists written again as one part, from its entries as they
    // are now (all have ids from its folder's on).
    void JoinPostings(std::int64_t drive) {
        sqlite3_stmt* root = Prepared("SELECT root_entry FROM drive WHERE id = ?");
        sqlite3_bind_int64(root, 1, drive);
        const std::int64_t rootEntry = Step(root) ? sqlite3_column_int64(root, 0) : 0;
        sqlite3_reset(root);
        ForgetPostings(drive);
        NewEntryKeys keys;
        sqlite3_stmt* rows = Prepared("SELECT id, key FROM entry WHERE id >= ? AND drive = ?");
        sqlite3_bind_int64(rows, 1, rootEntry);
        sqlite3_bind_int64(rows, 2, drive);
        while (Step(rows)) keys.Add(sqlite3_column_int64(rows, 0), Text(rows, 1));
        WritePostings(drive, keys, false);
    }

    // The entries of a drive whose keys have a gram in every range, from the
    // name index: in increasing order, each once.
    void Candidates(std::int64_t drive, const std::vector<GramRange>& ranges,
                    std::vector<std::int64_t>& candidates) {
        candidates.clear();
        sqlite3_stmt* s =
            Prepared("SELECT ids FROM gram WHERE gram BETWEEN ? AND ? AND drive = ?");
        std::vector<std::int64_t> ids, kept;
        for (std::size_t r = 0; r < ranges.size(); ++r) {
            sqlite3_reset(s);
            sqlite3_bind_int64(s, 1, ranges[r].first);
            sqlite3_bind_int64(s, 2, ranges[r].last);
            sqlite3_bind_int64(s, 3, drive);
            ids.clear();
            std::size_t lists = 0;
            while (Step(s)) {
                const std::string blob = Text(s, 0);
                if (!ReadPostings(blob, ids))
                    throw CatalogError(m_path + ": the catalog is damaged (a posting list)");
                ++lists;
            }
            NarrowCandidates(candidates, ids, lists, r == 0, kept);
            if (candidates.empty()) return;
        }
    }

    // Schema 1 kept an FTS5 trigram index of the keys; schema 2 and 3 their
    // own (gram). The upgrade writes the posting lists of every entry, a part
    // at a time, and drops the FTS5 table, all in one transaction. False when
    // another program upgraded it meanwhile.
    bool Upgrade() {
        Exec("BEGIN IMMEDIATE");
        try {
            if (IntOf("PRAGMA user_version") != 1) {
                Exec("COMMIT");
                m_schema = kCatalogSchemaVersion;
                return false;
            }
            Exec(kGramTable);
            Exec(kGramPartTable);
            m_schema = kCatalogSchemaVersion;
            Statement rows = PrepareOnce("SELECT id, drive, key FROM entry ORDER BY id");
            std::size_t bytes = 0;
            while (Step(rows.get())) {
                const std::int64_t id = sqlite3_column_int64(rows.get(), 0);
                const std::int64_t drive = sqlite3_column_int64(rows.get(), 1);
                NewEntryKeys& keys = NewEntries(drive);
                const std::size_t before = keys.Bytes();
                keys.Add(id, Text(rows.get(), 2));
                bytes += keys.Bytes() - before;
                if (bytes >= kUpgradeKeyBytes) {
                    IndexNewEntries(false);
                    bytes = 0;
                }
            }
            IndexNewEntries(false);
            Exec("DROP TRIGGER IF EXISTS entry_removed");
            Exec("DROP TABLE IF EXISTS entry_key");
            Exec("UPDATE meta SET value = '" + std::to_string(kCatalogSchemaVersion) +
                 "' WHERE key = 'schema'");
            Exec("PRAGMA user_version = " + std::to_string(kCatalogSchemaVersion));
            Exec("COMMIT");
            return true;
        } catch (const CatalogError&) {
            m_newEntries.clear();
            m_schema = 1;
            if (!sqlite3_get_autocommit(m_db)) sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
            throw;
        }
    }

    void Notice(const std::string& text) const {
        if (m_notice) m_notice(m_path + ": " + text);
    }

    void Open(OpenMode mode) {
        std::error_code error;
        const bool exists = std::filesystem::exists(FsPath(m_path), error);
        if (!exists && mode == OpenMode::read) {
            throw CatalogError(m_path +
                               ": no catalog here yet; 'folvex-catalog add FOLDER' makes it");
        }
        if (!exists) {
            const auto folder = FsPath(m_path).parent_path();
            if (!folder.empty()) std::filesystem::create_directories(folder, error);
        }
        const int flags =
            SQLITE_OPEN_READWRITE | (exists ? 0 : SQLITE_OPEN_CREATE) | SQLITE_OPEN_NOMUTEX;
        if (sqlite3_open_v2(m_path.c_str(), &m_db, flags, nullptr) != SQLITE_OK) {
            const std::string why = m_db != nullptr ? sqlite3_errmsg(m_db) : "out of memory";
            throw CatalogError(m_path + ": cannot be opened: " + why);
        }
        sqlite3_extended_result_codes(m_db, 1);
        sqlite3_busy_handler(m_db, &SqliteStore::Busy, this);
        // What the file is, before anything could change it.
        int application = 0;
        int version = 0;
        int tables = 0;
        application = IntOf("PRAGMA application_id");
        version = IntOf("PRAGMA user_version");
        tables = IntOf("SELECT count(*) FROM sqlite_master");
        if (tables == 0 && application == 0) {
            if (mode == OpenMode::read) {
                throw CatalogError(m_path +
                                   ": an empty database, no catalog yet; "
                                   "'folvex-catalog add FOLDER' makes it");
            }
            CreateSchema();
            return;
        }
        if (application != kApplicationId) {
            throw CatalogError(m_path +
                               ": an SQLite database of another program, not a Folvex catalog; "
                               "left as it is");
        }
        if (version > kCatalogSchemaVersion) {
            throw CatalogError(m_path + ": a catalog of a newer Folvex (schema " +
                               std::to_string(version) + "; this program knows schema " +
                               std::to_string(kCatalogSchemaVersion) + "); left as it is");
        }
        if (version < 1) throw CatalogError(m_path + ": a damaged catalog (no schema version)");
        Tune();
        m_schema = version;
        const std::string current = std::to_string(kCatalogSchemaVersion);
        if (version == 1 && mode == OpenMode::change) {
            if (Upgrade()) {
                Notice("upgraded from catalog schema 1 to " + current +
                       " (the name index is a table of its own, in place of FTS5's)");
            }
        } else if (version == 1) {
            Notice(
                "a catalog of schema 1: searched by a pass over every name until a command "
                "that changes it upgrades it to schema " +
                current);
        } else if (version == 2 && mode == OpenMode::change) {
            // Schema 3 changed PostgreSQL's name index only: here the
            // version goes up and the tables stay.
            Exec("BEGIN IMMEDIATE");
            const bool upgrading = IntOf("PRAGMA user_version") == 2;
            if (upgrading) {
                Exec("UPDATE meta SET value = '" + current + "' WHERE key = 'schema'");
                Exec("PRAGMA user_version = " + current);
            }
            Exec("COMMIT");
            m_schema = kCatalogSchemaVersion;
            if (upgrading)
                Notice("upgraded from catalog schema 2 to " + current + " (the tables stay)");
        }
    }

    // A WAL catalog stays whole with synchronous=NORMAL (a power cut may
    // lose the last commit, never part of one); 64 MiB of page cache hold the
    // indexes of a large add.
    void Tune() {
        Exec("PRAGMA synchronous = NORMAL");
        Exec("PRAGMA cache_size = -65536");
    }

    void CreateSchema() {
        // Pages of 16 KiB: an add of 400,000 entries stores them a sixth
        // faster than in pages of 4 KiB. Only a new file takes it.
        Exec("PRAGMA page_size = 16384");
        // WAL: searches read while a drive is added.
        Exec("PRAGMA journal_mode = WAL");
        Tune();
        Exec("BEGIN IMMEDIATE");
        for (const char* statement : kSchema) Exec(statement);
        Exec("INSERT INTO meta(key, value) VALUES ('application', 'folvex-catalog')");
        Exec("INSERT INTO meta(key, value) VALUES ('schema', '" +
             std::to_string(kCatalogSchemaVersion) + "')");
        Exec("PRAGMA application_id = " + std::to_string(kApplicationId));
        Exec("PRAGMA user_version = " + std::to_string(kCatalogSchemaVersion));
        Exec("COMMIT");
    }

    static int Busy(void* self, int count) {
        auto* store = static_cast<SqliteStore*>(self);
        constexpr int kStepMilliseconds = 20;
        if (count * kStepMilliseconds >= kBusyWaitMilliseconds) return 0;
        if (count == 50 && store->m_announceWait) store->m_announceWait();
        std::this_thread::sleep_for(std::chrono::milliseconds(kStepMilliseconds));
        return 1;
    }

    [[noreturn]] void Fail(int code) const {
        const int primary = code & 0xFF;
        std::string why = sqlite3_errmsg(m_db);
        if (primary == SQLITE_NOTADB) {
            throw CatalogError(m_path +
                               ": not a Folvex catalog (not an SQLite database); left as it is");
        }
        if (primary == SQLITE_CORRUPT)
            throw CatalogError(m_path + ": the catalog is damaged (" + why + ")");
        if (primary == SQLITE_BUSY || primary == SQLITE_LOCKED)
            throw CatalogError(m_path + ": the catalog is locked by another program");
        if (primary == SQLITE_FULL) throw CatalogError(m_path + ": no more disk space");
        if (primary == SQLITE_READONLY || primary == SQLITE_CANTOPEN || primary == SQLITE_PERM)
            throw CatalogError(m_path + ": the catalog cannot be written (" + why + ")");
        throw CatalogError(m_path + ": " + why);
    }

    // Stores the new entries waiting in the batch: before any other
    // statement runs, so that each finds them.
    void FlushRows() {
        if (m_rowCount == 0 || m_flushing) return;
        m_flushing = true;
        const std::size_t count = std::exchange(m_rowCount, 0);
        try {
            std::size_t done = 0;
            if (count == kRowsAtOnce) {
                if (m_insertRows.get() == nullptr) {
                    std::string sql = kInsertEntry;
                    for (std::size_t i = 1; i < kRowsAtOnce; ++i)
                        sql += ", (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)";
                    m_insertRows = PrepareOnce(sql);
                }
                sqlite3_stmt* s = m_insertRows.get();
                sqlite3_reset(s);
                for (std::size_t i = 0; i < count; ++i)
                    BindRow(s, static_cast<int>(i) * 11, m_rows[i]);
                Run(s);
                done = count;
            }
            for (; done < count; ++done) {
                sqlite3_stmt* s = Prepared(kInsertEntry);
                BindRow(s, 0, m_rows[done]);
                Run(s);
            }
        } catch (const CatalogError&) {
            m_flushing = false;
            throw;
        }
        m_flushing = false;
    }

    std::int64_t Int64Of(const char* sql) {
        Statement statement = PrepareOnce(sql);
        return Step(statement.get()) ? sqlite3_column_int64(statement.get(), 0) : 0;
    }

    void Exec(const std::string& sql) {
        FlushRows();
        const int code = sqlite3_exec(m_db, sql.c_str(), nullptr, nullptr, nullptr);
        if (code != SQLITE_OK) Fail(code);
    }

    int IntOf(const char* sql) {
        Statement statement = PrepareOnce(sql);
        return Step(statement.get()) ? sqlite3_column_int(statement.get(), 0) : 0;
    }

    Statement PrepareOnce(const std::string& sql) {
        FlushRows();
        sqlite3_stmt* statement = nullptr;
        const int code = sqlite3_prepare_v2(m_db, sql.c_str(), static_cast<int>(sql.size()),
                                            &statement, nullptr);
        if (code != SQLITE_OK) Fail(code);
        return Statement(statement);
    }

    // Statements are prepared once for the run, reset before each use.
    sqlite3_stmt* Prepared(std::string_view sql) {
        FlushRows();
        for (auto& [text, statement] : m_prepared) {
            if (text == sql) {
                sqlite3_reset(statement.get());
                sqlite3_clear_bindings(statement.get());
                return statement.get();
            }
        }
        m_prepared.emplace_back(std::string(sql), PrepareOnce(std::string(sql)));
        return m_prepared.back().second.get();
    }

    bool Step(sqlite3_stmt* s) {
        const int code = sqlite3_step(s);
        if (code == SQLITE_ROW) return true;
        if (code == SQLITE_DONE) return false;
        sqlite3_reset(s);
        Fail(code);
    }

    void Run(sqlite3_stmt* s) {
        while (Step(s)) {
        }
    }

    static std::int64_t Signed(std::uint64_t value) {
        return value > static_cast<std::uint64_t>(INT64_MAX) ? INT64_MAX
                                                             : static_cast<std::int64_t>(value);
    }

    static void AppendList(std::string& sql, const char* head, std::size_t count) {
        if (count == 0) return;
        sql += head;
        for (std::size_t i = 0; i < count; ++i) sql += i == 0 ? "?" : ", ?";
        sql += ')';
    }

    // The bound text must outlive the statement's step: every caller binds
    // what lives until its statement has run (SQLITE_STATIC saves a copy of
    // each value).
    static void BindText(sqlite3_stmt* s, int at, std::string_view text) {
        // An empty text, not NULL, for an empty view.
        sqlite3_bind_text(s, at, text.empty() ? "" : text.data(), static_cast<int>(text.size()),
                          SQLITE_STATIC);
    }
    static void BindBlob(sqlite3_stmt* s, int at, std::string_view bytes) {
        // A zero-length blob, not NULL, for an empty name.
        sqlite3_bind_blob(s, at, bytes.empty() ? "" : bytes.data(), static_cast<int>(bytes.size()),
                          SQLITE_STATIC);
    }
    static void BindOptional(sqlite3_stmt* s, int at, std::optional<std::uint64_t> value) {
        if (value) {
            sqlite3_bind_int64(s, at, Signed(*value));
        } else {
            sqlite3_bind_null(s, at);
        }
    }
    static void BindOptional(sqlite3_stmt* s, int at, std::optional<std::int64_t> value) {
        if (value) {
            sqlite3_bind_int64(s, at, *value);
        } else {
            sqlite3_bind_null(s, at);
        }
    }
    // The 11 columns of kInsertEntry, after the `at` bound before.
    static void BindRow(sqlite3_stmt* s, int at, const NewRow& row) {
        sqlite3_bind_int64(s, at + 1, row.id);
        sqlite3_bind_int64(s, at + 2, row.drive);
        if (row.parent != 0) {
            sqlite3_bind_int64(s, at + 3, row.parent);
        } else {
            sqlite3_bind_null(s, at + 3);
        }
        BindBlob(s, at + 4, row.name);
        BindText(s, at + 5, row.key);
        BindText(s, at + 6, row.folder ? std::string_view() : KeyExtension(row.key));
        sqlite3_bind_int(s, at + 7, row.folder ? 1 : 0);
        sqlite3_bind_int(s, at + 8, row.entered ? 1 : 0);
        BindOptional(s, at + 9, row.size);
        BindOptional(s, at + 10, row.mtime);
        if (row.folder) {
            BindBlob(s, at + 11, row.path);
        } else {
            sqlite3_bind_null(s, at + 11);
        }
    }

    static void BindDrive(sqlite3_stmt* s, const DriveRecord& d, int at) {
        BindText(s, at, d.label);
        BindBlob(s, at + 1, d.root);
        BindBlob(s, at + 2, d.mountPoint);
        BindText(s, at + 3, d.serial);
        BindText(s, at + 4, d.fileSystem);
        BindOptional(s, at + 5, d.size);
        BindOptional(s, at + 6, d.free);
        sqlite3_bind_int64(s, at + 7, d.scanned);
        sqlite3_bind_int64(s, at + 8, d.rootEntry);
        sqlite3_bind_int64(s, at + 9, Signed(d.folders));
        sqlite3_bind_int64(s, at + 10, Signed(d.files));
        BindText(s, at + 11, d.walk);
    }

    static std::string Text(sqlite3_stmt* s, int column) {
        const void* bytes = sqlite3_column_blob(s, column);
        const int size = sqlite3_column_bytes(s, column);
        return bytes == nullptr
                   ? std::string()
                   : std::string(static_cast<const char*>(bytes), static_cast<std::size_t>(size));
    }
    static std::optional<std::uint64_t> OptionalUnsigned(sqlite3_stmt* s, int column) {
        if (sqlite3_column_type(s, column) == SQLITE_NULL) return std::nullopt;
        return static_cast<std::uint64_t>(sqlite3_column_int64(s, column));
    }
    static std::optional<std::int64_t> OptionalSigned(sqlite3_stmt* s, int column) {
        if (sqlite3_column_type(s, column) == SQLITE_NULL) return std::nullopt;
        return sqlite3_column_int64(s, column);
    }

    // Columns drive, parent, name, folder, entered, size, mtime, path from
    // `first` on, and the id where the statement has it.
    static EntryRecord EntryOf(sqlite3_stmt* s, int first, int idColumn = -1) {
        EntryRecord e;
        e.drive = sqlite3_column_int64(s, first);
        e.parent = sqlite3_column_int64(s, first + 1);
        e.name = Text(s, first + 2);
        e.folder = sqlite3_column_int(s, first + 3) != 0;
        e.entered = sqlite3_column_int(s, first + 4) != 0;
        e.size = OptionalUnsigned(s, first + 5);
        e.mtime = OptionalSigned(s, first + 6);
        e.path = Text(s, first + 7);
        if (idColumn >= 0) e.id = sqlite3_column_int64(s, idColumn);
        return e;
    }

    std::optional<EntryRecord> OneEntry(sqlite3_stmt* s) {
        if (!Step(s)) return std::nullopt;
        EntryRecord e = EntryOf(s, 0, 8);
        sqlite3_reset(s);
        return e;
    }

    std::string m_path;
    std::function<void()> m_announceWait;
    std::function<void(const std::string&)> m_notice;
    int m_schema = kCatalogSchemaVersion;  // the open catalog's
    // The entries stored by this transaction and not yet in the name index,
    // per drive.
    std::vector<std::pair<std::int64_t, NewEntryKeys>> m_newEntries;
    static constexpr std::size_t kRowsAtOnce = 64;
    static constexpr const char* kInsertEntry =
        "INSERT INTO entry(id, drive, parent, name, key, ext, folder, entered, size, mtime, path)"
        " VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)";
    // New entries not yet stored, and the id of the next (0: not known yet
    // in this change).
    std::array<NewRow, kRowsAtOnce> m_rows;
    std::size_t m_rowCount = 0;
    bool m_flushing = false;
    std::int64_t m_nextId = 0;
    sqlite3* m_db = nullptr;
    Statement m_insertRows;  // of kRowsAtOnce rows
    std::vector<std::pair<std::string, Statement>> m_prepared;
};

}  // namespace

std::unique_ptr<CatalogStore> OpenSqliteStore(const std::string& path, OpenMode mode,
                                              std::function<void()> announceWait,
                                              std::function<void(const std::string&)> notice) {
    // No counting of SQLite's memory: the count takes a global mutex on
    // every allocation. Set once, before SQLite starts.
    static const int configured = sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);
    (void)configured;
    return std::make_unique<SqliteStore>(path, mode, std::move(announceWait), std::move(notice));
}

}  // namespace folvex
