#pragma once
// What the phone number module (zandrel-phone.so: libphonenumber, protobuf
// and ICU) gives a program that loads it when it first reads a phone line,
// so that one which reads none starts without those libraries.
#include "PhoneNumbers.h"

#include <memory>
#include <string>

class CPhoneModule {
public:
    // Phone lines read in region, a region IsRegion knows.
    virtual std::unique_ptr<CPhoneNumbers> NumbersIn(const std::string& region) const = 0;
    // The region of the user's locale, or "US".
    virtual std::string RegionFromLocale() const = 0;
    // Whether the library knows region (upper case, as "GB").
    virtual bool IsRegion(const std::string& region) const = 0;

protected:
    ~CPhoneModule() = default;
};

// The module's file, in the folder of the program that loads it.
inline constexpr const char* kPhoneModuleFile = "zandrel-phone.so";
// Its one entry point, PhoneModule(kPhoneModuleVersion): the module, or null
// when it was built for another version of this interface.
inline constexpr const char* kPhoneModuleEntry = "zandrel_phone_module";
inline constexpr int kPhoneModuleVersion = 1;
using PhoneModuleEntry = const CPhoneModule* (*)(int version);
