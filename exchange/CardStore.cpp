/*
 * Keeps contact cards and the state of their sync in an SQLite file beside the document. Entries
 * and cards lie in separate zstd packs: reading the entries unpacks all of theirs, while a card's
 * text is unpacked only when ReadCard asks for it by pack and slot. Write gives changed cards new
 * packs, rewrites all entry packs and stores the document's mark, all in one transaction. Open or
 * Create must come first; a created store lives under a temporary name until its first Write
 * succeeds. A mutex guards the one unpacked card pack that is kept between reads.
 */
#include "CardStore.h"

#include "InParts.h"
#include "SafeFile.h"

#include <sqlite3.h>
#include <zstd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <future>
#include <iterator>
#include <set>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

// New entries and cards go to the two pack tables; entry and card still have to exist, since
// reads, writes and the check in Open name them. user_version is what Open compares with
// kSchemaVersion, so a change of the tables needs a new number in both and an upgrade step.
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
CREATE TABLE card_pack(id INTEGER PRIMARY KEY, bytes BLOB NOT NULL);
CREATE TABLE entry_pack(id INTEGER PRIMARY KEY, bytes BLOB NOT NULL);
CREATE TABLE kept_both(first TEXT NOT NULL, second TEXT NOT NULL);
INSERT INTO meta VALUES('document', '');
INSERT INTO meta VALUES('document_file', '');
PRAGMA user_version = 3;
)";

// From the schema before: the binding learns where the last sync left both sides, and
// a certificate trusted for the server.
constexpr const char* kUpgradeFrom1 = "BEGIN IMMEDIATE; ALTER TABLE binding ADD COLUMN ctag TEXT;"
                                      " ALTER TABLE binding ADD COLUMN synced_document TEXT;"
                                      " ALTER TABLE binding ADD COLUMN certificate TEXT;"
                                      " PRAGMA user_version = 2; COMMIT";

// From schema 2: cards and entries packed. The entries and the cards kept
// alone stay where they are until the next write.
constexpr const char* kUpgradeFrom2 =
    "BEGIN IMMEDIATE; CREATE TABLE IF NOT EXISTS card_pack(id INTEGER PRIMARY KEY,"
    " bytes BLOB NOT NULL);"
    " CREATE TABLE IF NOT EXISTS entry_pack(id INTEGER PRIMARY KEY,"
    " bytes BLOB NOT NULL); PRAGMA user_version = 3; COMMIT";

// A pack unpacked: for each card, the sizes of its text and of its exchanged
// fields (4 bytes each, little-endian), then the two. Packed as one zstd frame.
void AppendInt(std::string& records, std::uint64_t value, int bytes) {
    // The lowest byte goes first, whatever the machine's own order: 300 in 4 bytes becomes 2C 01
    // 00 00. The caller picks a width that holds the value.
    for (int b = 0; b < bytes; ++b)
        records += static_cast<char>((value >> (8 * b)) & 0xFF);
}

// Reads what AppendInt wrote and moves the view past it. When too few bytes are left, it returns
// false with view and value untouched.
bool TakeInt(std::string_view& records, std::uint64_t& value, int bytes) {
    if (records.size() < static_cast<std::size_t>(bytes))
        return false;
    value = 0;
    // Without the cast to unsigned char, a byte of 0x80 or more could turn negative and fill the
    // higher bits with ones.
    for (int b = 0; b < bytes; ++b)
        value |= std::uint64_t(static_cast<unsigned char>(records[b])) << (8 * b);
    records.remove_prefix(static_cast<std::size_t>(bytes));
    return true;
}

void AppendSize(std::string& records, std::size_t size) {
    AppendInt(records, size, 4);
}

bool TakeSize(std::string_view& records, std::size_t& size) {
    std::uint64_t value = 0;
    if (!TakeInt(records, value, 4))
        return false;
    size = static_cast<std::size_t>(value);
    return true;
}

void AppendText(std::string& records, const std::string& text) {
    AppendSize(records, text.size());
    records += text;
}

// The size has already been taken off the view when the text proves too short, so after false the
// view is no longer at the start of a record and the caller has to give up on the pack.
bool TakeText(std::string_view& records, std::string& text) {
    std::size_t size = 0;
    if (!TakeSize(records, size) || records.size() < size)
        return false;
    if (size == 0)
        text.clear();
    else
        text.assign(records.substr(0, size));
    records.remove_prefix(size);
    return true;
}

// The card and exchanged fields in slot of a pack's records; false when the
// records do not hold that many.
bool InSlot(std::string_view records, int slot, std::string_view& card,
            std::string_view& exchanged) {
    // Records have no index, so every card before the wanted one is stepped over: slot 2 reads
    // three pairs of sizes. Both views point into the records and hold only as long as those bytes
    // do.
    for (int i = 0; i <= slot; ++i) {
        std::size_t cardSize = 0, exchangedSize = 0;
        if (!TakeSize(records, cardSize) || !TakeSize(records, exchangedSize) ||
            records.size() < cardSize + exchangedSize)
            return false;
        card = records.substr(0, cardSize);
        exchanged = records.substr(cardSize, exchangedSize);
        records.remove_prefix(cardSize + exchangedSize);
    }
    return true;
}

// Fast, since a large import packs all its cards at once; the cards of one
// pack have much in common, which even the fastest level finds.
constexpr int kPackLevel = 1;

