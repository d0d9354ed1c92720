/*
 * Keeps a process-wide table from scene path to factory, behind a mutex so that loader threads can
 * look up scenes while others query it. Instantiating copies the factory out and runs it unlocked.
 */
#include "engine/scene/scene_registry.h"

#include <map>
#include <mutex>

namespace engine {
namespace {

struct Registry {
    std::mutex lock;
    std::map<std::string, SceneFactory, std::less<>> factories;
};

// Built at first use, so registration from another file's static initialisers finds it ready.
Registry& registry() {
    static Registry r;
    return r;
}

}  // namespace

void SceneRegistry::add(std::string path, SceneFactory factory) {
    std::lock_guard guard(registry().lock);
    registry().factories[std::move(path)] = std::move(factory);
}

void SceneRegistry::remove(std::string_view path) {
    std::lock_guard guard(registry().lock);
    auto& f = registry().factories;
    if (auto it = f.find(path); it != f.end()) f.erase(it);
}

bool SceneRegistry::has(std::string_view path) {
    std::lock_guard guard(registry().lock);
    return registry().factories.find(path) != registry().factories.end();
}

std::unique_ptr<Node> SceneRegistry::instantiate(std::string_view path) {
    SceneFactory factory;
    {
        std::lock_guard guard(registry().lock);
        const auto it = registry().factories.find(path);
        if (it == registry().factories.end()) return nullptr;
        // The copy outlives a concurrent removal, and running it unlocked lets a factory
        // instantiate other scenes without deadlocking.
        factory = it->second;
    }
    // Calling an empty std::function would throw, so it yields nullptr like an unknown path.
    return factory ? factory() : nullptr;
}

std::vector<std::string> SceneRegistry::paths() {
    std::lock_guard guard(registry().lock);
    std::vector<std::string> out;
    // The map iterates in key order, so the paths come out sorted.
    for (const auto& [path, f] : registry().factories) out.push_back(path);
    return out;
}

void SceneRegistry::clear() {
    std::lock_guard guard(registry().lock);
    registry().factories.clear();
}

}  // namespace engine
