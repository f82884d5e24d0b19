#pragma once
// The SQLite database beside a document, NAME.pnx.cards: its entries, the
// digest of the document it was last written with, and the address book it
// syncs with. Failures throw CCardStoreError naming the file and the reason.
#include "CardEntry.h"

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

struct sqlite3;

class CCardStoreError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Which document content a store was written with: the digest of its bytes,
// and the file's identity then (device, inode, size, modification and change
// times), which spares hashing an unchanged file again.
struct CDocumentMark {
    std::string digest;
    std::string file;
};

// The address book a document syncs with, and where the last sync left off.
struct CSyncBinding {
    std::string url;
    std::string user;
    std::string token;
    // The book's CTag when the last sync left both sides the same, and the
    // digest of the document then; empty otherwise.
    std::string ctag;
    std::string syncedDocument;
    // The SHA-256 (hex) of a certificate the user trusts for this server though it does not verify.
    std::string certificate;
};

// When the window syncs the document of its own accord: as it is opened,
// and every so many minutes while it is open (0: never).
struct CSyncSchedule {
    bool onOpen = false;
    int everyMinutes = 0;
    bool operator==(const CSyncSchedule&) const = default;
};

class CCardStore {
public:
    // 2: the sync binding's CTag, synced document and pinned certificate, and
    // the pairs a sync kept both of (kept_both); a store of 1 gains the columns
    // when opened, the table when pairs are first written.
    // 3: cards kept compressed in packs of several (card_pack), and the
    // entries too (entry_pack), each naming its card's pack and slot; a store
    // of 2 gains the tables when opened, keeps its cards in the card table
    // until they change and moves its entries into packs at its next write.
    static constexpr int kSchemaVersion = 3;
    // A pack holds this many cards at most, and is closed once its cards
    // reach kPackBytes: reading one card unpacks its pack.
    static constexpr std::size_t kPackCards = 64;
    static constexpr std::size_t kPackBytes = 256 * 1024;
    // A pack of entries holds this many; every write packs all entries anew.
    static constexpr std::size_t kPackEntries = 512;

    static std::string PathFor(const std::string& documentPath);

    CCardStore();
    ~CCardStore();
    CCardStore(const CCardStore&) = delete;
    CCardStore& operator=(const CCardStore&) = delete;

    // Opens an existing store and checks that it is one of ours, of a schema
    // this program knows, and readable; changes nothing in it but bringing an
    // older schema up to date. False when there is no file at path.
    bool Open(const std::string& path);
    // Creates a store for path, which must not exist yet. It is written
    // under a temporary name, without a journal, and takes its place at the
    // end of the first Write: synced once and renamed, so that a kill
    // before leaves no store at all.
    void Create(const std::string& path);
    bool IsOpen() const { return m_db != nullptr; }
    const std::string& Path() const { return m_path; }

    CDocumentMark DocumentMark();
    // Every entry, without its card.
    std::vector<CCardEntry> ReadEntries();
    // The entry's card and exchanged fields.
    void ReadCard(CCardEntry& entry);

    // In one transaction: the entries written (new ones get their id, those
    // named in firstNew first and in its order), the dropped ones removed,
    // and the document's mark, asked for last.
    void Write(std::vector<CCardEntry>& entries, const std::function<CDocumentMark()>& mark,
               const std::vector<std::size_t>& firstNew = {});

    // A copy of the store at path, bound to no address book: the binding, its
    // schedule and each card's place on the server are left out. The copy is made under a
    // temporary name and renamed over path.
    void CopyUnboundTo(const std::string& path);

    // The address book the store is bound to, if any; a binding replaces the one before.
    std::optional<CSyncBinding> ReadBinding();
    void WriteBinding(const CSyncBinding& binding);
    // The window's schedule for the binding; none until one is written.
    CSyncSchedule ReadSchedule();
    void WriteSchedule(const CSyncSchedule& schedule);

    // The pairs of entries, by UID, that a sync kept both of in a conflict:
    // the server's version and this side's. Written as a whole.
    using UidPairs = std::vector<std::pair<std::string, std::string>>;
    UidPairs ReadKeptBoth();
    void WriteKeptBoth(const UidPairs& pairs);

private:
    [[noreturn]] void Fail(const std::string& what) const;
    void Exec(const char* sql);
    // Runs work in one transaction: committed whole, or rolled back and
    // failed with failing and the reason.
    void InTransaction(const std::function<void()>& work, const std::string& failing);
    void Tune();
    void Close();
    void Upgrade(std::int64_t schema);
    // Every entry db holds, in the order of their ids.
    std::vector<CCardEntry> ReadEntriesOf(sqlite3* db) const;
    // The fresh store's file synced, renamed to m_path and opened there.
    void PutInPlace();
    // The cards of a pack as written, each the card's text and its exchanged fields.
    const std::string& Unpacked(std::int64_t pack);

    sqlite3* m_db = nullptr;
    std::string m_path;
    // Created and not yet in place: the file is the temporary name of
    // m_target, the file m_path names (symbolic links followed).
    bool m_fresh = false;
    std::string m_target;
    // The entries were read or written through this store: a write then
    // holds all of them.
    bool m_entriesRead = false;
    // The pack read last, unpacked, for reads of cards one after another.
    std::mutex m_unpackedMutex;
    std::int64_t m_unpackedId = 0;
    std::string m_unpacked;
};
