#include "src/systems/skatepark_layout.h"

#include <memory>
#include <mutex>

#include "engine/io/file_system.h"
#include "engine/os/folders.h"

namespace game {

namespace {

std::mutex table_lock;
std::shared_ptr<const engine::io::Json> table;

std::shared_ptr<const engine::io::Json> read_table() {
    const std::optional<std::string> text =
        engine::io::read_file(engine::os::Folders::data_dir() / SkateparkLayout::FILE);
    if (text) {
        engine::io::JsonParse parsed = engine::io::try_parse_json(*text);
        if (parsed.value && parsed.value->is_object()) return std::make_shared<const engine::io::Json>(std::move(*parsed.value));
    }
    return std::make_shared<const engine::io::Json>(engine::io::Json::object());
}

}  // namespace

const engine::io::Json& SkateparkLayout::data() {
    // The warm-up makes the first call before the workers start; the lock only keeps a caller
    // that comes first from elsewhere from reading a table being set.
    const std::lock_guard hold(table_lock);
    if (!table) table = read_table();
    return *table;
}

void SkateparkLayout::clear() {
    const std::lock_guard hold(table_lock);
    table.reset();
}

}  // namespace game
