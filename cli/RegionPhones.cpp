/*
 * Canonical goes through Region() first so that m_library is set before use; SureForm needs
 * neither and passes it by.
 */
#include "RegionPhones.h"

#include "PhoneModuleLoader.h"
#include "SurePhoneForm.h"

const std::string& CRegionPhones::Region() const {
    // If either step throws, the flag stays unset and the next call tries again.
    std::call_once(m_once, [this] {
        m_region = m_settle();
        m_library = CPhoneModuleLoader::Module().NumbersIn(m_region);
    });
    return m_region;
}

std::string CRegionPhones::Canonical(std::string_view line) const {
    Region();
    return m_library->Canonical(line);
}

std::string CRegionPhones::SureForm(std::string_view line) const {
    return phone::SureForm(line);
}
