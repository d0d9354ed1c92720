/*
 * Turns rows of the viewpoint table into JSON records and looks a record up by its id, scanning in
 * table order.
 */
#include "src/world/viewpoints_data.h"

#include <string>

#include "engine/core/log.h"

using engine::io::Json;

namespace game {

Json ViewpointsData::to_record(const ViewpointRow& row) {
    Json r = Json::object();
    r["id"] = std::string(row.id);
    r["lon"] = row.lon;
    r["lat"] = row.lat;
    r["alt"] = row.alt;
    r["yaw"] = row.yaw;
    r["pitch"] = row.pitch;
    if (row.extra.empty()) return r;
    // With exceptions turned off, malformed text gives a discarded value, which is not an object
    // and so takes the warning branch.
    const Json extra = Json::parse(row.extra, nullptr, false);
    if (!extra.is_object()) {
        // A row the table spells wrong keeps its six keys; the table's test catches it.
        engine::log::warning("ViewpointsData", "clés illisibles pour le point de vue " + std::string(row.id));
        return r;
    }
    // An optional key spelled like one of the six above replaces its value.
    for (const auto& [key, value] : extra.items()) r[key] = value;
    return r;
}

const Json* ViewpointsData::find(std::string_view id) {
    for (const Json& vp : VIEWPOINTS) {
        if (vp["id"].get_ref<const std::string&>() == id) return &vp;
    }
    return nullptr;
}

}  // namespace game
