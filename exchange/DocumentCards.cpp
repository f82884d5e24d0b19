/*
 * Ties the persons of an open document to entries holding a UID, an optional card and the fields
 * last saved, and keeps those entries in a store whose path derives from the document's. m_entries
 * owns the entries and m_links maps a person's address to an index in it, so whatever moves
 * entries must also correct the links. AfterOpen reads the store and matches persons to entries by
 * their saved fields, since addresses do not outlast a session. Taking, merging and pairing then
 * work in memory, and AfterSave and AfterExport bring the result to disk through Write. The
 * document's file must be on disk before AfterSave, as its digest and identity go into the store.
 */
#include "DocumentCards.h"

#include "CardMatcher.h"
#include "CardUnion.h"
#include "InParts.h"
#include "RandomUid.h"
#include "SafeFile.h"
#include "Sha256.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>

#include <future>
#include <optional>
#include <stdexcept>
#include <sys/stat.h>

// A day set here replaces the clock for all instances; while it is empty, Today asks the system.
std::string CDocumentCards::s_today;

namespace {

// The parts a large document's entries are worked on in at once.
constexpr std::size_t kParts = 8;

// The order is that of the document's list, and keys made from the result are matched to persons
// by index. The pointers are borrowed from the document.
std::vector<const CPerson*> PersonsOf(const CQorDoc& doc) {
    std::vector<const CPerson*> persons;
    persons.reserve(doc.m_personList.GetCount());
    for (const CPerson* person : doc.m_personList)
        persons.push_back(person);
    return persons;
}

// The file's device, inode, size, modification and change time; the change
// time is the system's own, so a file rewritten or put back from a copy with
// its old modification time differs. Empty when there is no such file.
std::string IdentityOf(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        return {};
    std::string identity;
    // The colon after each number keeps neighbours apart: 1 and 23 give "1:23:", while 12 and 3
    // give "12:3:".
    for (const auto part :
         {std::uint64_t(st.st_dev), std::uint64_t(st.st_ino), std::uint64_t(st.st_size),
          std::uint64_t(st.st_mtim.tv_sec), std::uint64_t(st.st_mtim.tv_nsec),
          std::uint64_t(st.st_ctim.tv_sec), std::uint64_t(st.st_ctim.tv_nsec)})
        identity += std::to_string(part) + ':';
    return identity;
}

// Whether the document's last change came strictly before the store's last
// write. File times have the kernel's coarse resolution: a document changed
// again in the same tick as it was saved would keep its identity, so one
// saved in the tick the store was written in is hashed at open.
bool ChangedBeforeStoreWritten(const std::string& documentPath, const std::string& storePath) {
    struct stat document {};
    struct stat store {};
    if (::stat(documentPath.c_str(), &document) != 0 || ::stat(storePath.c_str(), &store) != 0)
        return false;
    const auto before = [](const timespec& a, const timespec& b) {
        // Equal times do not count as before, so a tie leads to hashing: 10 s 5 ns is before 10 s
        // 6 ns, but not before 10 s 5 ns.
        return a.tv_sec < b.tv_sec || (a.tv_sec == b.tv_sec && a.tv_nsec < b.tv_nsec);
    };
    return before(document.st_ctim, store.st_mtim);
}

// The digest of the document's file; empty when it cannot be read, which no
// store's digest equals.
std::string DigestOfFile(const std::string& path) {
    try {
        return CSha256::HexOf(ReadWholeFile(path));
    } catch (const std::exception&) {
        return {};
    }
}

// Taken before the bytes are read: a change meanwhile makes the next open hash again.
CDocumentMark MarkOfFile(const std::string& path) {
    CDocumentMark mark;
    mark.file = IdentityOf(path);
    mark.digest = DigestOfFile(path);
    return mark;
}

// Where a person's fields go as the .PNX stores them: one archive for all,
// since an archive's buffer is large.
class CStringSink : public COutputSink {
public:
    void Write(const char* data, std::size_t size) override { m_target->append(data, size); }
    std::string* m_target = nullptr;
};

std::string Exchanged(const CPerson& person) {
    // One pair for each thread, because Take serializes persons in several threads at once. The
    // sink is made before the archive that refers to it, and is therefore destroyed after it.
    static thread_local CStringSink sink;
    static thread_local CArchive ar(sink);
    std::string bytes;
    sink.m_target = &bytes;
    const_cast<CPerson&>(person).Serialize(ar);
    // What the archive still buffers must reach bytes now; left there, it would go to the target
    // of the next call.
    ar.Flush();
    return bytes;
}

// Days since 1970-01-01 of an ISO 8601 day, or nothing.
std::optional<int> DayNumber(const std::string& isoDay) {
    // For example "1970-01-02" gives 1. Text after the third number is ignored, and a day the
    // calendar lacks, such as 2023-02-30, is turned away by ok().
    int year = 0;
    unsigned month = 0, day = 0;
    if (std::sscanf(isoDay.c_str(), "%4d-%2u-%2u", &year, &month, &day) != 3)
        return std::nullopt;
    const std::chrono::year_month_day date{std::chrono::year(year), std::chrono::month(month),
                                           std::chrono::day(day)};
    if (!date.ok())
        return std::nullopt;
    return std::chrono::sys_days(date).time_since_epoch().count();
}

// Strictly more than days: with 30, a day 30 days back is not older and one 31 days back is. A day
// that cannot be read, an empty one included, never counts as old, so an entry without a date does
// not expire.
bool OlderThan(const std::string& isoDay, const std::string& today, int days) {
    const std::optional<int> then = DayNumber(isoDay);
    const std::optional<int> now = DayNumber(today);
    return then && now && *now - *then > days;
}

} // namespace

