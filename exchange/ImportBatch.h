#pragma once
// What reading one file of contacts gives: the persons, and an account of
// what was left out or changed on the way.
#include "GroupMemberKey.h"
#include "ImportedPersons.h"

#include <QString>
#include <QStringList>

#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

struct CTransliteratedField {
    QString entry; // "card 3 (Łukasz Nowak)", "row 7 (Zoë)"
    QString field; // "Name", "Groups"
};

// A group card read: the group it names and the UIDs of its members.
struct CGroupCard {
    QString entry; // "card 4 (Friends)"
    CString name;  // as the document holds it
    // The members' UIDs without "urn:uuid:", ASCII letters in lower case.
    std::vector<std::string> members;
    // The card's text, BEGIN to END, in UTF-8.
    std::string card;
};

struct CImportBatch {
    CImportedPersons persons;
    // One line for each card or row left out, with the reason.
    QStringList skipped;
    // One line for each card or row read as well as it could be after a
    // fault in it, with what was done.
    QStringList mended;
    // Lines of a card that could not be read and were passed over.
    int badLines = 0;
    // Group names of persons that had blanks or tabs at their ends, trimmed.
    int trimmedGroups = 0;
    std::vector<CTransliteratedField> transliterated;
    // Fields with characters neither the code page nor a transliteration
    // holds, stored as '?'.
    std::vector<CTransliteratedField> notStored;
    // Set when the file as a whole cannot be read; then persons is empty.
    QString refusal;
    // The card each person of a vCard file was read from, BEGIN to END, in
    // UTF-8, in the persons' order.
    std::vector<std::pair<const CPerson*, std::string>> cards;
    // The group cards, which give groups, not persons.
    std::vector<CGroupCard> groupCards;
    // How many properties of each name the persons' cards hold that no field
    // takes, by the name in upper case.
    std::map<std::string, int> unmapped;
    // Set once the cards are kept beside the document.
    bool cardsKept = false;

    // Where the lines about the entries of each file joined begin.
    struct FileLines {
        QString file;
        qsizetype skipped = 0;
        qsizetype mended = 0;
    };
    std::vector<FileLines> files;

    // The batch of another file joined on, under its name.
    void Append(CImportBatch&& other, const QString& file);
    // The file the line of skipped or mended at index came from, once several
    // files are joined; else empty.
    enum class Lines { Skipped, Mended };
    QString FileOf(Lines lines, qsizetype index) const;
};
