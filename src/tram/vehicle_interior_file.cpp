// Reading the vehicle interior files: one room per section model name.

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>
#include <string>

#include "engine/core/format.h"
#include "engine/core/log.h"
#include "engine/os/folders.h"
#include "src/tram/vehicle_interior.h"

namespace game {

using engine::io::Json;

namespace {

constexpr std::string_view CLASS = "VehicleInterior";
// Bounds of the files' numbers, a value past them read as malformed: metres from a section's
// origin (the demo's farthest is 20 m) and entries of one list (the demo's longest holds 76).
constexpr double MAX_EXTENT = 200.0;
constexpr size_t MAX_ENTRIES = 2000;

// A finite number within MAX_EXTENT; nullopt otherwise, before any cast.
std::optional<float> extent(const Json& v) {
    if (!v.is_number()) return std::nullopt;
    const double x = v.get<double>();
    if (!(std::abs(x) <= MAX_EXTENT)) return std::nullopt;
    return static_cast<float>(x);
}

struct Rooms {
    bool read = false;
    std::map<std::string, std::unique_ptr<const VehicleInterior>, std::less<>> by_name;
};

Rooms& rooms() {
    static Rooms r;
    return r;
}

void warn_bad(std::string_view source, std::string_view key) {
    engine::log::warning(CLASS, engine::format("%s : valeur de « %s » mal formée, ignorée",
                                               source.empty() ? "(enregistrement)" : std::string(source).c_str(),
                                               std::string(key).c_str()));
}

// Reads `count` numbers of an array into out; false when the value is not such an array.
bool numbers(const Json& v, size_t count, float* out) {
    if (!v.is_array() || v.size() != count) return false;
    for (size_t i = 0; i < count; ++i) {
        const std::optional<float> x = extent(v[i]);
        if (!x) return false;
        out[i] = *x;
    }
    return true;
}

// Reads a list of fixed-size number tuples; a malformed list or entry is skipped with a warning.
template <size_t N, class Make>
void tuples(const Json& record, std::string_view key, std::string_view source, Make make) {
    const auto it = record.find(key);
    if (it == record.end()) return;
    if (!it->is_array() || it->size() > MAX_ENTRIES) {
        warn_bad(source, key);
        return;
    }
    bool bad = false;
    for (const Json& entry : *it) {
        float v[N];
        if (numbers(entry, N, v)) make(v);
        else bad = true;
    }
    if (bad) warn_bad(source, key);
}

void number(const Json& record, std::string_view key, std::string_view source, float& out) {
    const auto it = record.find(key);
    if (it == record.end()) return;
    if (const std::optional<float> x = extent(*it)) out = *x;
    else warn_bad(source, key);
}

void flag(const Json& record, std::string_view key, std::string_view source, bool& out) {
    const auto it = record.find(key);
    if (it == record.end()) return;
    if (it->is_boolean()) out = it->get<bool>();
    else warn_bad(source, key);
}

void read_files(Rooms& r) {
    r.read = true;
    for (const char* relative : VehicleInterior::FILES) {
        const std::optional<std::filesystem::path> path = engine::os::Folders::data_path(relative);
        std::error_code ec;
        if (!path || !std::filesystem::is_regular_file(*path, ec)) {
            const std::filesystem::path shown = path ? *path : engine::os::Folders::data_dir() / relative;
            engine::log::warning_line("Intérieurs des véhicules absents : " + shown.string());
            continue;
        }
        const std::optional<Json> doc = engine::io::read_json(*path, CLASS);
        if (!doc || !doc->is_object()) continue;
        const std::string source = path->filename().string();
        for (const auto& [name, record] : doc->items()) {
            r.by_name[name] = std::make_unique<const VehicleInterior>(VehicleInterior::from_dict(record, source));
        }
    }
}

}  // namespace

VehicleInterior VehicleInterior::from_dict(const Json& record, std::string_view source) {
    VehicleInterior room;
    if (!record.is_object()) {
        if (!record.is_null()) warn_bad(source, "intérieur");
        return room;
    }
    number(record, "half_width", source, room.half_width);
    number(record, "z_min", source, room.z_min);
    number(record, "z_max", source, room.z_max);
    flag(record, "open_z_min", source, room.open_z_min);
    flag(record, "open_z_max", source, room.open_z_max);
    number(record, "floor", source, room.floor_height);
    number(record, "ceiling", source, room.ceiling);
    // -1, 0 or 1; anything else is refused before the cast.
    if (const auto it = record.find("door_side"); it != record.end()) {
        const double side = it->is_number() ? it->get<double>() : 0.5;
        if (side == -1.0 || side == 0.0 || side == 1.0) room.door_side = static_cast<int>(side);
        else warn_bad(source, "door_side");
    }
    tuples<4>(record, "passengers", source,
              [&](const float* v) { room.passengers.push_back({v[0], v[1], v[2], v[3]}); });
    tuples<4>(record, "screens", source, [&](const float* v) { room.screens.push_back({v[0], v[1], v[2], v[3]}); });
    tuples<2>(record, "doors", source, [&](const float* v) { room.doors.push_back({v[0], v[1]}); });
    tuples<4>(record, "boxes", source,
              [&](const float* v) { room.boxes.push_back({{v[0], v[2]}, {v[1], v[3]}}); });
    tuples<3>(record, "seats", source, [&](const float* v) { room.seats.push_back({v[0], v[1], v[2]}); });
    // A driver is exactly four numbers; any other list means none.
    if (const auto it = record.find("driver"); it != record.end()) {
        float v[4];
        if (numbers(*it, 4, v)) room.driver = InteriorPlace{v[0], v[1], v[2], v[3]};
        else if (!it->is_array()) warn_bad(source, "driver");
    }
    return room;
}

const VehicleInterior* VehicleInterior::for_section(std::string_view name) {
    Rooms& r = rooms();
    if (!r.read) read_files(r);
    const auto it = r.by_name.find(name);
    return it == r.by_name.end() ? nullptr : it->second.get();
}

void VehicleInterior::clear() {
    rooms() = Rooms{};
}

}  // namespace game