// One zstd context may serve only one thread at a time, and packs are made on several, so each
// thread keeps its own and uses it again for its next pack. The output starts at the largest size
// zstd can need and is cut to what was written. The frame records the unpacked size, which
// Decompress depends on.
std::string Compressed(const std::string& records) {
    static thread_local std::unique_ptr<ZSTD_CCtx, std::size_t (*)(ZSTD_CCtx*)> context(
        ZSTD_createCCtx(), ZSTD_freeCCtx);
    std::string packed(ZSTD_compressBound(records.size()), '\0');
    const std::size_t written = ZSTD_compressCCtx(context.get(), packed.data(), packed.size(),
                                                  records.data(), records.size(), kPackLevel);
    if (ZSTD_isError(written))
        throw CCardStoreError(std::string("cards cannot be packed: ") + ZSTD_getErrorName(written));
    packed.resize(written);
    return packed;
}

// The order of the indexes in cards decides the slots: the first becomes slot 0. Write numbers the
// slots from the same list, so the two must not be ordered differently.
std::string Pack(const std::vector<CCardEntry>& entries, const std::vector<std::size_t>& cards) {
    std::size_t size = 0;
    // The 8 is for the two sizes of 4 bytes each: a card of 300 bytes with 100 bytes of exchanged
    // fields takes 408. The records are thus reserved once and do not grow while being filled.
    for (const std::size_t e : cards)
        size += 8 + entries[e].card.size() + entries[e].exchanged.size();
    std::string records;
    records.reserve(size);
    for (const std::size_t e : cards) {
        AppendSize(records, entries[e].card.size());
        AppendSize(records, entries[e].exchanged.size());
        records += entries[e].card;
        records += entries[e].exchanged;
    }
    return Compressed(records);
}

// Records unpacked; false for bytes that are no pack.
bool Decompress(std::string_view packed, std::string& records) {
    const unsigned long long size = ZSTD_getFrameContentSize(packed.data(), packed.size());
    // No pack holds more than a few cards of any size a card can have.
    constexpr unsigned long long kMostUnpacked = 1ULL << 31;
    // The size comes from the frame's header, so it is checked before the memory is taken; a
    // damaged header could otherwise ask for far more than 2 GiB.
    if (size == ZSTD_CONTENTSIZE_ERROR || size == ZSTD_CONTENTSIZE_UNKNOWN || size > kMostUnpacked)
        return false;
    static thread_local std::unique_ptr<ZSTD_DCtx, std::size_t (*)(ZSTD_DCtx*)> context(
        ZSTD_createDCtx(), ZSTD_freeDCtx);
    if (!context)
        return false;
    records.resize(static_cast<std::size_t>(size));
    const std::size_t unpacked = ZSTD_decompressDCtx(context.get(), records.data(), records.size(),
                                                     packed.data(), packed.size());
    // A frame that unpacks to another length than its header states counts as damaged too.
    return !ZSTD_isError(unpacked) && unpacked == size;
}

// An entry as a pack of entries keeps it: its id (8 bytes), UID, whether it
// has a card (1), saved fields (72), their rank (4), state (1), the state's
// day, merged into, href, etag, and its card's pack (8) and slot (4); texts
// as their size (4) and bytes, numbers little-endian.
struct EntryRow {
    // Not owned: the list it points into must neither grow nor go before PutEntries is done. Id,
    // pack and slot stand apart from the entry so that a write can assign new ones without
    // touching the entry until it has succeeded.
    const CCardEntry* entry = nullptr;
    std::int64_t id = 0;
    std::int64_t pack = 0;
    int slot = 0;
};

// The order and widths here are the format, and TakeEntry must read them the same way. With all
// its texts empty an entry takes 118 bytes: 90 up to the state, with 4 of them for the UID's size,
// 16 for the sizes of the other four texts and 12 for pack and slot.
void AppendEntry(std::string& records, const EntryRow& row) {
    const CCardEntry& entry = *row.entry;
    AppendInt(records, static_cast<std::uint64_t>(row.id), 8);
    AppendText(records, entry.uid);
    AppendInt(records, entry.hasCard ? 1 : 0, 1);
    records += entry.saved.Bytes();
    AppendInt(records, static_cast<std::uint32_t>(entry.savedRank), 4);
    AppendInt(records, static_cast<std::uint64_t>(entry.state), 1);
    AppendText(records, entry.stateDate);
    AppendText(records, entry.mergedInto);
    AppendText(records, entry.href);
    AppendText(records, entry.etag);
    AppendInt(records, static_cast<std::uint64_t>(row.pack), 8);
    AppendInt(records, static_cast<std::uint32_t>(row.slot), 4);
}

// The next entry of records; false when they hold none whole.
bool TakeEntry(std::string_view& records, CCardEntry& entry) {
    constexpr std::size_t kSavedBytes = 8 * CSavedFields::kFields;
    std::uint64_t id = 0, hasCard = 0, rank = 0, state = 0, pack = 0, slot = 0;
    if (!TakeInt(records, id, 8) || !TakeText(records, entry.uid) ||
        !TakeInt(records, hasCard, 1) || records.size() < kSavedBytes)
        return false;
    // FromBytes gets exactly the bytes of the saved fields, which carry no size of their own: the
    // length follows from kFields, so another number of fields would make existing packs
    // unreadable.
    const auto saved = CSavedFields::FromBytes(records.substr(0, kSavedBytes));
    records.remove_prefix(kSavedBytes);
    // The state is checked against the highest known one before it is cast, so a damaged byte
    // cannot become a CardState that does not exist.
    if (!saved || !TakeInt(records, rank, 4) || !TakeInt(records, state, 1) ||
        state > static_cast<int>(CardState::Group) || !TakeText(records, entry.stateDate) ||
        !TakeText(records, entry.mergedInto) || !TakeText(records, entry.href) ||
        !TakeText(records, entry.etag) || !TakeInt(records, pack, 8) || !TakeInt(records, slot, 4))
        return false;
    // The numbers are set only once the whole entry has been read, but the texts were filled on
    // the way, so after false the entry is partly written and of no use.
    entry.id = static_cast<std::int64_t>(id);
    entry.hasCard = hasCard != 0;
    entry.saved = *saved;
    // Going through 32 signed bits brings a negative rank back: -1 is stored as FF FF FF FF, read
    // as 4294967295 and turned into -1 again.
    entry.savedRank = static_cast<int>(static_cast<std::int32_t>(rank));
    entry.state = static_cast<CardState>(state);
    entry.pack = static_cast<std::int64_t>(pack);
    entry.slot = static_cast<int>(slot);
    entry.dirty = false;
    return true;
}

