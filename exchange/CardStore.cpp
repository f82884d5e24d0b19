#include "CardStore.h"

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <sys/stat.h>

namespace {

constexpr const char* kSchema = R"(
CREATE TABLE meta(key TEXT PRIMARY KEY, value TEXT NOT NULL);
CREATE TABLE binding(url TEXT NOT NULL, user TEXT NOT NULL, sync_token TEXT, ctag TEXT,
                     synced_document TEXT, certificate TEXT);
CREATE TABLE entry(
    id INTEGER PRIMARY KEY,
    uid TEXT NOT NULL,
    has_card INTEGER NOT NULL,
    saved BLOB NOT NULL,
    saved_rank INTEGER NOT NULL,
    state INTEGER NOT NULL,
    state_date TEXT,
    merged_into TEXT,
    href TEXT,
    etag TEXT);
CREATE TABLE card(id INTEGER PRIMARY KEY, text TEXT NOT NULL, exchanged BLOB NOT NULL);
CREATE TABLE kept_both(first TEXT NOT NULL, second TEXT NOT NULL);
INSERT INTO meta VALUES('document', '');
INSERT INTO meta VALUES('document_file', '');
PRAGMA user_version = 2;
)";

// From the schema before: the binding learns where the last sync left both sides, and
// a certificate trusted for the server.
constexpr const char* kUpgradeFrom1 = "BEGIN IMMEDIATE; ALTER TABLE binding ADD COLUMN ctag TEXT;"
                                      " ALTER TABLE binding ADD COLUMN synced_document TEXT;"
                                      " ALTER TABLE binding ADD COLUMN certificate TEXT;"
                                      " PRAGMA user_version = 2; COMMIT";

