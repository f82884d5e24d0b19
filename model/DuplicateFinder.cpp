#include "DuplicateFinder.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <numeric>
#include <optional>
#include <thread>
#include <unordered_map>

#if defined(__linux__)
#include <sched.h>
#endif

namespace {

constexpr std::size_t kRunWindow = 48;      // pairs looked at per person within one key
constexpr std::size_t kLargestCluster = 64; // no cluster grows beyond this
constexpr std::size_t kPersonsPerThread = 4096;
constexpr std::size_t kKeysPerPerson = 10; // a name three ways, six typo keys, a phone

std::uint64_t Mix(std::uint64_t x) {
    x += 0x9E3779B97F4A7C15ull;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
    return x ^ (x >> 31);
}

std::uint64_t Hash(std::string_view text) {
    return std::hash<std::string_view>{}(text);
}

// The cores this process may run on (taskset narrows them), at least one.
std::size_t UsableCores() {
#if defined(__linux__)
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof set, &set) == 0)
        return static_cast<std::size_t>(std::max(1, CPU_COUNT(&set)));
#endif
    return std::max(1u, std::thread::hardware_concurrency());
}

// Calls work(i) for every i below count, in pieces on several threads when
// there is enough to do.
template <typename Work> void InParallel(std::size_t count, std::size_t perThread, Work work) {
    const std::size_t threads =
        count < 2 * perThread ? 1 : std::min<std::size_t>({UsableCores(), 8, count / perThread});
    const auto piece = [&](std::size_t part) {
        for (std::size_t i = count * part / threads; i < count * (part + 1) / threads; ++i)
            work(i);
    };
    std::vector<std::thread> helpers;
    for (std::size_t part = 1; part < threads; ++part)
        helpers.emplace_back(piece, part);
    piece(0);
    for (std::thread& helper : helpers)
        helper.join();
}

enum KeyKind : std::uint64_t { kName = 1, kEmail, kPhone, kTypo };

// What a key entry stands for: a value of the person's, a typo key that only
// looks for names one letter shorter, or one of the person's phone lines.
enum class EntryRole : std::uint8_t { Value, Looks, Phone };

struct KeyEntry {
    std::uint64_t key;
    std::uint32_t person;
    EntryRole role = EntryRole::Value;
    std::uint32_t line = 0; // the phone line
    bool operator<(const KeyEntry& o) const {
        return key != o.key ? key < o.key : person < o.person;
    }
};

// Candidates for a typing error. Cut into thirds at the length of the shorter
// of the two, names one edit apart keep two thirds of three unchanged: the
// first two, the last two, or the first and the last (counted from the end).
// Each key also holds the place, so only persons of the same city or ZIP meet.
template <typename Visit>
void ForEachTypoKey(std::string_view name, std::size_t length, std::uint64_t place, Visit visit) {
    const std::size_t n = name.size();
    const std::size_t first = length / 3, two = 2 * length / 3;
    const std::uint64_t tag = Mix(place ^ (length << 2) ^ (kTypo << 60));
    visit(Mix(Hash(name.substr(0, two)) ^ tag));
    visit(Mix(Hash(name.substr(n - (length - first))) ^ tag ^ 1));
    visit(Mix(Hash(name.substr(0, first)) ^ Mix(Hash(name.substr(n - (length - two))))) ^ tag ^ 2);
}

bool Has(const std::vector<DuplicateSign>& signs, DuplicateSign sign) {
    return std::find(signs.begin(), signs.end(), sign) != signs.end();
}

bool SameZip(std::string_view a, std::string_view b) {
    if (a.size() > b.size())
        std::swap(a, b);
    // A ZIP with its extension ("02134-1234") is the same as without it.
    return a == b || (a.size() >= 5 && b.substr(0, a.size()) == a);
}

// The next word of a name key from at, its words joined by blanks.
std::string_view NextWord(std::string_view name, std::size_t& at) {
    const std::size_t start = at;
    std::size_t end = name.find(' ', start);
    if (end == std::string_view::npos)
        end = name.size();
    at = end + 1;
    return name.substr(start, end - start);
}

