// zandrel-phone.so: the phone number library behind CPhoneModule.
#include "PhoneModule.h"
#include "PhoneNumberLibrary.h"

namespace {

// Forwards to CPhoneNumberLibrary and holds no state of its own, so one constant object serves
// every caller.
class CLibraryModule final : public CPhoneModule {
public:
    std::unique_ptr<CPhoneNumbers> NumbersIn(const std::string& region) const override {
        return std::make_unique<CPhoneNumberLibrary>(region);
    }
    std::string RegionFromLocale() const override {
        return CPhoneNumberLibrary::RegionFromLocale();
    }
    bool IsRegion(const std::string& region) const override {
        return CPhoneNumberLibrary::IsRegion(region);
    }
};

} // namespace

// C linkage keeps the name unmangled, so dlsym finds it as kPhoneModuleEntry spells it. The
// version is compared before any virtual call relies on the class layout.
extern "C" __attribute__((visibility("default"))) const CPhoneModule*
zandrel_phone_module(int version) {
    static const CLibraryModule module;
    return version == kPhoneModuleVersion ? &module : nullptr;
}
