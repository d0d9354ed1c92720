/*
 * Turns a JSON record into a tram line and answers questions measured by distance along it.
 * from_dict checks the record's lists first, then takes the path either from a stored profile
 * whose fingerprint matches the record or from _set_path, which resamples it and has its heights
 * computed. Points, distances and bases run per point, while structures, layers and surfaces run
 * per segment, so they are one shorter. Distances are measured in plan, without the climb, and the
 * queries, the clipping and the stops all rely on that one scale. Stops can be placed only once
 * the path stands, because they are projected onto it. Speed limits are worked out on first demand
 * by a function shared by the whole process, then kept in the line.
 */
#include "src/systems/tram_line.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>
#include <optional>

#include <glm/common.hpp>
#include <glm/geometric.hpp>

#include "engine/core/format.h"
#include "engine/core/log.h"
#include "engine/geom/polygon2d.h"
#include "engine/io/hashing.h"
#include "src/systems/compact_json.h"
#include "src/systems/play_zone.h"
#include "src/systems/terrain_manager.h"
#include "src/systems/world_json.h"

namespace game {
namespace {

using engine::io::Json;

constexpr std::string_view CLASS = "TramLine";
// The answer for a colour that is present but unreadable; a record with no colour at all gets
// "#888888" in from_dict instead.
constexpr glm::vec4 GREY{0.745f, 0.745f, 0.745f, 1.0f};

// Atomic because it is shared by every line in the process and may be set while another thread
// reads it. While it is null, speed_limit_at sets no limit.
std::atomic<TramLine::SpeedProfiler> speed_profiler{nullptr};

// Drops the height: the world's z becomes the y of the plan vector, as in every dvec2 position
// here.
glm::dvec2 flat_of(const glm::vec3& p) { return {p.x, p.z}; }

// A number of a stored profile, 0 for anything else.
double number_of(const Json& v) {
    // Reads by the stored type, so a null or a text in a damaged profile gives 0 instead of
    // throwing.
    switch (v.type()) {
        case Json::value_t::number_float: return *v.get_ptr<const double*>();
        case Json::value_t::number_integer: return static_cast<double>(*v.get_ptr<const int64_t*>());
        case Json::value_t::number_unsigned: return static_cast<double>(*v.get_ptr<const uint64_t*>());
        default: return 0.0;
    }
}

// The closest point of segment ab to p: its parameter in [0, 1].
double closest_t(glm::dvec2 a, glm::dvec2 b, glm::dvec2 p) {
    const glm::dvec2 ab = b - a;
    const double len2 = glm::dot(ab, ab);
    // A segment of zero length would divide by zero, so it answers its start.
    return len2 > 0.0 ? std::clamp(glm::dot(p - a, ab) / len2, 0.0, 1.0) : 0.0;
}

int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// "#rrggbb" or "#rrggbbaa"; grey for anything else.
glm::vec4 colour_of(const Json& value) {
    if (!value.is_string()) return GREY;
    const std::string& text = value.get_ref<const std::string&>();
    if (text.size() != 7 && text.size() != 9) return GREY;
    if (text[0] != '#') return GREY;
    glm::vec4 c(1.0f);
    // Seven characters give three turns and nine give four, so alpha keeps its 1.0 unless the text
    // carries it. "#888888" gives 8 * 16 + 8 = 136, or about 0.533, in each of the three channels.
    for (size_t k = 0; k * 2 + 1 < text.size(); ++k) {
        const int hi = hex_digit(text[1 + k * 2]), lo = hex_digit(text[2 + k * 2]);
        if (hi < 0 || lo < 0) return GREY;
        c[static_cast<int>(k)] = static_cast<float>(hi * 16 + lo) / 255.0f;
    }
    return c;
}

// A missing or null key gives an empty text and an integer its decimal form, so an identifier
// reads the same whether it was written as 12 or "12". Other values come out as compact JSON
// rather than being refused.
std::string text_of(const Json& record, const char* key) {
    const auto it = record.find(key);
    if (it == record.end() || it->is_null()) return "";
    if (it->is_string()) return it->get<std::string>();
    if (it->is_number_integer()) return std::to_string(it->get<int64_t>());
    return compact_json(*it);
}

// The three kinds of segment runs of a record.
struct Runs {
    // One entry per segment of the record's own points, before merging and resampling; _set_path
    // spreads them over the finer segments.
    std::vector<uint8_t> kinds;
    std::vector<int32_t> layers;
    std::vector<uint8_t> surfaces;
};

// Applies the runs under `key`, each {"from", "to", value}; false (with the reason) when one is
// of the wrong form.
template <typename Apply>
bool apply_runs(const Json& record, const char* key, const char* value_key, size_t segments, std::string& why,
                Apply apply) {
    // `apply` is called in two forms: with two arguments it checks the value's type, with three it
    // writes the value to one segment. A missing or null list is valid and leaves the defaults.
    const auto runs = record.find(key);
    if (runs == record.end() || runs->is_null()) return true;
    if (!runs->is_array()) {
        why = engine::format("\"%s\" n'est pas une liste", key);
        return false;
    }
    for (const Json& run : *runs) {
        if (!run.is_object() || !run.contains("from") || !run.contains("to") || !run.contains(value_key) ||
            !run["from"].is_number_integer() || !run["to"].is_number_integer()) {
            why = engine::format("course \"%s\" sans \"from\", \"to\" ou \"%s\"", key, value_key);
            return false;
        }
        // "from" is included and "to" is not, both held to the line. With 10 segments, a run from
        // -3 to 4 covers 0 to 3, a run from 8 to 50 covers 8 and 9, and a run whose ends are
        // reversed covers none.
        const int64_t from = std::max<int64_t>(0, run["from"].get<int64_t>());
        const int64_t to = std::min<int64_t>(static_cast<int64_t>(segments), run["to"].get<int64_t>());
        // The check comes before the loop, so a value of the wrong type refuses the record even if
        // its run covers no segment, and the writing form can read the value without testing it
        // again.
        if (!apply(run[value_key], why)) return false;
        // Where runs overlap, the later one in the list wins.
        for (int64_t s = from; s < to; ++s) apply(run[value_key], why, static_cast<size_t>(s));
    }
    return true;
}

std::optional<Runs> read_runs(const Json& record, size_t segments, std::string& why) {
    // Segments that no run covers stay on the ground, at layer 0, with the default surface.
    Runs r{std::vector<uint8_t>(segments, TramLine::GROUND), std::vector<int32_t>(segments, 0),
           std::vector<uint8_t>(segments, TramLine::DEFAULT_SURFACE)};
    struct Kind {
        Runs& r;
        bool operator()(const Json& v, std::string& why) const {
            if (v.is_string()) return true;
            why = "\"kind\" n'est pas un texte";
            return false;
        }
        bool operator()(const Json& v, std::string&, size_t s) const {
            // Every text other than "bridge" counts as below ground, so a new kind of structure
            // needs its own case here.
            r.kinds[s] = v.get_ref<const std::string&>() == "bridge" ? TramLine::BRIDGE : TramLine::BELOW;
            return true;
        }
    };
    struct Layer {
        Runs& r;
        bool operator()(const Json& v, std::string& why) const {
            if (v.is_number_integer()) return true;
            why = "\"layer\" n'est pas un entier";
            return false;
        }
        bool operator()(const Json& v, std::string&, size_t s) const {
            // Clamped while still 64 bits wide, so that a huge number cannot wrap when narrowed.
            // _apply_profile holds stored layers to the same range.
            r.layers[s] = static_cast<int32_t>(std::clamp<int64_t>(v.get<int64_t>(), -1000, 1000));
            return true;
        }
    };
    struct Bed {
        Runs& r;
        bool operator()(const Json& v, std::string& why) const {
            if (v.is_string()) return true;
            why = "\"surface\" n'est pas un texte";
            return false;
        }
        bool operator()(const Json& v, std::string&, size_t s) const {
            const auto& word = v.get_ref<const std::string&>();
            const auto it = std::find(TramLine::SURFACE_NAMES.begin(), TramLine::SURFACE_NAMES.end(), word);
            // The code stored is the word's index in SURFACE_NAMES, so reordering that list
            // changes the meaning of profiles already stored. An unknown word takes the default
            // surface and does not refuse the record.
            r.surfaces[s] = it == TramLine::SURFACE_NAMES.end()
                                ? uint8_t{TramLine::DEFAULT_SURFACE}
                                : static_cast<uint8_t>(it - TramLine::SURFACE_NAMES.begin());
            return true;
        }
    };
    if (!apply_runs(record, "structures", "kind", segments, why, Kind{r})) return std::nullopt;
    if (!apply_runs(record, "layers", "layer", segments, why, Layer{r})) return std::nullopt;
    if (!apply_runs(record, "surfaces", "surface", segments, why, Bed{r})) return std::nullopt;
    return r;
}

struct RecordStop {
    std::string name;
    glm::dvec2 world;
};

// An empty list means a record without stops, while nullopt means a refusal with its reason in
// `why`. One bad stop refuses the whole record.
std::optional<std::vector<RecordStop>> read_stops(const Json& record, std::string& why) {
    std::vector<RecordStop> out;
    const auto stops = record.find("stops");
    if (stops == record.end() || stops->is_null()) return out;
    if (!stops->is_array()) {
        why = "\"stops\" n'est pas une liste";
        return std::nullopt;
    }
    for (const Json& s : *stops) {
        // The type tests run before the coordinates are read, so an incomplete stop goes to the
        // refusal below without its missing keys being looked up.
        const bool complete = s.is_object() && s.contains("name") && s["name"].is_string() && s.contains("lon") &&
                              s["lon"].is_number() && s.contains("lat") && s["lat"].is_number();
        const std::optional<glm::dvec2> w =
            complete ? world_point(Json::array({s["lon"], s["lat"]})) : std::nullopt;
        if (!w) {
            why = "arrêt sans \"name\", \"lon\" ou \"lat\" valables";
            return std::nullopt;
        }
        if (!in_play_reach(*w)) {
            why = "arrêt hors de la zone de jeu";
            return std::nullopt;
        }
        out.push_back({s["name"].get<std::string>(), *w});
    }
    return out;
}

// Follows the same convention as read_stops: no list is an empty result, and one bad ring refuses
// the record.
std::optional<std::vector<engine::geom::Ring>> read_platforms(const Json& record, std::string& why) {
    std::vector<engine::geom::Ring> out;
    const auto platforms = record.find("platforms");
    if (platforms == record.end() || platforms->is_null()) return out;
    if (!platforms->is_array()) {
        why = "\"platforms\" n'est pas une liste";
        return std::nullopt;
    }
    if (platforms->size() > TramLine::MAX_PLATFORMS) {
        why = "plus de 1000 quais";
        return std::nullopt;
    }
    for (const Json& p : *platforms) {
        std::optional<engine::geom::Ring> ring = world_ring(p);
        if (!ring) {
            why = "quai dont les points ne sont pas des paires [lon, lat]";
            return std::nullopt;
        }
        if (!std::ranges::all_of(*ring, in_play_reach)) {
            why = "quai hors de la zone de jeu";
            return std::nullopt;
        }
        const engine::geom::Rect2 box = engine::geom::bounds_of(*ring);
        const glm::dvec2 span = box.max - box.min;
        // The area is taken without its sign because a ring may be wound either way. Both tests
        // are written as "not within the limit" so that a NaN, which fails every comparison, is
        // refused too.
        if (!(std::abs(engine::geom::signed_area(*ring)) <= TramLine::MAX_PLATFORM_AREA) ||
            !(std::max(span.x, span.y) <= TramLine::MAX_PLATFORM_SPAN)) {
            why = "quai de plus de 2 ha ou de 1 km";
            return std::nullopt;
        }
        out.push_back(std::move(*ring));
    }
    return out;
}

// The search for the point of a line nearest to xz over its segments [first, end), keeping the
// first segment on ties. `bound` is an upper bound on the nearest distance (the distance to any
// point of the line will do) and shrinks as the search goes.
struct Nearest {
    // Kept apart from `bound`: the bound may come from a mere vertex, whose place along the line
    // is not recorded, so d2 stays infinite until a segment has really been measured.
    double d2 = std::numeric_limits<double>::infinity();
    double bound = std::numeric_limits<double>::infinity();
    double s = 0.0;
};

// Reads point and distance i + 1, so `end` may be at most the number of points less one. The
// result adds to `n`, which lets a caller search several stretches in turn.
void nearest_in(const TramLine& line, glm::dvec2 xz, size_t first, size_t end, Nearest& n) {
    for (size_t i = first; i < end; ++i) {
        const glm::dvec2 a = flat_of(line.points[i]);
        // A segment whose start lies farther than the bound plus its own length cannot win.
        const glm::dvec2 to_a = xz - a;
        // Segment length comes from the stored distances, which are floats, hence the small slack
        // against rounding. With a bound of 10 m and a segment of 5 m, a start more than about 15
        // m away is skipped, as even its far end would lie beyond 10 m.
        const double reach = n.bound + (static_cast<double>(line.distances[i + 1]) - line.distances[i]) + 1e-6;
        if (glm::dot(to_a, to_a) > reach * reach) continue;
        const glm::dvec2 b = flat_of(line.points[i + 1]);
        const glm::dvec2 c = a + (b - a) * closest_t(a, b, xz);
        const glm::dvec2 off = xz - c;
        const double d2 = glm::dot(off, off);
        // Strictly less, so that of two equally near segments the earlier one stays.
        if (d2 < n.d2) {
            n.d2 = d2;
            n.bound = std::min(n.bound, std::sqrt(d2));
            // The distance of the segment's start plus the way from there to the nearest point.
            n.s = line.distances[i] + glm::length(c - a);
        }
    }
}

// Boxes over runs of segments of one line, built once to project many points (its stops): the
// far stretches are passed over a run at a time. Answers what TramLine::project answers.
class SegmentRuns {
public:
    static constexpr size_t RUN = 32;

