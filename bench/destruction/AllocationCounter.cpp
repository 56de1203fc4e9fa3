// The binary's counting operator new, from the shared counter (allocations and bytes, for the
// fracture's memory figures); in its own file so the compiler never inlines malloc into a caller that
// then frees through delete.
#define VORN_COUNT_ALLOCATIONS_DEFINE
#include "common/AllocationCounter.h"

long long AllocationCount() {
    return vorn::bench::Allocations();
}
long long AllocatedBytes() {
    return vorn::bench::AllocatedBytes();
}
