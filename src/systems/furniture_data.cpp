/*
 * Turns a furniture JSON file into a shared, read-only point set and answers rectangle and
 * nearness queries on it. `get_set` parses a kind's file through `from_dict`, has
 * `index_positions` fill the cell grid, and keeps the result in a registry behind one mutex. The
 * queries take no lock: they work on the set the caller holds and reach its records through
 * `visit_cells`. A set must be indexed before it is queried, since `from_dict` leaves the grid
 * empty and an empty grid gives no hits.
 */
#include "src/systems/furniture_data.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <mutex>

#include "engine/core/log.h"
#include "engine/io/file_system.h"
#include "engine/os/folders.h"
#include "src/systems/terrain_manager.h"

namespace game {

namespace {

constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
// Cells beyond this are outside any world the game builds; positions there are not indexed.
constexpr double MAX_CELL = 1.0e9;

struct Entry {
    FurnitureData::SetRef set;
    // The reference at which the file was last found missing or unreadable: not read again,
    // nor warned again, until the reference moves.
    std::optional<glm::dvec2> failed_at;
};

// `entries` has the order of `PATHS`, so one index from `slot_of` serves both.
struct Registry {
    std::mutex lock;
    std::array<Entry, FurnitureData::PATHS.size()> entries;
};

Registry& registry() {
    static Registry r;
    return r;
}

int slot_of(std::string_view kind) {
    for (std::size_t i = 0; i < FurnitureData::PATHS.size(); ++i) {
        if (FurnitureData::PATHS[i].kind == kind) return static_cast<int>(i);
    }
    return -1;
}

// Text counts only when it is a number from end to end: "12.5" gives 12.5, while "12.5 m" and "
// 12.5" give NaN.
double number_of(const engine::io::Json& v) {
    if (v.is_number()) return v.get<double>();
    if (v.is_string()) {
        const std::string& text = v.get_ref<const std::string&>();
        double out = 0.0;
        const auto result = std::from_chars(text.data(), text.data() + text.size(), out);
        if (result.ec == std::errc{} && result.ptr == text.data() + text.size()) return out;
    }
    return NaN;
}

// Floor, not truncation, keeps the cells even across zero: -1 m is in cell -1 and 1 m in cell 0.
// The bound is tested before the cast, and it keeps a cell within the 32 bits `cell_key` gives
// each axis.
std::optional<std::int64_t> cell_of(double v) {
    const double c = std::floor(v / FurnitureData::CELL);
    if (!std::isfinite(c) || std::abs(c) > MAX_CELL) return std::nullopt;
    return static_cast<std::int64_t>(c);
}

// The cells from `lo` to `hi` inclusive in x and z, visited x outer and z inner; a span larger
// than the grid is walked through the grid's own cells, in the same order.
template <typename Visit>
void visit_cells(const DataSet& set, glm::dvec2 lo, glm::dvec2 hi, Visit&& visit) {
    const auto x0 = cell_of(lo.x);
    const auto z0 = cell_of(lo.y);
    const auto x1 = cell_of(hi.x);
    const auto z1 = cell_of(hi.y);
    if (!x0 || !z0 || !x1 || !z1 || *x1 < *x0 || *z1 < *z0 || set.grid.empty()) return;
    // From (10, 10) to (130, 70) the cells run 0..2 by 0..1, a span of 6: a grid of 6 or more
    // cells is probed, a smaller one is scanned. The grid's size thus bounds the work for a huge
    // rectangle.
    const double span = (static_cast<double>(*x1 - *x0) + 1.0) * (static_cast<double>(*z1 - *z0) + 1.0);
    if (span <= static_cast<double>(set.grid.size())) {
        for (std::int64_t cx = *x0; cx <= *x1; ++cx) {
            for (std::int64_t cz = *z0; cz <= *z1; ++cz) {
                const auto it = set.grid.find(FurnitureData::cell_key(cx, cz));
                if (it != set.grid.end() && !visit(it->second)) return;
            }
        }
        return;
    }
    std::vector<std::pair<std::pair<std::int64_t, std::int64_t>, const std::vector<std::uint32_t>*>> cells;
    for (const auto& [key, list] : set.grid) {
        // Undoes `cell_key`: the 32-bit cast brings the sign back, so a half of 0xffffffff reads
        // as -1.
        const auto cx = static_cast<std::int32_t>(static_cast<std::uint64_t>(key) >> 32U);
        const auto cz = static_cast<std::int32_t>(static_cast<std::uint64_t>(key) & 0xffffffffULL);
        if (cx >= *x0 && cx <= *x1 && cz >= *z0 && cz <= *z1) cells.push_back({{cx, cz}, &list});
    }
    // A hash map has no fixed order, so sorting gives callers the same result order as the direct
    // walk.
    std::sort(cells.begin(), cells.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& cell : cells) {
        if (!visit(*cell.second)) return;
    }
}

}  // namespace

int DataSet::field(std::string_view name) const {
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (fields[i] == name) return static_cast<int>(i);
    }
    return -1;
}