    // Keeps a reference to the line, so the line must outlive this object and its points must not
    // change after the boxes are built.
    explicit SegmentRuns(const TramLine& line) : line_(line) {
        const size_t segments = line.points.size() < 2 ? 0 : line.points.size() - 1;
        // Rounded up to count a short last run: 70 segments make 3 boxes, of 32, 32 and 6
        // segments.
        boxes_.reserve((segments + RUN - 1) / RUN);
        for (size_t first = 0; first < segments; first += RUN) {
            Box box;
            // The end is included because 32 segments have 33 points. The vertex between two runs
            // belongs to both boxes; without it, the last segment of a run could stick out of its
            // box and be skipped wrongly.
            for (size_t i = first; i <= std::min(first + RUN, segments); ++i) {
                box.lo = glm::min(box.lo, flat_of(line.points[i]));
                box.hi = glm::max(box.hi, flat_of(line.points[i]));
            }
            boxes_.push_back(box);
        }
    }

    [[nodiscard]] double project(glm::dvec2 xz) const {
        if (boxes_.empty()) return 0.0;
        // The bound: the nearest vertex of the run whose box lies nearest.
        size_t nearest_run = 0;
        for (size_t r = 1; r < boxes_.size(); ++r) {
            if (boxes_[r].distance2(xz) < boxes_[nearest_run].distance2(xz)) nearest_run = r;
        }
        double vertex2 = std::numeric_limits<double>::infinity();
        const size_t segments = line_.points.size() - 1;
        // Any vertex gives a valid upper bound. Taking those of the nearest box makes it tight, so
        // that most other runs fail the box test below.
        for (size_t i = nearest_run * RUN; i <= std::min(nearest_run * RUN + RUN, segments); ++i) {
            const glm::dvec2 to_p = xz - flat_of(line_.points[i]);
            vertex2 = std::min(vertex2, glm::dot(to_p, to_p));
        }
        Nearest n;
        n.bound = std::sqrt(vertex2);
        // In order, so that ties keep the first segment as the whole search does.
        for (size_t r = 0; r < boxes_.size(); ++r) {
            // The bound shrinks as runs are searched, so later boxes face a stricter test. A box
            // exactly at the bound is still searched, since it may hold the nearest point itself.
            if (boxes_[r].distance2(xz) > n.bound * n.bound) continue;
            nearest_in(line_, xz, r * RUN, std::min(r * RUN + RUN, segments), n);
        }
        return n.s;
    }

private:
    struct Box {
        // Starts inside out, so that the first point added sets both corners.
        glm::dvec2 lo{std::numeric_limits<double>::infinity()};
        glm::dvec2 hi{-std::numeric_limits<double>::infinity()};
        [[nodiscard]] double distance2(glm::dvec2 p) const {
            // On each axis, how far the point lies outside the box, and 0 between its sides; a
            // point inside the box is therefore at distance 0.
            const glm::dvec2 d = glm::max(glm::max(lo - p, p - hi), glm::dvec2(0.0));
            return glm::dot(d, d);
        }
    };
    const TramLine& line_;
    std::vector<Box> boxes_;
};

}  // namespace

glm::vec4 TramLine::colour_of(const Json& value) { return game::colour_of(value); }

std::shared_ptr<TramLine> TramLine::from_dict(const Json& record, const Json& profile, float half_width,
                                              std::string_view file) {
    const std::string relation = record.is_object() ? text_of(record, "relation") : "";
    // Every refusal goes through here: it logs one warning naming the file and the relation, and
    // gives the caller a null pointer.
    const auto refuse = [&](const std::string& why) {
        const std::string where = file.empty() ? std::string() : std::string(file) + " : ";
        engine::log::warning(CLASS, engine::format("%senregistrement %s ignoré (%s)", where.c_str(), relation.c_str(),
                                                   why.c_str()));
        return std::shared_ptr<TramLine>();
    };
    if (!record.is_object()) return refuse("pas un objet");
    // The stored profile counts only if its fingerprint equals the one computed now from the
    // record. After an edit to the path or its runs, the profile is passed over and the path is
    // laid afresh.
    const bool stored = profile.is_object() && profile.contains("fingerprint") &&
                        profile["fingerprint"].is_string() && profile["fingerprint"] == fingerprint(record);
    // A stored profile replaces the path, so its points are only checked, not converted.
    std::vector<glm::dvec2> world;
    size_t point_count = 0;
    if (const auto pts = record.find("points"); pts != record.end() && !pts->is_null()) {
        const auto is_gps = [](const Json& p) { return gps_point(p).has_value(); };
        const bool valid = stored ? pts->is_array() && std::ranges::all_of(pts->get_ref<const Json::array_t&>(), is_gps)
                                  : [&] {
                                        std::optional<std::vector<glm::dvec2>> read = world_polyline(*pts);
                                        if (read) world = std::move(*read);
                                        return read.has_value();
                                    }();
        if (!valid) return refuse("\"points\" n'est pas une liste de paires [lon, lat]");
        if (!std::ranges::all_of(world, in_play_reach)) return refuse("point hors de la zone de jeu");
        // Written as a negation so that a NaN length is refused as well.
        if (!(engine::geom::line_length(world) <= MAX_LENGTH)) return refuse("plus long que 100 km");
        point_count = pts->size();
    }
    std::string why;
    // The sizes are unsigned, so 0 - 1 would wrap to an enormous count and read_runs would try to
    // allocate it.
    const size_t segments = point_count == 0 ? 0 : point_count - 1;
    // Read even when a stored profile supplies the path, so a malformed run refuses the record in
    // both cases.
    std::optional<Runs> runs = read_runs(record, segments, why);
    if (!runs) return refuse(why);
    std::optional<std::vector<RecordStop>> record_stops = read_stops(record, why);
    if (!record_stops) return refuse(why);
    std::optional<std::vector<engine::geom::Ring>> rings = read_platforms(record, why);
    if (!rings) return refuse(why);

    auto line = std::make_shared<TramLine>();
    line->ground_half_width = half_width;
    line->relation = relation;
    line->ref = text_of(record, "ref");
    line->name = text_of(record, "name");
    line->colour = record.contains("colour") ? colour_of(record["colour"]) : colour_of(Json("#888888"));
    if (stored) {
        line->_apply_profile(profile);
    } else {
        line->_set_path(world, runs->kinds, runs->layers, runs->surfaces);
    }
    const double length = line->length();
    // Built after the path is in place, and once for all the stops, since the boxes are copied
    // from the line's points.
    const SegmentRuns runs_of_line(*line);
    for (RecordStop& s : *record_stops) {
        const double d = runs_of_line.project(s.world);
        // A stop within TERMINUS_GAP of an end becomes a terminal stop and is moved exactly onto
        // that end, 0 or the full length. On a line shorter than twice the gap, every stop goes
        // this way, to whichever end is nearer.
        if (d > TERMINUS_GAP && d < length - TERMINUS_GAP) {
            line->stops.push_back({std::move(s.name), d});
        } else {
            line->terminal_stops.push_back({std::move(s.name), d < length / 2.0 ? 0.0 : length});
        }
    }
    // next_stop_after takes the first stop it finds ahead, so it needs them in order of distance.
    // The sort is stable, which keeps the record's order for stops at the same distance.
    std::stable_sort(line->stops.begin(), line->stops.end(),
                     [](const TramStop& a, const TramStop& b) { return a.distance < b.distance; });
    line->platforms = std::move(*rings);
    return line;
}

// Appends to the segment lists without emptying them, so it must run once, on a fresh line.
// `kinds`, `lays` and `beds` need one entry per segment of `world`.
void TramLine::_set_path(std::span<const glm::dvec2> world, std::span<const uint8_t> kinds,
                         std::span<const int32_t> lays, std::span<const uint8_t> beds) {
    // Merge points closer than the spacing; the record's last point replaces the last kept one.
    std::vector<size_t> kept;
    for (size_t i = 0; i < world.size(); ++i) {
        if (kept.empty()) {
            kept.push_back(i);
            continue;
        }
        if (glm::length(world[i] - world[kept.back()]) >= MIN_POINT_SPACING) {
            kept.push_back(i);
        } else if (i + 1 == world.size() && kept.back() != 0) {
            kept.back() = i;
        }
    }
    std::vector<glm::dvec2> flat;
    if (!kept.empty()) flat.push_back(world[kept.front()]);
    for (size_t k = 1; k < kept.size(); ++k) {
        const glm::dvec2 a = world[kept[k - 1]], b = world[kept[k]];
        // A micrometre of slack: a leg of exactly 5 m read back from degrees stays one segment.
        const int parts = std::max(static_cast<int>(std::ceil(glm::length(b - a) / RESAMPLE_STEP - 1e-6)), 1);
        // The leg takes the codes of the record's segment that ends at its far point. If points 4
        // and 5 were merged away between kept points 3 and 6, the whole leg takes those of segment
        // 5.
        const size_t seg = kept[k] - 1;
        // Equal steps, each ending on the leg or at its far point. With a step of 5 m, a 12 m leg
        // gives 3 parts of 4 m, each with its own copy of the codes, so that the lists stay one
        // shorter than `flat`.
        for (int m = 1; m <= parts; ++m) {
            flat.push_back(a + (b - a) * (static_cast<double>(m) / parts));
            structures.push_back(kinds[seg]);
            layers.push_back(lays[seg]);
            surfaces.push_back(beds[seg]);
        }
    }
    distances.resize(flat.size());
    for (size_t i = 0; i < flat.size(); ++i) {
        // Each sum starts from the previous distance as already rounded to float. _apply_profile
        // repeats the same recurrence from the stored points.
        distances[i] = i == 0 ? 0.0f
                              : static_cast<float>(static_cast<double>(distances[i - 1]) +
                                                   glm::length(flat[i] - flat[i - 1]));
    }
    // Copied before the heights are computed, so it holds the kinds just as the record gave them.
    osm_structures = structures;
    _compute_heights(flat);
}

void TramLine::_apply_profile(const Json& profile) {
    // Every item of the array under `key` as a number (0 for anything else), straight into
    // `out`, which is emptied first.
    const auto read = [&](const char* key, auto& out, auto convert) {
        // Emptied before the key is looked up, so a missing or malformed array leaves an empty
        // list, not old values.
        out.clear();
        const auto it = profile.find(key);
        if (it == profile.end() || !it->is_array()) return;
        const Json::array_t& items = it->get_ref<const Json::array_t&>();
        out.reserve(items.size());
        for (const Json& v : items) out.push_back(convert(number_of(v)));
    };
    std::vector<float> flat;
    read("points", flat, [](double v) { return static_cast<float>(v); });
    points.clear();
    points.reserve(flat.size() / 3);
    // Three numbers make a point, x, height, z; an incomplete group at the end is dropped, so 7
    // numbers give 2 points.
    for (size_t k = 0; k + 2 < flat.size(); k += 3) points.emplace_back(flat[k], flat[k + 1], flat[k + 2]);
    // Distances are not part of the stored profile. They are rebuilt here from the points, in plan
    // only, as _set_path does.
    distances.resize(points.size());
    for (size_t i = 0; i < points.size(); ++i) {
        distances[i] = i == 0 ? 0.0f
                              : static_cast<float>(static_cast<double>(distances[i - 1]) +
                                                   glm::length(flat_of(points[i]) - flat_of(points[i - 1])));
    }
    // Clamped before the cast because converting a double outside the target's range is undefined
    // behaviour.
    const auto byte = [](double x) { return static_cast<uint8_t>(std::clamp(x, 0.0, 255.0)); };
    read("bases", bases, [](double b) { return static_cast<float>(b); });
    read("structures", structures, byte);
    read("osm_structures", osm_structures, byte);
    read("surfaces", surfaces, byte);
    read("layers", layers, [](double l) { return static_cast<int32_t>(std::clamp(l, -1000.0, 1000.0)); });
}

// Covers what shapes the path, along with the terrain's reference position, so a change to any of
// them makes stored profiles stop matching. The name, colour, stops and platforms are left out:
// they are read from the record every time, so editing them keeps the profile valid.
std::string TramLine::fingerprint(const Json& record) {
    // The six-element array [points, structures, layers, surfaces, reference x, reference y],
    // written in place rather than copied.
    std::string text = "[";
    // About twenty characters a number: one allocation for the whole text.
    if (const auto pts = record.find("points"); pts != record.end() && pts->is_array()) text.reserve(pts->size() * 44 + 256);
    for (const char* key : {"points", "structures", "layers", "surfaces"}) {
        const auto it = record.find(key);
        if (it == record.end()) {
            // A missing key hashes like an explicit empty list.
            text += "[]";
        } else {
            append_compact_json(text, *it);
        }
        text.push_back(',');
    }
    const glm::dvec2 ref = TerrainManager::reference_position();
    append_compact_json(text, Json(ref.x));
    text.push_back(',');
    append_compact_json(text, Json(ref.y));
    text.push_back(']');
    return engine::io::md5_hex(text);
}

// `record` must be the one the line was built from, since its fingerprint is what later ties the
// profile to it. The keys and the layout of `points` must match what _apply_profile reads.
Json TramLine::to_profile(const Json& record) const {
    // Rounds to the millimetre to keep the stored text short: 12.34567 becomes 12.346.
    const auto mm = [](double v) { return std::round(v * 1000.0) / 1000.0; };
    Json flat = Json::array();
    for (const glm::vec3& p : points) {
        flat.push_back(mm(p.x));
        flat.push_back(mm(p.y));
        flat.push_back(mm(p.z));
    }
    Json base = Json::array();
    for (const float b : bases) base.push_back(mm(b));
    const auto codes = [](const auto& values) {
        Json out = Json::array();
        for (const auto v : values) out.push_back(static_cast<int64_t>(v));
        return out;
    };
    return Json{{"relation", relation},
                {"fingerprint", fingerprint(record)},
                {"points", std::move(flat)},
                {"bases", std::move(base)},
                {"structures", codes(structures)},
                {"osm_structures", codes(osm_structures)},
                {"layers", codes(layers)},
                {"surfaces", codes(surfaces)}};
}

engine::geom::Rect2 TramLine::world_area(const engine::geom::Rect2& gps_area) {
    const glm::dvec2 size = gps_area.max - gps_area.min;
    if (size.x == 0.0 || size.y == 0.0) return {};
    const glm::dvec2 a = TerrainManager::gps_to_world(gps_area.min.x, gps_area.min.y);
    const glm::dvec2 b = TerrainManager::gps_to_world(gps_area.max.x, gps_area.max.y);
    // The corners are sorted again on each axis, since a projection may run an axis the other way
    // and swap the two.
    return {glm::min(a, b), glm::max(a, b)};
}

// Gives the first and last index, both included, of the longest stretch inside the area, or {0,
// -1} if no point is inside. "Longest" counts points rather than metres, and the first run wins a
// tie.
std::pair<int, int> TramLine::longest_run(std::span<const glm::dvec2> flat, const engine::geom::Rect2& area,
                                          double gap) {
    const auto inside = [&](glm::dvec2 p) {
        // The lower sides belong to the area and the upper ones do not, so a point on the border
        // of two adjoining areas falls in one of them. Points in a hole of the play zone count as
        // outside.
        return p.x >= area.min.x && p.x < area.max.x && p.y >= area.min.y && p.y < area.max.y &&
               !PlayZone::in_hole_world(p);
    };
    std::vector<std::pair<int, int>> runs;
    for (int i = 0; i < static_cast<int>(flat.size()); ++i) {
        if (!inside(flat[static_cast<size_t>(i)])) continue;
        if (!runs.empty() && runs.back().second == i - 1) {
            runs.back().second = i;
        } else {
            runs.emplace_back(i, i);
        }
    }
    if (gap > 0.0 && runs.size() > 1) {
        std::vector<std::pair<int, int>> joined{runs.front()};
        for (size_t r = 1; r < runs.size(); ++r) {
            // The way outside is measured along the line, from the last point inside to the next
            // one inside. With points 5 m apart, runs 0-4 and 7-9 are 15 m apart: a gap of 20
            // joins them into 0-9, a gap of 15 does not.
            double between = 0.0;
            for (int i = joined.back().second; i < runs[r].first; ++i) {
                between += glm::length(flat[static_cast<size_t>(i) + 1] - flat[static_cast<size_t>(i)]);
            }
            if (between < gap) {
                joined.back().second = runs[r].second;
            } else {
                joined.push_back(runs[r]);
            }
        }
        runs = std::move(joined);
    }
    // An empty run scores -1, so even a single point, which scores 0, beats it.
    std::pair<int, int> best{0, -1};
    for (const auto& run : runs) {
        if (run.second - run.first > best.second - best.first) best = run;
    }
    return best;
}

std::shared_ptr<const TramLine> TramLine::clipped(const engine::geom::Rect2& area, double gap) const {
    // The same object when nothing is cut (a copy for a line not held by a shared pointer).
    const auto self = [this] {
        std::shared_ptr<const TramLine> shared = weak_from_this().lock();
        return shared ? shared : std::make_shared<const TramLine>(*this);
    };
    const glm::dvec2 size = area.max - area.min;
    // An area without a positive size, NaN included, means no clipping.
    if (!(size.x > 0.0) || !(size.y > 0.0) || points.empty()) return self();
    std::vector<glm::dvec2> flat;
    flat.reserve(points.size());
    for (const glm::vec3& p : points) flat.push_back(flat_of(p));
    const auto [first, last] = longest_run(flat, area, gap);
    if (first == 0 && last == static_cast<int>(points.size()) - 1) return self();
    auto out = std::make_shared<TramLine>();
    out->relation = relation;
    out->ref = ref;
    out->name = name;
    out->colour = colour;
    // No point is inside: the caller gets a line with its identity but no points, not a null
    // pointer.
    if (last < first) return out;
    const auto f = static_cast<size_t>(first), l = static_cast<size_t>(last);
    const float start = distances[f];
    for (size_t i = f; i <= l; ++i) {
        out->points.push_back(points[i]);
        // Distances start again from 0 at the cut, so the stops below are shifted by the same
        // amount.
        out->distances.push_back(distances[i] - start);
        if (i < bases.size()) out->bases.push_back(bases[i]);
    }
    const auto segs = [&](const auto& from, auto& to) {
        // Stops before `l` because segments are one fewer than points: points 10 to 14 keep
        // segments 10 to 13. The test on the size covers lists that a stored profile left too
        // short.
        for (size_t i = f; i < l && i < from.size(); ++i) to.push_back(from[i]);
    };
    segs(structures, out->structures);
    segs(osm_structures, out->osm_structures);
    segs(layers, out->layers);
    segs(surfaces, out->surfaces);
    const double new_length = out->length();
    for (const TramStop& s : stops) {
        const double d = s.distance - start;
        // Only stops strictly between the new ends stay; one exactly on a cut is dropped.
        if (d > 0.0 && d < new_length) out->stops.push_back({s.name, d});
    }
    for (const TramStop& s : terminal_stops) {
        const double d = s.distance - start;
        // A terminal stop survives only if its end of the line does, with a centimetre of
        // tolerance for float distances. When a 1000 m line loses its first 200 m, the stop at 0
        // lands at -200 and goes, while the one at 1000 lands at 800, the new end, and stays.
        if (std::abs(d) <= 0.01) out->terminal_stops.push_back({s.name, 0.0});
        else if (std::abs(d - new_length) <= 0.01) out->terminal_stops.push_back({s.name, new_length});
    }
    for (const engine::geom::Ring& poly : platforms) {
        // One corner inside is enough, and the platform is then kept whole, not cut at the border.
        if (std::any_of(poly.begin(), poly.end(), [&](glm::dvec2 p) {
                return p.x >= area.min.x && p.x < area.max.x && p.y >= area.min.y && p.y < area.max.y;
            })) {
            out->platforms.push_back(poly);
        }
    }
    return out;
}

// The index of the segment holding `distance`, held to the first or last one beyond the ends, and
// -1 when there is no segment. Callers must rule out or clamp that -1 before indexing.
int TramLine::_segment_index(double distance) const {
    const int n = static_cast<int>(points.size());
    if (n < 2) return -1;
    if (distance <= 0.0) return 0;
    if (distance >= length()) return n - 2;
    // Finds the first point beyond the distance, then steps back one. With distances 0, 5, 10, a
    // distance of 5 finds point 2 and gives segment 1, so a vertex belongs to the segment that
    // starts there.
    const auto it = std::upper_bound(distances.begin(), distances.end(), distance,
                                     [](double d, float x) { return d < static_cast<double>(x); });
    return std::clamp(static_cast<int>(it - distances.begin()) - 1, 0, n - 2);
}

glm::dvec3 TramLine::position_at(double distance) const {
    if (points.empty()) return glm::dvec3(0.0);
    if (points.size() < 2) return glm::dvec3(points.front());
    const auto i = static_cast<size_t>(_segment_index(distance));
    const double span = static_cast<double>(distances[i + 1]) - distances[i];
    // Clamping holds the answer on the line for distances before its start or past its end; a
    // segment of zero length answers its start.
    const double t = span > 0.0 ? std::clamp((distance - distances[i]) / span, 0.0, 1.0) : 0.0;
    return glm::dvec3(points[i]) + (glm::dvec3(points[i + 1]) - glm::dvec3(points[i])) * t;
}

glm::dvec3 TramLine::direction_at(double distance) const {
    if (points.size() < 2) return {0.0, 0.0, -1.0};
    const auto i = static_cast<size_t>(_segment_index(distance));
    // Includes the slope and is constant over a segment, so it turns abruptly at each vertex.
    // Without a usable segment the answer is -z, which keeps it a unit vector.
    const glm::dvec3 v = glm::dvec3(points[i + 1]) - glm::dvec3(points[i]);
    const double len = glm::length(v);
    return len > 0.0 ? v / len : glm::dvec3(0.0, 0.0, -1.0);
}

double TramLine::project(glm::dvec2 xz) const {
    if (points.size() < 2) return 0.0;
    // The nearest point of the line is no farther than its nearest vertex: with that bound most
    // segments are passed over by the cheap test from the start, not only once the scan has
    // reached the right stretch.
    double nearest_vertex2 = std::numeric_limits<double>::infinity();
    for (const glm::vec3& p : points) {
        const glm::dvec2 to_p = xz - flat_of(p);
        nearest_vertex2 = std::min(nearest_vertex2, glm::dot(to_p, to_p));
    }
    Nearest n;
    n.bound = std::sqrt(nearest_vertex2);
    nearest_in(*this, xz, 0, points.size() - 1, n);
    return n.s;
}

// Searches only the segments between two distances, so a line that passes the same place twice can
// be asked about one passage. `from` must not exceed `to`, as std::clamp requires; without a
// segment the lateral distance is infinite.
std::pair<double, double> TramLine::closest_between(glm::dvec2 xz, double from, double to) const {
    std::pair<double, double> best{from, std::numeric_limits<double>::infinity()};
    if (points.size() < 2) return best;
    const int first = std::max(_segment_index(from), 0);
    const int last = std::min(_segment_index(to), static_cast<int>(points.size()) - 2);
    for (int k = first; k <= last; ++k) {
        const auto i = static_cast<size_t>(k);
        const glm::dvec2 a = flat_of(points[i]), b = flat_of(points[i + 1]);
        const glm::dvec2 c = a + (b - a) * closest_t(a, b, xz);
        const double lateral = glm::length(c - xz);
        // The nearest point is sought on whole segments, and its distance along the line is then
        // held to the asked range.
        if (lateral < best.second) best = {std::clamp(distances[i] + glm::length(c - a), from, to), lateral};
    }
    return best;
}

// Nearness is judged in plan, so the height is that of the track passing over or under `xz` within
// the range asked. The first point's height serves when no segment can be measured.
double TramLine::height_near(glm::dvec2 xz, double from, double to) const {
    if (points.empty()) return 0.0;
    double best_d2 = std::numeric_limits<double>::infinity(), best_h = points.front().y;
    if (points.size() < 2) return best_h;
    const int first = std::max(_segment_index(from), 0);
    const int last = std::min(_segment_index(to), static_cast<int>(points.size()) - 2);
    for (int k = first; k <= last; ++k) {
        const auto i = static_cast<size_t>(k);
        const glm::dvec2 a = flat_of(points[i]), b = flat_of(points[i + 1]);
        const glm::dvec2 ab = b - a;
        const double len2 = glm::dot(ab, ab);
        const glm::dvec2 c = a + ab * closest_t(a, b, xz);
        const glm::dvec2 off = xz - c;
        const double d2 = glm::dot(off, off);
        if (d2 < best_d2) {
            best_d2 = d2;
            // Below 0.1 mm of length the fraction would be meaningless or divide by zero, so the
            // segment's start height is used.
            const double f = len2 < 1e-8 ? 0.0 : glm::length(c - a) / std::sqrt(len2);
            best_h = points[i].y + (static_cast<double>(points[i + 1].y) - points[i].y) * f;
        }
    }
    return best_h;
}

const TramStop* TramLine::next_stop_after(double distance) const {
    for (const TramStop& s : stops) {
        // The half metre keeps a tram standing at a stop from being given that same stop again:
        // from 100 m, a stop at 100.4 m is passed over and one at 100.6 m is returned. The pointer
        // refers into `stops` and holds only while that list is unchanged.
        if (s.distance > distance + 0.5) return &s;
    }
    return nullptr;
}

void TramLine::add_speed_zone(double from, double to, double speed) {
    speed_zones.push_back({from, to, speed});
    // The kept profile was computed without the new zone; emptying it makes speed_limit_at compute
    // it again.
    speed_profile_.clear();
}

// Sets zones and profile together, so the caller must pass a profile computed from those zones. An
// empty one is computed on the next call to speed_limit_at.
void TramLine::set_speed_profile(std::vector<SpeedZone> zones, std::vector<float> profile) {
    speed_zones = std::move(zones);
    speed_profile_ = std::move(profile);
}

void TramLine::set_speed_profiler(SpeedProfiler profiler) { speed_profiler.store(profiler); }

double TramLine::speed_limit_at(double distance) {
    if (!speed_profile_enabled) return std::numeric_limits<double>::infinity();
    if (speed_profile_.empty()) {
        // Nothing is kept when no profiler is set, so one installed later is picked up by the next
        // call.
        const SpeedProfiler profiler = speed_profiler.load();
        if (profiler == nullptr) {
            engine::log::warning(CLASS, "profil de vitesse indisponible, aucune limite");
            return std::numeric_limits<double>::infinity();
        }
        // Computed once and kept until the zones change, which is why this query is not const.
        speed_profile_ = profiler(*this, speed_zones);
    }
    return profile_at(speed_profile_, distance);
}

double TramLine::profile_at(std::span<const float> profile, double distance) {
    const size_t n = profile.size();
    if (n == 0) return MAX_SPEED;
    if (n == 1) return profile.front();
    // The profile holds one speed every SPEED_STEP, and x is the position counted in samples, held
    // to both ends. An x of 2.25 gives a speed a quarter of the way from sample 2 to sample 3.
    const double x = std::clamp(distance / SPEED_STEP, 0.0, static_cast<double>(n - 1));
    // Held to the last pair so that i + 1 exists. With 5 samples and x = 4, i is 3 and the
    // fraction 1, which gives sample 4 exactly.
    const size_t i = std::min(static_cast<size_t>(x), n - 2);
    return profile[i] + (static_cast<double>(profile[i + 1]) - profile[i]) * (x - static_cast<double>(i));
}

}  // namespace game
