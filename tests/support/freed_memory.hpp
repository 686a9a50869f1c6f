#pragma once

#include <gtest/gtest.h>

#include <malloc.h>

namespace quillon::test {

// Whether glibc keeps freed blocks out of its per-thread cache in this
// process: the blocks it caches (small ones, such as a holder's) are never
// scribbled over.
bool freedBlocksUncached();

// Runs the program again with glibc's per-thread cache off, unless it is off
// already (CTest turns it off for every test; this serves a program run by
// hand). Returns only when it is, or when running it again failed.
void runWithFreedBlocksUncached(char** argv);

// While it exists, glibc overwrites every freed block, so code that reads
// an object after it was freed goes wrong at once in every build, not only
// under the address sanitizer (whose allocator ignores this). Fails the test
// when the per-thread cache would let small blocks through unscribbled.
class FreedMemoryScribbled {
public:
    FreedMemoryScribbled() {
        EXPECT_TRUE(freedBlocksUncached()) << "GLIBC_TUNABLES=glibc.malloc.tcache_count=0 is not "
                                              "set: small freed blocks stay intact";
        mallopt(M_PERTURB, 0xA5);
    }
    ~FreedMemoryScribbled() { mallopt(M_PERTURB, 0); }
    FreedMemoryScribbled(const FreedMemoryScribbled&) = delete;
    FreedMemoryScribbled& operator=(const FreedMemoryScribbled&) = delete;
};

}  // namespace quillon::test
