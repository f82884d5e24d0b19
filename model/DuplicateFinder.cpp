#include "DuplicateFinder.h"

#include "Collation.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <numeric>
#include <unordered_map>

namespace {

constexpr std::size_t kPhoneDigits = 7;

// Letters and digits of Windows-1252, after the sort key's folding.
bool IsWordByte(unsigned char c) {
    if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))
        return true;
    if (c >= 0xC0)
        return c != 0xD7 && c != 0xF7;
    switch (c) {
    case 0x83: // f hook
    case 0x8A: // S caron
    case 0x8C: // OE
    case 0x8E: // Z caron
    case 0x9A: // s caron
    case 0x9C: // oe
    case 0x9E: // z caron
    case 0x9F: // Y diaeresis
    case 0xAA: // feminine ordinal
    case 0xB5: // micro
    case 0xBA: // masculine ordinal
        return true;
    default:
        return false;
    }
}

// Apostrophes and accents standing alone join the letters around them.
bool IsApostrophe(unsigned char c) {
    return c == '\'' || c == '`' || c == 0x91 || c == 0x92 || c == 0xB4;
}

// The city as matching sees it: folded, white space collapsed.
std::string PlaceKey(std::string_view text) {
    const std::string folded = collation::SortKey(text);
    std::string key;
    for (const char ch : folded) {
        const auto c = static_cast<unsigned char>(ch);
        if (c == ' ' || (c >= '\t' && c <= '\r')) {
            if (!key.empty() && key.back() != ' ')
                key += ' ';
        } else {
            key += ch;
        }
    }
    if (!key.empty() && key.back() == ' ')
        key.pop_back();
    return key;
}

// A ZIP as matching sees it: its letters and digits, folded.
std::string ZipKey(std::string_view text) {
    std::string key;
    for (const char ch : collation::SortKey(text))
        if (IsWordByte(static_cast<unsigned char>(ch)))
            key += ch;
    return key;
}

// The last 7 digits of each phone line that has that many, each once.
std::vector<std::uint32_t> PhoneKeys(std::string_view phone) {
    std::vector<std::uint32_t> keys;
    std::size_t digits = 0;
    std::uint32_t last = 0;
    const auto endLine = [&] {
        if (digits >= kPhoneDigits && std::find(keys.begin(), keys.end(), last) == keys.end())
            keys.push_back(last);
        digits = 0;
        last = 0;
    };
    for (const char c : phone) {
        if (c >= '0' && c <= '9') {
            last = (last * 10 + static_cast<std::uint32_t>(c - '0')) % 10'000'000u;
            ++digits;
        } else if (c == '\n' || c == '\r') {
            endLine();
        }
    }
    endLine();
    return keys;
}

// Whether a and b, which differ, are one insertion, deletion or substitution apart.
bool OneEditApart(std::string_view a, std::string_view b) {
    if (a.size() > b.size())
        std::swap(a, b);
    if (b.size() - a.size() > 1)
        return false;
    std::size_t front = 0;
    while (front < a.size() && a[front] == b[front])
        ++front;
    std::size_t back = 0;
    while (back < a.size() - front && a[a.size() - 1 - back] == b[b.size() - 1 - back])
        ++back;
    // What is left between the common ends: at most one character on each side.
    return a.size() - front - back <= 1 && b.size() - front - back <= 1;
}

std::uint64_t Mix(std::uint64_t x) {
    x += 0x9E3779B97F4A7C15ull;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
    return x ^ (x >> 31);
}

std::uint64_t Hash(std::string_view text) {
    return std::hash<std::string_view>{}(text);
}

// Persons joined so far, with the reasons that joined them.
class CUnionFind {
public:
    explicit CUnionFind(std::size_t count) : m_parent(count), m_reasons(count, 0) {
        std::iota(m_parent.begin(), m_parent.end(), std::uint32_t{0});
    }
    std::uint32_t Find(std::uint32_t x) {
        while (m_parent[x] != x) {
            m_parent[x] = m_parent[m_parent[x]];
            x = m_parent[x];
        }
        return x;
    }
    void Join(std::uint32_t a, std::uint32_t b, DuplicateReason reason) {
        a = Find(a);
        b = Find(b);
        if (a != b) {
            if (b < a)
                std::swap(a, b);
            m_parent[b] = a;
            m_reasons[a] |= m_reasons[b];
        }
        m_reasons[a] |= 1u << static_cast<unsigned>(reason);
    }
    unsigned Reasons(std::uint32_t root) const { return m_reasons[root]; }

private:
    std::vector<std::uint32_t> m_parent;
    std::vector<unsigned> m_reasons;
};

// Candidates for a typing error: names one edit apart keep their first or
// their last half, at the lengths of the shorter one. Each key also holds the
// city or the ZIP, so only persons of the same place meet.
void AddTypoKeys(const std::string& name, std::uint64_t place, std::uint32_t person,
                 std::vector<std::pair<std::uint64_t, std::uint32_t>>& keys) {
    const std::string_view text(name);
    const std::size_t n = text.size();
    for (const std::size_t length : {n, n - 1}) {
        const std::size_t head = length / 2, tail = length - head;
        const std::uint64_t front = Mix(Hash(text.substr(0, head)) ^ Mix(place) ^ (length << 1));
        const std::uint64_t back =
            Mix(Hash(text.substr(n - tail)) ^ Mix(place + 1) ^ (length << 1 | 1));
        keys.emplace_back(front, person);
        keys.emplace_back(back, person);
    }
}

