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
    return OneLine().isEmpty();
}

QString CPostalAddress::OneLine() const {
    QString streetLine = street;
    streetLine.replace(QLatin1Char('\n'), QStringLiteral(", "));
    return JoinNonEmpty({poBox, extended, streetLine, locality, region, postalCode, country},
                        QStringLiteral(", "));
}

QString CContactCard::DisplayName() const {
    if (!formattedName.trimmed().isEmpty())
        return formattedName;
    return JoinNonEmpty({prefix, given, additional, family, suffix}, QStringLiteral(" "));
}
