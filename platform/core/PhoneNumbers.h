#pragma once
// How duplicate matching reads phone numbers. The model compares lines by a
// canonical form that an implementation above it computes (with a real phone
// number library and a default region); without one, by their digits.
#include <string>
#include <string_view>

class CPhoneNumbers {
public:
    virtual ~CPhoneNumbers() = default;
    // The number a phone line names, in one form for every way of writing it
    // (country code and national number, e.g. "+12125550187"); empty when the
    // line names no number.
    virtual std::string Canonical(std::string_view line) const = 0;
    // A cheaper form, where one is sure: two lines with the same non-empty
    // sure form have the same non-empty canonical form (lines with other
    // sure forms may still have). Empty where only Canonical can tell.
    virtual std::string SureForm(std::string_view) const { return {}; }
};
