#include "src/systems/tile_cache_writes.h"

#include <cstdint>
#include <deque>
#include <mutex>
#include <unordered_map>

#include "engine/jobs/worker_pool.h"
#include "engine/map/cache_entry.h"
#include "engine/map/packed_values.h"
#include "engine/os/heap.h"

namespace game {

namespace {

namespace fs = std::filesystem;

struct Held {
    std::string header;
    std::string file;         // the entry file's bytes
    uint64_t generation = 0;  // which keep() gave it
};

struct State {
    std::mutex lock;
    bool holding = false;
    std::deque<fs::path> order;                 // oldest first
    std::unordered_map<std::string, Held> held;  // by full path; a newer entry replaces the older
    engine::jobs::TaskHandle task;
    uint64_t generation = 0;
};

State& state() {
    static State s;
    return s;
}

// Writes the held entries one at a time; each leaves memory once written, so a reader that finds
// it gone finds the file.
void drain(const TileCacheWrites::Writer& write) {
    State& s = state();
    for (;;) {
        fs::path path;
        std::string file;
        uint64_t generation = 0;
        {
            const std::lock_guard hold(s.lock);
            if (s.order.empty()) break;
            path = s.order.front();
            const auto it = s.held.find(path.string());
            if (it == s.held.end()) {
                s.order.pop_front();
                continue;
            }
            file = it->second.file;  // a copy: readers find the entry in memory until its file is whole
            generation = it->second.generation;
        }
        write(path, file);
        const std::lock_guard hold(s.lock);
        s.order.pop_front();
        const auto it = s.held.find(path.string());
        // Kept anew while being written: the newer one stays for its own turn.
        if (it == s.held.end()) continue;
        if (it->second.generation == generation) {
            s.held.erase(it);
        } else {
            s.order.push_back(path);
        }
    }
    // The entries held since the start leave their pages free: back to the system.
    engine::os::Heap::give_back();
}

}  // namespace

void TileCacheWrites::hold() {
    State& s = state();
    const std::lock_guard hold(s.lock);
    s.holding = true;
}

bool TileCacheWrites::holding() {
    State& s = state();
    const std::lock_guard hold(s.lock);
    return s.holding;
}

void TileCacheWrites::release(Writer writer) {
    State& s = state();
    {
        const std::lock_guard hold(s.lock);
        s.holding = false;
        if (s.order.empty()) return;
    }
    flush();  // an earlier task still running
    s.task = engine::jobs::WorkerPool::shared().submit(TASK_NAME, [writer = std::move(writer)] { drain(writer); }, PRIORITY);
}

void TileCacheWrites::flush() {
    State& s = state();
    s.task.wait();
    s.task = {};
}

bool TileCacheWrites::keep(const fs::path& path, std::string header, const engine::io::Json& value) {
    if (!holding()) return false;
    // Outside the lock: the workers that keep entries compress them side by side.
    std::string file = engine::map::cache_entry_file(header, engine::map::encode_value(value));
    if (file.empty()) return false;
    State& s = state();
    const std::lock_guard hold(s.lock);
    // Released meanwhile: the caller writes it at once, as every entry from now on.
    if (!s.holding) return false;
    auto [it, fresh] = s.held.try_emplace(path.string());
    it->second = Held{std::move(header), std::move(file), ++s.generation};
    if (fresh) s.order.push_back(path);
    return true;
}

std::optional<std::pair<std::string, engine::io::Json>> TileCacheWrites::find(const fs::path& path) {
    std::string file;
    {
        State& s = state();
        const std::lock_guard hold(s.lock);
        const auto it = s.held.find(path.string());
        if (it == s.held.end()) return std::nullopt;
        file = it->second.file;
    }
    const std::optional<engine::map::CacheEntry> entry = engine::map::parse_cache_entry(file, path.string());
    if (!entry) return std::nullopt;
    std::optional<engine::io::Json> value = engine::map::decode_value(entry->body());
    if (!value) return std::nullopt;
    return std::pair{entry->header, std::move(*value)};
}

std::optional<std::string> TileCacheWrites::header_of(const fs::path& path) {
    State& s = state();
    const std::lock_guard hold(s.lock);
    const auto it = s.held.find(path.string());
    if (it == s.held.end()) return std::nullopt;
    return it->second.header;
}

std::vector<fs::path> TileCacheWrites::held_in(const fs::path& dir) {
    State& s = state();
    const std::lock_guard hold(s.lock);
    std::vector<fs::path> out;
    for (const fs::path& path : s.order) {
        if (path.parent_path() == dir && s.held.count(path.string())) out.push_back(path);
    }
    return out;
}

size_t TileCacheWrites::pending() {
    State& s = state();
    const std::lock_guard hold(s.lock);
    return s.held.size();
}

void TileCacheWrites::clear() {
    flush();
    State& s = state();
    const std::lock_guard hold(s.lock);
    s.holding = false;
    s.order.clear();
    s.held.clear();
}

}  // namespace game
