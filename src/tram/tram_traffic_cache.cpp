// The junction analysis in the tile cache: its key, and its runs and zones as a stored value.

#include <charconv>
#include <cmath>
#include <cstdint>
#include <span>
#include <string>

#include <glm/vec3.hpp>

#include "engine/core/format.h"
#include "engine/io/hashing.h"
#include "src/systems/tile_cache.h"
#include "src/systems/tram_line.h"
#include "src/tram/tram_traffic.h"

namespace game {

namespace {

using engine::io::Json;

// Shortest round-trip text of a number; "inf" and "-inf" for the infinities.
template <typename T>
void append_number(std::string& out, T v) {
    if (std::isinf(v)) {
        out += v > 0 ? "inf" : "-inf";
        return;
    }
    // Long enough for the shortest form of any double, which takes at most 24 characters. If the
    // conversion failed, nothing would be appended.
    char buffer[32];
    const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, v);
    out.append(buffer, ec == std::errc() ? end : buffer);
}

template <typename T>
void append_bytes(std::string& out, std::span<const T> values) {
    // Copies the values as they lie in memory, with no separator, so the caller has to write the
    // count first.
    out.append(reinterpret_cast<const char*>(values.data()), values.size_bytes());
}

void append_bytes(std::string& out, size_t count) {
    // Widened to 64 bits so that a count takes eight bytes whatever the size of size_t.
    const auto n = static_cast<uint64_t>(count);
    out.append(reinterpret_cast<const char*>(&n), sizeof n);
}

// A real of a stored value; false when it is not a number.
bool read_real(const Json& v, double& out) {
    if (!v.is_number()) return false;
    out = v.get<double>();
    // Infinite and NaN values are refused as well, so an adopted span or run has finite ends.
    return std::isfinite(out);
}

bool read_pair(const Json& v, TrafficSpan& out) {
    return v.is_array() && v.size() == 2 && read_real(v[0], out.first) && read_real(v[1], out.second);
}

// A whole-number line index written as a key; -1 when it is not one below `count`.
int read_index(const std::string& text, size_t count) {
    int i = -1;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), i);
    // The whole text must be used up. With a count of 5, "4" gives 4, while "5", "-1", "4x" and an
    // empty text give -1.
    if (ec != std::errc() || end != text.data() + text.size() || i < 0 || static_cast<size_t>(i) >= count) return -1;
    return i;
}

}  // namespace

// Gathers the parameters, the priority lines and the geometry that the scan works from. A new
// setting that changes the runs or zones has to be added here, or a result stored under its old
// value would be adopted.
std::string TramTraffic::cache_key() const {
    std::string text;
    size_t bytes = 256;
    // Sixteen bytes per line for its two counts, plus the raw floats; the 256 to start with leave
    // room for the parameters. It only saves reallocations.
    for (const auto& line : lines) bytes += 16 + line->points.size() * sizeof(glm::vec3) + line->distances.size() * sizeof(float);
    text.reserve(bytes);
    text += '[';
    for (const double v : {conflict_distance, vehicle_length, step, zone_pad, parallel_clearance, curve_clearance}) {
        append_number(text, v);
        text += ',';
    }
    text += '[';
    bool first = true;
    // The set iterates in ascending order, so the same priority lines give the same text in
    // whatever order they were added.
    for (const int p : priority) {
        if (!first) text += ',';
        first = false;
        append_number(text, p);
    }
    text += "],";
    append_number(text, lines.size());
    text += ']';
    // Then each line's points and distances, as the bytes of their floats (a stable text, and
    // twenty times quicker to make than their decimal form), each list after its length.
    for (const auto& line : lines) {
        // The counts mark where one list ends and the next begins. Without them, geometry divided
        // differently between lists could give the same bytes and so the same key.
        append_bytes(text, line->points.size());
        append_bytes(text, std::span<const glm::vec3>(line->points));
        append_bytes(text, line->distances.size());
        append_bytes(text, std::span<const float>(line->distances));
    }
    // The text with the raw bytes is hashed, which keeps the key short and printable however long
    // the lines are.
    return engine::format("circulation v1|code=%s|%s", TileCache::circulation_code_hash().c_str(),
                          engine::io::md5_hex(text).c_str());
}