void JoinSimilarNames(const std::vector<std::string>& names,
                      std::vector<std::pair<std::uint64_t, std::uint32_t>>& keys,
                      const std::vector<std::string>& cities, const std::vector<std::string>& zips,
                      CUnionFind& clusters) {
    std::sort(keys.begin(), keys.end());
    std::vector<std::uint32_t> run;
    for (std::size_t i = 0; i < keys.size();) {
        std::size_t j = i + 1;
        while (j < keys.size() && keys[j].first == keys[i].first)
            ++j;
        if (j - i > 1) {
            // One person for each distinct name: equal names are joined already.
            run.clear();
            for (std::size_t k = i; k < j; ++k)
                run.push_back(keys[k].second);
            std::sort(run.begin(), run.end(), [&](std::uint32_t a, std::uint32_t b) {
                return names[a] != names[b] ? names[a] < names[b] : a < b;
            });
            run.erase(
                std::unique(run.begin(), run.end(),
                            [&](std::uint32_t a, std::uint32_t b) { return names[a] == names[b]; }),
                run.end());
            for (std::size_t a = 0; a < run.size(); ++a)
                for (std::size_t b = a + 1; b < run.size(); ++b) {
                    const std::uint32_t p = run[a], q = run[b];
                    const bool samePlace = (!cities[p].empty() && cities[p] == cities[q]) ||
                                           (!zips[p].empty() && zips[p] == zips[q]);
                    if (samePlace && OneEditApart(names[p], names[q]))
                        clusters.Join(p, q, DuplicateReason::SimilarName);
                }
        }
        i = j;
    }
}

} // namespace

const char* DuplicateReasonName(DuplicateReason reason) {
    switch (reason) {
    case DuplicateReason::Name:
        return "name";
    case DuplicateReason::Phone:
        return "phone";
    case DuplicateReason::SimilarName:
        return "similar name";
    }
    return "";
}

std::string DuplicateNameKey(std::string_view name) {
    const std::string folded = collation::SortKey(name);
    std::vector<std::string_view> words;
    std::string letters;
    letters.reserve(folded.size());
    std::vector<std::size_t> starts;
    bool inWord = false;
    for (const char ch : folded) {
        const auto c = static_cast<unsigned char>(ch);
        if (IsWordByte(c)) {
            if (!inWord)
                starts.push_back(letters.size());
            letters += ch;
            inWord = true;
        } else if (!IsApostrophe(c)) {
            inWord = false;
        }
    }
    for (std::size_t i = 0; i < starts.size(); ++i) {
        const std::size_t end = i + 1 < starts.size() ? starts[i + 1] : letters.size();
        words.emplace_back(letters.data() + starts[i], end - starts[i]);
    }
    std::sort(words.begin(), words.end());
    std::string key;
    key.reserve(letters.size() + words.size());
    for (const std::string_view word : words) {
        if (!key.empty())
            key += ' ';
        key += word;
    }
    return key;
}

std::vector<DuplicateCluster> FindDuplicates(const std::vector<const CPerson*>& persons) {
    const std::size_t count = persons.size();
    CUnionFind clusters(count);
    std::vector<std::string> names(count), cities(count), zips(count);
    std::unordered_map<std::string_view, std::uint32_t> byName;
    std::unordered_map<std::uint32_t, std::uint32_t> byPhone;
    byName.reserve(count);
    byPhone.reserve(count);
    std::vector<std::pair<std::uint64_t, std::uint32_t>> typoKeys;
    typoKeys.reserve(count * 4);

    for (std::uint32_t i = 0; i < count; ++i) {
        const CPerson& person = *persons[i];
        names[i] = DuplicateNameKey(person.m_strName);
        for (const std::uint32_t phone : PhoneKeys(person.m_strPhone)) {
            const auto [found, added] = byPhone.try_emplace(phone, i);
            if (!added)
                clusters.Join(found->second, i, DuplicateReason::Phone);
        }
        if (names[i].empty())
            continue;
        const auto [found, added] = byName.try_emplace(names[i], i);
        if (!added)
            clusters.Join(found->second, i, DuplicateReason::Name);
        cities[i] = PlaceKey(person.m_strCity);
        zips[i] = ZipKey(person.m_strZip);
        if (!cities[i].empty())
            AddTypoKeys(names[i], Hash(cities[i]) << 1, i, typoKeys);
        if (!zips[i].empty())
            AddTypoKeys(names[i], Hash(zips[i]) << 1 | 1, i, typoKeys);
    }
    JoinSimilarNames(names, typoKeys, cities, zips, clusters);

    std::unordered_map<std::uint32_t, std::size_t> clusterOf;
    std::vector<DuplicateCluster> result;
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::uint32_t root = clusters.Find(i);
        if (clusters.Reasons(root) == 0)
            continue;
        const auto [found, added] = clusterOf.try_emplace(root, result.size());
        if (added) {
            DuplicateCluster cluster;
            for (const auto reason :
                 {DuplicateReason::Name, DuplicateReason::Phone, DuplicateReason::SimilarName})
                if (clusters.Reasons(root) & (1u << static_cast<unsigned>(reason)))
                    cluster.reasons.push_back(reason);
            result.push_back(std::move(cluster));
        }
        result[found->second].persons.push_back(i);
    }
    std::stable_sort(result.begin(), result.end(),
                     [](const DuplicateCluster& a, const DuplicateCluster& b) {
                         return a.persons.size() > b.persons.size();
                     });
    return result;
}
