#include "CardLines.h"

#include "AsciiCase.h"
#include "GroupMemberKey.h"
#include "NotesParts.h"
#include "OutputBuffer.h"
#include "PersonLabels.h"
#include "PersonVCardWriter.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace {
using personlabels::Label;
using Index = std::ptrdiff_t;

constexpr std::size_t kNone = std::string_view::npos;

bool IsAsciiSpace(char c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}

// Without ASCII white space at either end.
std::string_view Trimmed(std::string_view text) {
    while (!text.empty() && IsAsciiSpace(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && IsAsciiSpace(text.back()))
        text.remove_suffix(1);
    return text;
}

std::string Upper(std::string_view text) {
    std::string upper(text);
    for (char& c : upper)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return upper;
}

std::string Lower(std::string_view text) {
    std::string lower(text);
    for (char& c : lower)
        c = AsciiLower(c);
    return lower;
}

// The text from pos on, empty when pos is past its end.
std::string_view From(std::string_view text, std::size_t pos) {
    return pos > text.size() ? std::string_view() : text.substr(pos);
}

// The text after its first colon; all of it without one.
std::string_view AfterColon(std::string_view text) {
    const std::size_t colon = text.find(':');
    return colon == kNone ? text : text.substr(colon + 1);
}

void ReplaceAll(std::string& text, std::string_view from, std::string_view to) {
    std::string out;
    std::size_t start = 0;
    for (std::size_t at = text.find(from); at != kNone; at = text.find(from, start)) {
        out.append(text, start, at - start);
        out += to;
        start = at + from.size();
    }
    if (start == 0)
        return;
    out.append(text, start);
    text = std::move(out);
}

// One property of a card: its lines as written (folded), its name upper-cased
// without a group prefix ("item1.").
struct Property {
    std::string name;
    std::string group; // "item1", as written, else empty
    std::string raw;   // with its line break
    bool preferred = false;
};

using Properties = std::vector<Property>;

Properties PropertiesOf(std::string_view card) {
    Properties properties;
    std::size_t start = 0;
    while (start < card.size()) {
        std::size_t end = start;
        // A property runs on over lines that start with a blank or a tab.
        for (;;) {
            const std::size_t lf = card.find('\n', end);
            end = lf == kNone ? card.size() : lf + 1;
            if (end >= card.size() || (card[end] != ' ' && card[end] != '\t'))
                break;
        }
        const std::string_view raw = card.substr(start, end - start);
        start = end;
        if (Trimmed(raw).empty())
            continue;
        std::size_t nameEnd = 0;
        while (nameEnd < raw.size() && raw[nameEnd] != ';' && raw[nameEnd] != ':')
            ++nameEnd;
        std::string_view name = Trimmed(raw.substr(0, nameEnd));
        std::string_view group;
        if (const std::size_t dot = name.rfind('.'); dot != kNone) {
            group = name.substr(0, dot);
            name = name.substr(dot + 1);
        }
        const std::size_t colon = raw.find(':');
        const std::string params =
            Upper(colon == kNone ? std::string_view() : raw.substr(0, colon));
        const bool preferred = params.find("PREF") != kNone;
        properties.push_back({Upper(name), std::string(group), std::string(raw), preferred});
    }
    return properties;
}

// The property's value unfolded, as UIDs are compared (GroupMemberKey).
std::string UidKeyOf(const Property& p) {
    std::string value(AfterColon(p.raw));
    ReplaceAll(value, "\r\n ", "");
    ReplaceAll(value, "\r\n\t", "");
    ReplaceAll(value, "\n ", "");
    return GroupMemberKey(value);
}

std::string WithLineEnd(std::string raw) {
    if (raw.empty() || raw.back() != '\n')
        raw += "\r\n";
    return raw;
}

std::string Written(const CPerson& person, std::string_view uid, vcard::Version version) {
    CPersonVCardWriter writer(version);
    writer.Write(person, uid);
    return writer.Output().Take();
}

// The index of the card's main address among its ADRs: the preferred one, else the first.
Index MainAddress(const Properties& properties) {
    Index first = -1;
    for (Index i = 0; i < Index(properties.size()); ++i) {
        if (properties[i].name != "ADR")
            continue;
        if (properties[i].preferred)
            return i;
        if (first < 0)
            first = i;
    }
    return first;
}

struct Replaced {
    std::set<std::string> names; // every property of these names
    bool mainAddress = false;
    bool otherAddresses = false;
};

Replaced WhatChanged(const CPerson& base, const CPerson& now) {
    Replaced replaced;
    const bool notesChanged = base.m_strNotes != now.m_strNotes;
    std::vector<std::vector<std::string>> before;
    std::vector<std::vector<std::string>> after;
    if (notesChanged) {
        before = notesparts::Split(base.m_strNotes);
        after = notesparts::Split(now.m_strNotes);
    }
    const std::size_t organization = 1 + std::size_t(Label::Organization);
    if (base.m_strName != now.m_strName)
        replaced.names.insert({"FN", "N"});
    // Whether the card is a company's follows the name and the organization.
    if (base.m_strName != now.m_strName ||
        (notesChanged && before[organization] != after[organization]))
        replaced.names.insert({"KIND", "X-ABSHOWAS"});
    replaced.mainAddress = base.m_strAddress != now.m_strAddress ||
                           base.m_strCity != now.m_strCity || base.m_strState != now.m_strState ||
                           base.m_strZip != now.m_strZip || base.m_strCountry != now.m_strCountry;
    if (base.m_strPhone != now.m_strPhone)
        replaced.names.insert("TEL");
    if (base.m_groups != now.m_groups)
        replaced.names.insert("CATEGORIES");
    if (notesChanged) {
        if (before[0] != after[0])
            replaced.names.insert("NOTE");
        static constexpr std::array<const char*, 6> kProperty = {"EMAIL", "ORG", "TITLE",
                                                                 "BDAY",  "URL", "NICKNAME"};
        for (std::size_t i = 0; i < kProperty.size(); ++i)
            if (before[i + 1] != after[i + 1])
                replaced.names.insert(kProperty[i]);
        const std::size_t other = 1 + std::size_t(Label::OtherAddress);
        replaced.otherAddresses = before[other] != after[other];
    }
    return replaced;
}

// The properties that hold one value each of several: the phones, e-mails,
// web pages and the addresses beside the main one.
enum class Kind { Phone, Email, WebPage, OtherAddress };
constexpr std::array<Kind, 4> kKinds{Kind::Phone, Kind::Email, Kind::WebPage, Kind::OtherAddress};

std::optional<Kind> KindOf(const Properties& card, Index i, Index main) {
    const std::string& name = card[i].name;
    if (name == "TEL")
        return Kind::Phone;
    if (name == "EMAIL")
        return Kind::Email;
    if (name == "URL")
        return Kind::WebPage;
    if (name == "ADR" && i != main)
        return Kind::OtherAddress;
    return std::nullopt;
}

bool Replaces(const Replaced& replaced, Kind kind) {
    switch (kind) {
    case Kind::Phone:
        return replaced.names.count("TEL") > 0;
    case Kind::Email:
        return replaced.names.count("EMAIL") > 0;
    case Kind::WebPage:
        return replaced.names.count("URL") > 0;
    case Kind::OtherAddress:
        return replaced.otherAddresses;
    }
    return false;
}

// One value's property and the properties of its group that go with it
// (Apple's X-ABLabel).
struct Unit {
    Index at = 0;
    std::vector<Index> companions;
};

std::vector<Unit> UnitsOf(const Properties& card, Kind kind, Index main) {
    std::vector<Unit> units;
    for (Index i = 0; i < Index(card.size()); ++i) {
        if (KindOf(card, i, main) != kind)
            continue;
        Unit unit{i, {}};
        if (!card[i].group.empty())
            for (Index j = 0; j < Index(card.size()); ++j)
                if (j != i && !KindOf(card, j, main) &&
                    EqualsIgnoringAsciiCase(card[j].group, card[i].group))
                    unit.companions.push_back(j);
        units.push_back(std::move(unit));
    }
    return units;
}

std::string_view WithoutGroup(const Property& p) {
    return p.group.empty() ? std::string_view(p.raw) : From(p.raw, p.group.size() + 1);
}

// A unit as written, whatever group name it was given.
std::string ShapeOf(const Properties& card, const Unit& unit) {
    std::string shape(WithoutGroup(card[unit.at]));
    for (const Index j : unit.companions)
        shape += WithoutGroup(card[j]);
    return shape;
}

// The value as a reader has it: unfolded and unescaped, a phone's number.
std::string ValueOf(const Property& p) {
    std::string value(AfterColon(p.raw));
    ReplaceAll(value, "\r\n ", "");
    ReplaceAll(value, "\r\n\t", "");
    ReplaceAll(value, "\r\n", "");
    std::string plain;
    for (std::size_t i = 0; i < value.size(); ++i) {
        if (value[i] == '\\' && i + 1 < value.size()) {
            ++i;
            plain += value[i] == 'n' || value[i] == 'N' ? '\n' : value[i];
        } else {
            plain += value[i];
        }
    }
    plain = std::string(Trimmed(plain));
    // A 4.0 phone's tel: URI is the number the person has.
    if (p.name == "TEL" && Lower(plain.substr(0, 4)) == "tel:")
        plain.erase(0, 4);
    return plain;
}

// For each unit of one card, the index of its like in the other, or -1:
// the first of the same value, then the ones left over in their order.
std::vector<Index> Paired(const Properties& from, const std::vector<Unit>& units,
                          const Properties& to, const std::vector<Unit>& others, bool byShape) {
    const auto key = [byShape](const Properties& card, const Unit& unit) {
        return byShape ? ShapeOf(card, unit) : ValueOf(card[unit.at]);
    };
    std::vector<Index> pair(units.size(), -1);
    std::vector<bool> taken(others.size(), false);
    for (std::size_t i = 0; i < units.size(); ++i)
        for (std::size_t j = 0; j < others.size(); ++j)
            if (!taken[j] && key(from, units[i]) == key(to, others[j])) {
                pair[i] = Index(j);
                taken[j] = true;
                break;
            }
    if (byShape)
        return pair;
    std::size_t next = 0;
    for (std::size_t i = 0; i < units.size(); ++i) {
        if (pair[i] >= 0)
            continue;
        while (next < others.size() && taken[next])
            ++next;
        if (next == others.size())
            break;
        pair[i] = Index(next);
        taken[next] = true;
    }
    return pair;
}

} // namespace

