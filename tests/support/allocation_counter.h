#pragma once
// Counts the program's operator new calls, so tests can check that a settled frame allocates
// nothing. Linked into a test program, it replaces the global allocation functions.

namespace test_support {

[[nodiscard]] long allocation_count();
// Those made by the calling thread only.
[[nodiscard]] long thread_allocation_count();

}  // namespace test_support
