#pragma once
// One entry of the contact list: eight text fields and the names of the
// person's groups. It stores itself member by member, in declaration order.
#include "Archive.h"
#include "Strings.h"

class CPerson {
public:
    CPerson() = default;

    void Serialize(CArchive& ar);

    bool operator==(const CPerson&) const = default;

    CString m_strName;
    CString m_strAddress;
    CString m_strCity;
    CString m_strState;
    CString m_strZip;
    CString m_strCountry;
    CString m_strPhone;
    CString m_strNotes;
    CStringList m_groups;
};
