#pragma once
// A contact as the exchange formats carry it, before it becomes a person:
// the vCard and CSV readers fill it.
#include <QString>
#include <QStringList>

#include <vector>

struct CPostalAddress {
    QString poBox;
    QString extended;
    QString street;
    QString locality;
    QString region;
    QString postalCode;
    QString country;
    int preference = 0; // 1 most preferred; 0 none given

    bool IsEmpty() const;
    // The parts that are not empty, on one line: "12 Elm St, Springfield, 12345".
    QString OneLine() const;
};

struct CPhoneNumber {
    QString number;
    QStringList types; // lower case: "cell", "work"
};

struct CContactCard {
    QString formattedName;
    // Family, given, additional, prefixes, suffixes.
    QString family;
    QString given;
    QString additional;
    QString prefix;
    QString suffix;
    std::vector<CPostalAddress> addresses;
    std::vector<CPhoneNumber> phones;
    QString note;
    QStringList emails;
    QStringList organizations;
    QStringList titles;
    QStringList birthdays;
    QStringList webPages;
    QStringList nicknames;
    QStringList categories;

    // FN, else the name parts as "Prefix Given Additional Family Suffix".
    QString DisplayName() const;
    // Empty again, keeping the room of its lists for the next card.
    void Clear();
};
