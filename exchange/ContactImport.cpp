#include "ContactImport.h"

#include "AsciiCase.h"
#include "CsvContacts.h"
#include "DocumentText.h"
#include "InParts.h"
#include "PersonCard.h"
#include "PersonsAhead.h"
#include "PieceBatch.h"
#include "PieceThreads.h"
#include "TextBytes.h"
#include "Utf8Unicode.h"
#include "VCardReader.h"

#include <QLocale>

#include <sys/resource.h>

#include <algorithm>
#include <map>
#include <thread>
#include <unordered_map>

namespace contactimport {
namespace {

constexpr qsizetype kProgressStep = 256;

// Numbers with thousands separators: "65,535".
QString Number(qulonglong count) {
    QLocale locale = QLocale::c();
    locale.setNumberOptions({});
    return locale.toString(count);
}

bool IsBinary(const QByteArray& text) {
    return text.contains('\0');
}

// Room for the persons of entries of a usual size, up to one more than a
// document takes in; smaller entries grow it.
void ReserveForPersons(CImportBatch& batch, qsizetype bytes, qsizetype usualEntryBytes) {
    batch.persons.reserve(
        std::min(static_cast<std::size_t>(bytes / usualEntryBytes), CQorDoc::kMaxPersons + 1));
}

void CountUnmapped(const CContactCard& card, CImportBatch& batch) {
    for (std::string name : card.unmapped) {
        // Property names are ASCII.
        for (char& c : name)
            c = c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
        ++batch.unmapped[name];
    }
}

// Adds the card's person to the batch, or why it is left out; the person, or
// null. room is kept from card to card.
const CPerson* AddPerson(const CContactCard& card, const char* kind, int number,
                         CImportBatch& batch, std::string& room) {
    CPerson& person = batch.persons.emplace_back();
    personcard::ToPerson(card, kind, number, batch, person, room);
    if (!personcard::HasNoName(person)) {
        CountUnmapped(card, batch);
        return &person;
    }
    batch.persons.pop_back();
    batch.skipped << personcard::EntryName(kind, number, card) + QStringLiteral(": it has no name");
    return nullptr;
}

// The card's lines as UTF-8, whatever the file's encoding was.
std::string CardText(QByteArrayView source) {
    if (QUtf8StringView(source).isValidUtf8() && !textbytes::HasControls(source))
        return std::string(source.data(), static_cast<std::size_t>(source.size()));
    return textbytes::Decode(source).toUtf8().toStdString();
}

// The value of the card's UID, its folded lines joined; empty without one.
std::string UidIn(std::string_view card) {
    std::size_t at = 0;
    while (at < card.size()) {
        std::size_t end = card.find('\n', at);
        if (end == std::string_view::npos)
            end = card.size();
        std::string_view line = card.substr(at, end - at);
        if (line.size() > 4 && (line[3] == ':' || line[3] == ';') &&
            EqualsIgnoringAsciiCase(line.substr(0, 3), "UID")) {
            const auto withoutCr = [](std::string_view text) {
                return text.ends_with('\r') ? text.substr(0, text.size() - 1) : text;
            };
            std::string value(withoutCr(line.substr(line.find(':') + 1)));
            // Folded lines go on after a blank or a tab.
            while (end + 1 < card.size() && (card[end + 1] == ' ' || card[end + 1] == '\t')) {
                const std::size_t next = std::min(card.find('\n', end + 1), card.size());
                value += withoutCr(card.substr(end + 2, next - end - 2));
                end = next;
            }
            while (!value.empty() && value.back() == ' ')
                value.pop_back();
            return value;
        }
        at = end + 1;
    }
    return {};
}

// Adds the group a group card stands for to the batch, or why it is left out.
void AddGroupCard(const CCardRead& read, int number, CImportBatch& batch) {
    const CContactCard& card = read.Card();
    CString name = personcard::GroupName(card, "card", number, batch);
    if (name.empty()) {
        batch.skipped << personcard::EntryName("card", number, card) +
                             QStringLiteral(": it is a group card without a name");
        return;
    }
    CGroupCard& group = batch.groupCards.emplace_back();
    group.entry = personcard::EntryName("card", number, card);
    group.name = std::move(name);
    group.members.reserve(card.members.size());
    for (const std::string& member : card.members)
        group.members.push_back(GroupMemberKey(member));
    group.card = CardText(read.Source());
    CountUnmapped(card, batch);
}

// Asked every few hundred entries with the bytes read so far; false stops.
using KeepGoing = std::function<bool(qsizetype done)>;

// The persons of the cards from begin to end of the file, each made as its
// card ends; false when keepGoing stopped it.
bool ReadCards(const vcard::CVCardFile& file, qsizetype begin, qsizetype end,
               const KeepGoing& keepGoing, CPieceBatch& piece) {
    CImportBatch& batch = piece.batch;
    // A name, an address, a phone number or two and a note.
    ReserveForPersons(batch, end - begin, 256);
    batch.cards.reserve(
        std::min(static_cast<std::size_t>((end - begin) / 256), CQorDoc::kMaxPersons + 1));
    int cards = 0;
    bool stopped = false;
    bool atLimit = false;
    std::string room;
    const vcard::CVCardFile::PieceResult read =
        file.ReadPiece(begin, end, [&](const CCardRead& card, qsizetype done, qsizetype) {
            if (cards % kProgressStep == 0 && !keepGoing(done)) {
                stopped = true;
                return false;
            }
            if (card.Card().isGroup)
                AddGroupCard(card, ++cards, batch);
            else if (const CPerson* person = AddPerson(card.Card(), "card", ++cards, batch, room))
                batch.cards.emplace_back(person, CardText(card.Source()));
            atLimit = batch.persons.size() > CQorDoc::kMaxPersons;
            return !atLimit;
        });
    batch.badLines = read.read.badLines;
    for (const int card : read.read.cardsWithoutEnd)
        batch.mended << QStringLiteral("card %1: it has no END:VCARD; it ends where the next "
                                       "card begins")
                            .arg(card);
    if (read.read.unendedCards > 0)
        batch.skipped << QStringLiteral("card %1: it never ends (no END:VCARD)").arg(cards + 1);
    piece.numbers = cards;
    // Past the most a document holds, the rest would be refused anyway.
    piece.endsAtNext = read.endsBetweenCards || atLimit;
    return !stopped;
}

// The persons of the rows from begin to end of the file, numbered on from
// rowsBefore; false when keepGoing stopped it.
bool ReadRows(const csvcontacts::CCsvFile& file, qsizetype begin, qsizetype end, int rowsBefore,
              const KeepGoing& keepGoing, CPieceBatch& piece) {
    CImportBatch& batch = piece.batch;
    // A name, an address, a phone number or two and a note.
    ReserveForPersons(batch, end - begin, 128);
    int cards = 0;
    bool stopped = false;
    bool atLimit = false;
    std::string room;
    csvcontacts::CCsvFile::PieceResult read = file.ReadPiece(
        begin, end, rowsBefore, [&](const CCardRead& card, int row, qsizetype done, qsizetype) {
            if (cards++ % kProgressStep == 0 && !keepGoing(done)) {
                stopped = true;
                return false;
            }
            AddPerson(card.Card(), "row", row, batch, room);
            atLimit = batch.persons.size() > CQorDoc::kMaxPersons;
            return !atLimit;
        });
    piece.rowsSkipped = std::move(read.skipped);
    batch.mended = std::move(read.mended);
    piece.numbers = rowsBefore + read.rows;
    piece.endsAtNext = read.endsAtRow || atLimit;
    return !stopped;
}

// Reads the piece from begin to end into piece, with the progress to keep.
using ReadPiece = std::function<bool(qsizetype begin, qsizetype end, const KeepGoing& keepGoing,
                                     CPieceBatch& piece)>;

// The file read whole on the calling thread; nothing when progress cancels.
std::optional<CImportBatch> ReadWhole(qsizetype begin, qsizetype size, const Progress& progress,
                                      const ReadPiece& read) {
    std::vector<CPieceBatch> whole(1);
    const auto keepGoing = [&](qsizetype done) { return !progress || progress(done, size); };
    if (!read(begin, size, keepGoing, whole.front()))
        return std::nullopt;
    return piecebatch::Joined(whole);
}

// The pieces between the starts, each read on a thread of its own; nothing
// when progress cancels.
std::optional<std::vector<CPieceBatch>> ReadPieces(const std::vector<qsizetype>& starts,
                                                   qsizetype size, const Progress& progress,
                                                   const ReadPiece& read) {
    std::vector<CPieceBatch> pieces(starts.size());
    const bool finished = piecethreads::Run(
        starts.size(), size - starts.front(),
        [&](std::size_t piece, piecethreads::CPieceProgress& pieceProgress) {
            const qsizetype begin = starts[piece];
            const qsizetype end = piece + 1 < starts.size() ? starts[piece + 1] : size;
            read(
                begin, end,
                [&pieceProgress, begin](qsizetype done) {
                    return pieceProgress.Read(done - begin);
                },
                pieces[piece]);
        },
        progress);
    if (!finished)
        return std::nullopt;
    return pieces;
}

// The file read in pieces when there are several and each ends where the next
// begins, else whole; piecesRead tells which.
std::optional<CImportBatch> ReadInPieces(const std::vector<qsizetype>& starts, qsizetype size,
                                         const Progress& progress, const ReadPiece& read,
                                         std::size_t& piecesRead) {
    piecesRead = 1;
    if (starts.size() > 1) {
        std::optional<std::vector<CPieceBatch>> pieces = ReadPieces(starts, size, progress, read);
        if (!pieces)
            return std::nullopt;
        if (std::optional<CImportBatch> joined = piecebatch::Joined(*pieces)) {
            piecesRead = starts.size();
            return joined;
        }
    }
    return ReadWhole(starts.front(), size, progress, read);
}

std::optional<CImportBatch> ReadVCards(const QByteArray& bytes, const Progress& progress,
                                       const Cutting& cutting, std::size_t& piecesRead) {
    const vcard::CVCardFile file(bytes);
    const qsizetype size = file.Text().size();
    const std::vector<qsizetype> starts =
        size >= cutting.leastFileBytes
            ? file.PieceStarts(cutting.leastPieceBytes, cutting.mostPieces)
            : std::vector<qsizetype>{0};
    return ReadInPieces(
        starts, size, progress,
        [&file](qsizetype begin, qsizetype end, const KeepGoing& keepGoing, CPieceBatch& piece) {
            return ReadCards(file, begin, end, keepGoing, piece);
        },
        piecesRead);
}

std::optional<CImportBatch> ReadCsv(const QByteArray& bytes, const Progress& progress,
                                    const Cutting& cutting, std::size_t& piecesRead) {
    const csvcontacts::CCsvFile file(bytes);
    if (!file.Refusal().isEmpty()) {
        CImportBatch refused;
        refused.refusal = file.Refusal();
        return refused;
    }
    const qsizetype size = file.Text().size();
    const std::vector<qsizetype> starts =
        size >= cutting.leastFileBytes
            ? file.PieceStarts(cutting.leastPieceBytes, cutting.mostPieces)
            : std::vector<qsizetype>{file.RowsBegin()};
    return ReadInPieces(
        starts, size, progress,
        [&file](qsizetype begin, qsizetype end, const KeepGoing& keepGoing, CPieceBatch& piece) {
            // The header is the first piece's row 1.
            const int rowsBefore = begin == file.RowsBegin() ? 1 : 0;
            return ReadRows(file, begin, end, rowsBefore, keepGoing, piece);
        },
        piecesRead);
}

QString Plural(qsizetype count, const char* one, const char* many) {
    return QStringLiteral("%1 %2").arg(Number(static_cast<qulonglong>(count)),
                                       QLatin1String(count == 1 ? one : many));
}

// The first few of the entries' lines, indented, each after the file it came
// from when several were read, and how many more there are.
void AppendShown(const CImportBatch& batch, CImportBatch::Lines which, QStringList& lines) {
    constexpr qsizetype kShown = 10;
    const QStringList& entries =
        which == CImportBatch::Lines::Skipped ? batch.skipped : batch.mended;
    for (qsizetype i = 0; i < entries.size() && i < kShown; ++i) {
        const QString file = batch.FileOf(which, i);
        lines << QStringLiteral("  ") + (file.isEmpty() ? QString() : file + QStringLiteral(", ")) +
                     entries[i];
    }
    if (entries.size() > kShown)
        lines << QStringLiteral("  and %1 more.").arg(entries.size() - kShown);
}

// The names of the properties no field took, the most frequent first, with
// their counts: "12 PHOTO, 3 ANNIVERSARY and 4 others".
QString UnmappedNames(const std::map<std::string, int>& unmapped) {
    constexpr std::size_t kShown = 6;
    std::vector<std::pair<std::string, int>> names(unmapped.begin(), unmapped.end());
    std::stable_sort(names.begin(), names.end(),
                     [](const auto& a, const auto& b) { return a.second > b.second; });
    QStringList shown;
    int others = 0;
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (i < kShown)
            shown << QStringLiteral("%1 %2").arg(Number(static_cast<qulonglong>(names[i].second)),
                                                 QString::fromStdString(names[i].first));
        else
            others += names[i].second;
    }
    if (others == 0)
        return shown.join(QStringLiteral(", "));
    return shown.join(QStringLiteral(", ")) +
           QStringLiteral(" and %1").arg(Plural(others, "other", "others"));
}

} // namespace

