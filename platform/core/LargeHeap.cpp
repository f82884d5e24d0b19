#include "LargeHeap.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

void PrepareLargeHeap() {
    constexpr std::size_t kStep = std::size_t{128} << 20;
    constexpr std::uintptr_t kHugePage = std::uintptr_t{2} << 20;
    // Blocks up to this size, such as a whole file's bytes, come from the heap
    // too, and reuse its pages once freed.
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
    mallopt(M_TOP_PAD, static_cast<int>(kStep));
    // A block larger than the heap's free top makes it grow by the step.
    void* probe = std::malloc(mallinfo2().keepcost + 1);
    if (!probe)
        return;
    const auto begin = (reinterpret_cast<std::uintptr_t>(probe) + kHugePage - 1) & ~(kHugePage - 1);
    const auto end = reinterpret_cast<std::uintptr_t>(sbrk(0)) & ~(kHugePage - 1);
    if (end > begin)
        madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
    std::free(probe);
}