std::size_t CountOf(const std::vector<std::vector<CCardEntry>>& parts) {
    std::size_t count = 0;
    for (const std::vector<CCardEntry>& part : parts)
        count += part.size();
    return count;
}

// A prepared statement, finalized when it goes.
class Statement {
public:
    // Only the first statement in sql is prepared, so texts with several go through Exec. When
    // preparing fails, SQLite leaves no statement behind, and nothing is lost although the
    // destructor of a half-built object does not run.
    Statement(sqlite3* db, const char* sql) : m_db(db) {
        if (sqlite3_prepare_v2(db, sql, -1, &m_stmt, nullptr) != SQLITE_OK)
            throw CCardStoreError(sqlite3_errmsg(db));
    }
    ~Statement() { sqlite3_finalize(m_stmt); }
    // A copy would finalize the same statement a second time.
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    // SQLITE_TRANSIENT makes SQLite take its own copy, so a temporary string may be passed.
    // Parameters count from 1, the columns of Text, Bytes and Int from 0.
    void Bind(int i, const std::string& text) {
        sqlite3_bind_text(m_stmt, i, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
    }
    void BindBlob(int i, const std::string& bytes) {
        sqlite3_bind_blob(m_stmt, i, bytes.data(), static_cast<int>(bytes.size()),
                          SQLITE_TRANSIENT);
    }
    void Bind(int i, std::int64_t value) { sqlite3_bind_int64(m_stmt, i, value); }
    // The bytes stay as they are until the statement has run; an empty text is NULL.
    void BindInPlace(int i, const std::string& text) {
        if (text.empty())
            sqlite3_bind_null(m_stmt, i);
        else
            sqlite3_bind_text(m_stmt, i, text.data(), static_cast<int>(text.size()), SQLITE_STATIC);
    }
    // SQLite keeps only the pointer, which spares a copy of a large pack; the string must stay
    // unchanged until Run returns.
    void BindBlobInPlace(int i, const std::string& bytes) {
        sqlite3_bind_blob(m_stmt, i, bytes.data(), static_cast<int>(bytes.size()), SQLITE_STATIC);
    }
    // An integer, or NULL for 0.
    void BindOrNull(int i, std::int64_t value) {
        if (value == 0)
            sqlite3_bind_null(m_stmt, i);
        else
            sqlite3_bind_int64(m_stmt, i, value);
    }
    // True while there is a row.
    bool Step() {
        // An error, such as a store that stays locked past the busy timeout, is thrown, so false
        // means only that the statement has finished.
        const int rc = sqlite3_step(m_stmt);
        if (rc == SQLITE_ROW)
            return true;
        if (rc == SQLITE_DONE)
            return false;
        throw CCardStoreError(sqlite3_errmsg(m_db));
    }
    // Leaves the statement ready for the next round of a loop. A reset alone keeps the bound
    // values, which after BindBlobInPlace would be pointers to bytes that may be gone. A row, if
    // the statement gives one, is thrown away.
    void Run() {
        Step();
        sqlite3_reset(m_stmt);
        sqlite3_clear_bindings(m_stmt);
    }
    // NULL and an empty value both come out as an empty string, so columns added by an upgrade can
    // be read without a check.
    std::string Text(int i) const {
        const auto* data = static_cast<const char*>(sqlite3_column_blob(m_stmt, i));
        return data ? std::string(data, static_cast<std::size_t>(sqlite3_column_bytes(m_stmt, i)))
                    : std::string();
    }
    // The view points into SQLite's own memory and ends with the next Step or with the statement,
    // so callers unpack or copy it before going on.
    std::string_view Bytes(int i) const {
        const auto* data = static_cast<const char*>(sqlite3_column_blob(m_stmt, i));
        return data ? std::string_view(data,
                                       static_cast<std::size_t>(sqlite3_column_bytes(m_stmt, i)))
                    : std::string_view();
    }
    std::int64_t Int(int i) const { return sqlite3_column_int64(m_stmt, i); }

private:
    // Kept for the error text in Step; the connection is not owned here and must outlive the
    // statement.
    sqlite3* m_db;
    sqlite3_stmt* m_stmt = nullptr;
};

// Puts rows in the place of every entry db had, in packs of entriesPerPack
// in the order of their ids.
void PutEntries(sqlite3* db, std::vector<EntryRow>& rows, std::size_t entriesPerPack) {
    // Since the packs follow the ids, reading them in order gives entries already sorted.
    std::sort(rows.begin(), rows.end(),
              [](const EntryRow& a, const EntryRow& b) { return a.id < b.id; });
    // Rounded up: with 100 entries to a pack, 250 rows make (250 + 99) / 100 = 3 packs, the last
    // holding 50, and no rows make none.
    std::vector<std::string> packs((rows.size() + entriesPerPack - 1) / entriesPerPack);
    inparts::Run(
        packs.size(),
        [&](std::size_t begin, std::size_t end) {
            // Each part fills a buffer of its own and writes only the packs of its own range, so
            // the parts need no lock.
            std::string records;
            for (std::size_t p = begin; p < end; ++p) {
                records.clear();
                const std::size_t last = std::min(rows.size(), (p + 1) * entriesPerPack);
                for (std::size_t r = p * entriesPerPack; r < last; ++r)
                    AppendEntry(records, rows[r]);
                packs[p] = Compressed(records);
            }
        },
        4, 16);
    // Everything goes, rows of the older layout included, so the rows passed must be the whole
    // content of the store. The caller holds the transaction that brings the old entries back when
    // a later insert fails.
    for (const char* sql : {"DELETE FROM entry_pack", "DELETE FROM entry"}) {
        Statement clear(db, sql);
        clear.Run();
    }
    Statement put(db, "INSERT INTO entry_pack VALUES(?, ?)");
    for (std::size_t p = 0; p < packs.size(); ++p) {
        // The ids can start again at 1 because the table was just emptied and nothing refers to a
        // pack of entries by its id, unlike a pack of cards.
        put.Bind(1, static_cast<std::int64_t>(p + 1));
        put.BindBlobInPlace(2, packs[p]);
        put.Run();
    }
}

// Links are followed, so one whose target is missing counts as no store.
bool Exists(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
}

} // namespace

