/*
 * Finds the phone module beside the running executable, opens it and asks its entry point for the
 * interface. Module keeps the pointer once Load succeeds and turns a failure text from Load into
 * an exception.
 */
#include "PhoneModuleLoader.h"

#include <dlfcn.h>

#include <filesystem>
#include <mutex>

namespace {

const CPhoneModule* Load(std::string& failure) {
    const std::string path = CPhoneModuleLoader::ModulePath();
    const auto failed = [&](const std::string& why) {
        failure = "cannot load the phone number module \"" + path + "\": " + why;
        return nullptr;
    };
    // A bare name would be looked for along the library path.
    if (path.empty() || path[0] != '/')
        return failed("this program's own folder is unknown");
    // RTLD_NOW resolves the functions at once, so a missing one fails here with a message instead
    // of at a later call.
    void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle)
        return failed(::dlerror());
    const auto entry = reinterpret_cast<PhoneModuleEntry>(::dlsym(handle, kPhoneModuleEntry));
    const CPhoneModule* module = entry ? entry(kPhoneModuleVersion) : nullptr;
    if (!module) {
        ::dlclose(handle);
        return failed(entry ? "it belongs to another build of the program"
                            : "it lacks its entry point");
    }
    // The handle stays open on purpose: the object and its code live in the library.
    return module;
}

} // namespace

std::string CPhoneModuleLoader::ModulePath() {
    std::error_code error;
    // The link names the real file, so a start through a symbolic link still finds the module's
    // folder.
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error || !self.is_absolute())
        return {};
    return (self.parent_path() / kPhoneModuleFile).string();
}

const CPhoneModule& CPhoneModuleLoader::Module() {
    static std::mutex mutex;
    static const CPhoneModule* module = nullptr;
    const std::lock_guard lock(mutex);
    std::string failure;
    // Only success is remembered; after a failure the next call tries to load again. The lock
    // keeps two threads from loading at once.
    if (!module)
        module = Load(failure);
    if (!module)
        throw CPhoneModuleError(failure);
    return *module;
}
