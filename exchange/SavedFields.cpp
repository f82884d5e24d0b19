#include "SavedFields.h"

namespace {

// FNV-1a, 64 bits: stable across runs and machines, and fast for short text.
std::uint64_t DigestOf(std::string_view text) {
    if (text.empty())
        return 0;
    std::uint64_t hash = 0xcbf29ce484222325ULL;
    for (const char c : text) {
        hash ^= static_cast<unsigned char>(c);
        hash *= 0x100000001b3ULL;
    }
    return hash == 0 ? 1 : hash;
}

} // namespace

CSavedFields CSavedFields::Of(const CPerson& person) {
    CSavedFields saved;
    const CString* fields[] = {&person.m_strName,  &person.m_strAddress, &person.m_strCity,
                               &person.m_strState, &person.m_strZip,     &person.m_strCountry,
                               &person.m_strPhone, &person.m_strNotes};
    for (std::size_t i = 0; i < std::size(fields); ++i)
        saved.digests[i] = DigestOf(*fields[i]);
    // Each group ends in a byte no group name holds, so {"ab"} and {"a", "b"} differ.
    std::string groups;
    for (const CString& group : person.m_groups) {
        groups += group;
        groups += '\0';
    }
    saved.digests[kFields - 1] = DigestOf(groups);
    return saved;
}

std::string CSavedFields::Bytes() const {
    std::string bytes(kFields * 8, '\0');
    for (std::size_t i = 0; i < kFields; ++i)
        for (std::size_t b = 0; b < 8; ++b)
            bytes[i * 8 + b] = static_cast<char>((digests[i] >> (8 * b)) & 0xFF);
    return bytes;
}

std::optional<CSavedFields> CSavedFields::FromBytes(std::string_view bytes) {
    if (bytes.size() != kFields * 8)
        return std::nullopt;
    CSavedFields saved;
    for (std::size_t i = 0; i < kFields; ++i)
        for (std::size_t b = 0; b < 8; ++b)
            saved.digests[i] |= std::uint64_t(static_cast<unsigned char>(bytes[i * 8 + b]))
                                << (8 * b);
    return saved;
}