// The ending is added to the full name: "book.xml" has its store in "book.xml.cards".
std::string CCardStore::PathFor(const std::string& documentPath) {
    return documentPath + ".cards";
}

CCardStore::CCardStore() = default;

CCardStore::~CCardStore() {
    Close();
}

// Brings the object back to having no store open; Open and Create start with it, and the error
// paths use it to clean up. m_path stays, so that Fail can still name the file afterwards.
// Statements must be gone by then, as SQLite refuses to close a connection that has any.
void CCardStore::Close() {
    if (m_db)
        sqlite3_close(m_db);
    m_db = nullptr;
    // A store never put in place leaves nothing behind.
    if (m_fresh)
        std::remove((m_target + ".new").c_str());
    m_fresh = false;
    m_entriesRead = false;
    m_unpackedId = 0;
    m_unpacked.clear();
}

// The message starts with the quoted path. Open and ReadEntries know by that first quote that an
// error already names the file, and pass it on instead of adding the path again.
void CCardStore::Fail(const std::string& what) const {
    throw CCardStoreError("\"" + m_path + "\" " + what);
}

// Both settings belong to the connection and not to the file, so each place that opens the store
// calls this. A store locked by another program is waited for up to 5000 ms. A negative cache size
// counts in KiB, which makes 64 MiB whatever the page size.
void CCardStore::Tune() {
    sqlite3_busy_timeout(m_db, 5000);
    // Room for the pages of a large write, so it does not spill them early.
    sqlite3_exec(m_db, "PRAGMA cache_size = -65536", nullptr, nullptr, nullptr);
}

void CCardStore::Exec(const char* sql) {
    char* error = nullptr;
    if (sqlite3_exec(m_db, sql, nullptr, nullptr, &error) != SQLITE_OK) {
        // The text is copied before SQLite's buffer is freed; without a buffer the connection's
        // last error is used.
        const std::string text = error ? error : sqlite3_errmsg(m_db);
        sqlite3_free(error);
        throw CCardStoreError(text);
    }
}