// Names whose words are the same but one, which is one typing error from its
// counterpart; short words and first letters must agree, for there one edit
// is another name.
bool SimilarWords(std::string_view a, std::string_view b) {
    // One edit changes the length by one at most.
    if (a.empty() || b.empty() || a.size() > b.size() + 1 || b.size() > a.size() + 1)
        return false;
    std::size_t differing = 0;
    std::size_t atA = 0, atB = 0;
    while (atA < a.size() && atB < b.size()) {
        const std::string_view x = NextWord(a, atA);
        const std::string_view y = NextWord(b, atB);
        if (x == y)
            continue;
        if (++differing > 1 || std::min(x.size(), y.size()) < 5 || x[0] != y[0] ||
            !OneEditApart(x, y))
            return false;
    }
    // As many words in both.
    return atA >= a.size() && atB >= b.size() && differing == 1;
}

int Strength(const std::vector<DuplicateSign>& signs) {
    int strength = 0;
    for (const DuplicateSign sign : signs) {
        switch (sign) {
        case DuplicateSign::SameEmail:
            strength += 8;
            break;
        case DuplicateSign::SameName:
            strength += 4;
            break;
        case DuplicateSign::SamePhone:
            strength += 3;
            break;
        case DuplicateSign::Nickname:
        case DuplicateSign::SimilarName:
        case DuplicateSign::SameStreet:
            strength += 2;
            break;
        case DuplicateSign::SameZip:
        case DuplicateSign::SameCity:
            strength += 1;
            break;
        case DuplicateSign::OtherCountry:
        case DuplicateSign::OtherZip:
        case DuplicateSign::OtherCity:
            strength -= 2;
            break;
        case DuplicateSign::KeptBoth: // added after the search, never weighed
            break;
        }
    }
    return strength;
}

// Persons joined so far, each cluster with its members.
class CClusters {
public:
    explicit CClusters(std::size_t count) : m_parent(count), m_members(count) {
        std::iota(m_parent.begin(), m_parent.end(), std::uint32_t{0});
        for (std::uint32_t i = 0; i < count; ++i)
            m_members[i] = {i};
    }
    std::uint32_t Find(std::uint32_t x) {
        while (m_parent[x] != x) {
            m_parent[x] = m_parent[m_parent[x]];
            x = m_parent[x];
        }
        return x;
    }
    const std::vector<std::uint32_t>& Members(std::uint32_t root) const { return m_members[root]; }
    void Join(std::uint32_t a, std::uint32_t b) {
        if (m_members[a].size() < m_members[b].size())
            std::swap(a, b);
        m_parent[b] = a;
        m_members[a].insert(m_members[a].end(), m_members[b].begin(), m_members[b].end());
        m_members[b].clear();
        m_members[b].shrink_to_fit();
    }

private:
    std::vector<std::uint32_t> m_parent;
    std::vector<std::vector<std::uint32_t>> m_members;
};

// A phone text's sure form and, once read, its canonical form.
struct Forms {
    std::string sure;
    std::optional<std::string> canonical;
};

class CSearch {
public:
    CSearch(const std::vector<const CPerson*>& persons, const CPhoneNumbers* phones)
        : m_phones(phones) {
        m_profiles.resize(persons.size());
        InParallel(persons.size(), kPersonsPerThread,
                   [&](std::size_t i) { m_profiles[i] = CDuplicateProfile(*persons[i]); });
        m_lines.resize(persons.size());
    }

