#pragma once
// Objects whose memory goes back to the system with the process: a large
// document is not freed piece by piece when the program is about to end
// anyway. They stay referenced, so a leak checker does not report them.
#include <memory>
#include <vector>

template <typename T> T& KeepUntilExit(std::unique_ptr<T> object) {
    static auto* const kept = new std::vector<const void*>;
    kept->push_back(object.get());
    return *object.release();
}
