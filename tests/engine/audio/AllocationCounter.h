#pragma once
// Counts heap allocations made on this thread while a CountAllocations guard is alive, through a
// replacement of the global operator new in this test executable.

namespace vorn::test {

class CountAllocations {
public:
    CountAllocations();
    ~CountAllocations();
    CountAllocations(const CountAllocations&) = delete;
    CountAllocations& operator=(const CountAllocations&) = delete;
    /// Allocations since the guard was made.
    long Count() const;

private:
    long start_ = 0;
};

} // namespace vorn::test
