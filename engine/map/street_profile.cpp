/*
 * Derives a street's widths in steps: a row chosen by class, or a general default, gives the
 * starting values; a usable lane count rescales the carriageway, and a usable width replaces it.
 * The sidewalk tag is applied separately, side by side.
 */
#include "engine/map/street_profile.h"

#include <cmath>
#include <string>

namespace engine::map {
namespace {

struct ClassProfile {
    const char* highway;
    double lane_width;   // m
    int lanes;           // both directions
    double sidewalk;     // m each side, 0 for none
};

constexpr ClassProfile CLASSES[] = {
    {"motorway", 3.5, 4, 0.0},    {"trunk", 3.5, 4, 0.0},      {"primary", 3.25, 2, 2.5},
    {"secondary", 3.25, 2, 2.0},  {"tertiary", 3.0, 2, 2.0},   {"residential", 2.75, 2, 1.5},
    {"unclassified", 2.75, 2, 1.5}, {"living_street", 2.5, 2, 0.0}, {"service", 3.0, 1, 0.0},
};

// Accepts a JSON number or text, of which the leading number counts ("7.5 m" gives 7.5). 0 stands
// for no usable value: missing, not finite, not positive, or 100 and above.
double positive_number(const io::Json& tags, const char* key) {
    const auto it = tags.find(key);
    if (it == tags.end()) return 0.0;
    double v = 0.0;
    if (it->is_number()) v = it->get<double>();
    else if (it->is_string()) v = std::atof(it->get<std::string>().c_str());
    return std::isfinite(v) && v > 0.0 && v < 100.0 ? v : 0.0;
}

}  // namespace

StreetProfile street_profile(const io::Json& tags) {
    const io::Json& t = tags.is_object() ? tags : io::empty_object();
    const std::string highway = t.contains("highway") && t["highway"].is_string() ? t["highway"].get<std::string>() : "";
    // Kept when no row matches: two 3 m lanes and 2 m sidewalks.
    ClassProfile c{"", 3.0, 2, 2.0};
    for (const ClassProfile& k : CLASSES) {
        if (highway == k.highway) c = k;
    }
    StreetProfile p;
    const double lanes = positive_number(t, "lanes");
    // A primary street with "lanes" 3 gets 9.75 m; without the tag, 6.5 m.
    p.carriageway = c.lane_width * (lanes > 0.0 ? lanes : c.lanes);
    if (const double width = positive_number(t, "width"); width > 0.0) p.carriageway = width;
    p.sidewalk_left = c.sidewalk;
    p.sidewalk_right = c.sidewalk;
    if (t.contains("sidewalk") && t["sidewalk"].is_string()) {
        const std::string s = t["sidewalk"].get<std::string>();
        // A class without sidewalks still needs a width when the tag names a side: "left" on a
        // service road gives 1.5 m left and 0 right.
        const double w = c.sidewalk > 0.0 ? c.sidewalk : 1.5;
        p.sidewalk_left = (s == "both" || s == "left") ? w : 0.0;
        p.sidewalk_right = (s == "both" || s == "right") ? w : 0.0;
    }
    return p;
}

}  // namespace engine::map
