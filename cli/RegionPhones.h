#pragma once
// Phone lines read with libphonenumber in a region that is settled when it is
// first needed, so a listing that compares no phones never starts the library
// (its start takes longer than listing a thousand persons).
#include "PhoneNumberLibrary.h"

#include <functional>
#include <mutex>
#include <optional>
#include <string>

class CRegionPhones : public CPhoneNumbers {
public:
    explicit CRegionPhones(std::function<std::string()> settle) : m_settle(std::move(settle)) {}

    std::string Canonical(std::string_view line) const override;
    // The region, settled now if it was not yet.
    const std::string& Region() const;

private:
    std::function<std::string()> m_settle;
    mutable std::once_flag m_once;
    mutable std::optional<CPhoneNumberLibrary> m_library;
    mutable std::string m_region;
};