// Reads whichever store the set has: with 3 fields, column 1 of record 2 is `values[7]`. An index
// out of range gives NaN.
double DataSet::value(std::size_t i, std::size_t f) const {
    if (i >= count) return NaN;
    if (!values.empty()) return f < fields.size() ? values[i * fields.size() + f] : NaN;
    if (i >= records.size() || f >= records[i].size()) return NaN;
    return number_of(records[i][f]);
}

// Columns 0 and 1 are taken as longitude and latitude whatever their names. A record that cannot
// be placed keeps NaN in `positions`, so indices stay aligned with the records, and enters no
// cell, so the queries do not meet it.
void DataSet::index_positions(glm::dvec2 reference_tile) {
    positions.assign(count, glm::dvec2(NaN));
    grid.clear();
    for (std::size_t i = 0; i < count; ++i) {
        const double lon = value(i, 0);
        const double lat = value(i, 1);
        if (!std::isfinite(lon) || !std::isfinite(lat)) continue;
        const glm::dvec2 p = TerrainManager::gps_to_world(lon, lat);
        const auto cx = cell_of(p.x);
        const auto cz = cell_of(p.y);
        if (!cx || !cz) continue;
        positions[i] = p;
        grid[FurnitureData::cell_key(*cx, *cz)].push_back(static_cast<std::uint32_t>(i));
    }
    reference = reference_tile;
}

DataSet FurnitureData::from_dict(const engine::io::Json& json, std::string_view kind) {
    DataSet set;
    if (!json.is_object()) return set;
    if (const auto it = json.find("fields"); it != json.end() && it->is_array()) {
        // A name that is not text still takes its place, or later names would point at the wrong
        // column.
        for (const auto& name : *it) set.fields.push_back(name.is_string() ? name.get<std::string>() : std::string());
    }
    if (const auto it = json.find("match_radius"); it != json.end() && it->is_number()) {
        set.match_radius = it->get<double>();
        if (!std::isfinite(set.match_radius)) set.match_radius = 0.0;
    }
    if (const auto it = json.find("bbox"); it != json.end() && it->is_array()) {
        for (const auto& v : *it) {
            if (v.is_number()) set.bbox.push_back(v.get<double>());
        }
    }
    const auto rows = json.find(std::string(kind));
    if (rows == json.end() || !rows->is_array()) return set;
    const std::size_t needed = std::max<std::size_t>(set.fields.size(), 2);
    // One value that is not a number, even in a column beyond the field list, puts the whole set
    // into `records`. The rows are therefore gathered as pointers into `json` and copied once the
    // form is known.
    bool numeric = !set.fields.empty();
    std::vector<const engine::io::Json*> kept;
    kept.reserve(rows->size());
    for (const auto& row : *rows) {
        if (!row.is_array() || row.size() < needed) continue;
        kept.push_back(&row);
        if (numeric) numeric = std::all_of(row.begin(), row.end(), [](const engine::io::Json& v) { return v.is_number(); });
    }
    set.count = kept.size();
    if (numeric) {
        set.values.reserve(kept.size() * set.fields.size());
        for (const engine::io::Json* row : kept) {
            for (std::size_t f = 0; f < set.fields.size(); ++f) set.values.push_back((*row)[f].get<double>());
        }
    } else {
        set.records.reserve(kept.size());
        for (const engine::io::Json* row : kept) set.records.push_back(*row);
    }
    return set;
}

