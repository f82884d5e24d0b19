#pragma once
// What a person's fields were at the last save, compactly: a 64-bit digest of
// each of the eight fields and of the groups, zero for an empty one. Enough to
// find the person again when the document is opened, not to restore anything.
#include "Person.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

struct CSavedFields {
    static constexpr std::size_t kFields = 9; // name first, groups last
    std::array<std::uint64_t, kFields> digests{};

    static CSavedFields Of(const CPerson& person);
    std::uint64_t Name() const { return digests[0]; }

    // 72 bytes, little-endian; nothing from bytes of another length.
    std::string Bytes() const;
    static std::optional<CSavedFields> FromBytes(std::string_view bytes);

    bool operator==(const CSavedFields&) const = default;
};
