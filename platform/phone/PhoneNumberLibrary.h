#pragma once
// Phone numbers read with libphonenumber: a number written without a country
// code takes the default region's, so "(212) 555-0187" in the US is
// "+12125550187", as "+1 212 555 0187" is anywhere.
#include "PhoneNumbers.h"

#include <string>
#include <vector>

class CPhoneNumberLibrary : public CPhoneNumbers {
public:
    // region: a two-letter region code ("US", "DE"); one the library does not
    // know reads only numbers with a country code.
    explicit CPhoneNumberLibrary(std::string region);

    std::string Canonical(std::string_view line) const override;
    std::string SureForm(std::string_view line) const override;

    // The region of the user's locale (LC_ALL, LC_TELEPHONE, then LANG), or "US".
    static std::string RegionFromLocale();
    // Whether the library knows region (upper case, as "GB").
    static bool IsRegion(const std::string& region);
    // The regions the library knows, sorted.
    static std::vector<std::string> Regions();

private:
    std::string m_region;
};
