#pragma once
// Work on many items split in a few parts, each on a thread of its own; small
// work stays on the calling thread.
#include <algorithm>
#include <cstddef>
#include <future>
#include <thread>
#include <vector>

namespace inparts {

// Calls work(begin, end) on the parts of [0, count), mostParts at most, each
// of leastPart items at least, and returns once all have ended; an exception
// one throws is thrown again here.
template <typename Work>
void Run(std::size_t count, const Work& work, std::size_t mostParts = 4,
         std::size_t leastPart = 8192) {
    const std::size_t parts = std::clamp<std::size_t>(
        std::min<std::size_t>(count / leastPart, std::thread::hardware_concurrency()), 1,
        mostParts);
    std::vector<std::future<void>> others;
    for (std::size_t part = 1; part < parts; ++part)
        others.push_back(
            std::async(std::launch::async, work, count * part / parts, count * (part + 1) / parts));
    work(std::size_t{0}, count / parts);
    for (std::future<void>& other : others)
        other.get();
}

} // namespace inparts