CDocumentCards::CDocumentCards() = default;
CDocumentCards::~CDocumentCards() {
    // A large import's entries hold many strings: they are freed in parts at
    // once, or here when no thread can be had.
    try {
        // Assigning an empty entry releases the strings of the old one. An exception must not
        // leave a destructor, so a failure to start threads ends here and the vector frees what is
        // left.
        inparts::Run(
            m_entries.size(),
            [this](std::size_t begin, std::size_t end) {
                for (std::size_t i = begin; i < end; ++i)
                    m_entries[i] = CCardEntry();
            },
            kParts);
    } catch (const std::exception&) {
    }
}

void CDocumentCards::SetToday(const std::string& isoDay) {
    s_today = isoDay;
}

// The local calendar day, not the UTC one, in the form DayNumber reads. Its ten characters and the
// terminator fit the buffer.
std::string CDocumentCards::Today() {
    if (!s_today.empty())
        return s_today;
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char day[16];
    std::strftime(day, sizeof day, "%Y-%m-%d", &local);
    return day;
}

void CDocumentCards::Reset() {
    // Letting go of a future from std::async waits for its task, so this can block until a running
    // read is done. AfterOpen moves the future out first to keep its result.
    m_ahead = {};
    m_documentPath.clear();
    m_sameDocument = true;
    m_store.reset();
    m_unusable = false;
    m_entries.clear();
    m_links.clear();
    m_keptBoth.clear();
    m_keptBothChanged = false;
}

// Follows m_documentPath, so that must be set before the store is looked for, opened or created.
std::string CDocumentCards::StorePath() const {
    return CCardStore::PathFor(m_documentPath);
}

bool CDocumentCards::HasStore() const {
    return m_store != nullptr;
}

std::string CDocumentCards::FailureText(const std::string& reason) const {
    return "The kept cards of this document cannot be used: " + reason +
           ". The document opens without them; the file is left as it is.";
}

// Touches no member, so it can run in a thread of its own while the object is used. There are
// three outcomes: no store file leaves both store and problem empty, a store error sets problem,
// and success hands over the open store.
CDocumentCards::Contents CDocumentCards::Read(const std::string& storePath) {
    Contents contents;
    try {
        auto store = std::make_unique<CCardStore>();
        if (!store->Open(storePath))
            return contents;
        contents.mark = store->DocumentMark();
        contents.entries = store->ReadEntries();
        contents.keptBoth = store->ReadKeptBoth();
        // Handed over last: when one of the reads above throws, contents.store stays null and the
        // half-read entries are cleared below.
        contents.store = std::move(store);
    } catch (const CCardStoreError& e) {
        contents.entries.clear();
        contents.problem = e.what();
    }
    return contents;
}

// Starts reading the store before the document itself is open. AfterOpen uses the result only when
// it is called with the same path. A read begun earlier is waited for when its future is replaced.
void CDocumentCards::ReadAhead(const std::string& path) {
    m_aheadPath = path;
    m_ahead = std::async(std::launch::async, Read, CCardStore::PathFor(path));
}

// Does not interrupt the read: it waits for its end and throws the result away.
void CDocumentCards::CancelReadAhead() {
    m_ahead = {};
}

