#pragma once
// A straight railway line for the train tests: along +x from the origin (at `z` across), one
// point every 5 m, all on the ground.

#include <memory>
#include <utility>
#include <vector>

#include "src/systems/tram_line.h"

namespace game {

inline std::shared_ptr<TramLine> straight_railway(double length, std::vector<TramStop> stops = {}, double z = 0.0) {
    auto line = std::make_shared<TramLine>();
    for (double x = 0.0; x <= length + 1e-9; x += 5.0) {
        line->points.emplace_back(static_cast<float>(x), 0.0f, static_cast<float>(z));
        line->distances.push_back(static_cast<float>(x));
    }
    const auto segments = line->points.size() - 1;
    line->structures.assign(segments, TramLine::GROUND);
    line->osm_structures = line->structures;
    line->surfaces.assign(segments, TramLine::BALLAST);
    line->layers.assign(segments, 0);
    line->stops = std::move(stops);
    return line;
}

}  // namespace game