// Only the runs and zones are written, since analyze rebuilds the clusters and neighbours from
// them. adopt_cache_value reads this layout, so the two must change together.
Json TramTraffic::to_cache_value() const {
    Json shared = Json::object();
    for (size_t i = 0; i < shared_by_line.size(); ++i) {
        Json runs = Json::array();
        for (const SharedRun& r : shared_by_line[i]) {
            runs.push_back(Json{{"b", r.b}, {"a_from", r.a_from}, {"a_to", r.a_to}, {"b_from", r.b_from}, {"b_to", r.b_to}});
        }
        // A line without runs still gets its empty array, because the reader expects exactly one
        // entry per line.
        shared[std::to_string(i)] = std::move(runs);
    }
    Json stored_zones = Json::array();
    for (const ConflictZone& z : zones) {
        Json spans = Json::object();
        for (const auto& [line, span] : z.spans) spans[std::to_string(line)] = Json::array({span.first, span.second});
        stored_zones.push_back(Json{{"spans", std::move(spans)}});
    }
    return Json{{"shared", std::move(shared)}, {"zones", std::move(stored_zones)}};
}

// Everything is read into local lists and checked before the members are touched. A refusal at any
// point thus leaves them as they were, and analyze can go on to scan.
bool TramTraffic::adopt_cache_value(const Json& value) {
    const size_t n = lines.size();
    if (!value.is_object() || !value.contains("shared") || !value.contains("zones")) return false;
    const Json& shared = value["shared"];
    const Json& stored_zones = value["zones"];
    // The number of lines must match, but the number of zones is free, as it cannot be known
    // without the scan.
    if (!shared.is_object() || shared.size() != n || !stored_zones.is_array()) return false;
    std::vector<std::vector<SharedRun>> runs(n);
    for (const auto& [name, list] : shared.items()) {
        const int i = read_index(name, n);
        if (i < 0 || !list.is_array()) return false;
        for (const Json& r : list) {
            if (!r.is_object()) return false;
            SharedRun run;
            const auto b = r.find("b");
            if (b == r.end() || !b->is_number_integer()) return false;
            run.b = b->get<int>();
            // The later steps use `b` as a line index, so a value outside the present lines
            // refuses the whole record, not just this run.
            if (run.b < 0 || static_cast<size_t>(run.b) >= n) return false;
            const auto real = [&r](const char* key, double& out) {
                const auto found = r.find(key);
                return found != r.end() && read_real(*found, out);
            };
            if (!real("a_from", run.a_from) || !real("a_to", run.a_to) || !real("b_from", run.b_from) ||
                !real("b_to", run.b_to)) {
                return false;
            }
            runs[static_cast<size_t>(i)].push_back(run);
        }
    }
    std::vector<ConflictZone> read_zones;
    read_zones.reserve(stored_zones.size());
    for (const Json& z : stored_zones) {
        if (!z.is_object()) return false;
        const auto spans = z.find("spans");
        if (spans == z.end() || !spans->is_object()) return false;
        ConflictZone zone;
        for (const auto& [name, pair] : spans->items()) {
            const int line = read_index(name, n);
            TrafficSpan span;
            // One bad line index or span refuses the whole value; a partial set of zones would
            // leave conflicts out of the clusters.
            if (line < 0 || !read_pair(pair, span)) return false;
            zone.spans[line] = span;
        }
        read_zones.push_back(std::move(zone));
    }
    // Reached only once every entry has passed, so the runs and zones are replaced together.
    shared_by_line = std::move(runs);
    zones = std::move(read_zones);
    return true;
}

}  // namespace game