// Returns a text for the user when the store cannot be used, else an empty string. The persons'
// addresses become keys of m_links, so the persons must stay where they are while they are linked.
std::string CDocumentCards::AfterOpen(const CQorDoc& doc, const std::string& path) {
    // Taken out before Reset, which would discard it. A read ahead for another path is not used,
    // but is still waited for when this future goes out of scope.
    std::future<Contents> ahead = std::move(m_ahead);
    const bool readAhead = ahead.valid() && m_aheadPath == path;
    Reset();
    m_documentPath = path;
    // A document without a store is left as it is, at no cost.
    struct stat store {};
    if (::stat(StorePath().c_str(), &store) != 0)
        return {};
    // The persons' keys are taken while the store is read.
    const std::vector<const CPerson*> persons = PersonsOf(doc);
    std::vector<CCardMatcher::Key> keys;
    // Declared after persons, so an early return destroys it first and thereby waits for the
    // thread that still reads persons.
    std::future<std::vector<CCardMatcher::Key>> personKeys;
    // With a read ahead the store is already being read in another thread, and the keys are made
    // in this one. Otherwise the keys go to another thread and the store is read here.
    if (readAhead)
        keys = CCardMatcher::KeysOf(persons);
    else
        personKeys =
            std::async(std::launch::async, [&persons] { return CCardMatcher::KeysOf(persons); });
    Contents contents = readAhead ? ahead.get() : Read(StorePath());
    if (!contents.problem.empty()) {
        // From now on AfterSave to this path and AfterExport leave the store file alone; saving
        // under another path lifts this.
        m_unusable = true;
        return FailureText(contents.problem);
    }
    if (!contents.store)
        return {};
    const CDocumentMark& mark = contents.mark;
    // The document's digest, unless its file is the one the store was
    // written with.
    std::future<std::string> digest;
    // Hashed in another thread while the live and orphaned entries are matched, which does not
    // depend on the answer.
    if (mark.file.empty() || mark.file != IdentityOf(path) ||
        !ChangedBeforeStoreWritten(path, StorePath()))
        digest = std::async(std::launch::async, DigestOfFile, path);
    m_entries = std::move(contents.entries);
    if (personKeys.valid())
        keys = personKeys.get();
    std::vector<bool> matched(m_entries.size(), false);
    MatchAmong(persons, keys, {CardState::Live, CardState::Orphaned}, matched);
    // No future means that the file's identity already proved it the same. A store without a
    // digest counts as written with another document.
    const bool sameDocument =
        !mark.digest.empty() && (!digest.valid() || mark.digest == digest.get());
    // A store written with another document than this one cannot tell a
    // deleted person from one that was never here; it offers every entry.
    if (!sameDocument)
        MatchAmong(persons, keys, {CardState::Deleted}, matched);
    MarkUnmatched(matched, sameDocument);
    m_sameDocument = sameDocument;
    m_keptBoth = std::move(contents.keptBoth);
    m_store = std::move(contents.store);
    return {};
}

// Links persons that have no entry yet to entries in one of the given states that no person has
// taken. It may be called again with other states: persons linked earlier and entries marked in
// matched then stay out.
void CDocumentCards::MatchAmong(const std::vector<const CPerson*>& persons,
                                const std::vector<CCardMatcher::Key>& keys,
                                std::initializer_list<CardState> states,
                                std::vector<bool>& matched) {
    std::vector<std::size_t> pool;
    std::vector<CCardMatcher::Key> entryKeys;
    std::vector<bool> live;
    pool.reserve(m_entries.size());
    entryKeys.reserve(m_entries.size());
    // pool, entryKeys and live run in parallel: position n in each is the entry
    // m_entries[pool[n]].
    for (std::size_t i = 0; i < m_entries.size(); ++i)
        if (!matched[i] &&
            std::find(states.begin(), states.end(), m_entries[i].state) != states.end()) {
            pool.push_back(i);
            entryKeys.push_back({m_entries[i].saved, m_entries[i].savedRank});
            live.push_back(m_entries[i].state == CardState::Live);
        }
    // Before the first match no person is linked: all take part, as they are.
    std::vector<CCardMatcher::Key> unlinkedKeys;
    std::vector<std::size_t> unlinked;
    if (!m_links.empty())
        for (std::size_t p = 0; p < persons.size(); ++p)
            if (!m_links.contains(persons[p])) {
                unlinked.push_back(p);
                unlinkedKeys.push_back(keys[p]);
            }
    const std::vector<CCardMatcher::Key>& personKeys = m_links.empty() ? keys : unlinkedKeys;
    if (pool.empty() || personKeys.empty())
        return;
    // Holds for each person key the position of its entry in the pool, or a negative number for
    // none. With person 0 linked before, unlinked is {1, 2}; if pool is {3, 5} and match[0] is 1,
    // persons[1] is linked to entry 5.
    const std::vector<int> match = CCardMatcher::Match(personKeys, entryKeys);
    m_links.reserve(m_links.size() + personKeys.size());
    for (std::size_t k = 0; k < personKeys.size(); ++k) {
        if (match[k] < 0)
            continue;
        const auto inPool = static_cast<std::size_t>(match[k]);
        const std::size_t e = pool[inPool];
        matched[e] = true;
        m_links.emplace(persons[unlinked.empty() ? k : unlinked[k]], e);
        // A deleted or orphaned entry whose person is found again comes back to life, loses its
        // date and is marked for the next write.
        if (!live[inPool]) {
            CCardEntry& entry = m_entries[e];
            entry.state = CardState::Live;
            entry.stateDate.clear();
            entry.dirty = true;
        }
    }
}

