#pragma once
// A data table built lazily for the world's reference tile and read from any thread: the first
// caller for a reference builds it under the class-wide lock while the others wait, the table
// is published only when complete, and later calls read it without a lock. A table replaced
// after the reference moved is kept until clear(), so that a worker still reading it never
// reads freed memory; the reference moves a handful of times in a run at most.

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <glm/vec2.hpp>

#include "engine/io/json_file.h"

namespace game {

template <class Table>
class WorldTable {
public:
    // The table built for `reference`, built by `build()` (returning a Table) when there is none.
    template <class Build>
    const Table& get(glm::dvec2 reference, Build&& build) {
        const Published* p = current_.load(std::memory_order_acquire);
        if (p != nullptr && p->reference == reference) return p->table;
        std::lock_guard lock(mutex_);
        p = current_.load(std::memory_order_acquire);
        if (p != nullptr && p->reference == reference) return p->table;
        return publish_locked(reference, build());
    }
    // Publishes `table` as built for `reference`, replacing the current one.
    const Table& publish(glm::dvec2 reference, Table table) {
        std::lock_guard lock(mutex_);
        return publish_locked(reference, std::move(table));
    }
    // The table built last, whatever its reference; nullptr before the first build. No lock.
    [[nodiscard]] const Table* latest() const {
        const Published* p = current_.load(std::memory_order_acquire);
        return p != nullptr ? &p->table : nullptr;
    }
    // Forgets every table (tests; no reader may be running).
    void clear() {
        std::lock_guard lock(mutex_);
        current_.store(nullptr, std::memory_order_release);
        owned_.clear();
    }

private:
    struct Published {
        Table table;
        glm::dvec2 reference{0.0};
    };
    const Table& publish_locked(glm::dvec2 reference, Table table) {
        auto next = std::make_unique<Published>(Published{std::move(table), reference});
        const Published* ready = next.get();
        owned_.push_back(std::move(next));
        current_.store(ready, std::memory_order_release);
        return ready->table;
    }
    std::mutex mutex_;
    std::atomic<const Published*> current_{nullptr};
    std::vector<std::unique_ptr<Published>> owned_;
};

// Reads a gzip-compressed JSON object of the data folder for the class `owner`. A missing or
// empty file gives nullopt and, unless `missing_line` is empty, that warning with the path in
// place of its "%s"; a gzip stream or a JSON text that does not decode, or a document that is
// not an object, gives nullopt and "<owner> : <path> illisible (<why>)".
[[nodiscard]] std::optional<engine::io::Json> read_world_document(std::string_view relative, std::string_view owner,
                                                                  std::string_view missing_line);
// The path of a data file as warnings show it.
[[nodiscard]] std::string shown_data_path(std::string_view relative);
// What the warnings of skipped records name when a table is built from a parsed document.
inline constexpr std::string_view LOADED_DATA = "données chargées";
// Parses the bytes of such a file (already read): the same refusals, warned the same way.
[[nodiscard]] std::optional<engine::io::Json> decode_world_document(std::string_view bytes, std::string_view owner,
                                                                    std::string_view path);
// A flat [lon, lat, lon, lat, ...] array as world x/z points (a trailing odd value is ignored);
// nullopt when it is not an array or a value is not a finite number within the world's reach.
[[nodiscard]] std::optional<std::vector<glm::dvec2>> world_points_flat(const engine::io::Json& value);




}  // namespace game
