/*
 * Turns the loosely written tags of a map way into numbers for placing vehicles. profile() takes
 * the carriageway width, sets aside bus and cycle lanes on each side and leaves the rest to
 * general traffic. Missing tags fall back to defaults instead of failing. The tag readers keep no
 * state; only the installed source is shared, behind a lock.
 */
#include "src/systems/street_tags.h"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <string>

#include "engine/map/street_profile.h"

namespace game {
namespace {

using engine::io::Json;

std::mutex source_lock;
std::shared_ptr<const StreetWaySource> current;

std::string text(const Json& tags, const char* key) {
    const auto it = tags.find(key);
    return it != tags.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// A whole count of a tag, -1 when absent or unreadable.
int count(const Json& tags, const char* key) {
    const auto it = tags.find(key);
    if (it == tags.end()) return -1;
    double v = -1.0;
    if (it->is_number()) v = it->get<double>();
    else if (it->is_string()) v = std::atof(it->get<std::string>().c_str());
    // Text is read by its leading number, so "2;3" gives 2; fractions are cut, 2.7 to 2, and 20 or
    // more counts as unreadable.
    return std::isfinite(v) && v >= 0.0 && v < 20.0 ? static_cast<int>(v) : -1;
}

CycleFacility facility_of(const std::string& v) {
    if (v == "lane" || v == "opposite_lane") return CycleFacility::LANE;
    if (v == "track" || v == "opposite_track") return CycleFacility::TRACK;
    return CycleFacility::NONE;
}

bool is_oneway(const Json& tags) {
    const std::string v = text(tags, "oneway");
    // A way that runs against its drawing direction ("-1") is one-way too; the direction itself is
    // not kept.
    return v == "yes" || v == "1" || v == "true" || v == "-1" || text(tags, "junction") == "roundabout";
}

// Bus lanes on each side from "busway*" and "lanes:bus*".
std::array<int, 2> bus_lanes_of(const Json& tags, bool oneway) {
    std::array<int, 2> n{};
    const std::string both = text(tags, "busway:both");
    const std::string plain = text(tags, "busway");
    if (both == "lane" || (plain == "lane" && !oneway)) n = {1, 1};
    if (plain == "lane" && oneway) n[1] = 1;
    if (plain == "opposite_lane") n[0] = 1;
    if (text(tags, "busway:left") == "lane") n[0] = 1;
    if (text(tags, "busway:right") == "lane") n[1] = 1;
    // Explicit counts overrule the busway tags, even with 0, so they must come after them.
    if (const int fwd = count(tags, "lanes:bus:forward"); fwd >= 0) n[1] = fwd;
    if (const int back = count(tags, "lanes:bus:backward"); back >= 0) n[0] = back;
    // The total serves only when nothing above named a lane. An odd lane goes to the right: 3 on a
    // two-way street gives 2 right and 1 left.
    if (const int all = count(tags, "lanes:bus"); all >= 0 && n[0] + n[1] == 0) {
        n[1] = oneway ? all : (all + 1) / 2;
        n[0] = oneway ? 0 : all / 2;
    }
    return n;
}

}  // namespace

Json StreetTags::tags_of(int64_t way) {
    const auto streets = source();
    if (!streets || streets->switched_off() || !streets->holds_way(way)) return Json::object();
    Json tags = streets->tags_of(way);
    return tags.is_object() ? tags : Json::object();
}

CycleFacility StreetTags::cycle_facility(const Json& tags, int side) {
    if (!tags.is_object()) return CycleFacility::NONE;
    const std::string own = text(tags, side > 0 ? "cycleway:right" : "cycleway:left");
    // The most specific tag decides even when it names no facility: "cycleway:right=no" beats
    // "cycleway=lane" on the right.
    if (!own.empty()) return facility_of(own);
    const std::string both = text(tags, "cycleway:both");
    if (!both.empty()) return facility_of(both);
    const std::string plain = text(tags, "cycleway");
    // An opposite facility runs against a one-way street, on its left.
    if (plain.rfind("opposite", 0) == 0) return side < 0 ? facility_of(plain) : CycleFacility::NONE;
    return facility_of(plain);
}

LaneProfile StreetTags::profile(const Json& tags) {
    const Json& t = tags.is_object() ? tags : engine::io::empty_object();
    LaneProfile p;
    p.width = engine::map::street_profile(t).carriageway;
    p.oneway = is_oneway(t);
    p.bus_lanes = bus_lanes_of(t, p.oneway);
    for (int s = 0; s < 2; ++s) {
        const bool cycle_lane = cycle_facility(t, s == 1 ? 1 : -1) == CycleFacility::LANE;
        p.cycle_lane[s] = cycle_lane;
        p.reserved[s] = p.bus_lanes[s] * BUS_LANE_WIDTH + (cycle_lane ? CYCLE_LANE_WIDTH : 0.0);
    }
    p.general_width = std::max(p.width - p.reserved[0] - p.reserved[1], 0.0);
    const int tagged = count(t, "lanes");
    // The tagged total includes the bus lanes: 4 with one bus lane on each side leaves 2. The
    // floor of 1 below keeps a lane for general traffic when bus lanes use up the total.
    const int general = tagged >= 0 ? tagged - p.bus_lanes[0] - p.bus_lanes[1] : (p.oneway ? 1 : 2);
    p.lanes = std::max(general, 1);
    return p;
}

void StreetTags::set_source(std::shared_ptr<const StreetWaySource> source) {
    std::lock_guard guard(source_lock);
    current = std::move(source);
}

std::shared_ptr<const StreetWaySource> StreetTags::source() {
    std::lock_guard guard(source_lock);
    // The caller gets its own share, so a source replaced or cleared meanwhile lives until its
    // last user lets go.
    return current;
}

void StreetTags::clear() { set_source(nullptr); }

}  // namespace game