// Settles the entries no person was found for. In the same document a live one must have lost its
// person and is deleted as of today; with another document that cannot be known, so it is
// orphaned, without a date, and does not expire.
void CDocumentCards::MarkUnmatched(const std::vector<bool>& matched, bool sameDocument) {
    const std::string today = Today();
    for (std::size_t e = 0; e < m_entries.size(); ++e) {
        CCardEntry& entry = m_entries[e];
        if (entry.state == CardState::Live && !matched[e]) {
            entry.state = sameDocument ? CardState::Deleted : CardState::Orphaned;
            entry.stateDate = sameDocument ? today : std::string();
            entry.dirty = true;
        }
        // Only flagged here: the entry keeps its index until Compact, after the next successful
        // write, takes it out.
        if ((entry.state == CardState::Deleted || entry.state == CardState::Merged) &&
            OlderThan(entry.stateDate, today, kKeepDays))
            entry.dropped = true;
    }
}

std::string CDocumentCards::AfterSave(const CQorDoc& doc, const std::string& path) {
    if (path == m_documentPath && m_unusable)
        return {};
    try {
        if (path != m_documentPath) {
            const std::string target = CCardStore::PathFor(path);
            if (m_store) {
                // Saving under another path gives the new document a store of its own. The entries
                // in memory follow the new path and let go of their place on the server.
                m_store->CopyUnboundTo(target);
                for (CCardEntry& entry : m_entries) {
                    entry.href.clear();
                    entry.etag.clear();
                }
            } else if (!m_entries.empty()) {
                // The cards of the file this one replaces belong to nobody now.
                std::remove(target.c_str());
            }
            // Set once the old store has been copied, since StorePath and Write go by it from here
            // on.
            m_documentPath = path;
            m_unusable = false;
            if (m_store) {
                // The store object still belongs to the old path; it is replaced by one opened on
                // the copy, so later writes go there.
                m_store = std::make_unique<CCardStore>();
                m_store->Open(target);
            }
        }
        // A document that never had a card or a UID gets no store file.
        if (!m_store && m_entries.empty())
            return {};
        // The file is hashed while Write compares the persons. A future gives its value once, so
        // the store may ask for the mark only once in a write.
        std::future<CDocumentMark> mark = std::async(std::launch::async, MarkOfFile, path);
        Write(&doc, [&mark] { return mark.get(); });
    } catch (const CCardStoreError& e) {
        return std::string("The document was saved, but its kept cards were not: ") + e.what() +
               ".";
    }
    return {};
}

// Gives a person without an entry one that holds a UID but no card, so that the same UID is used
// from then on. The UID is returned by value because a later growth of m_entries would move it.
std::string CDocumentCards::UidFor(const CPerson& person) {
    const auto found = m_links.find(&person);
    if (found != m_links.end())
        return m_entries[found->second].uid;
    CCardEntry entry;
    entry.uid = RandomUid();
    entry.saved = CSavedFields::Of(person);
    m_entries.push_back(std::move(entry));
    m_links.emplace(&person, m_entries.size() - 1);
    return m_entries.back().uid;
}

