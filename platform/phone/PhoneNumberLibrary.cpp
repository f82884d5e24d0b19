/*
 * Puts libphonenumber behind the CPhoneNumbers interface. Canonical parses a line with m_region as
 * the default region, while SureForm needs neither the library nor the region. The static
 * functions answer questions about regions from the library's own list.
 */
#include "PhoneNumberLibrary.h"

#include "SurePhoneForm.h"

#include <phonenumbers/phonenumberutil.h>

#include <algorithm>
#include <cstdlib>
#include <set>

using i18n::phonenumbers::PhoneNumber;
using i18n::phonenumbers::PhoneNumberUtil;

CPhoneNumberLibrary::CPhoneNumberLibrary(std::string region) : m_region(std::move(region)) {}

std::string CPhoneNumberLibrary::Canonical(std::string_view line) const {
    const PhoneNumberUtil& util = *PhoneNumberUtil::GetInstance();
    PhoneNumber number;
    if (util.Parse(std::string(line), m_region, &number) != PhoneNumberUtil::NO_PARSING_ERROR)
        return {};
    std::string canonical;
    util.Format(number, PhoneNumberUtil::E164, &canonical);
    // E164 has no place for an extension, so it is appended; otherwise two extensions of one
    // number would compare equal.
    if (number.has_extension())
        canonical += ";ext=" + number.extension();
    return canonical;
}

std::string CPhoneNumberLibrary::SureForm(std::string_view line) const {
    return phone::SureForm(line);
}

std::string CPhoneNumberLibrary::RegionFromLocale() {
    // The first variable that is not empty decides, even if it names no region: with LC_ALL=C the
    // answer is "US" whatever LANG says.
    for (const char* variable : {"LC_ALL", "LC_TELEPHONE", "LANG"}) {
        const char* value = std::getenv(variable);
        if (!value || !*value)
            continue;
        // language_TERRITORY.codeset@modifier
        const std::string locale(value);
        const std::size_t underscore = locale.find('_');
        // Two characters must follow the underscore: in "de_DE.UTF-8" it is at 2, and the two from
        // 3 on are "DE".
        if (underscore == std::string::npos || locale.size() < underscore + 3)
            break;
        std::string region = locale.substr(underscore + 1, 2);
        std::transform(region.begin(), region.end(), region.begin(),
                       [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
        if (IsRegion(region))
            return region;
        break;
    }
    return "US";
}

// The comparison is case-sensitive, so "gb" is not found where "GB" is.
bool CPhoneNumberLibrary::IsRegion(const std::string& region) {
    std::set<std::string> regions;
    PhoneNumberUtil::GetInstance()->GetSupportedRegions(&regions);
    return regions.count(region) != 0;
}

std::vector<std::string> CPhoneNumberLibrary::Regions() {
    std::set<std::string> regions;
    PhoneNumberUtil::GetInstance()->GetSupportedRegions(&regions);
    return {regions.begin(), regions.end()};
}
