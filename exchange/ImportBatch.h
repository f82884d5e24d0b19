#pragma once
// What reading one file of contacts gives: the persons, and an account of
// what was left out or changed on the way.
#include "ImportedPersons.h"

#include <QString>
#include <QStringList>

#include <string>
#include <unordered_map>
#include <vector>

struct CTransliteratedField {
    QString entry; // "card 3 (Łukasz Nowak)", "row 7 (Zoë)"
    QString field; // "Name", "Groups"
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
    // The card each person of a vCard file was read from, BEGIN to END, in UTF-8.
    std::unordered_map<const CPerson*, std::string> cards;

    void Append(CImportBatch&& other);
};
