/*
 * Builds scenes on the shared worker pool and hands them over by path. A request enters a record
 * in a table, the task fills in its result, and the caller polls until the scene can be taken,
 * which removes the record. One mutex guards the table as well as each record's status and scene.
 */
#include "engine/scene/background_loader.h"

#include <map>
#include <mutex>

#include "engine/jobs/worker_pool.h"
#include "engine/scene/scene_registry.h"

namespace engine {
namespace {

struct Load {
    LoadStatus status = LoadStatus::in_progress;
    std::unique_ptr<Node> scene;
    jobs::TaskHandle task;
};

struct Loads {
    std::mutex lock;
    // The transparent comparator lets a string_view be looked up without building a string.
    std::map<std::string, std::shared_ptr<Load>, std::less<>> by_path;
};

Loads& loads() {
    static Loads l;
    return l;
}

// The shared pointer keeps the record alive after the lock is released, even if the entry is
// erased meanwhile. The mutex is not recursive, so callers must not hold it here.
std::shared_ptr<Load> find(std::string_view path) {
    std::lock_guard guard(loads().lock);
    const auto it = loads().by_path.find(path);
    return it == loads().by_path.end() ? nullptr : it->second;
}

}  // namespace

bool BackgroundLoader::request(std::string path) {
    // A path removed from the registry after this check still ends cleanly: the build gives
    // nullptr and the load is marked failed.
    if (!SceneRegistry::has(path)) return false;
    auto load = std::make_shared<Load>();
    {
        std::lock_guard guard(loads().lock);
        auto& slot = loads().by_path[path];
        // A load under way, or done and not taken yet, answers the request: replacing it could
        // leave its scene to be destroyed on the loader thread.
        if (slot && slot->status != LoadStatus::failed) return true;
        slot = load;
    }
    load->task = jobs::WorkerPool::shared().submit("scène " + path, [load, path] {
        // Built before taking the lock, so that polling never waits for a factory.
        std::unique_ptr<Node> scene = SceneRegistry::instantiate(path);
        std::lock_guard guard(loads().lock);
        // Status and scene change under one lock, so whoever sees loaded also finds the scene.
        load->status = scene ? LoadStatus::loaded : LoadStatus::failed;
        load->scene = std::move(scene);
    }, 10);
    return true;
}

LoadStatus BackgroundLoader::status(std::string_view path) {
    const auto load = find(path);
    if (!load) return LoadStatus::invalid;
    std::lock_guard guard(loads().lock);
    return load->status;
}

double BackgroundLoader::progress(std::string_view path) {
    // Factories build in one go: there is nothing finer to report than done or not.
    return status(path) == LoadStatus::loaded ? 1.0 : 0.0;
}

std::unique_ptr<Node> BackgroundLoader::take(std::string_view path) {
    std::lock_guard guard(loads().lock);
    const auto it = loads().by_path.find(path);
    if (it == loads().by_path.end() || it->second->status != LoadStatus::loaded) return nullptr;
    std::unique_ptr<Node> scene = std::move(it->second->scene);
    // Once taken, the path reads as invalid and a new request builds it again.
    loads().by_path.erase(it);
    return scene;
}

void BackgroundLoader::clear() {
    std::map<std::string, std::shared_ptr<Load>, std::less<>> pending;
    {
        std::lock_guard guard(loads().lock);
        // The table is emptied under the lock but waited on outside it: a running task needs the
        // same lock to store its result, and waiting while holding it would deadlock.
        pending.swap(loads().by_path);
    }
    for (auto& [path, load] : pending) load->task.wait();
}

}  // namespace engine
