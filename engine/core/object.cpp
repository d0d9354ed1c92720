#include "engine/core/object.h"

#include <mutex>
#include <vector>

namespace engine {
namespace {

// An id is a slot of the registry (its low 32 bits) and the slot's generation when the object
// took it (its high 32 bits, from 1): looking an object up reads one slot, and a slot taken
// again gives ids no earlier object had. Scenes are built on loader threads, so objects are born
// off the main thread; the registry is therefore locked. Lookups are uncontended in practice.
struct Slot {
    Object* object = nullptr;
    uint32_t generation = 0;
};

struct Registry {
    std::mutex lock;
    std::vector<Slot> slots;
    std::vector<uint32_t> free;  // slots of objects gone, the latest last
    size_t live = 0;
};

Registry& registry() {
    static Registry r;
    return r;
}

constexpr uint32_t slot_of(ObjectId id) { return static_cast<uint32_t>(id & 0xffffffffu); }
constexpr uint32_t generation_of(ObjectId id) { return static_cast<uint32_t>(id >> 32); }

ObjectId enter(Object* object) {
    Registry& r = registry();
    std::lock_guard guard(r.lock);
    uint32_t index = 0;
    if (r.free.empty()) {
        index = static_cast<uint32_t>(r.slots.size());
        r.slots.emplace_back();
    } else {
        index = r.free.back();
        r.free.pop_back();
    }
    Slot& slot = r.slots[index];
    // Generation 0 is never handed out, so that no id is 0.
    if (++slot.generation == 0) slot.generation = 1;
    slot.object = object;
    ++r.live;
    return (static_cast<ObjectId>(slot.generation) << 32) | index;
}

}  // namespace

Object::Object() : id_(enter(this)) {}

Object::~Object() {
    Registry& r = registry();
    std::lock_guard guard(r.lock);
    const uint32_t index = slot_of(id_);
    Slot& slot = r.slots[index];
    slot.object = nullptr;
    r.free.push_back(index);
    --r.live;
}

Object* Object::from_id(ObjectId id) {
    const uint32_t index = slot_of(id);
    const uint32_t generation = generation_of(id);
    if (generation == 0) return nullptr;
    Registry& r = registry();
    std::lock_guard guard(r.lock);
    if (index >= r.slots.size()) return nullptr;
    const Slot& slot = r.slots[index];
    return slot.generation == generation ? slot.object : nullptr;
}

size_t Object::live_count() {
    Registry& r = registry();
    std::lock_guard guard(r.lock);
    return r.live;
}

}  // namespace engine
