#include "engine/core/object.h"

#include <atomic>
#include <mutex>
#include <unordered_map>

namespace engine {
namespace {

// Scenes are built on loader threads, so objects are born off the main thread; the registry
// is therefore locked. Lookups are uncontended in practice.
struct Registry {
    std::mutex lock;
    std::unordered_map<ObjectId, Object*> live;
    std::atomic<ObjectId> next_id{1};
};

Registry& registry() {
    static Registry r;
    return r;
}

}  // namespace

Object::Object() : id_(registry().next_id.fetch_add(1)) {
    Registry& r = registry();
    std::lock_guard guard(r.lock);
    r.live.emplace(id_, this);
}

Object::~Object() {
    Registry& r = registry();
    std::lock_guard guard(r.lock);
    r.live.erase(id_);
}

Object* Object::from_id(ObjectId id) {
    Registry& r = registry();
    std::lock_guard guard(r.lock);
    const auto it = r.live.find(id);
    return it == r.live.end() ? nullptr : it->second;
}

size_t Object::live_count() {
    Registry& r = registry();
    std::lock_guard guard(r.lock);
    return r.live.size();
}

}  // namespace engine