    std::vector<DuplicateCluster> Run() {
        std::vector<KeyEntry> entries = Shared(Keys());
        std::sort(entries.begin(), entries.end());
        const std::vector<std::uint64_t> candidates = Candidates(entries);
        struct Edge {
            int strength;
            std::uint32_t a, b;
            std::vector<DuplicateSign> signs;
        };
        std::vector<Edge> edges;
        std::vector<DuplicateSign> signs;
        for (const std::uint64_t pair : candidates) {
            const auto a = static_cast<std::uint32_t>(pair >> 32);
            const auto b = static_cast<std::uint32_t>(pair);
            const bool named = !m_profiles[a].m_name.empty() && !m_profiles[b].m_name.empty();
            // The phones are read only where they can make a pair: a shared
            // phone alone is not enough.
            Evidence(a, b, true, signs);
            if (!IsEnoughEvidence(signs, named))
                continue;
            if (!SamePhone(a, b))
                Evidence(a, b, false, signs);
            if (IsEnoughEvidence(signs, named))
                edges.push_back({Strength(signs), a, b, signs});
        }
        std::stable_sort(edges.begin(), edges.end(),
                         [](const Edge& x, const Edge& y) { return x.strength > y.strength; });

        std::unordered_map<std::uint32_t, std::vector<std::uint32_t>> neighbours;
        for (const Edge& edge : edges) {
            neighbours[edge.a].push_back(edge.b);
            neighbours[edge.b].push_back(edge.a);
        }
        CClusters clusters(m_profiles.size());
        for (const Edge& edge : edges) {
            const std::uint32_t x = clusters.Find(edge.a), y = clusters.Find(edge.b);
            if (x != y && HoldTogether(clusters, neighbours, x, y))
                clusters.Join(x, y);
        }

        std::unordered_map<std::uint32_t, std::size_t> clusterOf;
        std::vector<DuplicateCluster> result;
        for (const Edge& edge : edges) {
            const std::uint32_t root = clusters.Find(edge.a);
            if (root != clusters.Find(edge.b))
                continue;
            const auto [found, added] = clusterOf.try_emplace(root, result.size());
            if (added) {
                DuplicateCluster cluster;
                cluster.persons.assign(clusters.Members(root).begin(),
                                       clusters.Members(root).end());
                std::sort(cluster.persons.begin(), cluster.persons.end());
                result.push_back(std::move(cluster));
            }
            result[found->second].pairs.push_back({edge.a, edge.b, edge.signs});
        }
        for (DuplicateCluster& cluster : result)
            std::sort(cluster.pairs.begin(), cluster.pairs.end(),
                      [](const DuplicatePair& p, const DuplicatePair& q) {
                          return std::pair(p.first, p.second) < std::pair(q.first, q.second);
                      });
        std::sort(result.begin(), result.end(),
                  [](const DuplicateCluster& a, const DuplicateCluster& b) {
                      if (a.persons.size() != b.persons.size())
                          return a.persons.size() > b.persons.size();
                      return a.persons.front() < b.persons.front();
                  });
        return result;
    }

private:
    // Every person's keys, made in pieces on several threads.
    std::vector<KeyEntry> Keys() const {
        const std::size_t pieces = (m_profiles.size() + kPersonsPerThread - 1) / kPersonsPerThread;
        std::vector<std::vector<KeyEntry>> parts(pieces);
        InParallel(pieces, 1, [&](std::size_t piece) {
            const std::size_t end = std::min(m_profiles.size(), (piece + 1) * kPersonsPerThread);
            parts[piece].reserve((end - piece * kPersonsPerThread) * kKeysPerPerson);
            for (std::size_t i = piece * kPersonsPerThread; i < end; ++i)
                AddKeys(parts[piece], static_cast<std::uint32_t>(i));
        });
        std::size_t count = 0;
        for (const auto& part : parts)
            count += part.size();
        std::vector<KeyEntry> entries;
        entries.reserve(count);
        for (const auto& part : parts)
            entries.insert(entries.end(), part.begin(), part.end());
        return entries;
    }

    // One person's keys: its names, e-mails and phone lines, and its typing-error keys.
    void AddKeys(std::vector<KeyEntry>& entries, std::uint32_t i) const {
        const CDuplicateProfile& p = m_profiles[i];
        if (!p.m_name.empty()) {
            const std::uint64_t name = Mix(Hash(p.m_name) ^ kName);
            entries.push_back({name, i});
            for (const std::string* other : {&p.NameSpelled(), &p.NameFull()}) {
                if (other == &p.m_name) // mostly: no other key to add
                    continue;
                const std::uint64_t key = Mix(Hash(*other) ^ kName);
                if (key != name)
                    entries.push_back({key, i});
            }
            if (p.m_name.size() >= 5)
                AddTypoKeys(entries, i);
        }
        for (const std::string& email : p.m_emails)
            entries.push_back({Mix(Hash(email) ^ (kEmail << 56)), i});
        for (std::uint32_t line = 0; line < p.m_phones.size(); ++line)
            entries.push_back(
                {Mix(p.m_phones[line].key ^ (kPhone << 56)), i, EntryRole::Phone, line});
    }

