#include "CardPatch.h"

#include "CardVersion.h"
#include "ImportBatch.h"
#include "NotesParts.h"
#include "OutputBuffer.h"
#include "PersonLabels.h"
#include "PersonVCardWriter.h"

#include <QList>

#include <algorithm>
#include <array>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace {
using personlabels::Label;

// One property of a card: its lines as written (folded), its name upper-cased
// without a group prefix ("item1.").
struct Property {
    QByteArray name;
    QByteArray group; // "item1", as written, else empty
    QByteArray raw;   // with its line break
    bool preferred = false;
};

// Every line break as CR LF, as cards go out; servers hand them out with LF
// too (an XML body keeps no CR).
QByteArray WithCrLf(QByteArray card) {
    card.replace("\r\n", "\n");
    card.replace('\n', "\r\n");
    return card;
}

QList<Property> PropertiesOf(const QByteArray& card) {
    QList<Property> properties;
    qsizetype start = 0;
    while (start < card.size()) {
        qsizetype end = start;
        // A property runs on over lines that start with a blank or a tab.
        for (;;) {
            const qsizetype lf = card.indexOf('\n', end);
            end = lf < 0 ? card.size() : lf + 1;
            if (end >= card.size() || (card[end] != ' ' && card[end] != '\t'))
                break;
        }
        const QByteArray raw = card.mid(start, end - start);
        start = end;
        if (raw.trimmed().isEmpty())
            continue;
        qsizetype nameEnd = 0;
        while (nameEnd < raw.size() && raw[nameEnd] != ';' && raw[nameEnd] != ':')
            ++nameEnd;
        QByteArray name = raw.left(nameEnd).trimmed();
        QByteArray group;
        if (const qsizetype dot = name.lastIndexOf('.'); dot >= 0) {
            group = name.left(dot);
            name = name.mid(dot + 1);
        }
        const QByteArray params = raw.left(raw.indexOf(':')).toUpper();
        const bool preferred = params.contains("PREF");
        properties.append({name.toUpper(), group, raw, preferred});
    }
    return properties;
}

// The property's value unfolded, as UIDs are compared (GroupMemberKey).
std::string UidKeyOf(const Property& p) {
    QByteArray value = p.raw.mid(p.raw.indexOf(':') + 1);
    value.replace("\r\n ", "").replace("\r\n\t", "").replace("\n ", "");
    return GroupMemberKey(value.toStdString());
}

QByteArray WithLineEnd(QByteArray raw) {
    if (!raw.endsWith('\n'))
        raw += "\r\n";
    return raw;
}

QByteArray Written(const CPerson& person, const QByteArray& uid, vcard::Version version) {
    CPersonVCardWriter writer(version);
    writer.Write(person, std::string_view(uid.constData(), static_cast<std::size_t>(uid.size())));
    return QByteArray::fromStdString(writer.Output().Take());
}

// The index of the card's main address among its ADRs: the preferred one, else the first.
qsizetype MainAddress(const QList<Property>& properties) {
    qsizetype first = -1;
    for (qsizetype i = 0; i < properties.size(); ++i) {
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
    std::set<QByteArray> names; // every property of these names
    bool mainAddress = false;
    bool otherAddresses = false;
};

// The card, in the version its properties and ours are written in, with
// only what changed between base and now replaced.
QByteArray PatchedIn(const QByteArray& serverCard, const CPerson& base, const CPerson& now,
                     const QByteArray& uid, vcard::Version version);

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
} // namespace

