/*
 * Storing and loading walk the same field table and then the groups; a different order in either
 * would mix up values.
 */
#include "Person.h"

#include "PersonFields.h"

void CPerson::Serialize(CArchive& ar) {
    if (ar.IsStoring()) {
        for (const PersonField& field : kPersonFields)
            ar.WriteString(this->*field.member);
        ar.WriteStringList(m_groups);
    } else {
        for (const PersonField& field : kPersonFields)
            this->*field.member = ar.ReadString();
        ar.ReadStringList(m_groups);
    }
}