namespace cardlines {

std::string WithCrLf(std::string_view card) {
    std::string text(card);
    ReplaceAll(text, "\r\n", "\n");
    ReplaceAll(text, "\n", "\r\n");
    return text;
}

std::string VersionOf(std::string_view card) {
    for (const Property& property : PropertiesOf(card))
        if (property.name == "VERSION")
            return std::string(Trimmed(AfterColon(property.raw)));
    return {};
}

std::string WithMembers(std::string inVersion, const std::vector<std::string>& members,
                        const std::set<std::string>& known, vcard::Version version) {
    const Properties properties = PropertiesOf(inVersion);
    const auto memberKey = [](const Property& p) -> std::optional<std::string> {
        if (p.name != "MEMBER" && p.name != "X-ADDRESSBOOKSERVER-MEMBER")
            return std::nullopt;
        return UidKeyOf(p);
    };
    std::set<std::string> wanted;
    for (const std::string& uid : members)
        wanted.insert(GroupMemberKey(uid));
    std::set<std::string> named;
    Index lastMember = -1;
    for (Index i = 0; i < Index(properties.size()); ++i)
        if (const auto key = memberKey(properties[i])) {
            named.insert(*key);
            lastMember = i;
        }

    // Members that are no persons here stay; persons here are members as
    // their groups say now.
    const auto stays = [&](const std::string& key) {
        return wanted.count(key) > 0 || known.count(key) == 0;
    };
    std::string added;
    const std::string_view name =
        version == vcard::Version::V4 ? "MEMBER:" : "X-ADDRESSBOOKSERVER-MEMBER:";
    for (const std::string& uid : members)
        if (named.count(GroupMemberKey(uid)) == 0) {
            added += name;
            added += uid.starts_with("urn:") ? uid : "urn:uuid:" + uid;
            added += "\r\n";
        }
    if (added.empty() && std::all_of(named.begin(), named.end(), stays))
        return inVersion;

    std::string patched;
    for (Index i = 0; i < Index(properties.size()); ++i) {
        const Property& p = properties[i];
        if (p.name == "END" && lastMember < 0)
            patched += added;
        const auto key = memberKey(p);
        if (!key || stays(*key))
            patched += WithLineEnd(p.raw);
        if (i == lastMember)
            patched += added;
    }
    return patched;
}

std::string NewCard(const CPerson& person, std::string_view uid) {
    return Written(person, uid, vcard::Version::V3);
}

std::string Patched(std::string_view serverCard, const CPerson& base, const CPerson& now,
                    std::string_view uid) {
    return PatchedIn(serverCard, base, now, uid,
                     VersionOf(serverCard) == "4.0" ? vcard::Version::V4 : vcard::Version::V3);
}

std::string PatchedIn(std::string_view serverCard, const CPerson& base, const CPerson& now,
                      std::string_view uid, vcard::Version version) {
    const Replaced replaced = WhatChanged(base, now);
    const Properties server = PropertiesOf(WithCrLf(serverCard));
    const Properties ours = PropertiesOf(Written(now, uid, version));
    const Index serverMain = MainAddress(server);
    const Index ourMain = MainAddress(ours);

    // Of the values of which a card holds several, the card's value stays as
    // it is, group and labels included, while the person still has it as it
    // was (a phone with its type words); the others go, and ours come in for
    // the values edited or added here.
    std::set<Index> serverGone;
    std::set<Index> oursAtEnd;                      // written with the other replaced properties
    std::map<Index, std::vector<Index>> oursBefore; // before the card's property there
    std::map<Index, std::vector<Index>> oursAfter;  // after it
    const bool anyKind =
        std::any_of(kKinds.begin(), kKinds.end(), [&](Kind k) { return Replaces(replaced, k); });
    const Properties before = anyKind ? PropertiesOf(Written(base, uid, version)) : ours;
    const Index beforeMain = MainAddress(before);
    for (const Kind kind : kKinds) {
        if (!Replaces(replaced, kind))
            continue;
        const std::vector<Unit> serverUnits = UnitsOf(server, kind, serverMain);
        const std::vector<Unit> baseUnits = UnitsOf(before, kind, beforeMain);
        const std::vector<Unit> ourUnits = UnitsOf(ours, kind, ourMain);
        const std::vector<Index> ofBase = Paired(before, baseUnits, ours, ourUnits, true);
        const std::vector<Index> ofServer = Paired(server, serverUnits, before, baseUnits, false);
        std::vector<bool> oursKept(ourUnits.size(), false);
        std::vector<Index> goneUnits;
        Index last = -1; // the last property of the card's values
        for (std::size_t i = 0; i < serverUnits.size(); ++i) {
            const Unit& unit = serverUnits[i];
            last = std::max(last, unit.at);
            for (const Index j : unit.companions)
                last = std::max(last, j);
            const Index at = ofServer[i] < 0 ? -1 : ofBase[std::size_t(ofServer[i])];
            if (at >= 0) {
                oursKept[std::size_t(at)] = true;
                continue;
            }
            goneUnits.push_back(unit.at);
            serverGone.insert(unit.at);
            serverGone.insert(unit.companions.begin(), unit.companions.end());
        }
        // An edited value takes the place of the one it replaces, in the
        // person's order; values added here follow the last of the card's.
        std::size_t slot = 0;
        for (std::size_t i = 0; i < ourUnits.size(); ++i) {
            if (oursKept[i])
                continue;
            std::vector<Index> unit{ourUnits[i].at};
            unit.insert(unit.end(), ourUnits[i].companions.begin(), ourUnits[i].companions.end());
            std::vector<Index>* into = nullptr;
            if (serverUnits.empty())
                oursAtEnd.insert(unit.begin(), unit.end());
            else if (slot < goneUnits.size())
                into = &oursBefore[goneUnits[slot++]];
            else
                into = &oursAfter[last];
            if (into)
                into->insert(into->end(), unit.begin(), unit.end());
        }
    }
    std::set<std::string> keptGroups;
    for (Index i = 0; i < Index(server.size()); ++i)
        if (!server[i].group.empty() && serverGone.count(i) == 0)
            keptGroups.insert(Lower(server[i].group));

    // A card keeps its own UID, in the form it has, when it is the one it is
    // kept with; else (read from a file without one, or a copy given a UID of
    // its own) it takes that.
    const std::string keptUid = GroupMemberKey(uid);
    const bool hasUid = std::any_of(server.begin(), server.end(), [&](const Property& p) {
        return p.name == "UID" && UidKeyOf(p) == keptUid;
    });
    // The single-valued properties replaced whole.
    const auto goes = [&](const Properties& card, Index i, Index main) {
        const Property& p = card[i];
        if (p.name == "ADR" && i == main)
            return replaced.mainAddress;
        if (KindOf(card, i, main))
            return false;
        if (p.name == "UID")
            return !hasUid;
        return replaced.names.count(p.name) > 0;
    };
    // Our groups take names the kept properties do not use.
    std::map<std::string, std::string> ourGroups;
    int nextGroup = 0;
    const auto renamed = [&](const Property& p) {
        if (p.group.empty())
            return p.raw;
        auto [found, isNew] = ourGroups.try_emplace(p.group);
        if (isNew)
            do
                found->second = "item" + std::to_string(++nextGroup);
            while (keptGroups.count(found->second) > 0);
        return found->second + std::string(From(p.raw, p.group.size()));
    };

    std::string patched;
    const auto write = [&](const std::vector<Index>& indices) {
        for (const Index i : indices)
            patched += WithLineEnd(renamed(ours[i]));
    };
    bool inserted = false;
    const auto insertOurs = [&] {
        if (inserted)
            return;
        inserted = true;
        for (Index i = 0; i < Index(ours.size()); ++i)
            if (ours[i].name != "BEGIN" && ours[i].name != "END" &&
                (goes(ours, i, ourMain) || oursAtEnd.count(i) > 0))
                patched += WithLineEnd(renamed(ours[i]));
    };
    for (Index i = 0; i < Index(server.size()); ++i) {
        if (server[i].name == "END")
            insertOurs();
        if (const auto at = oursBefore.find(i); at != oursBefore.end())
            write(at->second);
        if (server[i].name != "BEGIN" && server[i].name != "END" &&
            (goes(server, i, serverMain) || serverGone.count(i) > 0)) {
            if (serverGone.count(i) == 0)
                insertOurs(); // where the first replaced property stood
        } else {
            patched += WithLineEnd(server[i].raw);
        }
        if (const auto at = oursAfter.find(i); at != oursAfter.end())
            write(at->second);
    }
    return patched;
}

} // namespace cardlines