// A prepared statement, finalized when it goes.
class Statement {
public:
    Statement(sqlite3* db, const char* sql) : m_db(db) {
        if (sqlite3_prepare_v2(db, sql, -1, &m_stmt, nullptr) != SQLITE_OK)
            throw CCardStoreError(sqlite3_errmsg(db));
    }
    ~Statement() { sqlite3_finalize(m_stmt); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    void Bind(int i, const std::string& text) {
        sqlite3_bind_text(m_stmt, i, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
    }
    void BindBlob(int i, const std::string& bytes) {
        sqlite3_bind_blob(m_stmt, i, bytes.data(), static_cast<int>(bytes.size()),
                          SQLITE_TRANSIENT);
    }
    void Bind(int i, std::int64_t value) { sqlite3_bind_int64(m_stmt, i, value); }
    // True while there is a row.
    bool Step() {
        const int rc = sqlite3_step(m_stmt);
        if (rc == SQLITE_ROW)
            return true;
        if (rc == SQLITE_DONE)
            return false;
        throw CCardStoreError(sqlite3_errmsg(m_db));
    }
    void Run() {
        Step();
        sqlite3_reset(m_stmt);
        sqlite3_clear_bindings(m_stmt);
    }
    std::string Text(int i) const {
        const auto* data = static_cast<const char*>(sqlite3_column_blob(m_stmt, i));
        return data ? std::string(data, static_cast<std::size_t>(sqlite3_column_bytes(m_stmt, i)))
                    : std::string();
    }
    std::int64_t Int(int i) const { return sqlite3_column_int64(m_stmt, i); }

private:
    sqlite3* m_db;
    sqlite3_stmt* m_stmt = nullptr;
};

bool Exists(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
}

} // namespace

std::string CCardStore::PathFor(const std::string& documentPath) {
    return documentPath + ".cards";
}

CCardStore::CCardStore() = default;

CCardStore::~CCardStore() {
    Close();
}

void CCardStore::Close() {
    if (m_db)
        sqlite3_close(m_db);
    m_db = nullptr;
}

void CCardStore::Fail(const std::string& what) const {
    throw CCardStoreError("\"" + m_path + "\" " + what);
}

void CCardStore::Tune() {
    sqlite3_busy_timeout(m_db, 5000);
    // Room for the pages of a large write, so it does not spill them early.
    sqlite3_exec(m_db, "PRAGMA cache_size = -65536", nullptr, nullptr, nullptr);
}

void CCardStore::Exec(const char* sql) {
    char* error = nullptr;
    if (sqlite3_exec(m_db, sql, nullptr, nullptr, &error) != SQLITE_OK) {
        const std::string text = error ? error : sqlite3_errmsg(m_db);
        sqlite3_free(error);
        throw CCardStoreError(text);
    }
}

bool CCardStore::Open(const std::string& path) {
    Close();
    m_path = path;
    if (!Exists(path))
        return false;
    if (sqlite3_open_v2(path.c_str(), &m_db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        const std::string reason = m_db ? sqlite3_errmsg(m_db) : "cannot be opened";
        Close();
        Fail("cannot be opened: " + reason);
    }
    Tune();
    try {
        Statement version(m_db, "PRAGMA user_version");
        version.Step();
        const std::int64_t schema = version.Int(0);
        if (schema > kSchemaVersion)
            Fail("was written by a newer version of this program");
        if (schema < 1)
            Fail("is not a store of kept cards");
        if (schema == 1)
            Exec(kUpgradeFrom1);
        Statement check(m_db, "SELECT count(*) FROM meta JOIN entry ON 0 JOIN card ON 0");
        check.Step();
    } catch (const CCardStoreError& e) {
        Close();
        if (std::string_view(e.what()).starts_with("\""))
            throw;
        Fail(std::string("cannot be read: ") + e.what());
    }
    return true;
}

void CCardStore::Create(const std::string& path) {
    Close();
    m_path = path;
    if (sqlite3_open_v2(path.c_str(), &m_db,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_EXCLUSIVE,
                        nullptr) != SQLITE_OK) {
        const std::string reason = m_db ? sqlite3_errmsg(m_db) : "out of memory";
        Close();
        Fail("cannot be created: " + reason);
    }
    Tune();
    try {
        // Pages of 16 KB rather than 4: a large store is written in a
        // quarter of the writes and loses less room at the pages' ends.
        Exec("PRAGMA page_size = 16384");
        Exec("BEGIN");
        Exec(kSchema);
        Exec("COMMIT");
    } catch (const CCardStoreError& e) {
        Close();
        std::remove(path.c_str());
        Fail(std::string("cannot be created: ") + e.what());
    }
}

CDocumentMark CCardStore::DocumentMark() {
    CDocumentMark mark;
    Statement rows(m_db, "SELECT key, value FROM meta WHERE key IN ('document', 'document_file')");
    while (rows.Step())
        (rows.Text(0) == "document" ? mark.digest : mark.file) = rows.Text(1);
    return mark;
}

std::vector<CCardEntry> CCardStore::ReadEntries() {
    std::vector<CCardEntry> entries;
    try {
        Statement count(m_db, "SELECT count(*) FROM entry");
        count.Step();
        entries.reserve(static_cast<std::size_t>(count.Int(0)));
        Statement rows(m_db, "SELECT id, uid, has_card, saved, saved_rank, state, state_date,"
                             " merged_into, href, etag FROM entry ORDER BY id");
        while (rows.Step()) {
            CCardEntry& entry = entries.emplace_back();
            entry.id = rows.Int(0);
            entry.uid = rows.Text(1);
            entry.hasCard = rows.Int(2) != 0;
            const auto saved = CSavedFields::FromBytes(rows.Text(3));
            const std::int64_t state = rows.Int(5);
            if (!saved || state < 0 || state > static_cast<int>(CardState::Group))
                Fail("holds an entry it cannot read");
            entry.saved = *saved;
            entry.savedRank = static_cast<int>(rows.Int(4));
            entry.state = static_cast<CardState>(state);
            entry.stateDate = rows.Text(6);
            entry.mergedInto = rows.Text(7);
            entry.href = rows.Text(8);
            entry.etag = rows.Text(9);
            entry.dirty = false;
        }
    } catch (const CCardStoreError& e) {
        if (std::string_view(e.what()).starts_with("\""))
            throw;
        Fail(std::string("cannot be read: ") + e.what());
    }
    return entries;
}

void CCardStore::ReadCard(CCardEntry& entry) {
    Statement card(m_db, "SELECT text, exchanged FROM card WHERE id = ?");
    card.Bind(1, entry.id);
    if (card.Step()) {
        entry.card = card.Text(0);
        entry.exchanged = card.Text(1);
    }
    entry.cardRead = true;
}

void CCardStore::InTransaction(const std::function<void()>& work, const std::string& failing) {
    try {
        Exec("BEGIN IMMEDIATE");
        try {
            work();
            Exec("COMMIT");
        } catch (...) {
            sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
            throw;
        }
    } catch (const CCardStoreError& e) {
        Fail(failing + e.what());
    }
}

void CCardStore::Write(std::vector<CCardEntry>& entries,
                       const std::function<CDocumentMark()>& mark) {
    InTransaction(
        [&] {
            Statement insert(m_db, "INSERT INTO entry(uid, has_card, saved, saved_rank, state,"
                                   " state_date, merged_into, href, etag)"
                                   " VALUES(?, ?, ?, ?, ?, ?, ?, ?, ?)");
            Statement update(m_db, "UPDATE entry SET uid = ?, has_card = ?, saved = ?,"
                                   " saved_rank = ?, state = ?, state_date = ?, merged_into = ?,"
                                   " href = ?, etag = ? WHERE id = ?");
            Statement putCard(m_db, "INSERT OR REPLACE INTO card VALUES(?, ?, ?)");
            Statement remove(m_db, "DELETE FROM entry WHERE id = ?");
            Statement removeCard(m_db, "DELETE FROM card WHERE id = ?");
            for (CCardEntry& entry : entries) {
                if (entry.dropped) {
                    if (entry.id != 0) {
                        remove.Bind(1, entry.id);
                        remove.Run();
                        removeCard.Bind(1, entry.id);
                        removeCard.Run();
                    }
                    continue;
                }
                if (!entry.dirty && entry.id != 0)
                    continue;
                Statement& row = entry.id == 0 ? insert : update;
                row.Bind(1, entry.uid);
                row.Bind(2, std::int64_t{entry.hasCard});
                row.BindBlob(3, entry.saved.Bytes());
                row.Bind(4, std::int64_t{entry.savedRank});
                row.Bind(5, std::int64_t{static_cast<int>(entry.state)});
                row.Bind(6, entry.stateDate);
                row.Bind(7, entry.mergedInto);
                row.Bind(8, entry.href);
                row.Bind(9, entry.etag);
                if (entry.id != 0)
                    row.Bind(10, entry.id);
                row.Run();
                if (entry.id == 0)
                    entry.id = sqlite3_last_insert_rowid(m_db);
            }
            // The cards after all entries, so the entries lie together in the
            // file, for the open that reads them all.
            for (const CCardEntry& entry : entries)
                if (!entry.dropped && entry.hasCard && entry.cardRead && entry.cardChanged) {
                    putCard.Bind(1, entry.id);
                    putCard.Bind(2, entry.card);
                    putCard.BindBlob(3, entry.exchanged);
                    putCard.Run();
                }
            const CDocumentMark document = mark();
            Statement meta(m_db, "INSERT OR REPLACE INTO meta VALUES(?, ?)");
            meta.Bind(1, std::string("document"));
            meta.Bind(2, document.digest);
            meta.Run();
            meta.Bind(1, std::string("document_file"));
            meta.Bind(2, document.file);
            meta.Run();
        },
        "cannot be written: ");
    for (CCardEntry& entry : entries) {
        entry.dirty = false;
        entry.cardChanged = false;
    }
}

void CCardStore::CopyUnboundTo(const std::string& path) {
    const std::string temporary = path + ".new";
    std::remove(temporary.c_str());
    try {
        Statement copy(m_db, "VACUUM INTO ?");
        copy.Bind(1, temporary);
        copy.Run();
        sqlite3* db = nullptr;
        if (sqlite3_open_v2(temporary.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
            const std::string reason = db ? sqlite3_errmsg(db) : "out of memory";
            sqlite3_close(db);
            throw CCardStoreError(reason);
        }
        char* error = nullptr;
        const int rc = sqlite3_exec(db,
                                    "PRAGMA synchronous = FULL; BEGIN; DELETE FROM binding;"
                                    " DELETE FROM meta WHERE key IN ('sync_on_open',"
                                    " 'sync_every_minutes');"
                                    " UPDATE entry SET href = NULL, etag = NULL; COMMIT",
                                    nullptr, nullptr, &error);
        const std::string reason = error ? error : "";
        sqlite3_free(error);
        sqlite3_close(db);
        if (rc != SQLITE_OK)
            throw CCardStoreError(reason);
        if (std::rename(temporary.c_str(), path.c_str()) != 0)
            throw CCardStoreError("the copy cannot be renamed");
    } catch (const CCardStoreError& e) {
        std::remove(temporary.c_str());
        throw CCardStoreError("\"" + path + "\" cannot be written: " + e.what());
    }
}

std::optional<CSyncBinding> CCardStore::ReadBinding() {
    try {
        Statement rows(m_db, "SELECT url, user, sync_token, ctag, synced_document,"
                             " certificate FROM binding");
        if (!rows.Step())
            return std::nullopt;
        return CSyncBinding{rows.Text(0), rows.Text(1), rows.Text(2),
                            rows.Text(3), rows.Text(4), rows.Text(5)};
    } catch (const CCardStoreError& e) {
        Fail(e.what());
    }
}

void CCardStore::WriteBinding(const CSyncBinding& binding) {
    InTransaction(
        [&] {
            Exec("DELETE FROM binding");
            Statement insert(m_db, "INSERT INTO binding VALUES(?, ?, ?, ?, ?, ?)");
            insert.Bind(1, binding.url);
            insert.Bind(2, binding.user);
            insert.Bind(3, binding.token);
            insert.Bind(4, binding.ctag);
            insert.Bind(5, binding.syncedDocument);
            insert.Bind(6, binding.certificate);
            insert.Run();
        },
        "");
}

CCardStore::UidPairs CCardStore::ReadKeptBoth() {
    UidPairs pairs;
    try {
        Statement table(m_db, "SELECT count(*) FROM sqlite_master WHERE name = 'kept_both'");
        table.Step();
        if (table.Int(0) == 0)
            return pairs;
        Statement rows(m_db, "SELECT first, second FROM kept_both ORDER BY rowid");
        while (rows.Step())
            pairs.emplace_back(rows.Text(0), rows.Text(1));
    } catch (const CCardStoreError& e) {
        Fail(std::string("cannot be read: ") + e.what());
    }
    return pairs;
}

void CCardStore::WriteKeptBoth(const UidPairs& pairs) {
    InTransaction(
        [&] {
            Exec("CREATE TABLE IF NOT EXISTS kept_both(first TEXT NOT NULL, second TEXT NOT NULL);"
                 " DELETE FROM kept_both; PRAGMA user_version = 2");
            Statement insert(m_db, "INSERT INTO kept_both VALUES(?, ?)");
            for (const auto& [first, second] : pairs) {
                insert.Bind(1, first);
                insert.Bind(2, second);
                insert.Run();
            }
        },
        "cannot be written: ");
}

CSyncSchedule CCardStore::ReadSchedule() {
    CSyncSchedule schedule;
    try {
        Statement rows(m_db, "SELECT key, value FROM meta"
                             " WHERE key IN ('sync_on_open', 'sync_every_minutes')");
        while (rows.Step()) {
            const int value = std::atoi(rows.Text(1).c_str());
            if (rows.Text(0) == "sync_on_open")
                schedule.onOpen = value != 0;
            else
                schedule.everyMinutes = std::max(value, 0);
        }
    } catch (const CCardStoreError& e) {
        Fail(e.what());
    }
    return schedule;
}

void CCardStore::WriteSchedule(const CSyncSchedule& schedule) {
    InTransaction(
        [&] {
            Statement meta(m_db, "INSERT OR REPLACE INTO meta VALUES(?, ?)");
            meta.Bind(1, std::string("sync_on_open"));
            meta.Bind(2, std::to_string(schedule.onOpen ? 1 : 0));
            meta.Run();
            meta.Bind(1, std::string("sync_every_minutes"));
            meta.Bind(2, std::to_string(schedule.everyMinutes));
            meta.Run();
        },
        "");
}
