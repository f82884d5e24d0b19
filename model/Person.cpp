#include "Person.h"

void CPerson::Serialize(CArchive& ar) {
    CString* const fields[] = {&m_strName, &m_strAddress, &m_strCity,  &m_strState,
                               &m_strZip,  &m_strCountry, &m_strPhone, &m_strNotes};
    if (ar.IsStoring()) {
        for (const CString* field : fields)
            ar.WriteString(*field);
        ar.WriteStringList(m_groups);
    } else {
        for (CString* field : fields)
            *field = ar.ReadString();
        ar.ReadStringList(m_groups);
    }
}
