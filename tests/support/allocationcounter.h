#pragma once

// Linking allocationcounter replaces the global operator new of the program with one that counts
// every heap allocation, so tests and benchmarks can show that a hot path allocates nothing.
namespace kepaprs::testing {

long AllocationCount();

} // namespace kepaprs::testing
