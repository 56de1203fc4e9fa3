// The binary's counting operator new, from the shared counter; in its own file so the compiler never
// inlines malloc into a caller that then frees through delete.
#define VORN_COUNT_ALLOCATIONS_DEFINE
#include "common/AllocationCounter.h"

/// Allocations made through operator new since the program started.
long long AllocationCount() {
    return vorn::bench::Allocations();
}
