/*
 * Reads a street file into a list of ways sorted by id and answers questions about one way by
 * binary search. Queries reach the data through table(), where a once flag makes the first caller
 * read the file. The factories differ only in when that happens: at once, on a worker, or from a
 * document already parsed. A file that cannot be used leaves an empty table, so the queries simply
 * find nothing.
 */
#include "src/systems/map_streets.h"

#include <algorithm>
#include <limits>
#include <string>
#include <system_error>

#include "engine/core/format.h"
#include "engine/core/log.h"
#include "engine/io/file_system.h"
#include "engine/jobs/worker_pool.h"
#include "src/systems/data_rows.h"

namespace game {

using engine::io::Json;

MapStreets::Table MapStreets::read_table(const Json& file) {
    Table out;
    const auto ways = file.is_object() ? file.find("ways") : file.end();
    if (!file.is_object() || ways == file.end() || !ways->is_array()) {
        engine::log::warning(CLASS, std::string(FILE) + " sans liste \"ways\"");
        return out;
    }
    if (const auto classes = file.find("classes"); classes != file.end() && classes->is_array()) {
        // An entry that is not text still takes its place as an empty string; dropping it would
        // shift the class numbers the rows refer to.
        for (const Json& c : *classes) out.classes.push_back(c.is_string() ? c.get<std::string>() : std::string());
    }
    // Class numbers are stored as int16_t, so the count is capped to fit. With 3 classes a row may
    // give 0 to 2; anything else becomes -1.
    const auto class_count = static_cast<int64_t>(std::min<size_t>(out.classes.size(), INT16_MAX));
    RowWarnings warnings(CLASS, FILE);
    out.ways.reserve(std::min(ways->size(), MAX_WAYS));
    for (size_t i = 0; i < ways->size(); ++i) {
        if (i >= MAX_WAYS) {
            warnings.cap(i, ways->size() - i, "voies", MAX_WAYS);
            break;
        }
        const Json& row = (*ways)[i];
        if (!row.is_array() || row.size() < 5) {
            warnings.skip(i, "ligne trop courte");
            continue;
        }
        // The id is the one field a row cannot do without; the others fall back to their "not
        // given" value.
        const auto id = whole_in(row[0], std::numeric_limits<int64_t>::min(), std::numeric_limits<int64_t>::max());
        if (!id) {
            warnings.skip(i, "identifiant de voie non entier");
            continue;
        }
        StreetWay w;
        w.id = *id;
        w.highway = static_cast<int16_t>(whole_in(row[1], 0, class_count - 1).value_or(-1));
        w.width = static_cast<float>(real_in(row[2], 0.0, 100.0).value_or(0.0));
        w.lanes = static_cast<int8_t>(whole_in(row[3], 0, 19).value_or(0));
        w.oneway = static_cast<int8_t>(whole_in(row[4], -1, 1).value_or(0));
        out.ways.push_back(w);
    }
    const auto by_id = [](const StreetWay& a, const StreetWay& b) { return a.id < b.id; };
    // The sort must be stable for unique to keep the first row of the file. Ids 7 (width 6), 3, 7
    // (width 9) become 3, 7 (width 6). find() relies on this order.
    std::stable_sort(out.ways.begin(), out.ways.end(), by_id);
    const auto last = std::unique(out.ways.begin(), out.ways.end(),
                                  [](const StreetWay& a, const StreetWay& b) { return a.id == b.id; });
    out.ways.erase(last, out.ways.end());
    return out;
}

MapStreets::Table MapStreets::read_file(const std::filesystem::path& path) {
    std::error_code ec;
    const std::uintmax_t size = std::filesystem::file_size(path, ec);
    if (ec) {
        engine::log::warning(CLASS, path.string() + " illisible (fichier absent)");
        return {};
    }
    // Checked before reading, so an oversized file is never brought into memory.
    if (size > MAX_FILE_BYTES) {
        engine::log::warning(CLASS, engine::format("%s illisible (%ju octets, plus que les %zu admis)",
                                                   path.string().c_str(), size, MAX_FILE_BYTES));
        return {};
    }
    const std::optional<std::string> text = engine::io::read_file(path);
    if (!text) {
        engine::log::warning(CLASS, path.string() + " illisible (lecture impossible)");
        return {};
    }
    const std::optional<Json> file = engine::io::parse_json(*text, CLASS, path.string());
    return file ? read_table(*file) : Table{};
}

std::shared_ptr<const MapStreets> MapStreets::from_json(const Json& file) {
    auto out = std::make_shared<MapStreets>(std::filesystem::path());
    // Filling the table under read_ marks it as read, so table() never tries the empty path.
    std::call_once(out->read_, [&] { out->table_ = read_table(file); });
    return out;
}

std::shared_ptr<const MapStreets> MapStreets::load(const std::filesystem::path& path) {
    auto out = std::make_shared<MapStreets>(path);
    (void)out->table();
    return out;
}

std::shared_ptr<const MapStreets> MapStreets::load_async(const std::filesystem::path& path) {
    // The job holds its own shared pointer, so the object lives until the read ends even if the
    // caller lets go of it.
    auto out = std::make_shared<MapStreets>(path);
    (void)engine::jobs::WorkerPool::shared().submit("rues de la carte", [out] { (void)out->table(); });
    return out;
}

const MapStreets::Table& MapStreets::table() const {
    // Callers arriving during the read block here until it is done; later calls cost only the flag
    // check. If the read throws, the flag stays unset and the next caller tries again.
    std::call_once(read_, [this] { table_ = read_file(path_); });
    return table_;
}

const StreetWay* MapStreets::find(int64_t way) const {
    const std::vector<StreetWay>& ways = table().ways;
    const auto below = [](const StreetWay& w, int64_t id) { return w.id < id; };
    const auto it = std::lower_bound(ways.begin(), ways.end(), way, below);
    // lower_bound gives the first id not below the one asked: among 3, 7, 12, asking for 5 lands
    // on 7, hence the equality test. The pointer is into the table and lasts as long as this
    // object.
    return it != ways.end() && it->id == way ? &*it : nullptr;
}

Json MapStreets::tags_of(int64_t way) const {
    Json tags = Json::object();
    const StreetWay* w = find(way);
    if (!w) return tags;
    const Table& t = table();
    // The index was bounded when the file was read, so only -1 and an empty class text need
    // testing.
    if (w->highway >= 0 && !t.classes[static_cast<size_t>(w->highway)].empty()) {
        tags["highway"] = t.classes[static_cast<size_t>(w->highway)];
    }
    if (w->width > 0.0f) tags["width"] = static_cast<double>(w->width);
    if (w->lanes > 0) tags["lanes"] = static_cast<int>(w->lanes);
    // Width 6.5, 2 lanes and direction -1 give "width" 6.5, "lanes" 2 and "oneway" "-1"; a way
    // open both ways gets no "oneway" at all.
    if (w->oneway != 0) tags["oneway"] = w->oneway > 0 ? "yes" : "-1";
    return tags;
}

}  // namespace game
