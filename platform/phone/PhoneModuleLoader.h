#pragma once
// The phone number module, loaded from the folder of this program the first
// time it is asked for, and kept loaded.
#include "PhoneModule.h"

#include <stdexcept>
#include <string>

// The module is missing, damaged or of another build.
class CPhoneModuleError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class CPhoneModuleLoader {
public:
    // The module; throws CPhoneModuleError, naming the file and the cause,
    // when it cannot be loaded (and again on each later call).
    static const CPhoneModule& Module();
    // Where Module() looks for it: beside this program's real file.
    static std::string ModulePath();
};
