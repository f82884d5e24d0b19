#include "SavedFields.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace {

// FNV-1a, 64 bits: stable across runs and machines, and fast for short text.
constexpr std::uint64_t kBasis = 0xcbf29ce484222325ULL;
constexpr std::uint64_t kPrime = 0x100000001b3ULL;

std::uint64_t Step(std::uint64_t hash, char c) {
    return (hash ^ static_cast<unsigned char>(c)) * kPrime;
}

// The digest of an empty text is 0, of no other.
std::uint64_t Finished(std::uint64_t hash, bool empty) {
    return empty ? 0 : hash == 0 ? 1 : hash;
}

// Two texts' digests step along together: each step waits for the
// multiplication before it, and the processor runs the other's meanwhile.
void DigestsOf(std::string_view a, std::string_view b, std::uint64_t& digestA,
               std::uint64_t& digestB) {
    std::uint64_t hashA = kBasis;
    std::uint64_t hashB = kBasis;
    const std::size_t common = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < common; ++i) {
        hashA = Step(hashA, a[i]);
        hashB = Step(hashB, b[i]);
    }
    for (std::size_t i = common; i < a.size(); ++i)
        hashA = Step(hashA, a[i]);
    for (std::size_t i = common; i < b.size(); ++i)
        hashB = Step(hashB, b[i]);
    digestA = Finished(hashA, a.empty());
    digestB = Finished(hashB, b.empty());
}

} // namespace

CSavedFields CSavedFields::Of(const CPerson& person) {
    CSavedFields saved;
    // Paired the long with the short.
    DigestsOf(person.m_strName, person.m_strNotes, saved.digests[0], saved.digests[7]);
    DigestsOf(person.m_strAddress, person.m_strZip, saved.digests[1], saved.digests[4]);
    DigestsOf(person.m_strCity, person.m_strPhone, saved.digests[2], saved.digests[6]);
    DigestsOf(person.m_strState, person.m_strCountry, saved.digests[3], saved.digests[5]);
    // Each group ends in a byte no group name holds, so {"ab"} and {"a", "b"} differ.
    std::uint64_t groups = kBasis;
    for (const CString& group : person.m_groups) {
        for (const char c : group)
            groups = Step(groups, c);
        groups = Step(groups, '\0');
    }
    saved.digests[kFields - 1] = Finished(groups, person.m_groups.empty());
    return saved;
}

std::string CSavedFields::Bytes() const {
    std::string bytes(kFields * 8, '\0');
    if constexpr (std::endian::native == std::endian::little) {
        std::memcpy(bytes.data(), digests.data(), bytes.size());
        return bytes;
    }
    for (std::size_t i = 0; i < kFields; ++i)
        for (std::size_t b = 0; b < 8; ++b)
            bytes[i * 8 + b] = static_cast<char>((digests[i] >> (8 * b)) & 0xFF);
    return bytes;
}

std::optional<CSavedFields> CSavedFields::FromBytes(std::string_view bytes) {
    if (bytes.size() != kFields * 8)
        return std::nullopt;
    CSavedFields saved;
    if constexpr (std::endian::native == std::endian::little) {
        std::memcpy(saved.digests.data(), bytes.data(), bytes.size());
        return saved;
    }
    for (std::size_t i = 0; i < kFields; ++i)
        for (std::size_t b = 0; b < 8; ++b)
            saved.digests[i] |= std::uint64_t(static_cast<unsigned char>(bytes[i * 8 + b]))
                                << (8 * b);
    return saved;
}