std::size_t Cutting::MostPiecesHere() {
    constexpr unsigned kMostPieces = 8;
    std::size_t most = std::clamp(std::thread::hardware_concurrency(), 1U, kMostPieces);
    // Under a capped address space, each piece's thread takes a stack and a
    // heap arena of its own besides the persons it reads.
    rlimit limit{};
    if (getrlimit(RLIMIT_AS, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY) {
        constexpr rlim_t kBytesForAPiece = rlim_t(512) << 20;
        most = std::clamp<std::size_t>(limit.rlim_cur / kBytesForAPiece, 1, most);
    }
    return most;
}

std::optional<CImportBatch> Read(const QByteArray& bytes, const Progress& progress) {
    return CPieceReader().Read(bytes, progress);
}

std::optional<CImportBatch> CPieceReader::Read(const QByteArray& bytes, const Progress& progress) {
    m_piecesRead = 1;
    // A UTF-8 BOM is passed over in place: the bytes outlive the reading.
    const QByteArray text = bytes.startsWith("\xEF\xBB\xBF")
                                ? QByteArray::fromRawData(bytes.constData() + 3, bytes.size() - 3)
                                : textbytes::WithoutBom(bytes);
    CImportBatch refused;
    if (QByteArrayView(text).trimmed().isEmpty()) {
        refused.refusal = QStringLiteral("It is empty.");
        return refused;
    }
    if (vcard::LooksLikeVCard(text))
        return ReadVCards(text, progress, m_cutting, m_piecesRead);
    if (IsBinary(text)) {
        refused.refusal = QStringLiteral("It is neither a vCard nor a CSV file.");
        return refused;
    }
    return ReadCsv(text, progress, m_cutting, m_piecesRead);
}

QString WhyNotAdded(const CImportBatch& batch, const CQorDoc& document) {
    // Reading stops once the persons read are more than that.
    if (batch.persons.size() > CQorDoc::kMaxPersons)
        return QStringLiteral("A document holds at most %1 persons; the files imported hold more.")
            .arg(Number(CQorDoc::kMaxPersons));
    const std::size_t total = document.m_personList.GetCount() + batch.persons.size();
    if (total <= CQorDoc::kMaxPersons)
        return {};
    return QStringLiteral("A document holds at most %1 persons; with these it would hold %2.")
        .arg(Number(CQorDoc::kMaxPersons), Number(total));
}

namespace {

// Adds the group to the person's groups, unless it is there in some case.
void JoinGroup(CPerson& person, const CString& group) {
    const QString folded = documenttext::ToUnicode(group).toCaseFolded();
    for (const CString& own : person.m_groups)
        if (documenttext::ToUnicode(own).toCaseFolded() == folded)
            return;
    person.m_groups.push_back(group);
}

// A member of a group card that is none of the cards read: its group, and
// its UID as compared.
struct MemberElsewhere {
    const CString* group;
    const std::string* key;
};

// The members of the batch's group cards, found by the UIDs of the cards
// read, joined to their groups; those that are none of them.
std::vector<MemberElsewhere> JoinGroupCards(CImportBatch& batch) {
    std::vector<MemberElsewhere> elsewhere;
    if (batch.groupCards.empty())
        return elsewhere;
    std::unordered_map<std::string, CPerson*> byUid;
    // The cards are some of the persons', in the same order.
    auto card = batch.cards.begin();
    for (std::size_t i = 0; i < batch.persons.size() && card != batch.cards.end(); ++i) {
        CPerson& person = batch.persons[i];
        if (card->first != &person)
            continue;
        if (std::string key = GroupMemberKey(UidIn(card->second)); !key.empty())
            byUid.emplace(std::move(key), &person);
        ++card;
    }
    for (const CGroupCard& group : batch.groupCards)
        for (const std::string& member : group.members) {
            const auto found = byUid.find(member);
            if (found == byUid.end())
                elsewhere.push_back({&group.name, &member});
            else
                JoinGroup(*found->second, group.name);
        }
    return elsewhere;
}

// The members found among the persons the document had before, joined to
// their groups as the document spells them; the number of those not found.
int JoinGroupCardsHere(const std::vector<MemberElsewhere>& members,
                       const std::vector<CPerson*>& before, const UidOfPerson& uidOf,
                       const std::map<QString, CString>& groups) {
    if (members.empty() || !uidOf)
        return static_cast<int>(members.size());
    std::unordered_map<std::string, CPerson*> byUid;
    for (CPerson* person : before)
        if (std::string key = GroupMemberKey(uidOf(*person)); !key.empty())
            byUid.emplace(std::move(key), person);
    int notFound = 0;
    for (const MemberElsewhere& member : members) {
        const auto found = byUid.find(*member.key);
        if (found == byUid.end()) {
            ++notFound;
            continue;
        }
        const auto spelled = groups.find(documenttext::ToUnicode(*member.group).toCaseFolded());
        JoinGroup(*found->second, spelled == groups.end() ? *member.group : spelled->second);
    }
    return notFound;
}

} // namespace

AddResult Add(CImportBatch& batch, CQorDoc& document, const UidOfPerson& uidOf) {
    AddResult result;
    const std::vector<MemberElsewhere> elsewhere = JoinGroupCards(batch);
    std::vector<CPerson*> before;
    if (!elsewhere.empty() && uidOf)
        before.assign(document.m_personList.begin(), document.m_personList.end());
    std::map<QString, CString> groups; // case-folded name -> the document's spelling
    for (const CString& group : document.m_groupList)
        groups.emplace(documenttext::ToUnicode(group).toCaseFolded(), group);
    // The persons' few spellings, each folded once.
    std::unordered_map<CString, CString> spellings;
    CImportedPersons::Held persons = batch.persons.Release();
    document.m_personList.Reserve(document.m_personList.GetCount() + persons.size());
    // The groups lie apart from the records, wherever their reader put them:
    // they are asked for some persons ahead.
    constexpr std::size_t kGroupsAhead = 8;
    for (std::size_t i = 0; i < persons.size(); ++i) {
        if (i + kGroupsAhead < persons.size())
            persons_ahead::Fetch(
                FetchedBytes{persons[i + kGroupsAhead]->m_groups.data(),
                             persons[i + kGroupsAhead]->m_groups.size() * sizeof(CString)});
        CPerson& person = *persons[i];
        for (CString& group : person.m_groups) {
            auto spelling = spellings.find(group);
            if (spelling == spellings.end()) {
                const QString key = documenttext::ToUnicode(group).toCaseFolded();
                const auto [it, isNew] = groups.emplace(key, group);
                if (isNew) {
                    document.m_groupList.push_back(group);
                    ++result.groupsAdded;
                }
                spelling = spellings.emplace(group, it->second).first;
            }
            group = spelling->second;
        }
        document.m_personList.AddTail(persons[i].release());
        ++result.personsAdded;
    }
    // A group card's group is the document's even with none of its members here.
    for (const CGroupCard& group : batch.groupCards)
        if (groups.emplace(documenttext::ToUnicode(group.name).toCaseFolded(), group.name).second) {
            document.m_groupList.push_back(group.name);
            ++result.groupsAdded;
        }
    result.membersNotFound = JoinGroupCardsHere(elsewhere, before, uidOf, groups);
    return result;
}

void KeepCards(CImportBatch& batch, CDocumentCards& cards) {
    std::vector<CDocumentCards::Taken> taken;
    taken.reserve(batch.cards.size());
    for (auto& [person, text] : batch.cards)
        taken.push_back({person, {}, std::move(text)});
    batch.cards.clear();
    inparts::Run(taken.size(), [&taken](std::size_t begin, std::size_t end) {
        for (std::size_t i = begin; i < end; ++i)
            taken[i].uid = UidIn(taken[i].card);
    });
    cards.Take(std::move(taken));
    for (CGroupCard& group : batch.groupCards) {
        std::string uid = UidIn(group.card);
        cards.TakeGroup(std::move(uid), group.name, std::move(group.card));
    }
    batch.cardsKept = true;
}

QString LeftOutWarning(const CImportBatch& batch) {
    constexpr qsizetype kFew = 10;
    const qsizetype leftOut = batch.skipped.size();
    const auto entries =
        static_cast<qsizetype>(batch.persons.size() + batch.groupCards.size()) + leftOut;
    if (leftOut <= kFew && leftOut * 100 <= entries)
        return {};
    return QStringLiteral("%1 of %2 %3 left out.")
        .arg(Number(static_cast<qulonglong>(leftOut)), Plural(entries, "entry", "entries"),
             QLatin1String(leftOut == 1 ? "was" : "were"));
}

QString Summary(const CImportBatch& batch, const AddResult& added) {
    QStringList lines;
    lines << QStringLiteral("%1 and %2 added.")
                 .arg(Plural(added.personsAdded, "person", "persons"),
                      Plural(added.groupsAdded, "group", "groups"));
    if (!batch.skipped.isEmpty()) {
        lines
            << QStringLiteral("%1 left out:").arg(Plural(batch.skipped.size(), "entry", "entries"));
        AppendShown(batch, CImportBatch::Lines::Skipped, lines);
    }
    if (!batch.mended.isEmpty()) {
        lines << QStringLiteral("%1 read as well as %2 could be:")
                     .arg(Plural(batch.mended.size(), "entry was", "entries were"),
                          QLatin1String(batch.mended.size() == 1 ? "it" : "they"));
        AppendShown(batch, CImportBatch::Lines::Mended, lines);
    }
    if (batch.badLines > 0)
        lines << QStringLiteral("%1 could not be read and %2 passed over.")
                     .arg(Plural(batch.badLines, "line", "lines"),
                          QLatin1String(batch.badLines == 1 ? "was" : "were"));
    if (batch.trimmedGroups > 0)
        lines << QStringLiteral("%1 trimmed of the blanks at %2 ends.")
                     .arg(Plural(batch.trimmedGroups, "group name was", "group names were"),
                          QLatin1String(batch.trimmedGroups == 1 ? "its" : "their"));
    if (!batch.notStored.empty())
        lines << QStringLiteral("%1 characters that could not be stored; they became \"?\".")
                     .arg(Plural(static_cast<qsizetype>(batch.notStored.size()), "field has",
                                 "fields have"));
    if (!batch.transliterated.empty())
        lines << QStringLiteral("%1 transliterated: Windows-1252 lacks some of %2 characters.")
                     .arg(Plural(static_cast<qsizetype>(batch.transliterated.size()), "field was",
                                 "fields were"),
                          QLatin1String(batch.transliterated.size() == 1 ? "its" : "their"));
    if (added.membersNotFound > 0)
        lines << QStringLiteral("%1 named by group cards %2 not among the cards read.")
                     .arg(Plural(added.membersNotFound, "member", "members"),
                          QLatin1String(added.membersNotFound == 1 ? "was" : "were"));
    if (!batch.unmapped.empty())
        lines << (batch.cardsKept ? QStringLiteral("Kept beside the document, in no field: %1.")
                                  : QStringLiteral("In no field, and not kept: %1."))
                     .arg(UnmappedNames(batch.unmapped));
    return lines.join(QLatin1Char('\n'));
}

} // namespace contactimport