    // Names one typing error apart meet under these keys when they share a
    // ZIP, or without one a street (a phone or an e-mail has its own keys).
    void AddTypoKeys(std::vector<KeyEntry>& entries, std::uint32_t i) const {
        const CDuplicateProfile& p = m_profiles[i];
        const std::string& where = p.m_zip.empty() ? p.m_street : p.m_zip;
        if (where.empty())
            return;
        const std::size_t n = p.m_name.size();
        const std::uint64_t place = Mix(Hash(where) ^ (p.m_zip.empty() ? 8 : 9));
        ForEachTypoKey(p.m_name, n, place, [&](std::uint64_t key) { entries.push_back({key, i}); });
        ForEachTypoKey(p.m_name, n - 1, place, [&](std::uint64_t key) {
            entries.push_back({key, i, EntryRole::Looks});
        });
    }

    // The entries whose key another entry may have too, found by counting
    // each key in a table of small counters at its low bits (the keys are
    // hashes), so only these few are sorted. Keys that only share a counter
    // come along and make no pair.
    static std::vector<KeyEntry> Shared(std::vector<KeyEntry> entries) {
        std::size_t size = 1 << 16;
        while (size < entries.size() * 4)
            size *= 2;
        const std::size_t mask = size - 1;
        std::vector<std::uint8_t> counts(size, 0);
        for (const KeyEntry& entry : entries) {
            std::uint8_t& count = counts[entry.key & mask];
            count = static_cast<std::uint8_t>(std::min(count + 1, 2));
        }
        std::size_t kept = 0;
        for (const KeyEntry& entry : entries)
            if (counts[entry.key & mask] > 1)
                entries[kept++] = entry;
        entries.resize(kept);
        return entries;
    }

    // The pairs that share a key, each once as (first << 32 | second).
    std::vector<std::uint64_t> Candidates(const std::vector<KeyEntry>& entries) {
        std::vector<std::uint64_t> pairs;
        for (std::size_t start = 0; start < entries.size();) {
            std::size_t end = start + 1;
            while (end < entries.size() && entries[end].key == entries[start].key)
                ++end;
            if (end - start > 1) {
                for (std::size_t i = start + 1; i < end; ++i)
                    for (std::size_t j = i > kRunWindow + start ? i - kRunWindow : start; j < i;
                         ++j) {
                        const KeyEntry& a = entries[j];
                        const KeyEntry& b = entries[i];
                        if (a.person == b.person)
                            continue;
                        // Two names that only look for shorter ones do not meet.
                        if (a.role == EntryRole::Looks && b.role == EntryRole::Looks)
                            continue;
                        pairs.push_back(std::uint64_t{a.person} << 32 | b.person);
                        MarkPhone(a, b);
                    }
            }
            start = end;
        }
        std::sort(pairs.begin(), pairs.end());
        pairs.erase(std::unique(pairs.begin(), pairs.end()), pairs.end());
        return pairs;
    }

    // Lines that share a key with another person's may name the same number;
    // their canonical forms are computed when first compared.
    void MarkPhone(const KeyEntry& a, const KeyEntry& b) {
        if (a.role != EntryRole::Phone || b.role != EntryRole::Phone)
            return;
        for (const KeyEntry* e : {&a, &b}) {
            std::vector<Line>& lines = m_lines[e->person];
            if (lines.empty())
                lines.resize(m_profiles[e->person].m_phones.size());
            lines[e->line].marked = true;
        }
    }

    // The forms of a marked line, for each distinct text once: households
    // and copies share their lines' text.
    Forms& FormsOf(std::uint32_t person, std::size_t index) {
        Line& line = m_lines[person][index];
        if (line.forms)
            return *line.forms;
        const std::string_view text = m_profiles[person].m_phones[index].line;
        auto [found, added] = m_formsByText.try_emplace(text);
        if (added && m_phones)
            found->second.sure = m_phones->SureForm(text);
        line.forms = &found->second;
        return found->second;
    }

    // The canonical form of a marked line, read when first needed.
    const std::string& FormOf(std::uint32_t person, std::size_t index) {
        Forms& forms = FormsOf(person, index);
        if (!forms.canonical) {
            const std::string_view text = m_profiles[person].m_phones[index].line;
            if (m_phones) {
                forms.canonical = m_phones->Canonical(text);
            } else {
                forms.canonical.emplace();
                for (const char c : text)
                    if (c >= '0' && c <= '9')
                        *forms.canonical += c;
            }
        }
        return *forms.canonical;
    }