std::string CDocumentCards::AfterExport(const CQorDoc& doc, const std::string& path) {
    if (path.empty() || m_unusable)
        return {};
    // An id of 0 marks an entry the store has not numbered yet. Without one, the UIDs of this
    // export are already kept and nothing is written.
    const bool anyNew = std::any_of(m_entries.begin(), m_entries.end(),
                                    [](const CCardEntry& entry) { return entry.id == 0; });
    if (!anyNew)
        return {};
    try {
        // In this case m_store may still be null: the mark is asked for inside Write, after it has
        // opened or created the store.
        if (doc.IsModified()) {
            // The file holds other fields than the persons: only the new UIDs
            // go in, with the store's digest left as it was.
            Write(nullptr, [this] { return m_store->DocumentMark(); });
        } else {
            Write(&doc, [&path] { return MarkOfFile(path); });
        }
    } catch (const CCardStoreError& e) {
        return std::string("The UIDs given in this export cannot be kept: ") + e.what() +
               ". They will differ the next time.";
    }
    return {};
}

// With a document, the entries are first brought in line with its persons; with null, saved fields
// and states stay as they are. Throws CCardStoreError when the store cannot be written, and
// AfterSave and AfterExport turn that into text.
void CDocumentCards::Write(const CQorDoc* doc, const std::function<CDocumentMark()>& mark) {
    // The entries of persons written for the first time, in the persons'
    // order: the store numbers them so, the order an open finds them in.
    std::vector<std::size_t> firstWritten;
    if (doc) {
        const std::vector<const CPerson*> persons = PersonsOf(*doc);
        const std::vector<CCardMatcher::Key> keys = CCardMatcher::KeysOf(persons);
        std::vector<bool> linked(m_entries.size(), false);
        for (std::size_t p = 0; p < persons.size(); ++p) {
            const auto found = m_links.find(persons[p]);
            if (found == m_links.end())
                continue;
            CCardEntry& entry = m_entries[found->second];
            linked[found->second] = true;
            if (entry.id == 0)
                firstWritten.push_back(found->second);
            // The saved fields and rank must be those of the document just written, as the next
            // open matches persons by them.
            if (entry.saved != keys[p].saved || entry.savedRank != keys[p].rank ||
                entry.state != CardState::Live) {
                entry.saved = keys[p].saved;
                entry.savedRank = keys[p].rank;
                entry.state = CardState::Live;
                entry.stateDate.clear();
                entry.dirty = true;
            }
        }
        // Linked when the document was opened or since, and gone from it now.
        for (std::size_t e = 0; e < m_entries.size(); ++e) {
            CCardEntry& entry = m_entries[e];
            // Forget removes only the link; it is here that such an entry becomes deleted.
            if (entry.state == CardState::Live && !linked[e]) {
                entry.state = CardState::Deleted;
                entry.stateDate = Today();
                entry.dirty = true;
            }
        }
    }
    if (!m_store) {
        auto store = std::make_unique<CCardStore>();
        // Open returns false when there is no store file yet.
        if (!store->Open(StorePath()))
            store->Create(StorePath());
        m_store = std::move(store);
    }
    try {
        m_store->Write(m_entries, mark, firstWritten);
    } catch (const CCardStoreError&) {
        // A new store is there only once its first write has put it in place.
        if (!m_store->IsOpen())
            m_store.reset();
        throw;
    }
    ForgetPairsNoLongerHere();
    if (m_keptBothChanged)
        m_store->WriteKeptBoth(m_keptBoth);
    // Reached only when the changed pairs were stored: an exception above leaves the flag set, and
    // the next write tries again.
    m_keptBothChanged = false;
    // Last, since it shifts the indices firstWritten holds. After a failed write the dropped
    // entries are still in place.
    Compact();
}

// A pair stays only while both of its UIDs belong to a live entry. When one of two persons was
// merged away or deleted, the pair goes.
void CDocumentCards::ForgetPairsNoLongerHere() {
    if (m_keptBoth.empty())
        return;
    std::unordered_map<std::string, bool> live;
    for (const CCardEntry& entry : m_entries) {
        bool& isLive = live[entry.uid];
        // Several entries may share a UID; one live among them is enough.
        isLive = isLive || (!entry.dropped && entry.state == CardState::Live);
    }
    const auto gone = std::remove_if(m_keptBoth.begin(), m_keptBoth.end(), [&](const auto& pair) {
        return !live[pair.first] || !live[pair.second];
    });
    if (gone != m_keptBoth.end()) {
        m_keptBoth.erase(gone, m_keptBoth.end());
        m_keptBothChanged = true;
    }
}