// Returns false when there is no file, leaving none open, and throws when there is one that cannot
// be used. Nothing is created here, since the flags do not include SQLITE_OPEN_CREATE.
bool CCardStore::Open(const std::string& path) {
    Close();
    m_path = path;
    if (!Exists(path))
        return false;
    if (sqlite3_open_v2(path.c_str(), &m_db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        // SQLite mostly hands out a connection even when opening fails, and the message lives in
        // it, so the text is copied before Close frees it.
        const std::string reason = m_db ? sqlite3_errmsg(m_db) : "cannot be opened";
        Close();
        Fail("cannot be opened: " + reason);
    }
    Tune();
    try {
        Statement version(m_db, "PRAGMA user_version");
        version.Step();
        // SQLite gives 0 for a file in which user_version was never set, so a database of another
        // kind fails the test for less than 1. One above kSchemaVersion is refused before anything
        // is changed in it.
        const std::int64_t schema = version.Int(0);
        if (schema > kSchemaVersion)
            Fail("was written by a newer version of this program");
        if (schema < 1)
            Fail("is not a store of kept cards");
        if (schema < kSchemaVersion)
            Upgrade(schema);
        // The joins on 0 match nothing, so no card or entry is read; but preparing the statement
        // fails when one of the named tables is missing, and a damaged store is noticed here
        // instead of at the first read.
        Statement check(m_db, "SELECT count(*) FROM meta JOIN entry ON 0 JOIN card ON 0"
                              " JOIN card_pack ON 0 JOIN entry_pack ON 0");
        check.Step();
    } catch (const CCardStoreError& e) {
        // The statements of the try block were finalized when it was left, so the connection can
        // be closed now.
        Close();
        if (std::string_view(e.what()).starts_with("\""))
            throw;
        Fail(std::string("cannot be read: ") + e.what());
    }
    return true;
}

// The steps run one after another: schema 1 goes to 2 and then to 3, schema 2 only through the
// second. Each is a transaction of its own and sets user_version within it, so an interrupted
// upgrade goes on from the last whole step at the next Open. When a step fails, Open closes the
// connection, which undoes what was begun.
void CCardStore::Upgrade(std::int64_t schema) {
    if (schema < 2)
        Exec(kUpgradeFrom1);
    Exec(kUpgradeFrom2);
}

// Builds an empty store under the temporary name only; a store already at path stays as it is
// until the first Write puts the new one in its place. Closing before that removes the temporary
// file.
void CCardStore::Create(const std::string& path) {
    Close();
    m_path = path;
    // A store's name that is a symbolic link keeps it: the store goes where it leads.
    m_target = ResolvedTarget(path);
    const std::string temporary = m_target + ".new";
    // What a kill before the rename left.
    std::remove(temporary.c_str());
    if (sqlite3_open_v2(temporary.c_str(), &m_db,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_EXCLUSIVE,
                        nullptr) != SQLITE_OK) {
        const std::string reason = m_db ? sqlite3_errmsg(m_db) : "out of memory";
        Close();
        Fail("cannot be created: " + reason);
    }
    // From here on Close removes the temporary file, also when the steps below fail.
    m_fresh = true;
    Tune();
    try {
        // Pages of 16 KB rather than 4: a large store is written in a
        // quarter of the writes and loses less room at the pages' ends.
        Exec("PRAGMA page_size = 16384");
        // A file nobody opens until it is whole needs no journal, nor a
        // sync at every commit: PutInPlace syncs it once.
        Exec("PRAGMA journal_mode = OFF");
        // Without a journal a rollback cannot restore the file, which is why Write closes and
        // removes a fresh store after an error instead of using it further.
        Exec("PRAGMA synchronous = OFF");
        Exec("BEGIN");
        Exec(kSchema);
        Exec("COMMIT");
    } catch (const CCardStoreError& e) {
        Close();
        Fail(std::string("cannot be created: ") + e.what());
    }
}

// Runs once, after the first Write has committed. The order matters: close, sync the file, rename
// it, sync the folder. Renamed before its sync, the file could stand incomplete under the store's
// name after a power failure.
void CCardStore::PutInPlace() {
    const std::string temporary = m_target + ".new";
    sqlite3_close(m_db);
    m_db = nullptr;
    // m_fresh is still true in both uses, so Close also removes the temporary file before the
    // error is thrown.
    const auto failed = [&](const char* what, int error) {
        const std::string reason = what + std::string(": ") + SystemErrorText(error);
        Close();
        Fail("cannot be written: " + reason);
    };
    const int file = ::open(temporary.c_str(), O_RDONLY | O_CLOEXEC);
    if (file < 0 || ::fsync(file) != 0) {
        // Saved first, because closing the file may change errno.
        const int error = errno;
        if (file >= 0)
            ::close(file);
        failed("the new file cannot be synced", error);
    }
    ::close(file);
    if (std::rename(temporary.c_str(), m_target.c_str()) != 0)
        failed("the new file cannot be renamed", errno);
    // The temporary name is gone now, and a later Close must not try to remove it.
    m_fresh = false;
    const std::size_t slash = m_target.rfind('/');
    // "/home/a/b.cards" gives "/home/a/", and a bare "b.cards" gives ".". The folder is synced
    // because the rename is a change to the folder, not to the file.
    const std::string folderPath = slash == std::string::npos ? "." : m_target.substr(0, slash + 1);
    const int folder = ::open(folderPath.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) {
        // Some file systems cannot sync a folder; the rename has happened.
        ::fsync(folder);
        ::close(folder);
    }
    // The journal and sync settings made in Create ended with the closed connection; this one has
    // SQLite's defaults, so later writes to the store can be rolled back.
    if (sqlite3_open_v2(m_path.c_str(), &m_db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        const std::string reason = m_db ? sqlite3_errmsg(m_db) : "cannot be opened";
        Close();
        Fail("cannot be opened: " + reason);
    }
    Tune();
}

// A key without a row leaves its part of the mark as a new CDocumentMark has it.
CDocumentMark CCardStore::DocumentMark() {
    CDocumentMark mark;
    Statement rows(m_db, "SELECT key, value FROM meta WHERE key IN ('document', 'document_file')");
    while (rows.Step())
        (rows.Text(0) == "document" ? mark.digest : mark.file) = rows.Text(1);
    return mark;
}

// Takes the connection as a parameter so that CopyUnboundTo can read its copy with it. It does not
// set m_entriesRead, so Write can call it without its own list passing for complete.
std::vector<CCardEntry> CCardStore::ReadEntriesOf(sqlite3* db) const {
    std::vector<std::string> packs;
    {
        // The bytes are copied out, since the view ends with the next row. After that the threads
        // below work on the copies and do not touch the connection.
        Statement rows(db, "SELECT bytes FROM entry_pack ORDER BY id");
        while (rows.Step())
            packs.emplace_back(rows.Bytes(0));
    }
    // The packs are unpacked a few at once, each part's entries straight into
    // a list of their own, named by the part's first pack.
    std::vector<std::vector<CCardEntry>> parts(std::max<std::size_t>(packs.size(), 1));
    inparts::Run(
        packs.size(),
        [&](std::size_t begin, std::size_t end) {
            // Each part has its own list, so the threads share none, and taking the lists in the
            // order of their first packs gives the order of the ids again.
            std::vector<CCardEntry>& part = parts[begin];
            part.reserve((end - begin) * kPackEntries);
            std::string records;
            for (std::size_t p = begin; p < end; ++p) {
                if (!Decompress(packs[p], records))
                    Fail("holds an entry it cannot read");
                std::string_view rest(records);
                // A pack does not store how many entries it has: entries are taken until no bytes
                // are left, and a rest too short for one is an error.
                while (!rest.empty())
                    if (!TakeEntry(rest, part.emplace_back()))
                        Fail("holds an entry it cannot read");
            }
        },
        4, 16);
    std::vector<CCardEntry> entries;
    // The entries of a store of the schema before, one in a row each.
    Statement rows(db, "SELECT id, uid, has_card, saved, saved_rank, state, state_date,"
                       " merged_into, href, etag FROM entry ORDER BY id");
    while (rows.Step()) {
        CCardEntry& entry = entries.emplace_back();
        entry.id = rows.Int(0);
        entry.uid = rows.Text(1);
        entry.hasCard = rows.Int(2) != 0;
        const auto saved = CSavedFields::FromBytes(rows.Bytes(3));
        const std::int64_t state = rows.Int(5);
        // The same check as in TakeEntry, made before the cast.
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
    // Noted before the lists are joined. Each source is in order of ids by itself, so sorting is
    // needed only when both gave entries.
    const bool both = !entries.empty() && !packs.empty();
    // A store of one part, the usual, hands its list on as it is.
    if (entries.empty() && !parts.empty() && parts[0].size() == CountOf(parts)) {
        entries = std::move(parts[0]);
    } else {
        entries.reserve(entries.size() + CountOf(parts));
        for (std::vector<CCardEntry>& part : parts)
            std::move(part.begin(), part.end(), std::back_inserter(entries));
    }
    if (both)
        std::sort(entries.begin(), entries.end(),
                  [](const CCardEntry& a, const CCardEntry& b) { return a.id < b.id; });
    return entries;
}

// Fills in the entries without the text of their cards; ReadCard fetches that one by one. Setting
// m_entriesRead, after success only, tells Write that the caller knows every entry, so one missing
// from its list is removed.
std::vector<CCardEntry> CCardStore::ReadEntries() {
    try {
        std::vector<CCardEntry> entries = ReadEntriesOf(m_db);
        m_entriesRead = true;
        return entries;
    } catch (const CCardStoreError& e) {
        if (std::string_view(e.what()).starts_with("\""))
            throw;
        Fail(std::string("cannot be read: ") + e.what());
    }
}

// Keeps the last pack unpacked, so reading the cards of one pack in turn unpacks it once. The
// caller must hold m_unpackedMutex for as long as it uses the result, since the next call may
// replace it.
const std::string& CCardStore::Unpacked(std::int64_t pack) {
    if (m_unpackedId == pack)
        return m_unpacked;
    // The buffer is about to be overwritten. Were the old id kept, a failure below would leave
    // wrong bytes that pass for that pack; 0 is the id of none, as packs count from 1.
    m_unpackedId = 0;
    Statement row(m_db, "SELECT bytes FROM card_pack WHERE id = ?");
    row.Bind(1, pack);
    if (!row.Step())
        Fail("holds a card it cannot read");
    if (!Decompress(row.Bytes(0), m_unpacked))
        Fail("holds a card it cannot read");
    m_unpackedId = pack;
    return m_unpacked;
}

void CCardStore::ReadCard(CCardEntry& entry) {
    if (entry.pack != 0) {
        // Held until both texts are copied, because the views point into the shared buffer.
        const std::lock_guard lock(m_unpackedMutex);
        std::string_view card, exchanged;
        if (!InSlot(Unpacked(entry.pack), entry.slot, card, exchanged))
            Fail("holds a card it cannot read");
        entry.card.assign(card);
        entry.exchanged.assign(exchanged);
        entry.cardRead = true;
        return;
    }
    // A card of a store of the schema before, kept alone.
    Statement card(m_db, "SELECT text, exchanged FROM card WHERE id = ?");
    card.Bind(1, entry.id);
    if (card.Step()) {
        entry.card = card.Text(0);
        entry.exchanged = card.Text(1);
    }
    // Marked as read even without a row, leaving the entry's texts as they were. cardChanged is
    // not set here, so Write leaves the card in the place it has.
    entry.cardRead = true;
}

// Runs work so that either all of it is stored or nothing. Any exception rolls back, but only a
// CCardStoreError is given the path and the text in failing; others pass through as they are.
void CCardStore::InTransaction(const std::function<void()>& work, const std::string& failing) {
    try {
        // IMMEDIATE takes the write lock at the start, so waiting for another writer happens
        // before work has read anything, and what it reads cannot change before the commit.
        Exec("BEGIN IMMEDIATE");
        try {
            work();
            Exec("COMMIT");
        } catch (...) {
            // The result is ignored, since SQLite may already have rolled back by itself and the
            // first error is the one to report.
            sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
            throw;
        }
    } catch (const CCardStoreError& e) {
        Fail(failing + e.what());
    }
}

// Stores the whole list: dropped entries go, those with id 0 get one, and the entries themselves
// change only after everything has succeeded, so a failed write can be tried again. If ReadEntries
// or an earlier Write has run on this store, entries not in the list are removed; otherwise those
// found in the file are kept.
void CCardStore::Write(std::vector<CCardEntry>& entries, const std::function<CDocumentMark()>& mark,
                       const std::vector<std::size_t>& firstNew) {
    // The cards to write, a pack for every few in order, and the place each gets.
    std::vector<std::vector<std::size_t>> packs;
    std::size_t packBytes = 0;
    for (std::size_t e = 0; e < entries.size(); ++e) {
        const CCardEntry& entry = entries[e];
        // A card that was not read or not changed stays where it is, and its entry goes on naming
        // the old pack and slot.
        if (entry.dropped || !entry.hasCard || !entry.cardRead || !entry.cardChanged)
            continue;
        // The size is tested before a card is added, so a pack may pass the limit by its last
        // card, and a card larger than the limit still gets a place. With a limit of 100 bytes,
        // cards of 60, 60 and 10 make two packs: the first two together, then the third.
        if (packs.empty() || packs.back().size() == kPackCards || packBytes >= kPackBytes) {
            packs.emplace_back();
            packBytes = 0;
        }
        packs.back().push_back(e);
        packBytes += entry.card.size() + entry.exchanged.size();
    }
    // Each entry's id and card's place once written.
    std::vector<EntryRow> rows(entries.size());
    // Starts with the places the entries have now; new ids, packs and slots are put in rows only.
    for (std::size_t e = 0; e < entries.size(); ++e)
        rows[e] = {&entries[e], entries[e].id, entries[e].pack, entries[e].slot};
    {
        const std::lock_guard lock(m_unpackedMutex);
        // Ids of packs removed may be given again.
        m_unpackedId = 0;
    }
    try {
        InTransaction(
            [&] {
                std::int64_t nextPack = 1;
                {
                    Statement last(m_db, "SELECT coalesce(max(id), 0) FROM card_pack");
                    last.Step();
                    // New packs are numbered above the highest one stored: after 7 come 8 and 9,
                    // and in an empty table the first is 1. Old packs are not overwritten while
                    // entries may still name them.
                    nextPack = last.Int(0) + 1;
                }
                // The packs are made on other threads while the entries are gone through.
                std::future<std::vector<std::string>> packed =
                    std::async(std::launch::async, [&entries, &packs] {
                        // Only reads entries and packs, which must therefore stay unchanged until
                        // the result is fetched. Should something below throw first, the future's
                        // destructor waits for this task, so it cannot outlive the lists it refers
                        // to.
                        std::vector<std::string> bytes(packs.size());
                        inparts::Run(
                            packs.size(),
                            [&](std::size_t begin, std::size_t end) {
                                for (std::size_t p = begin; p < end; ++p)
                                    bytes[p] = Pack(entries, packs[p]);
                            },
                            8, 4);
                        return bytes;
                    });
                // Entries written by others since this store was opened stay.
                std::vector<CCardEntry> others;
                // A fresh store has nothing to bring over, and after ReadEntries the caller's list
                // is complete.
                if (!m_entriesRead && !m_fresh) {
                    std::set<std::int64_t> ids;
                    // Dropped entries are in this set too; without them they would come back as
                    // entries of others.
                    for (const CCardEntry& entry : entries)
                        ids.insert(entry.id);
                    for (CCardEntry& other : ReadEntriesOf(m_db))
                        if (!ids.contains(other.id))
                            others.push_back(std::move(other));
                }
                // Goes above every id in both lists, dropped ones included: with ids 3 and 9 the
                // next is 10. A new entry thus cannot take the id of one brought over from the
                // file.
                std::int64_t nextId = 1;
                for (const std::vector<CCardEntry>* list : {&entries, &others})
                    for (const CCardEntry& entry : *list)
                        nextId = std::max(nextId, entry.id + 1);
                // Added behind the caller's entries, so that rows[e] still belongs to entries[e].
                // others does not grow any more from here, which keeps the pointers good.
                for (const CCardEntry& other : others)
                    rows.push_back({&other, other.id, other.pack, other.slot});
                for (std::size_t p = 0; p < packs.size(); ++p)
                    for (std::size_t slot = 0; slot < packs[p].size(); ++slot) {
                        // The slot is the card's position in packs[p], the order in which Pack
                        // writes them.
                        EntryRow& row = rows[packs[p][slot]];
                        row.pack = nextPack + static_cast<std::int64_t>(p);
                        row.slot = static_cast<int>(slot);
                    }
                Statement removeCard(m_db, "DELETE FROM card WHERE id = ?");
                // Some pack lost a card: packs no entry names any longer are removed.
                bool released = false;
                for (std::size_t e = 0; e < entries.size(); ++e) {
                    const CCardEntry& entry = entries[e];
                    // A card leaves its place when its entry is dropped or when it was given a new
                    // pack above, as changed cards are.
                    const bool gone = entry.dropped || rows[e].pack != entry.pack;
                    if (gone && entry.id != 0 && entry.pack == 0) {
                        // Its card kept alone by a store of the schema before.
                        removeCard.Bind(1, entry.id);
                        removeCard.Run();
                    }
                    released = released || (gone && entry.pack != 0);
                }
                // The entries named here get the lowest new ids, in the order of firstNew, and so
                // come first among the new ones when the store is read. An index listed twice is
                // skipped the second time, as its id is no longer 0.
                for (const std::size_t e : firstNew)
                    if (!entries[e].dropped && rows[e].id == 0)
                        rows[e].id = nextId++;
                for (std::size_t e = 0; e < entries.size(); ++e)
                    if (!entries[e].dropped && rows[e].id == 0)
                        rows[e].id = nextId++;
                std::vector<EntryRow> kept;
                kept.reserve(rows.size());
                // Rows past the caller's list belong to others and have no entry there to ask, so
                // the index is tested first.
                for (std::size_t r = 0; r < rows.size(); ++r)
                    if (r >= entries.size() || !entries[r].dropped)
                        kept.push_back(rows[r]);
                // The entries may name packs that are inserted only below; both are in one
                // transaction, so no reader sees one without the other.
                PutEntries(m_db, kept, kPackEntries);
                // Waits for the packs, and throws here what making them threw, so the transaction
                // is rolled back.
                const std::vector<std::string> bytes = packed.get();
                Statement putPack(m_db, "INSERT INTO card_pack VALUES(?, ?)");
                for (std::size_t p = 0; p < bytes.size(); ++p) {
                    putPack.Bind(1, nextPack + static_cast<std::int64_t>(p));
                    putPack.BindBlobInPlace(2, bytes[p]);
                    putPack.Run();
                }
                if (released) {
                    // Built from kept, which includes the entries of others; otherwise their cards
                    // would be removed with the unused packs.
                    std::set<std::int64_t> named;
                    for (const EntryRow& row : kept)
                        named.insert(row.pack);
                    // Collected first and deleted afterwards, since deleting rows from a table
                    // while stepping through it may skip some or give them again.
                    std::vector<std::int64_t> unnamed;
                    Statement ids(m_db, "SELECT id FROM card_pack");
                    while (ids.Step())
                        if (!named.contains(ids.Int(0)))
                            unnamed.push_back(ids.Int(0));
                    Statement remove(m_db, "DELETE FROM card_pack WHERE id = ?");
                    for (const std::int64_t id : unnamed) {
                        remove.Bind(1, id);
                        remove.Run();
                    }
                }
                // Asked for only now, with the entries and cards in place, and stored in the same
                // transaction, so the mark and the entries it goes with cannot come apart.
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
    } catch (const CCardStoreError&) {
        // A store never put in place is no store.
        if (m_fresh)
            Close();
        throw;
    }
    // Comes after the commit, when the temporary file is whole. If it fails, the entries below
    // keep their dirty marks.
    if (m_fresh)
        PutInPlace();
    m_entriesRead = true;
    // rows may be longer than entries because of those brought over, so only the caller's part is
    // copied back.
    for (std::size_t e = 0; e < entries.size(); ++e) {
        CCardEntry& entry = entries[e];
        entry.dirty = false;
        entry.cardChanged = false;
        entry.id = rows[e].id;
        entry.pack = rows[e].pack;
        entry.slot = rows[e].slot;
    }
}

// Writes a copy without its tie to a server: no binding, no sync schedule and no href or etag. The
// open store is only read; the changes are made in the copy, over a connection of its own, before
// it is renamed to path.
void CCardStore::CopyUnboundTo(const std::string& path) {
    const std::string temporary = path + ".new";
    // VACUUM INTO refuses a target that already has content, such as one left by an interrupted
    // copy.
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
        // Closes the copy on every way out, errors included.
        const std::unique_ptr<sqlite3, int (*)(sqlite3*)> closing(db, sqlite3_close);
        const auto exec = [db](const char* sql) {
            char* error = nullptr;
            const int rc = sqlite3_exec(db, sql, nullptr, nullptr, &error);
            const std::string reason = error ? error : "";
            sqlite3_free(error);
            if (rc != SQLITE_OK)
                throw CCardStoreError(reason);
        };
        // The transaction begun here stays open until the COMMIT below, so the rows and the
        // entries change together. With synchronous at FULL that commit waits for the disk, ahead
        // of the rename.
        exec("PRAGMA synchronous = FULL; BEGIN; DELETE FROM binding;"
             " DELETE FROM meta WHERE key IN ('sync_on_open', 'sync_every_minutes')");
        try {
            // No card keeps its place on the server.
            std::vector<CCardEntry> entries = ReadEntriesOf(db);
            std::vector<EntryRow> rows;
            rows.reserve(entries.size());
            for (CCardEntry& entry : entries) {
                entry.href.clear();
                entry.etag.clear();
                // The cards stay where they are: pack and slot are passed on unchanged, and only
                // the packs of entries are written again.
                rows.push_back({&entry, entry.id, entry.pack, entry.slot});
            }
            PutEntries(db, rows, kPackEntries);
            exec("COMMIT");
        } catch (...) {
            sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
            throw;
        }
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
        // The values follow the order of CSyncBinding's fields and of the SELECT, so the three
        // must change together. Columns that are NULL, as after an upgrade, become empty strings.
        return CSyncBinding{rows.Text(0), rows.Text(1), rows.Text(2),
                            rows.Text(3), rows.Text(4), rows.Text(5)};
    } catch (const CCardStoreError& e) {
        Fail(e.what());
    }
}

void CCardStore::WriteBinding(const CSyncBinding& binding) {
    InTransaction(
        [&] {
            // Keeps the table at one row, the only one ReadBinding looks at. Since both steps are
            // in one transaction, a failed insert leaves the old binding in place.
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
        // Upgrades do not create this table, so an older store may lack it until WriteKeptBoth has
        // run; it then has no pairs.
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
            // The list is replaced as a whole. Rows are inserted in the order of pairs, which is
            // the order ReadKeptBoth gives back.
            Exec("CREATE TABLE IF NOT EXISTS kept_both(first TEXT NOT NULL, second TEXT NOT NULL);"
                 " DELETE FROM kept_both");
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
            // Text that is no number reads as 0, which switches sync_on_open off, and negative
            // minutes are raised to 0. A key without a row keeps the default of CSyncSchedule.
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
            // The keys are the table's primary key, so each insert replaces the value before it
            // and leaves the document's mark in the same table alone. Numbers are stored as text:
            // 30 minutes become "30".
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
