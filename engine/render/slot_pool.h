#pragma once
// Storage behind the server's ids: a vector of slots reused through a free list, each slot
// carrying the generation that ids must match.

#include <cstdint>
#include <vector>

#include "engine/render/render_handles.h"

namespace engine::render {

template <typename T, typename Id>
class SlotPool {
public:
    [[nodiscard]] Id create() {
        uint32_t index = 0;
        if (!free_.empty()) {
            index = free_.back();
            free_.pop_back();
        } else {
            index = static_cast<uint32_t>(slots_.size());
            slots_.push_back({});
        }
        Slot& slot = slots_[index];
        slot.generation = next_generation(slot.generation);
        slot.alive = true;
        slot.value = T{};
        return Id{index, slot.generation};
    }

    bool free(Id id) {
        if (!get(id)) return false;
        Slot& slot = slots_[id.index];
        slot.alive = false;
        slot.value = T{};
        free_.push_back(id.index);
        return true;
    }

    [[nodiscard]] T* get(Id id) {
        if (id.index >= slots_.size()) return nullptr;
        Slot& slot = slots_[id.index];
        return slot.alive && slot.generation == id.generation ? &slot.value : nullptr;
    }
    [[nodiscard]] const T* get(Id id) const { return const_cast<SlotPool*>(this)->get(id); }

    // Slot access by index for the frame loops; `alive(i)` tells whether slot i holds an object.
    [[nodiscard]] uint32_t capacity() const { return static_cast<uint32_t>(slots_.size()); }
    [[nodiscard]] bool alive(uint32_t i) const { return i < slots_.size() && slots_[i].alive; }
    [[nodiscard]] T& at(uint32_t i) { return slots_[i].value; }
    [[nodiscard]] const T& at(uint32_t i) const { return slots_[i].value; }
    [[nodiscard]] Id id_at(uint32_t i) const { return Id{i, slots_[i].generation}; }
    [[nodiscard]] uint32_t size() const { return capacity() - static_cast<uint32_t>(free_.size()); }

private:
    // The id's check first: a lookup then reads the line the record's first fields lie on,
    // not one more at the end of a large record.
    struct Slot {
        uint32_t generation = 0;
        bool alive = false;
        T value{};
    };

    static uint32_t next_generation(uint32_t g) { return g + 1 == 0 ? 1 : g + 1; }

    std::vector<Slot> slots_;
    std::vector<uint32_t> free_;
};

}  // namespace engine::render