// Closes the gaps of dropped entries, keeping the order. With entry 1 of four dropped, moved is
// {0, 1, 1, 2}: entry 3 goes to place 2 and its link follows. A dropped entry must not be linked,
// as its link would end up at its successor. Indices handed out earlier no longer hold afterwards.
void CDocumentCards::Compact() {
    std::vector<std::size_t> moved(m_entries.size());
    std::size_t kept = 0;
    for (std::size_t e = 0; e < m_entries.size(); ++e) {
        moved[e] = kept;
        if (!m_entries[e].dropped) {
            // An entry that stays in place is not moved onto itself, which could empty its
            // strings.
            if (kept != e)
                m_entries[kept] = std::move(m_entries[e]);
            ++kept;
        }
    }
    if (kept == m_entries.size())
        return;
    m_entries.resize(kept);
    for (auto& link : m_links)
        link.second = moved[link.second];
}

void CDocumentCards::Reserve(std::size_t more) {
    // Room grows by half at least, so that many small takes stay linear.
    const std::size_t wanted = m_entries.size() + more;
    // With 100 entries in a capacity of 100, room for one more becomes room for 150.
    if (wanted > m_entries.capacity())
        m_entries.reserve(std::max(wanted, m_entries.capacity() * 3 / 2));
    if (static_cast<float>(m_links.size() + more) >
        static_cast<float>(m_links.bucket_count()) * m_links.max_load_factor())
        m_links.reserve(std::max(m_links.size() + more, m_links.size() * 3 / 2));
}

// Changes no member, so that Take can run it in several threads. The card counts as read because
// it is in memory and must not be fetched from the store; the rank is left for Write to fill in.
CCardEntry CDocumentCards::EntryFor(const CPerson& person, std::string uid, std::string card) {
    CCardEntry entry;
    entry.uid = uid.empty() ? RandomUid() : std::move(uid);
    entry.card = std::move(card);
    entry.hasCard = true;
    entry.cardRead = true;
    entry.cardChanged = true;
    entry.exchanged = Exchanged(person);
    entry.saved = CSavedFields::Of(person);
    return entry;
}

void CDocumentCards::Take(const CPerson& person, std::string uid, std::string card) {
    std::vector<Taken> cards;
    cards.push_back({&person, std::move(uid), std::move(card)});
    Take(std::move(cards));
}

void CDocumentCards::Take(std::vector<Taken> cards) {
    // Each card's place: its person's entry, replaced, or a new one.
    Reserve(cards.size());
    // Links and entries grow here, in one thread; the parts below then write only to places that
    // already exist. Each person may be given only once, as two cards for one place could be
    // written at the same time.
    std::vector<std::size_t> places(cards.size());
    for (std::size_t i = 0; i < cards.size(); ++i) {
        // The size before the addition is the index the new entry gets.
        const auto [link, isNew] = m_links.try_emplace(cards[i].person, m_entries.size());
        if (isNew)
            m_entries.emplace_back();
        places[i] = link->second;
    }
    inparts::Run(
        cards.size(),
        [this, &cards, &places](std::size_t begin, std::size_t end) {
            for (std::size_t i = begin; i < end; ++i) {
                CCardEntry entry =
                    EntryFor(*cards[i].person, std::move(cards[i].uid), std::move(cards[i].card));
                // A card taken again keeps the place on the server of the one before.
                CCardEntry& old = m_entries[places[i]];
                // Keeping the id makes a replaced card the same entry to the store rather than a
                // new one.
                entry.id = old.id;
                entry.pack = old.pack;
                entry.slot = old.slot;
                entry.href = std::move(old.href);
                entry.etag = std::move(old.etag);
                old = std::move(entry);
            }
        },
        kParts);
}

// A group is kept as the entry of a person with nothing but a name. It has no link, and its state
// keeps it out of the matching and out of UnlinkedEntries. A group with a known UID replaces its
// entry; otherwise one is added.
void CDocumentCards::TakeGroup(std::string uid, const CString& group, std::string card) {
    CPerson named;
    named.m_strName = group;
    CCardEntry entry = EntryFor(named, std::move(uid), std::move(card));
    entry.state = CardState::Group;
    for (CCardEntry& old : m_entries)
        if (old.state == CardState::Group && old.uid == entry.uid && !old.dropped) {
            entry.id = old.id;
            entry.pack = old.pack;
            entry.slot = old.slot;
            old = std::move(entry);
            return;
        }
    m_entries.push_back(std::move(entry));
}

