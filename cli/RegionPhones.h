#pragma once
// Phone lines read in a region that is settled when it is first needed, by
// the phone number module, which is loaded then: a listing that compares no
// phones, or only lines whose number is sure from their digits, never starts
// the library (loading and starting it takes longer than listing a thousand
// persons).
#include "PhoneNumbers.h"

#include <functional>
#include <memory>
#include <mutex>
#include <string>

class CRegionPhones : public CPhoneNumbers {
public:
    explicit CRegionPhones(std::function<std::string()> settle) : m_settle(std::move(settle)) {}

    std::string Canonical(std::string_view line) const override;
    std::string SureForm(std::string_view line) const override;
    // The region, settled now if it was not yet.
    const std::string& Region() const;

private:
    std::function<std::string()> m_settle;
    mutable std::once_flag m_once;
    mutable std::unique_ptr<CPhoneNumbers> m_library;
    mutable std::string m_region;
};
