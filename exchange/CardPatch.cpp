/*
 * Carries cards between Qt's byte arrays and cardlines, which works on standard strings: a
 * function here views the incoming bytes, lets cardlines do the work and copies the result into a
 * new array. Where a version is asked for, a card whose VERSION differs goes through cardversion
 * first.
 */
#include "CardPatch.h"

#include "CardLines.h"
#include "CardVersion.h"

namespace {

// Copies nothing, so the array must outlive the view; the calls here use it up within one
// expression.
std::string_view View(const QByteArray& bytes) {
    return {bytes.constData(), static_cast<std::size_t>(bytes.size())};
}

QByteArray Bytes(const std::string& text) {
    return QByteArray::fromStdString(text);
}

} // namespace

namespace cardpatch {

QByteArray VersionOf(const QByteArray& card) {
    return Bytes(cardlines::VersionOf(View(card)));
}

QByteArray GroupWithMembers(const QByteArray& card, const std::vector<std::string>& members,
                            const std::set<std::string>& known, vcard::Version version) {
    const QByteArray asked = version == vcard::Version::V4 ? "4.0" : "3.0";
    // Only a card already in the version asked skips the conversion; a 3.0 card asked for as 4.0
    // is converted before its members are set.
    std::string inVersion = VersionOf(card) == asked
                                ? cardlines::WithCrLf(View(card))
                                : cardversion::Converted(card, version).toStdString();
    return Bytes(cardlines::WithMembers(std::move(inVersion), members, known, version));
}

QByteArray NewCard(const CPerson& person, const QByteArray& uid) {
    return Bytes(cardlines::NewCard(person, View(uid)));
}

QByteArray Patched(const QByteArray& serverCard, const CPerson& base, const CPerson& now,
                   const QByteArray& uid) {
    return Bytes(cardlines::Patched(View(serverCard), base, now, View(uid)));
}

QByteArray PatchedAs(const QByteArray& card, const CPerson& base, const CPerson& now,
                     const QByteArray& uid, vcard::Version version) {
    const QByteArray asked = version == vcard::Version::V4 ? "4.0" : "3.0";
    if (VersionOf(card) == asked)
        return Patched(card, base, now, uid);
    // The UID is converted along with the card, so both reach PatchedIn in the same version. A
    // card without a VERSION equals neither "3.0" nor "4.0" and is converted too.
    const QByteArray converted = cardversion::Converted(card, version);
    const QByteArray convertedUid = cardversion::ConvertedUid(uid, version);
    return Bytes(cardlines::PatchedIn(View(converted), base, now, View(convertedUid), version));
}

} // namespace cardpatch