std::vector<std::pair<CString, std::string>> CDocumentCards::GroupCards() {
    std::vector<std::pair<CString, std::string>> groups;
    for (CCardEntry& entry : m_entries) {
        if (entry.state != CardState::Group || entry.dropped || !entry.hasCard)
            continue;
        if (!entry.cardRead && m_store)
            m_store->ReadCard(entry);
        // The group's name is read back from the fields TakeGroup serialized.
        groups.emplace_back(FieldsOf(entry.exchanged).m_strName, entry.card);
    }
    return groups;
}

// The entry stays until the next write with the document marks it deleted. Links go by address, so
// one left behind would be taken for that of a new person at the same address.
void CDocumentCards::Forget(const CPerson& person) {
    m_links.erase(&person);
}

// The first of the cluster is the person that remains. The entries of the others are marked as
// merged into its entry, and their cards are united into its card.
void CDocumentCards::Merge(const std::vector<CPerson*>& cluster) {
    if (cluster.empty())
        return;
    const std::vector<const CPerson*> merged(cluster.begin(), cluster.end());
    // Must come before links are erased, since ForgetPairs finds the persons' UIDs through them.
    ForgetPairs(merged, merged);
    auto kept = m_links.find(cluster.front());
    std::vector<std::string> others;
    for (std::size_t i = 1; i < cluster.size(); ++i) {
        const auto found = m_links.find(cluster[i]);
        if (found == m_links.end())
            continue;
        const std::size_t e = found->second;
        m_links.erase(found);
        // If A has no entry while B and C have one, A takes over B's, which stays live, and C's is
        // marked as merged into B's UID.
        if (kept == m_links.end()) {
            // The merged person carries on the card of the first that had one.
            kept = m_links.emplace(cluster.front(), e).first;
            continue;
        }
        CCardEntry& entry = m_entries[e];
        if (entry.hasCard)
            others.push_back(CardOf(entry));
        entry.state = CardState::Merged;
        entry.stateDate = Today();
        entry.mergedInto = m_entries[kept->second].uid;
        entry.dirty = true;
    }
    if (kept == m_links.end() || others.empty())
        return;
    CCardEntry& into = m_entries[kept->second];
    std::string card = cardunion::Union(into.hasCard ? CardOf(into) : std::string(), others);
    // A union that adds nothing leaves the entry unmarked, so the card is not written again.
    if (into.hasCard && card == into.card)
        return;
    into.card = std::move(card);
    into.hasCard = true;
    into.cardRead = true;
    into.cardChanged = true;
    into.dirty = true;
}

// Pairs are kept by UID, which outlasts the persons' addresses; a person without an entry is given
// one for it. The pair is stored with the next write.
void CDocumentCards::KeepBoth(const CPerson& theirs, const CPerson& mine) {
    m_keptBoth.emplace_back(UidFor(theirs), UidFor(mine));
    m_keptBothChanged = true;
}

std::vector<std::pair<const CPerson*, const CPerson*>> CDocumentCards::KeptBoth() const {
    std::unordered_map<std::string, const CPerson*> byUid;
    for (const auto& [person, entry] : m_links)
        byUid.emplace(m_entries[entry].uid, person);
    std::vector<std::pair<const CPerson*, const CPerson*>> pairs;
    for (const auto& [first, second] : m_keptBoth) {
        const auto a = byUid.find(first);
        const auto b = byUid.find(second);
        // Left out are pairs of which a UID has no linked person, or whose UIDs both lead to the
        // same person.
        if (a != byUid.end() && b != byUid.end() && a->second != b->second)
            pairs.emplace_back(a->second, b->second);
    }
    return pairs;
}

// Removes the pairs with one person in some and the other in others, in either order, and tells
// whether there were any. With some {A} and others {B, C}, the pair (B, A) goes and (B, C) stays.
bool CDocumentCards::ForgetPairs(const std::vector<const CPerson*>& some,
                                 const std::vector<const CPerson*>& others) {
    const auto uidsOf = [this](const std::vector<const CPerson*>& persons) {
        std::vector<std::string> uids;
        for (const CPerson* person : persons)
            if (const auto found = m_links.find(person); found != m_links.end())
                uids.push_back(m_entries[found->second].uid);
        return uids;
    };
    const std::vector<std::string> a = uidsOf(some);
    const std::vector<std::string> b = uidsOf(others);
    const auto in = [](const std::vector<std::string>& uids, const std::string& uid) {
        return std::find(uids.begin(), uids.end(), uid) != uids.end();
    };
    const auto gone = std::remove_if(m_keptBoth.begin(), m_keptBoth.end(), [&](const auto& pair) {
        return (in(a, pair.first) && in(b, pair.second)) ||
               (in(a, pair.second) && in(b, pair.first));
    });
    if (gone == m_keptBoth.end())
        return false;
    m_keptBoth.erase(gone, m_keptBoth.end());
    m_keptBothChanged = true;
    return true;
}

