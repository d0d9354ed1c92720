#pragma once
// Counts the program's operator new calls, so tests can check that a settled frame allocates
// nothing. Linked into a test program, it replaces the global allocation functions.

namespace engine::render::testing {

[[nodiscard]] long allocation_count();

}  // namespace engine::render::testing
