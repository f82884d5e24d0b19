/*
 * Puts Qt's byte arrays around the personsexport functions, which work on std::string. Both public
 * exports run through ExportIn, which converts the kept cards, group cards and sink on the way in
 * and the result on the way out. Rewriting a kept card is handed down as callbacks that lead to
 * cardpatch.
 */
#include "ContactExport.h"

#include "CardPatch.h"

#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace contactexport {

personsexport::KeptCardWriting Converting() {
    // The two lambdas fill KeptCardWriting by position, the one for a person's card first, the one
    // for a group card second. They capture nothing, so the returned value depends on no object of
    // the caller.
    return {[](const std::string& card, const CPerson& base, const CPerson& now,
               const std::string& uid, vcard::Version version) {
                return cardpatch::PatchedAs(QByteArray::fromStdString(card), base, now,
                                            QByteArray::fromStdString(uid), version)
                    .toStdString();
            },
            [](const std::string& card, const std::vector<std::string>& members,
               const std::set<std::string>& known, vcard::Version version) {
                return cardpatch::GroupWithMembers(QByteArray::fromStdString(card), members, known,
                                                   version)
                    .toStdString();
            }};
}

namespace {

std::optional<Result> ExportIn(Format format, const CPersonList& persons, const Sink& sink,
                               const Progress& progress, const UidSource& uids,
                               const KeptCards& kept, const KeptGroupCards& groups) {
    personsexport::KeptCards keptCards;
    // An empty kept must leave keptCards empty as well: a wrapper around it would look usable, and
    // calling it would throw std::bad_function_call. The wrapper holds kept by reference, so it
    // may be used only during this call.
    if (kept)
        keptCards = [&kept](const CPerson& person) -> std::optional<personsexport::KeptCard> {
            std::optional<KeptCard> card = kept(person);
            if (!card)
                return std::nullopt;
            return personsexport::KeptCard{card->card.toStdString(), std::move(card->base)};
        };
    personsexport::KeptGroupCards groupCards;
    for (const KeptGroupCard& group : groups)
        groupCards.push_back({group.card.toStdString(), group.group});
    const personsexport::KeptCardWriting writing = Converting();
    // An empty sink likewise gives empty pieces. Otherwise each piece is passed on as a view
    // without copying its bytes, so a sink that wants to keep them should copy them.
    const personsexport::Sink pieces =
        sink ? [&sink](std::string_view piece) {
            sink(QByteArrayView(piece.data(), static_cast<qsizetype>(piece.size())));
        } : personsexport::Sink();
    std::optional<personsexport::Result> written = personsexport::Export(
        persons, format, pieces, progress, uids, keptCards, groupCards, writing);
    if (!written)
        return std::nullopt;
    return Result{QByteArray::fromStdString(written->bytes), written->exported, written->leftOut,
                  written->overlong};
}

} // namespace

UidSource UidsIn(CDocumentCards& cards) {
    return personsexport::UidsIn(cards);
}

KeptCards KeptCardsIn(CDocumentCards& cards) {
    // The inner lookup is built once and held by the returned function; a card is fetched and
    // converted only when its person is asked for.
    return [kept = personsexport::KeptCardsIn(cards)](
               const CPerson& person) -> std::optional<KeptCard> {
        std::optional<personsexport::KeptCard> card = kept(person);
        if (!card)
            return std::nullopt;
        return KeptCard{QByteArray::fromStdString(card->card), std::move(card->base)};
    };
}

KeptGroupCards GroupCardsIn(CDocumentCards& cards, const CQorDoc& doc) {
    KeptGroupCards groups;
    // Unlike the persons' cards, these are all fetched and converted at once, so the list does not
    // follow later changes to the store or the document.
    for (const personsexport::KeptGroupCard& group : personsexport::GroupCardsIn(cards, doc))
        groups.push_back({QByteArray::fromStdString(group.card), group.group});
    return groups;
}

std::optional<Result> Export(const CPersonList& persons, Format format, const Progress& progress,
                             const UidSource& uids, const KeptCards& kept,
                             const KeptGroupCards& groups) {
    // The empty sink has the output gathered in the result's bytes.
    return ExportIn(format, persons, {}, progress, uids, kept, groups);
}

std::optional<Result> ExportTo(const CPersonList& persons, Format format, const Sink& sink,
                               const Progress& progress, const UidSource& uids,
                               const KeptCards& kept, const KeptGroupCards& groups) {
    return ExportIn(format, persons, sink, progress, uids, kept, groups);
}

} // namespace contactexport