    // Whether two marked lines have the same sure form, which spares reading them.
    bool SameSureForm(std::uint32_t a, std::uint32_t b) {
        for (std::size_t i = 0; i < m_lines[a].size(); ++i) {
            if (!m_lines[a][i].marked)
                continue;
            const std::string& x = FormsOf(a, i).sure;
            if (x.empty())
                continue;
            for (std::size_t j = 0; j < m_lines[b].size(); ++j)
                if (m_lines[b][j].marked && FormsOf(b, j).sure == x)
                    return true;
        }
        return false;
    }

    bool SamePhone(std::uint32_t a, std::uint32_t b) {
        if (m_lines[a].empty() || m_lines[b].empty())
            return false;
        if (SameSureForm(a, b))
            return true;
        for (std::size_t i = 0; i < m_lines[a].size(); ++i) {
            if (!m_lines[a][i].marked)
                continue;
            const std::string& x = FormOf(a, i);
            if (x.empty())
                continue;
            for (std::size_t j = 0; j < m_lines[b].size(); ++j)
                if (m_lines[b][j].marked && FormOf(b, j) == x)
                    return true;
        }
        return false;
    }

    // Whether two persons may not stand in one cluster, whatever joins them.
    bool Contradict(std::uint32_t a, std::uint32_t b) {
        Evidence(a, b, false, m_signs);
        const std::vector<DuplicateSign>& signs = m_signs;
        if (Has(signs, DuplicateSign::OtherCountry))
            return true;
        const bool placesDiffer =
            Has(signs, DuplicateSign::OtherZip) || Has(signs, DuplicateSign::OtherCity);
        return placesDiffer && !Has(signs, DuplicateSign::SameEmail) && !SamePhone(a, b);
    }

    // Two clusters join when at least half of the pairs across have evidence
    // of their own and none contradicts, so a single link chains nothing.
    bool
    HoldTogether(CClusters& clusters,
                 const std::unordered_map<std::uint32_t, std::vector<std::uint32_t>>& neighbours,
                 std::uint32_t x, std::uint32_t y) {
        const auto& xs = clusters.Members(x);
        const auto& ys = clusters.Members(y);
        if (xs.size() + ys.size() > kLargestCluster)
            return false;
        const bool xSmaller = xs.size() <= ys.size();
        const auto& smaller = xSmaller ? xs : ys;
        const std::uint32_t other = xSmaller ? y : x;
        std::size_t linked = 0;
        for (const std::uint32_t member : smaller)
            for (const std::uint32_t n : neighbours.at(member))
                linked += clusters.Find(n) == other;
        if (linked * 2 < xs.size() * ys.size())
            return false;
        for (const std::uint32_t a : xs)
            for (const std::uint32_t b : ys)
                if (Contradict(a, b))
                    return false;
        return true;
    }

    // The evidence about a pair into signs, which keeps its room from pair to pair.
    void Evidence(std::uint32_t a, std::uint32_t b, bool samePhone,
                  std::vector<DuplicateSign>& signs) const {
        signs.clear();
        AddEvidence(m_profiles[a], m_profiles[b], samePhone, signs);
    }

    const CPhoneNumbers* m_phones;
    std::vector<CDuplicateProfile> m_profiles;
    std::vector<DuplicateSign> m_signs;
    // A phone line that shares a key with another person's, and its forms.
    struct Line {
        bool marked = false;
        Forms* forms = nullptr;
    };
    std::vector<std::vector<Line>> m_lines; // per person, empty while none is marked
    std::unordered_map<std::string_view, Forms> m_formsByText;
};

} // namespace

const char* DuplicateSignText(DuplicateSign sign) {
    switch (sign) {
    case DuplicateSign::SameEmail:
        return "same e-mail";
    case DuplicateSign::SameName:
        return "same name";
    case DuplicateSign::Nickname:
        return "known nickname";
    case DuplicateSign::SimilarName:
        return "similar name";
    case DuplicateSign::SamePhone:
        return "same phone";
    case DuplicateSign::SameStreet:
        return "same street";
    case DuplicateSign::SameZip:
        return "same ZIP";
    case DuplicateSign::SameCity:
        return "same city";
    case DuplicateSign::OtherCountry:
        return "different country";
    case DuplicateSign::OtherZip:
        return "different ZIP";
    case DuplicateSign::OtherCity:
        return "different city";
    case DuplicateSign::KeptBoth:
        return "kept both in a sync";
    }
    return "";
}

