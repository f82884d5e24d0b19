#include "ContactCard.h"

namespace {

QString JoinNonEmpty(const QStringList& parts, const QString& separator) {
    QStringList kept;
    for (const QString& part : parts)
        if (!part.trimmed().isEmpty())
            kept << part.trimmed();
    return kept.join(separator);
}

} // namespace

bool CPostalAddress::IsEmpty() const {
    for (const QString* part :
         {&poBox, &extended, &street, &locality, &region, &postalCode, &country})
        if (!part->trimmed().isEmpty())
            return false;
    return true;
}

QString CPostalAddress::OneLine() const {
    QStringList parts{poBox, extended, street, locality, region, postalCode, country};
    for (QString& part : parts)
        part.replace(QLatin1Char('\n'), QStringLiteral(", "));
    return JoinNonEmpty(parts, QStringLiteral(", "));
}

QString CContactCard::DisplayName() const {
    if (!formattedName.trimmed().isEmpty())
        return formattedName;
    return JoinNonEmpty({prefix, given, additional, family, suffix}, QStringLiteral(" "));
}

void CContactCard::Clear() {
    for (QString* text : {&formattedName, &family, &given, &additional, &prefix, &suffix, &note})
        text->clear();
    addresses.clear();
    phones.clear();
    for (QStringList* list :
         {&emails, &organizations, &titles, &birthdays, &webPages, &nicknames, &categories})
        list->clear();
}