// The file is read with the lock held, so threads that ask together wait for one load instead of
// each reading it.
FurnitureData::SetRef FurnitureData::get_set(std::string_view kind) {
    const int slot = slot_of(kind);
    if (slot < 0) return nullptr;
    const glm::dvec2 reference = TerrainManager::reference_position();
    Registry& r = registry();
    std::lock_guard guard(r.lock);
    Entry& entry = r.entries[static_cast<std::size_t>(slot)];
    if (!entry.set) {
        if (entry.failed_at && *entry.failed_at == reference) return nullptr;
        const std::string_view file = PATHS[static_cast<std::size_t>(slot)].file;
        const auto path = engine::os::Folders::data_path(file);
        // A missing, empty, malformed or non-object file is a failure. An object without the
        // kind's array is not: it gives an empty set, which is kept.
        std::optional<engine::io::Json> json;
        if (path) {
            const auto text = engine::io::read_file(*path);
            if (text && !text->empty()) {
                engine::io::JsonParse parsed = engine::io::try_parse_json(*text);
                if (parsed.value && parsed.value->is_object()) json = std::move(parsed.value);
            }
        }
        if (!json) {
            engine::log::warning_line("FurnitureData: " + (path ? path->string() : std::string(file)) + " introuvable");
            entry.failed_at = reference;
            return nullptr;
        }
        auto set = std::make_shared<DataSet>(from_dict(*json, kind));
        set->index_positions(reference);
        entry.set = std::move(set);
        entry.failed_at.reset();
        return entry.set;
    }
    // A set given to `override` without a reference is indexed here too. The copy is needed
    // because holders of the old set read its grid without the lock.
    if (!entry.set->reference || *entry.set->reference != reference) {
        auto moved = std::make_shared<DataSet>(*entry.set);
        moved->index_positions(reference);
        entry.set = std::move(moved);
    }
    return entry.set;
}

// Resetting `failed_at` lets a null `set` lead to a new read even at the same reference.
void FurnitureData::override(std::string_view kind, std::shared_ptr<DataSet> set) {
    const int slot = slot_of(kind);
    if (slot < 0) return;
    Registry& r = registry();
    std::lock_guard guard(r.lock);
    Entry& entry = r.entries[static_cast<std::size_t>(slot)];
    entry.set = std::move(set);
    entry.failed_at.reset();
}

// The cells only narrow the search; the half-open test decides. With x = 0 and width = 64, cell 1
// is visited too, but a record at x = 64 is left to the next rectangle, so adjoining tiles do not
// both take it.
std::vector<std::uint32_t> FurnitureData::in_rect(const DataSet* set, const Rect& rect) {
    std::vector<std::uint32_t> out;
    if (set == nullptr) return out;
    const glm::dvec2 lo(rect.x, rect.y);
    const glm::dvec2 hi(rect.x + rect.width, rect.y + rect.height);
    visit_cells(*set, lo, hi, [&](const std::vector<std::uint32_t>& list) {
        for (const std::uint32_t i : list) {
            const glm::dvec2 p = set->positions[i];
            if (p.x >= lo.x && p.x < hi.x && p.y >= lo.y && p.y < hi.y) out.push_back(i);
        }
        return true;
    });
    return out;
}

// The walk covers the square round the disc, and squared distances decide, the rim included. The
// negated test also turns away a NaN radius.
bool FurnitureData::has_near(const DataSet* set, glm::dvec2 point, double radius) {
    if (set == nullptr || !(radius >= 0.0)) return false;
    const double r2 = radius * radius;
    bool found = false;
    visit_cells(*set, point - radius, point + radius, [&](const std::vector<std::uint32_t>& list) {
        for (const std::uint32_t i : list) {
            const glm::dvec2 d = set->positions[i] - point;
            if (d.x * d.x + d.y * d.y <= r2) {
                found = true;
                return false;
            }
        }
        return true;
    });
    return found;
}

void FurnitureData::clear() {
    Registry& r = registry();
    std::lock_guard guard(r.lock);
    for (Entry& entry : r.entries) entry = Entry{};
}

}  // namespace game