std::string DuplicateSignsText(const std::vector<DuplicateSign>& signs) {
    std::string text;
    for (const DuplicateSign sign : signs) {
        if (!text.empty())
            text += ", ";
        text += DuplicateSignText(sign);
    }
    return text;
}

std::vector<DuplicateSign> DuplicateEvidence(const CDuplicateProfile& a, const CDuplicateProfile& b,
                                             bool samePhone) {
    std::vector<DuplicateSign> signs;
    AddEvidence(a, b, samePhone, signs);
    return signs;
}

void AddEvidence(const CDuplicateProfile& a, const CDuplicateProfile& b, bool samePhone,
                 std::vector<DuplicateSign>& signs) {
    for (const std::string& email : a.m_emails)
        if (std::find(b.m_emails.begin(), b.m_emails.end(), email) != b.m_emails.end()) {
            signs.push_back(DuplicateSign::SameEmail);
            break;
        }
    if (!a.m_name.empty() && !b.m_name.empty()) {
        if (a.m_name == b.m_name || a.NameSpelled() == b.NameSpelled())
            signs.push_back(DuplicateSign::SameName);
        else if (a.NameFull() == b.NameFull())
            signs.push_back(DuplicateSign::Nickname);
        else if (SimilarWords(a.m_name, b.m_name))
            signs.push_back(DuplicateSign::SimilarName);
    }
    if (samePhone)
        signs.push_back(DuplicateSign::SamePhone);
    if (!a.m_street.empty() && a.m_street == b.m_street)
        signs.push_back(DuplicateSign::SameStreet);
    const bool zips = !a.m_zip.empty() && !b.m_zip.empty();
    const bool cities = !a.m_city.empty() && !b.m_city.empty();
    if (zips && SameZip(a.m_zip, b.m_zip))
        signs.push_back(DuplicateSign::SameZip);
    if (cities && a.m_city == b.m_city)
        signs.push_back(DuplicateSign::SameCity);
    if (!a.m_country.empty() && !b.m_country.empty() && a.m_country != b.m_country)
        signs.push_back(DuplicateSign::OtherCountry);
    if (zips && !SameZip(a.m_zip, b.m_zip))
        signs.push_back(DuplicateSign::OtherZip);
    if (cities && a.m_city != b.m_city)
        signs.push_back(DuplicateSign::OtherCity);
}

bool IsEnoughEvidence(const std::vector<DuplicateSign>& signs, bool bothNamed) {
    const auto has = [&signs](DuplicateSign sign) { return Has(signs, sign); };
    if (has(DuplicateSign::SameEmail))
        return true;
    const bool against = has(DuplicateSign::OtherCountry) || has(DuplicateSign::OtherZip) ||
                         has(DuplicateSign::OtherCity);
    const bool phone = has(DuplicateSign::SamePhone);
    if (!bothNamed)
        return phone && !against;
    if (has(DuplicateSign::SameName))
        return !against || phone;
    const bool street = has(DuplicateSign::SameStreet) || has(DuplicateSign::SameZip);
    if (has(DuplicateSign::Nickname))
        return phone || (!against && (street || has(DuplicateSign::SameCity)));
    // A typing error apart, a whole city is too little: it holds many such names.
    if (has(DuplicateSign::SimilarName))
        return phone || (!against && street);
    return false; // a shared phone or place alone: a household, or neighbours
}

std::vector<DuplicateCluster> FindDuplicates(const std::vector<const CPerson*>& persons,
                                             const CPhoneNumbers* phones) {
    return CSearch(persons, phones).Run();
}

void RemoveFromCluster(DuplicateCluster& cluster, std::size_t person) {
    std::erase_if(cluster.pairs, [person](const DuplicatePair& pair) {
        return pair.first == person || pair.second == person;
    });
    std::erase_if(cluster.persons, [&cluster](std::size_t member) {
        return std::none_of(cluster.pairs.begin(), cluster.pairs.end(),
                            [member](const DuplicatePair& pair) {
                                return pair.first == member || pair.second == member;
                            });
    });
    if (cluster.persons.size() < 2) {
        cluster.persons.clear();
        cluster.pairs.clear();
    }
}
