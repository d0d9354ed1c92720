/*
 * Looks up street names in a table built from one JSON file. The first name_of_way call finds
 * loaded false and runs load, which fills the table row by row; later calls only search it, until
 * clear drops it. The table and its flag are shared state under one mutex. load does not take that
 * mutex itself, so its caller must already hold it.
 */
#include "src/traffic/street_names.h"

#include <limits>
#include <mutex>
#include <unordered_map>

#include "engine/core/format.h"
#include "engine/core/log.h"
#include "engine/io/json_file.h"
#include "src/systems/data_rows.h"

namespace game {
namespace {

using engine::io::Json;

constexpr const char* CLASS = "StreetNames";

std::mutex lock;
std::unordered_map<int64_t, std::string> names;
bool loaded = false;

void load() {
    loaded = true;  // one attempt per run, whatever its outcome
    names.clear();
    const DataFile file = read_data_file(StreetNames::FILE, StreetNames::MAX_FILE_BYTES);
    if (file.missing) return;
    if (!file.value) {
        engine::log::warning(CLASS, engine::format("%s illisible (%s)", file.path.c_str(), file.error.c_str()));
        return;
    }
    const Json& data = *file.value;
    const auto n = data.find("names");
    const auto r = data.find("roads");
    if (n == data.end() || !n->is_array() || r == data.end() || !r->is_array()) {
        engine::log::warning(CLASS, engine::format("%s illisible (\"names\" ou \"roads\" n'est pas une liste)", file.path.c_str()));
        return;
    }
    RowWarnings warnings(CLASS, StreetNames::FILE);
    for (size_t i = 0; i < r->size(); ++i) {
        // Past the cap the remaining rows are counted in one warning, and the names read so far
        // stay in use.
        if (i >= StreetNames::MAX_ROWS) {
            warnings.cap(i, r->size() - i, "voies", StreetNames::MAX_ROWS);
            break;
        }
        const Json& row = (*r)[i];
        if (!row.is_array() || row.size() < 6) {
            warnings.skip(i, "ligne trop courte");
            continue;
        }
        const auto way = whole_in(row[0], std::numeric_limits<int64_t>::min(), std::numeric_limits<int64_t>::max());
        if (!way) {
            warnings.skip(i, "identifiant de voie non entier");
            continue;
        }
        if (!row[5].is_number()) {
            warnings.skip(i, "indice de nom non numérique");
            continue;
        }
        // −1, or any index outside the names, is a way without a name.
        const auto k = whole_in(row[5], 0, static_cast<int64_t>(n->size()) - 1);
        // With 3 names the indices 0 to 2 pass; with an empty list the upper bound is −1 and none
        // does. These rows are skipped without a warning.
        if (!k || !(*n)[static_cast<size_t>(*k)].is_string()) continue;
        // A way listed twice keeps the name of its last named row.
        names[*way] = (*n)[static_cast<size_t>(*k)].get<std::string>();
    }
}

}  // namespace

std::string StreetNames::name_of_way(int64_t osm_id) {
    std::lock_guard guard(lock);
    if (!loaded) load();
    const auto it = names.find(osm_id);
    // Returned by value, so the caller's string outlives a later clear().
    return it == names.end() ? std::string() : it->second;
}

void StreetNames::clear() {
    std::lock_guard guard(lock);
    names.clear();
    loaded = false;
}

}  // namespace game
