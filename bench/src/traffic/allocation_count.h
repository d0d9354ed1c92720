#pragma once
// Heap allocations made through operator new by this benchmark program so far.

namespace bench {

[[nodiscard]] long allocation_count();

}  // namespace bench
