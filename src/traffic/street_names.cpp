#include "src/traffic/street_names.h"

#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <unordered_map>

#include "engine/core/format.h"
#include "engine/core/log.h"
#include "engine/io/json_file.h"
#include "engine/os/folders.h"

namespace game {
namespace {

using engine::io::Json;

std::mutex lock;
std::unordered_map<int64_t, std::string> names;
bool loaded = false;

void load() {
    loaded = true;  // one attempt per run, whatever its outcome
    names.clear();
    const auto path = engine::os::Folders::data_path(StreetNames::FILE);
    if (!path || !std::filesystem::is_regular_file(*path)) return;
    std::ifstream in(*path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    const Json data = Json::parse(text.str(), nullptr, false);
    if (!data.is_object()) {
        engine::log::warning("StreetNames", engine::format("%s illisible", path->string().c_str()));
        return;
    }
    const auto n = data.find("names");
    const auto r = data.find("roads");
    if (n == data.end() || !n->is_array() || r == data.end() || !r->is_array()) return;
    for (const Json& row : *r) {
        if (!row.is_array() || row.size() < 6 || !row[0].is_number() || !row[5].is_number()) continue;
        const auto k = static_cast<int64_t>(row[5].get<double>());
        if (k < 0 || k >= static_cast<int64_t>(n->size()) || !(*n)[k].is_string()) continue;
        const int64_t way = row[0].is_number_integer() ? row[0].get<int64_t>() : static_cast<int64_t>(row[0].get<double>());
        names[way] = (*n)[k].get<std::string>();
    }
}

}  // namespace

std::string StreetNames::name_of_way(int64_t osm_id) {
    std::lock_guard guard(lock);
    if (!loaded) load();
    const auto it = names.find(osm_id);
    return it == names.end() ? std::string() : it->second;
}

void StreetNames::clear() {
    std::lock_guard guard(lock);
    names.clear();
    loaded = false;
}

}  // namespace game
