#include "DuplicateFinder.h"

#include "Collation.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <numeric>
#include <unordered_map>

namespace {

constexpr std::size_t kPhoneDigits = 7;
constexpr std::uint32_t kNobody = UINT32_MAX;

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

// Calls visit with the last 7 digits of each phone line that has that many.
template <typename Visit> void ForEachPhoneKey(std::string_view phone, Visit visit) {
    std::size_t digits = 0;
    std::uint32_t last = 0;
    const auto endLine = [&] {
        if (digits >= kPhoneDigits)
            visit(last);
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

// Lists of persons by 64-bit key (its lowest bit aside): open addressing, each
// slot the head of a chain through the entries.
class CKeyChains {
public:
    explicit CKeyChains(std::size_t expected) : m_slots(SizeFor(expected)) {
        m_entries.reserve(expected);
    }
    // Calls visit with every person added under key before, then adds person.
    template <typename Visit> void Add(std::uint64_t key, std::uint32_t person, Visit visit) {
        Slot& slot = m_slots[Find(key)];
        slot.key = key | 1;
        VisitChain(slot, visit);
        m_entries.push_back({person, slot.head});
        slot.head = static_cast<std::uint32_t>(m_entries.size() - 1);
        if (m_entries.size() * 2 > m_slots.size())
            Grow();
    }
    // Calls visit with every person added under key.
    template <typename Visit> void Find(std::uint64_t key, Visit visit) const {
        VisitChain(m_slots[Find(key)], visit);
    }

private:
    static constexpr std::uint32_t kNone = UINT32_MAX;
    struct Slot {
        std::uint64_t key = 0; // 0: free
        std::uint32_t head = kNone;
    };
    struct Entry {
        std::uint32_t person;
        std::uint32_t next;
    };
    static std::size_t SizeFor(std::size_t entries) {
        std::size_t size = 16;
        while (size < entries * 2)
            size *= 2;
        return size;
    }
    // The slot of key, or the free one where it goes.
    std::size_t Find(std::uint64_t key) const {
        key |= 1;
        const std::size_t mask = m_slots.size() - 1;
        std::size_t index = Mix(key) & mask;
        while (m_slots[index].key != 0 && m_slots[index].key != key)
            index = (index + 1) & mask;
        return index;
    }
    template <typename Visit> void VisitChain(const Slot& slot, Visit visit) const {
        for (std::uint32_t e = slot.head; e != kNone; e = m_entries[e].next)
            visit(m_entries[e].person);
    }
    void Grow() {
        std::vector<Slot> old(m_slots.size() * 2);
        old.swap(m_slots);
        for (const Slot& slot : old)
            if (slot.key != 0)
                m_slots[Find(slot.key)] = slot;
    }
    std::vector<Slot> m_slots;
    std::vector<Entry> m_entries;
};

// Candidates for a typing error. Cut into thirds at the length of the shorter
// of the two, names one edit apart keep two thirds of three unchanged: the
// first two, the last two, or the first and the last (counted from the end).
// Each key also holds the place, so only persons of the same city or ZIP meet.
template <typename Visit>
void ForEachTypoKey(std::string_view name, std::size_t length, std::uint64_t place, Visit visit) {
    const std::size_t n = name.size();
    const std::size_t first = length / 3, two = 2 * length / 3;
    const std::uint64_t tag = Mix(place ^ (length << 2));
    visit(Mix(Hash(name.substr(0, two)) ^ tag));
    visit(Mix(Hash(name.substr(n - (length - first))) ^ tag ^ 1));
    visit(Mix(Hash(name.substr(0, first)) ^ Mix(Hash(name.substr(n - (length - two))))) ^ tag ^ 2);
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
    // The first person of each name and of each phone number.
    CKeyChains byName(count), byPhone(count);
    // For each person, whether it takes part in the typing errors of its city
    // (bit 0) and of its ZIP (bit 1); a namesake of the same place stands for it.
    std::vector<unsigned char> typoPlaces(count, 0);
    CKeyChains typos(count * 6);
    const std::vector<std::string>* const places[] = {&cities, &zips};
    const auto placeHash = [&](std::uint32_t i, std::size_t kind) {
        return Mix(Hash((*places[kind])[i]) ^ kind);
    };
    const auto joinIfSimilar = [&](std::uint32_t i, std::size_t kind) {
        return [&, i, kind](std::uint32_t other) {
            const std::vector<std::string>& place = *places[kind];
            if (place[other] == place[i] && names[other] != names[i] &&
                OneEditApart(names[other], names[i]))
                clusters.Join(other, i, DuplicateReason::SimilarName);
        };
    };

    for (std::uint32_t i = 0; i < count; ++i) {
        const CPerson& person = *persons[i];
        ForEachPhoneKey(person.m_strPhone, [&](std::uint32_t phone) {
            std::uint32_t first = kNobody;
            byPhone.Find(std::uint64_t{phone} << 1, [&](std::uint32_t other) { first = other; });
            if (first == kNobody)
                byPhone.Add(std::uint64_t{phone} << 1, i, [](std::uint32_t) {});
            else if (first != i)
                clusters.Join(first, i, DuplicateReason::Phone);
        });
        names[i] = DuplicateNameKey(person.m_strName);
        if (names[i].empty())
            continue;
        const std::uint64_t nameHash = Hash(names[i]);
        std::uint32_t namesake = kNobody;
        byName.Find(nameHash, [&](std::uint32_t other) {
            if (names[other] == names[i])
                namesake = other;
        });
        const bool added = namesake == kNobody;
        if (added)
            byName.Add(nameHash, i, [](std::uint32_t) {});
        else
            clusters.Join(namesake, i, DuplicateReason::Name);
        cities[i] = PlaceKey(person.m_strCity);
        zips[i] = ZipKey(person.m_strZip);
        // Names of one length meet as they are added.
        for (std::size_t kind = 0; kind < 2; ++kind) {
            const std::vector<std::string>& place = *places[kind];
            if (place[i].empty() || (!added && place[namesake] == place[i]))
                continue;
            typoPlaces[i] |= static_cast<unsigned char>(1u << kind);
            ForEachTypoKey(names[i], names[i].size(), placeHash(i, kind),
                           [&](std::uint64_t key) { typos.Add(key, i, joinIfSimilar(i, kind)); });
        }
    }
    // Each name looks for those one letter shorter.
    for (std::uint32_t i = 0; i < count; ++i)
        for (std::size_t kind = 0; kind < 2; ++kind)
            if (typoPlaces[i] & (1u << kind))
                ForEachTypoKey(names[i], names[i].size() - 1, placeHash(i, kind),
                               [&](std::uint64_t key) { typos.Find(key, joinIfSimilar(i, kind)); });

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
