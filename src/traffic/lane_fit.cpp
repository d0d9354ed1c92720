/*
 * Answers width queries from a locked cache, working out a way's street profile on its first
 * request only. The street source is asked before the cache, so a switched-off source gives
 * infinity even for a width already stored.
 */
#include "src/traffic/lane_fit.h"

#include <limits>
#include <mutex>
#include <unordered_map>

#include "engine/map/street_profile.h"

namespace game {
namespace {

std::mutex lock;
std::unordered_map<int64_t, double> widths;
}  // namespace

double LaneFit::drawn_width(int64_t way) {
    const auto streets = StreetTags::source();
    // This infinity is returned without being cached, so the way is asked for again once the
    // source holds it.
    if (!streets || streets->switched_off() || !streets->holds_way(way)) return std::numeric_limits<double>::infinity();
    std::lock_guard guard(lock);
    const auto it = widths.find(way);
    if (it != widths.end() && it->second >= 0.0) return it->second;
    const double w = engine::map::street_profile(streets->tags_of(way)).carriageway;
    widths[way] = w;
    return w;
}

void LaneFit::set_source(std::shared_ptr<const StreetWaySource> source) { StreetTags::set_source(std::move(source)); }

size_t LaneFit::cached_count() {
    std::lock_guard guard(lock);
    return widths.size();
}

void LaneFit::clear() {
    set_source(nullptr);
    std::lock_guard guard(lock);
    widths.clear();
}

}  // namespace game
