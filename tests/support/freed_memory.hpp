#pragma once

#include <malloc.h>

namespace quillon::test {

// While it exists, glibc overwrites every freed block, so code that reads
// an object after it was freed goes wrong at once in every build, not only
// under the address sanitizer (whose allocator ignores this).
class FreedMemoryScribbled {
public:
    FreedMemoryScribbled() { mallopt(M_PERTURB, 0xA5); }
    ~FreedMemoryScribbled() { mallopt(M_PERTURB, 0); }
    FreedMemoryScribbled(const FreedMemoryScribbled&) = delete;
    FreedMemoryScribbled& operator=(const FreedMemoryScribbled&) = delete;
};

}  // namespace quillon::test
