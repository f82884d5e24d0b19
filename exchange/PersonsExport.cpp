/*
 * Turns a list of persons into CSV or vCard bytes through one loop that both formats share. The
 * loop skips and counts the persons that cannot go out, hands the others to a format's write step,
 * and passes full pieces to the sink or keeps all bytes for the result. For vCard the write step
 * picks the UID, notes the person's groups, then patches the kept card or writes a new one. Group
 * cards come from the closing step, as their members are known only once the loop is through. The
 * store is reached through callbacks, so the loop itself knows nothing of it.
 */
#include "PersonsExport.h"

#include "CardLines.h"
#include "CsvWriter.h"
#include "GroupMemberKey.h"
#include "PersonFields.h"
#include "PersonVCardWriter.h"
#include "RandomUid.h"
#include "ValueLimits.h"

#include <algorithm>
#include <cstring>

namespace personsexport {
namespace {

constexpr long long kProgressStep = 256;

bool HasName(const CPerson& person) {
    return person.m_strName.find_first_not_of(" \t") != CString::npos;
}

// True when a value is longer than the readers take in.
bool HasOverlongValue(const CPerson& person) {
    const auto overlong = [](const CString& value) {
        // A value of exactly kMaxValueBytes still passes.
        return value.size() > static_cast<std::size_t>(valuelimits::kMaxValueBytes);
    };
    for (const PersonField& field : kPersonFields)
        if (overlong(person.*field.member))
            return true;
    return std::any_of(person.m_groups.begin(), person.m_groups.end(), overlong);
}

// About what the persons take in either format: their bytes twice over, and
// the names of the properties or the commas.
std::size_t ExpectedOctets(const CPersonList& persons) {
    // Only a size to reserve: a person with 100 bytes of fields and one group of 6 counts 128 +
    // 200 + 20 = 348. Persons the loop leaves out are counted too.
    std::size_t octets = 0;
    for (const CPerson* person : persons) {
        octets += 128;
        for (const PersonField& field : kPersonFields)
            octets += 2 * (person->*field.member).size();
        for (const CString& group : person->m_groups)
            octets += 2 * group.size() + 8;
    }
    return octets;
}

// A threshold, not a cap: the size is checked after a whole person is written, so a piece can be
// longer.
constexpr std::size_t kPieceOctets = 1 << 20;

// The persons through the writer, into the result's bytes or, with a sink,
// on to it a piece at a time.
// writeEnd writes what follows the persons.
template <typename Writer, typename WritePerson, typename WriteEnd>
std::optional<Result> ExportWith(Writer& writer, const CPersonList& persons, const Sink& sink,
                                 const Progress& progress, WritePerson write, WriteEnd writeEnd) {
    COutputBuffer& output = writer.Output();
    output.Ensure(sink ? 2 * kPieceOctets : ExpectedOctets(persons));
    Result result;
    const auto total = static_cast<long long>(persons.GetCount());
    long long done = 0;
    for (const CPerson* person : persons) {
        // Asked before the person is handled, so 300 persons give calls at 0 and 256, and done
        // never reaches total here.
        if (progress && done % kProgressStep == 0 && !progress(done, total))
            return std::nullopt;
        ++done;
        // The name is tested first: a nameless person with an overlong value counts in leftOut
        // alone.
        if (!HasName(*person)) {
            ++result.leftOut;
            continue;
        }
        if (HasOverlongValue(*person)) {
            ++result.overlong;
            continue;
        }
        ++result.exported;
        write(writer, *person);
        if (sink && output.Size() >= kPieceOctets)
            output.Drain(sink);
    }
    // Must come before the last drain or Take, which carry what it writes.
    writeEnd(writer);
    if (sink)
        output.Drain(sink);
    else
        result.bytes = output.Take();
    return result;
}

void Append(COutputBuffer& output, const std::string& bytes) {
    // Room is made before At() is read, since memcpy checks no bounds.
    output.Ensure(bytes.size());
    std::memcpy(output.At(), bytes.data(), bytes.size());
    output.At() += bytes.size();
}

bool IsVersion(std::string_view version) {
    return version == "2.1" || version == "3.0" || version == "4.0";
}

} // namespace

KeptCardWriting InTheirVersion() {
    return {
        [](const std::string& card, const CPerson& base, const CPerson& now, const std::string& uid,
           vcard::Version version) { return cardlines::PatchedIn(card, base, now, uid, version); },
        [](const std::string& card, const std::vector<std::string>& members,
           const std::set<std::string>& known, vcard::Version version) {
            return cardlines::WithMembers(cardlines::WithCrLf(card), members, known, version);
        }};
}

UidSource UidsIn(CDocumentCards& cards) {
    // The store is captured by reference and must outlive the returned function; the same holds
    // for KeptCardsIn.
    return [&cards](const CPerson& person) { return cards.UidFor(person); };
}

KeptCards KeptCardsIn(CDocumentCards& cards) {
    return [&cards](const CPerson& person) -> std::optional<KeptCard> {
        const std::string& card = cards.CardOf(person);
        const CCardEntry* entry = cards.EntryOf(person);
        if (card.empty() || !entry || !entry->hasCard)
            return std::nullopt;
        // The card's text is copied, so the result does not depend on the store's string
        // afterwards.
        return KeptCard{card, CDocumentCards::FieldsOf(entry->exchanged)};
    };
}

KeptGroupCards GroupCardsIn(CDocumentCards& cards, const CQorDoc& doc) {
    KeptGroupCards groups;
    for (const auto& [group, card] : cards.GroupCards())
        if (std::find(doc.m_groupList.begin(), doc.m_groupList.end(), group) !=
            doc.m_groupList.end())
            groups.push_back({card, group});
    return groups;
}

std::optional<Result> Export(const CPersonList& persons, Format format, const Sink& sink,
                             const Progress& progress, const UidSource& uids, const KeptCards& kept,
                             const KeptGroupCards& groups, const KeptCardWriting& writing) {
    if (format == Format::Csv) {
        CCsvWriter writer;
        return ExportWith(
            writer, persons, sink, progress,
            [](CCsvWriter& csv, const CPerson& person) { csv.Write(person); }, [](CCsvWriter&) {});
    }
    CPersonVCardWriter writer(format == Format::VCard4 ? vcard::Version::V4 : vcard::Version::V3);
    // The UIDs of the persons written in each kept group card's group.
    std::vector<std::vector<std::string>> members(groups.size());
    std::set<std::string> exported; // the UIDs written, as group cards name them
    const auto joinGroups = [&](const CPerson& person, const std::string& uid) {
        // Holds every person written, in a group or not; without group cards nobody reads it, so
        // it stays empty.
        if (!groups.empty())
            exported.insert(GroupMemberKey(uid));
        for (std::size_t i = 0; i < groups.size(); ++i)
            if (std::find(person.m_groups.begin(), person.m_groups.end(), groups[i].group) !=
                person.m_groups.end())
                members[i].push_back(uid);
    };
    return ExportWith(
        writer, persons, sink, progress,
        [&](CPersonVCardWriter& vcard, const CPerson& person) {
            // Fetched once and used for both the card and the member lists: a second RandomUid
            // would break the link between them.
            const std::string uid = uids ? uids(person) : RandomUid();
            joinGroups(person, uid);
            if (kept) {
                const std::optional<KeptCard> card = kept(person);
                if (card && IsVersion(cardlines::VersionOf(card->card))) {
                    // Calls writing.person, which must be set whenever kept can return a card; an
                    // empty std::function throws.
                    Append(vcard.Output(),
                           writing.person(card->card, card->base, person, uid, vcard.Version()));
                    return;
                }
            }
            vcard.Write(person, uid);
        },
        [&](CPersonVCardWriter& vcard) {
            // A group none of the written persons belongs to still gets its card, with an empty
            // member list. writing.group must be set when groups is not empty.
            for (std::size_t i = 0; i < groups.size(); ++i)
                Append(vcard.Output(),
                       writing.group(groups[i].card, members[i], exported, vcard.Version()));
        });
}

} // namespace personsexport
