#include "ContactExport.h"

#include "CardPatch.h"
#include "ImportBatch.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <set>
#include <string_view>
#include <vector>

namespace contactexport {
namespace {

void Append(COutputBuffer& output, const QByteArray& bytes) {
    const auto size = static_cast<std::size_t>(bytes.size());
    output.Ensure(size);
    std::memcpy(output.At(), bytes.constData(), size);
    output.At() += size;
}

std::optional<Result> ExportIn(Format format, const CPersonList& persons, const Sink& sink,
                               const Progress& progress, const UidSource& uids,
                               const KeptCards& kept, const KeptGroupCards& groups) {
    // The UIDs of the persons written in each kept group card's group.
    std::vector<std::vector<std::string>> members(groups.size());
    std::set<std::string> exported; // the UIDs written, as group cards name them
    const auto joinGroups = [&](const CPerson& person, const std::string& uid) {
        if (!groups.empty())
            exported.insert(GroupMemberKey(uid));
        for (std::size_t i = 0; i < groups.size(); ++i)
            if (std::find(person.m_groups.begin(), person.m_groups.end(), groups[i].group) !=
                person.m_groups.end())
                members[i].push_back(uid);
    };
    const auto writeKept = [&](const CPerson& person, const std::string& uid,
                               vcard::Version version, COutputBuffer& output) {
        joinGroups(person, uid);
        if (!kept)
            return false;
        const std::optional<KeptCard> card = kept(person);
        const QByteArray read = card ? cardpatch::VersionOf(card->card) : QByteArray();
        if (read != "2.1" && read != "3.0" && read != "4.0")
            return false;
        Append(output, cardpatch::PatchedAs(card->card, card->base, person,
                                            QByteArray::fromStdString(uid), version));
        return true;
    };
    const auto writeGroups = [&](vcard::Version version, COutputBuffer& output) {
        for (std::size_t i = 0; i < groups.size(); ++i)
            Append(output,
                   cardpatch::GroupWithMembers(groups[i].card, members[i], exported, version));
    };
    const personsexport::Sink pieces =
        sink ? [&sink](std::string_view piece) {
            sink(QByteArrayView(piece.data(), static_cast<qsizetype>(piece.size())));
        } : personsexport::Sink();
    std::optional<personsexport::Result> written = personsexport::Export(
        persons, format, pieces, progress, uids,
        kept || !groups.empty() ? personsexport::WriteKept(writeKept) : personsexport::WriteKept(),
        groups.empty() ? personsexport::WriteEnd() : personsexport::WriteEnd(writeGroups));
    if (!written)
        return std::nullopt;
    return Result{QByteArray::fromStdString(written->bytes), written->exported, written->leftOut,
                  written->overlong};
}

} // namespace

UidSource UidsIn(CDocumentCards& cards) {
    return [&cards](const CPerson& person) { return cards.UidFor(person); };
}

KeptCards KeptCardsIn(CDocumentCards& cards) {
    return [&cards](const CPerson& person) -> std::optional<KeptCard> {
        const std::string& card = cards.CardOf(person);
        const CCardEntry* entry = cards.EntryOf(person);
        if (card.empty() || !entry || !entry->hasCard)
            return std::nullopt;
        return KeptCard{QByteArray::fromStdString(card),
                        CDocumentCards::FieldsOf(entry->exchanged)};
    };
}

KeptGroupCards GroupCardsIn(CDocumentCards& cards, const CQorDoc& doc) {
    KeptGroupCards groups;
    for (const auto& [group, card] : cards.GroupCards())
        if (std::find(doc.m_groupList.begin(), doc.m_groupList.end(), group) !=
            doc.m_groupList.end())
            groups.push_back({QByteArray::fromStdString(card), group});
    return groups;
}

std::optional<Result> Export(const CPersonList& persons, Format format, const Progress& progress,
                             const UidSource& uids, const KeptCards& kept,
                             const KeptGroupCards& groups) {
    return ExportIn(format, persons, {}, progress, uids, kept, groups);
}

std::optional<Result> ExportTo(const CPersonList& persons, Format format, const Sink& sink,
                               const Progress& progress, const UidSource& uids,
                               const KeptCards& kept, const KeptGroupCards& groups) {
    return ExportIn(format, persons, sink, progress, uids, kept, groups);
}

} // namespace contactexport