// Stores the change at once instead of waiting for a save. Without a store, or when writing fails,
// m_keptBothChanged stays set and the next write carries it.
std::string CDocumentCards::SetApart(const std::vector<const CPerson*>& some,
                                     const std::vector<const CPerson*>& others) {
    if (!ForgetPairs(some, others) || !m_store)
        return {};
    try {
        m_store->WriteKeptBoth(m_keptBoth);
        m_keptBothChanged = false;
    } catch (const CCardStoreError& e) {
        return std::string("The pair cannot be set apart in the kept cards: ") + e.what() + ".";
    }
    return {};
}

// An entry that holds only a UID is not counted.
int CDocumentCards::PersonsWithCards() const {
    int count = 0;
    for (const auto& link : m_links)
        count += m_entries[link.second].hasCard;
    return count;
}

const std::string& CDocumentCards::CardOf(const CPerson& person) {
    // Static, so that the reference returned for a person without an entry stays valid.
    static const std::string kNone;
    const auto found = m_links.find(&person);
    if (found == m_links.end())
        return kNone;
    return CardOf(m_entries[found->second]);
}

// Cards are fetched from the store when first asked for, so opening need not load them. The
// reference holds only until m_entries grows or is compacted.
const std::string& CDocumentCards::CardOf(CCardEntry& entry) {
    if (!entry.cardRead && entry.hasCard && m_store)
        m_store->ReadCard(entry);
    return entry.card;
}

// Null for a person without an entry. The pointer leads into m_entries and must not be kept across
// a call that adds entries or writes.
CCardEntry* CDocumentCards::EntryOf(const CPerson& person) {
    const auto found = m_links.find(&person);
    if (found == m_links.end())
        return nullptr;
    CCardEntry& entry = m_entries[found->second];
    if (!entry.cardRead && entry.hasCard && m_store)
        m_store->ReadCard(entry);
    return &entry;
}

// Unlike UidFor, it gives no new UID: the result is empty for a person without an entry.
std::string CDocumentCards::UidOf(const CPerson& person) const {
    const auto found = m_links.find(&person);
    return found == m_links.end() ? std::string() : m_entries[found->second].uid;
}

// These are the entries left without a person, such as deleted, merged or orphaned ones. The
// indices are for Entry and hold until the next write compacts.
std::vector<std::size_t> CDocumentCards::UnlinkedEntries() {
    std::vector<bool> linked(m_entries.size(), false);
    for (const auto& link : m_links)
        linked[link.second] = true;
    std::vector<std::size_t> unlinked;
    for (std::size_t e = 0; e < m_entries.size(); ++e)
        if (!linked[e] && !m_entries[e].dropped && m_entries[e].state != CardState::Group)
            unlinked.push_back(e);
    return unlinked;
}

std::vector<std::size_t> CDocumentCards::GroupEntries() const {
    std::vector<std::size_t> groups;
    for (std::size_t e = 0; e < m_entries.size(); ++e)
        if (m_entries[e].state == CardState::Group && !m_entries[e].dropped)
            groups.push_back(e);
    return groups;
}

// The index is not checked; it must come from UnlinkedEntries or GroupEntries with no write in
// between.
CCardEntry& CDocumentCards::Entry(std::size_t index) {
    CCardEntry& entry = m_entries[index];
    if (!entry.cardRead && entry.hasCard && m_store)
        m_store->ReadCard(entry);
    return entry;
}

std::string CDocumentCards::ExchangedOf(const CPerson& person) {
    return Exchanged(person);
}

// The reverse of Exchanged: the same Serialize reads the fields back in. Empty input gives a blank
// person without touching an archive.
CPerson CDocumentCards::FieldsOf(const std::string& exchanged) {
    CPerson person;
    if (exchanged.empty())
        return person;
    CArchive ar{std::string_view(exchanged)};
    person.Serialize(ar);
    return person;
}
