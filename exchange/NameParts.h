#pragma once
// A person's name taken apart as vCard's N has it: "Dr. John Quincy Public
// Jr." gives the prefix Dr., the given name John, the additional name Quincy,
// the family name Public and the suffix Jr.; "Public, John Q." and "Ludwig van
// Beethoven" (a lower-case particle stays with the family name) too. Several
// additional names, prefixes or suffixes are each a list.
#include <string>
#include <string_view>
#include <vector>

struct CNameParts {
    std::string family;
    std::string given;
    std::vector<std::string> additional;
    std::vector<std::string> prefixes;
    std::vector<std::string> suffixes;

    // The name's bytes, any code page that keeps ASCII as it is.
    static CNameParts Of(std::string_view name);
};
