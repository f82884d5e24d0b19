#include "CardStore.h"

#include <sqlite3.h>

#include <cstdio>
#include <sys/stat.h>

namespace {

constexpr const char* kSchema = R"(
CREATE TABLE meta(key TEXT PRIMARY KEY, value TEXT NOT NULL);
CREATE TABLE binding(url TEXT NOT NULL, user TEXT NOT NULL, sync_token TEXT);
CREATE TABLE entry(
    id INTEGER PRIMARY KEY,
    uid TEXT NOT NULL,
    card TEXT,
    exchanged BLOB,
    saved BLOB NOT NULL,
    saved_rank INTEGER NOT NULL,
    state INTEGER NOT NULL,
    state_date TEXT,
    merged_into TEXT,
    href TEXT,
    etag TEXT);
INSERT INTO meta VALUES('document', '');
PRAGMA user_version = 1;
)";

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
    sqlite3_busy_timeout(m_db, 5000);
    try {
        Statement version(m_db, "PRAGMA user_version");
        version.Step();
        const std::int64_t schema = version.Int(0);
        if (schema > kSchemaVersion)
            Fail("was written by a newer version of this program");
        if (schema < 1)
            Fail("is not a store of kept cards");
        Statement check(m_db, "SELECT count(*) FROM meta JOIN entry ON 0");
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
    sqlite3_busy_timeout(m_db, 5000);
    try {
        Exec("BEGIN");
        Exec(kSchema);
        Exec("COMMIT");
    } catch (const CCardStoreError& e) {
        Close();
        std::remove(path.c_str());
        Fail(std::string("cannot be created: ") + e.what());
    }
}

std::string CCardStore::DocumentDigest() {
    Statement digest(m_db, "SELECT value FROM meta WHERE key = 'document'");
    return digest.Step() ? digest.Text(0) : std::string();
}

std::vector<CCardEntry> CCardStore::ReadEntries() {
    std::vector<CCardEntry> entries;
    try {
        Statement rows(m_db, "SELECT id, uid, exchanged, saved, saved_rank, state, state_date,"
                             " merged_into, href, etag FROM entry ORDER BY id");
        while (rows.Step()) {
            CCardEntry entry;
            entry.id = rows.Int(0);
            entry.uid = rows.Text(1);
            entry.exchanged = rows.Text(2);
            const auto saved = CSavedFields::FromBytes(rows.Text(3));
            const std::int64_t state = rows.Int(5);
            if (!saved || state < 0 || state > static_cast<int>(CardState::Merged))
                Fail("holds an entry it cannot read");
            entry.saved = *saved;
            entry.savedRank = static_cast<int>(rows.Int(4));
            entry.state = static_cast<CardState>(state);
            entry.stateDate = rows.Text(6);
            entry.mergedInto = rows.Text(7);
            entry.href = rows.Text(8);
            entry.etag = rows.Text(9);
            entry.dirty = false;
            entries.push_back(std::move(entry));
        }
    } catch (const CCardStoreError& e) {
        if (std::string_view(e.what()).starts_with("\""))
            throw;
        Fail(std::string("cannot be read: ") + e.what());
    }
    return entries;
}

std::string CCardStore::CardText(std::int64_t id) {
    Statement card(m_db, "SELECT card FROM entry WHERE id = ?");
    card.Bind(1, id);
    return card.Step() ? card.Text(0) : std::string();
}

void CCardStore::Write(std::vector<CCardEntry>& entries, const std::string& documentDigest) {
    try {
        Exec("BEGIN IMMEDIATE");
        try {
            Statement insert(m_db, "INSERT INTO entry(uid, card, exchanged, saved, saved_rank,"
                                   " state, state_date, merged_into, href, etag)"
                                   " VALUES(?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
            Statement update(m_db, "UPDATE entry SET uid = ?, exchanged = ?, saved = ?,"
                                   " saved_rank = ?, state = ?, state_date = ?, merged_into = ?,"
                                   " href = ?, etag = ? WHERE id = ?");
            Statement updateCard(m_db, "UPDATE entry SET card = ? WHERE id = ?");
            Statement remove(m_db, "DELETE FROM entry WHERE id = ?");
            for (CCardEntry& entry : entries) {
                if (entry.dropped) {
                    if (entry.id != 0) {
                        remove.Bind(1, entry.id);
                        remove.Run();
                    }
                    continue;
                }
                if (entry.id == 0) {
                    insert.Bind(1, entry.uid);
                    insert.Bind(2, entry.card);
                    insert.BindBlob(3, entry.exchanged);
                    insert.BindBlob(4, entry.saved.Bytes());
                    insert.Bind(5, std::int64_t{entry.savedRank});
                    insert.Bind(6, std::int64_t{static_cast<int>(entry.state)});
                    insert.Bind(7, entry.stateDate);
                    insert.Bind(8, entry.mergedInto);
                    insert.Bind(9, entry.href);
                    insert.Bind(10, entry.etag);
                    insert.Run();
                    entry.id = sqlite3_last_insert_rowid(m_db);
                    entry.cardRead = true;
                } else if (entry.dirty) {
                    update.Bind(1, entry.uid);
                    update.BindBlob(2, entry.exchanged);
                    update.BindBlob(3, entry.saved.Bytes());
                    update.Bind(4, std::int64_t{entry.savedRank});
                    update.Bind(5, std::int64_t{static_cast<int>(entry.state)});
                    update.Bind(6, entry.stateDate);
                    update.Bind(7, entry.mergedInto);
                    update.Bind(8, entry.href);
                    update.Bind(9, entry.etag);
                    update.Bind(10, entry.id);
                    update.Run();
                    if (entry.cardRead) {
                        updateCard.Bind(1, entry.card);
                        updateCard.Bind(2, entry.id);
                        updateCard.Run();
                    }
                }
            }
            Statement digest(m_db, "UPDATE meta SET value = ? WHERE key = 'document'");
            digest.Bind(1, documentDigest);
            digest.Run();
            Exec("COMMIT");
        } catch (...) {
            sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
            throw;
        }
    } catch (const CCardStoreError& e) {
        Fail(std::string("cannot be written: ") + e.what());
    }
    for (CCardEntry& entry : entries)
        entry.dirty = false;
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
