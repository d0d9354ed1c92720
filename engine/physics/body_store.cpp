/*
 * Keeps body records in a vector and hands out slot-plus-generation handles to them. Releasing a
 * slot raises its generation and puts it on a free list, and lookups compare generations, so a
 * handle to a released body finds nothing even after the slot is reused.
 */
#include "engine/physics/body_store.h"

namespace engine::physics {

BodyHandle BodyStore::allocate() {
    std::uint32_t slot = 0;
    if (!free_slots_.empty()) {
        slot = free_slots_.back();
        free_slots_.pop_back();
    } else {
        slot = static_cast<std::uint32_t>(records_.size());
        // Growing the vector may move the records, so pointers from get() must not be kept across
        // allocate().
        records_.emplace_back();
    }
    records_[slot].alive = true;
    ++live_;
    return BodyHandle{slot, records_[slot].generation};
}

void BodyStore::release(BodyHandle handle) {
    BodyRecord* record = get(handle);
    // A second release of the same handle stops here, which keeps a slot from entering the free
    // list twice.
    if (!record) return;
    // A fresh record drops the Bullet objects' owners; the caller has taken them out of the world.
    const std::uint32_t next_generation = record->generation + 1;
    *record = BodyRecord{};
    // After 4294967295 the counter wraps to 0, which is skipped in favour of 1.
    record->generation = next_generation == 0 ? 1 : next_generation;
    free_slots_.push_back(handle.index);
    --live_;
}

BodyRecord* BodyStore::get(BodyHandle handle) {
    if (handle.index >= records_.size()) return nullptr;
    BodyRecord& record = records_[handle.index];
    return record.alive && record.generation == handle.generation ? &record : nullptr;
}

const BodyRecord* BodyStore::get(BodyHandle handle) const {
    return const_cast<BodyStore*>(this)->get(handle);
}

// No generation is compared here: the slot number has to come from an object whose body still
// exists.
const BodyRecord* BodyStore::at_slot(int slot) const {
    if (slot < 0 || static_cast<std::size_t>(slot) >= records_.size()) return nullptr;
    const BodyRecord& record = records_[static_cast<std::size_t>(slot)];
    return record.alive ? &record : nullptr;
}

BodyHandle BodyStore::handle_of_slot(int slot) const {
    const BodyRecord* record = at_slot(slot);
    return record ? BodyHandle{static_cast<std::uint32_t>(slot), record->generation} : BodyHandle{};
}

}  // namespace engine::physics
