#include "ContactExport.h"

#include "CsvContacts.h"
#include "CsvTable.h"
#include "DocumentText.h"
#include "PersonCard.h"
#include "PersonFields.h"
#include "VCardWriter.h"

#include <QUuid>

#include <unordered_map>

namespace contactexport {
namespace {

constexpr qsizetype kProgressStep = 256;

// The namespace of the name-based UIDs.
const QUuid kUidNamespace(QStringLiteral("{6f0c1d52-4a3e-5b7d-9c21-3e8f5a6b7c90}"));

bool HasName(const CPerson& person) {
    return person.m_strName.find_first_not_of(" \t") != CString::npos;
}

QString CsvField(const CString& text) {
    QString field = documenttext::ToUnicode(text);
    field.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
    return field;
}

QStringList CsvRow(const CPerson& person) {
    QStringList row;
    for (const PersonField& field : kPersonFields)
        row << CsvField(person.*field.member);
    QStringList groups;
    for (const CString& group : person.m_groups)
        groups << CsvField(group);
    return row << groups.join(QLatin1String(csvcontacts::kGroupSeparator));
}

} // namespace

QString PersonUid(const CString& name, int rankAmongNamesakes) {
    const QByteArray key =
        QByteArray::fromStdString(name) + '\n' + QByteArray::number(rankAmongNamesakes);
    return QUuid::createUuidV5(kUidNamespace, key).toString(QUuid::WithoutBraces);
}

std::optional<Result> Export(const CPersonList& persons, Format format, const Progress& progress) {
    Result result;
    const auto total = static_cast<qsizetype>(persons.GetCount());
    result.bytes.reserve(total * 512);
    if (format == Format::Csv)
        result.bytes = "\xEF\xBB\xBF" + csvtable::Row(csvcontacts::OwnHeader()).toUtf8();
    const vcard::Version version =
        format == Format::VCard4 ? vcard::Version::V4 : vcard::Version::V3;
    std::unordered_map<CString, int> namesakes;
    qsizetype done = 0;
    for (const CPerson* person : persons) {
        if (progress && done % kProgressStep == 0 && !progress(done, total))
            return std::nullopt;
        ++done;
        if (!HasName(*person)) {
            ++result.leftOut;
            continue;
        }
        ++result.exported;
        if (format == Format::Csv) {
            result.bytes += csvtable::Row(CsvRow(*person)).toUtf8();
            continue;
        }
        CContactCard card = personcard::FromPerson(*person);
        card.uid = PersonUid(person->m_strName, namesakes[person->m_strName]++);
        vcard::Write(card, version, result.bytes);
    }
    return result;
}

} // namespace contactexport