namespace cardpatch {

QByteArray VersionOf(const QByteArray& card) {
    for (const Property& property : PropertiesOf(card))
        if (property.name == "VERSION")
            return property.raw.mid(property.raw.indexOf(':') + 1).trimmed();
    return {};
}

QByteArray GroupWithMembers(const QByteArray& card, const std::vector<std::string>& members,
                            const std::set<std::string>& known, vcard::Version version) {
    const QByteArray asked = version == vcard::Version::V4 ? "4.0" : "3.0";
    const QByteArray inVersion =
        VersionOf(card) == asked ? WithCrLf(card) : cardversion::Converted(card, version);
    const QList<Property> properties = PropertiesOf(inVersion);
    const auto memberKey = [](const Property& p) -> std::optional<std::string> {
        if (p.name != "MEMBER" && p.name != "X-ADDRESSBOOKSERVER-MEMBER")
            return std::nullopt;
        return UidKeyOf(p);
    };
    std::set<std::string> wanted;
    for (const std::string& uid : members)
        wanted.insert(GroupMemberKey(uid));
    std::set<std::string> named;
    qsizetype lastMember = -1;
    for (qsizetype i = 0; i < properties.size(); ++i)
        if (const auto key = memberKey(properties[i])) {
            named.insert(*key);
            lastMember = i;
        }

    // Members that are no persons here stay; persons here are members as
    // their groups say now.
    const auto stays = [&](const std::string& key) {
        return wanted.count(key) > 0 || known.count(key) == 0;
    };
    QByteArray added;
    const QByteArray name =
        version == vcard::Version::V4 ? "MEMBER:" : "X-ADDRESSBOOKSERVER-MEMBER:";
    for (const std::string& uid : members)
        if (named.count(GroupMemberKey(uid)) == 0) {
            const QByteArray id = QByteArray::fromStdString(uid);
            added += name + (id.startsWith("urn:") ? id : "urn:uuid:" + id) + "\r\n";
        }
    if (added.isEmpty() && std::all_of(named.begin(), named.end(), stays))
        return inVersion;

    QByteArray patched;
    for (qsizetype i = 0; i < properties.size(); ++i) {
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

QByteArray NewCard(const CPerson& person, const QByteArray& uid) {
    return Written(person, uid, vcard::Version::V3);
}

QByteArray Patched(const QByteArray& serverCard, const CPerson& base, const CPerson& now,
                   const QByteArray& uid) {
    return PatchedIn(serverCard, base, now, uid,
                     VersionOf(serverCard) == "4.0" ? vcard::Version::V4 : vcard::Version::V3);
}

QByteArray PatchedAs(const QByteArray& card, const CPerson& base, const CPerson& now,
                     const QByteArray& uid, vcard::Version version) {
    const QByteArray asked = version == vcard::Version::V4 ? "4.0" : "3.0";
    if (VersionOf(card) == asked)
        return Patched(card, base, now, uid);
    return PatchedIn(cardversion::Converted(card, version), base, now,
                     cardversion::ConvertedUid(uid, version), version);
}

} // namespace cardpatch

namespace {

// The properties that hold one value each of several: the phones, e-mails,
// web pages and the addresses beside the main one.
enum class Kind { Phone, Email, WebPage, OtherAddress };
constexpr std::array<Kind, 4> kKinds{Kind::Phone, Kind::Email, Kind::WebPage, Kind::OtherAddress};

std::optional<Kind> KindOf(const QList<Property>& card, qsizetype i, qsizetype main) {
    const QByteArray& name = card[i].name;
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
    qsizetype at = 0;
    std::vector<qsizetype> companions;
};

std::vector<Unit> UnitsOf(const QList<Property>& card, Kind kind, qsizetype main) {
    std::vector<Unit> units;
    for (qsizetype i = 0; i < card.size(); ++i) {
        if (KindOf(card, i, main) != kind)
            continue;
        Unit unit{i, {}};
        if (!card[i].group.isEmpty())
            for (qsizetype j = 0; j < card.size(); ++j)
                if (j != i && !KindOf(card, j, main) &&
                    card[j].group.compare(card[i].group, Qt::CaseInsensitive) == 0)
                    unit.companions.push_back(j);
        units.push_back(std::move(unit));
    }
    return units;
}

QByteArray WithoutGroup(const Property& p) {
    return p.group.isEmpty() ? p.raw : p.raw.mid(p.group.size() + 1);
}

// A unit as written, whatever group name it was given.
QByteArray ShapeOf(const QList<Property>& card, const Unit& unit) {
    QByteArray shape = WithoutGroup(card[unit.at]);
    for (const qsizetype j : unit.companions)
        shape += WithoutGroup(card[j]);
    return shape;
}

// The value as a reader has it: unfolded and unescaped, a phone's number.
QByteArray ValueOf(const Property& p) {
    QByteArray value = p.raw.mid(p.raw.indexOf(':') + 1);
    value.replace("\r\n ", "").replace("\r\n\t", "").replace("\r\n", "");
    QByteArray plain;
    for (qsizetype i = 0; i < value.size(); ++i) {
        if (value[i] == '\\' && i + 1 < value.size()) {
            ++i;
            plain += value[i] == 'n' || value[i] == 'N' ? '\n' : value[i];
        } else {
            plain += value[i];
        }
    }
    plain = plain.trimmed();
    // A 4.0 phone's tel: URI is the number the person has.
    if (p.name == "TEL" && plain.left(4).toLower() == "tel:")
        plain.remove(0, 4);
    return plain;
}

// For each unit of one card, the index of its like in the other, or -1:
// the first of the same value, then the ones left over in their order.
std::vector<qsizetype> Paired(const QList<Property>& from, const std::vector<Unit>& units,
                              const QList<Property>& to, const std::vector<Unit>& others,
                              bool byShape) {
    const auto key = [byShape](const QList<Property>& card, const Unit& unit) {
        return byShape ? ShapeOf(card, unit) : ValueOf(card[unit.at]);
    };
    std::vector<qsizetype> pair(units.size(), -1);
    std::vector<bool> taken(others.size(), false);
    for (std::size_t i = 0; i < units.size(); ++i)
        for (std::size_t j = 0; j < others.size(); ++j)
            if (!taken[j] && key(from, units[i]) == key(to, others[j])) {
                pair[i] = qsizetype(j);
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
        pair[i] = qsizetype(next);
        taken[next] = true;
    }
    return pair;
}

QByteArray PatchedIn(const QByteArray& serverCard, const CPerson& base, const CPerson& now,
                     const QByteArray& uid, vcard::Version version) {
    const Replaced replaced = WhatChanged(base, now);
    const QList<Property> server = PropertiesOf(WithCrLf(serverCard));
    const QList<Property> ours = PropertiesOf(Written(now, uid, version));
    const qsizetype serverMain = MainAddress(server);
    const qsizetype ourMain = MainAddress(ours);

    // Of the values of which a card holds several, the card's value stays as
    // it is, group and labels included, while the person still has it as it
    // was (a phone with its type words); the others go, and ours come in for
    // the values edited or added here.
    std::set<qsizetype> serverGone;
    std::set<qsizetype> oursAtEnd;                    // written with the other replaced properties
    std::map<qsizetype, QList<qsizetype>> oursBefore; // before the card's property there
    std::map<qsizetype, QList<qsizetype>> oursAfter;  // after it
    const bool anyKind =
        std::any_of(kKinds.begin(), kKinds.end(), [&](Kind k) { return Replaces(replaced, k); });
    const QList<Property> before = anyKind ? PropertiesOf(Written(base, uid, version)) : ours;
    const qsizetype beforeMain = MainAddress(before);
    for (const Kind kind : kKinds) {
        if (!Replaces(replaced, kind))
            continue;
        const std::vector<Unit> serverUnits = UnitsOf(server, kind, serverMain);
        const std::vector<Unit> baseUnits = UnitsOf(before, kind, beforeMain);
        const std::vector<Unit> ourUnits = UnitsOf(ours, kind, ourMain);
        const std::vector<qsizetype> ofBase = Paired(before, baseUnits, ours, ourUnits, true);
        const std::vector<qsizetype> ofServer =
            Paired(server, serverUnits, before, baseUnits, false);
        std::vector<bool> oursKept(ourUnits.size(), false);
        std::vector<qsizetype> goneUnits;
        qsizetype last = -1; // the last property of the card's values
        for (std::size_t i = 0; i < serverUnits.size(); ++i) {
            const Unit& unit = serverUnits[i];
            last = std::max(last, unit.at);
            for (const qsizetype j : unit.companions)
                last = std::max(last, j);
            const qsizetype at = ofServer[i] < 0 ? -1 : ofBase[std::size_t(ofServer[i])];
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
            QList<qsizetype> unit{ourUnits[i].at};
            for (const qsizetype j : ourUnits[i].companions)
                unit.append(j);
            if (serverUnits.empty())
                oursAtEnd.insert(unit.begin(), unit.end());
            else if (slot < goneUnits.size())
                oursBefore[goneUnits[slot++]] += unit;
            else
                oursAfter[last] += unit;
        }
    }
    std::set<QByteArray> keptGroups;
    for (qsizetype i = 0; i < server.size(); ++i)
        if (!server[i].group.isEmpty() && serverGone.count(i) == 0)
            keptGroups.insert(server[i].group.toLower());

    // A card keeps its own UID, in the form it has, when it is the one it is
    // kept with; else (read from a file without one, or a copy given a UID of
    // its own) it takes that.
    const std::string keptUid = GroupMemberKey(uid.toStdString());
    const bool hasUid = std::any_of(server.begin(), server.end(), [&](const Property& p) {
        return p.name == "UID" && UidKeyOf(p) == keptUid;
    });
    // The single-valued properties replaced whole.
    const auto goes = [&](const QList<Property>& card, qsizetype i, qsizetype main) {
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
    std::map<QByteArray, QByteArray> ourGroups;
    int nextGroup = 0;
    const auto renamed = [&](const Property& p) {
        if (p.group.isEmpty())
            return p.raw;
        auto [found, isNew] = ourGroups.try_emplace(p.group);
        if (isNew)
            do
                found->second = "item" + QByteArray::number(++nextGroup);
            while (keptGroups.count(found->second) > 0);
        return found->second + p.raw.mid(p.group.size());
    };

    QByteArray patched;
    const auto write = [&](const QList<qsizetype>& indices) {
        for (const qsizetype i : indices)
            patched += WithLineEnd(renamed(ours[i]));
    };
    bool inserted = false;
    const auto insertOurs = [&] {
        if (inserted)
            return;
        inserted = true;
        for (qsizetype i = 0; i < ours.size(); ++i)
            if (ours[i].name != "BEGIN" && ours[i].name != "END" &&
                (goes(ours, i, ourMain) || oursAtEnd.count(i) > 0))
                patched += WithLineEnd(renamed(ours[i]));
    };
    for (qsizetype i = 0; i < server.size(); ++i) {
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

} // namespace
