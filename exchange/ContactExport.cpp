#include "ContactExport.h"

#include "CsvWriter.h"
#include "PersonVCard.h"

#include <QCryptographicHash>

#include <array>
#include <charconv>
#include <cstring>
#include <string_view>
#include <unordered_map>

namespace contactexport {
namespace {

constexpr qsizetype kProgressStep = 256;

bool HasName(const CPerson& person) {
    return person.m_strName.find_first_not_of(" \t") != CString::npos;
}

// Name-based UUIDs (version 5) of a person's name and rank among namesakes,
// in a namespace of their own.
class CUidMaker {
public:
    static constexpr std::size_t kSize = 36;
    using Uid = std::array<char, kSize>;

    Uid Of(std::string_view name, int rankAmongNamesakes) {
        // {6f0c1d52-4a3e-5b7d-9c21-3e8f5a6b7c90}
        static constexpr char kNamespace[] = "\x6f\x0c\x1d\x52\x4a\x3e\x5b\x7d"
                                             "\x9c\x21\x3e\x8f\x5a\x6b\x7c\x90";
        m_hash.reset();
        m_hash.addData(QByteArrayView(kNamespace, sizeof kNamespace - 1));
        m_hash.addData(QByteArrayView(name.data(), static_cast<qsizetype>(name.size())));
        char rank[16] = {'\n'};
        const char* rankEnd = std::to_chars(rank + 1, rank + sizeof rank, rankAmongNamesakes).ptr;
        m_hash.addData(QByteArrayView(rank, rankEnd - rank));
        std::array<unsigned char, 16> octets;
        std::memcpy(octets.data(), m_hash.resultView().data(), octets.size());
        octets[6] = static_cast<unsigned char>((octets[6] & 0x0F) | 0x50);
        octets[8] = static_cast<unsigned char>((octets[8] & 0x3F) | 0x80);
        static constexpr char kHex[] = "0123456789abcdef";
        Uid uid;
        std::size_t at = 0;
        for (std::size_t i = 0; i < octets.size(); ++i) {
            if (i == 4 || i == 6 || i == 8 || i == 10)
                uid[at++] = '-';
            uid[at++] = kHex[octets[i] >> 4];
            uid[at++] = kHex[octets[i] & 0x0F];
        }
        return uid;
    }

    // The UID of the next person of that name.
    Uid Next(const CString& name) { return Of(name, m_namesakes[name]++); }

private:
    QCryptographicHash m_hash{QCryptographicHash::Sha1};
    std::unordered_map<std::string_view, int> m_namesakes;
};

template <typename Writer, typename WritePerson>
std::optional<Result> ExportWith(Writer& writer, const CPersonList& persons,
                                 const Progress& progress, WritePerson write) {
    Result result;
    const auto total = static_cast<qsizetype>(persons.GetCount());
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
        write(writer, *person);
    }
    result.bytes = writer.Take();
    return result;
}

} // namespace

QString PersonUid(const CString& name, int rankAmongNamesakes) {
    const CUidMaker::Uid uid = CUidMaker().Of(name, rankAmongNamesakes);
    return QString::fromLatin1(uid.data(), static_cast<qsizetype>(uid.size()));
}

std::optional<Result> Export(const CPersonList& persons, Format format, const Progress& progress) {
    if (format == Format::Csv) {
        CCsvWriter writer;
        return ExportWith(writer, persons, progress,
                          [](CCsvWriter& csv, const CPerson& person) { csv.Write(person); });
    }
    CPersonVCardWriter writer(format == Format::VCard4 ? vcard::Version::V4 : vcard::Version::V3);
    CUidMaker uids;
    return ExportWith(writer, persons, progress,
                      [&uids](CPersonVCardWriter& vcard, const CPerson& person) {
                          const CUidMaker::Uid uid = uids.Next(person.m_strName);
                          vcard.Write(person, std::string_view(uid.data(), uid.size()));
                      });
}

} // namespace contactexport
