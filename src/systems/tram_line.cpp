#include "src/systems/tram_line.h"

#include <algorithm>
#include <cmath>

#include <glm/geometric.hpp>

#include "src/systems/bridge_decks.h"
#include "src/systems/terrain_mesher.h"
#include "src/systems/world_json.h"

namespace game {
namespace {

using engine::io::Json;

// The closest point of segment ab to p: its parameter in [0, 1].
double closest_t(glm::dvec2 a, glm::dvec2 b, glm::dvec2 p) {
    const glm::dvec2 ab = b - a;
    const double len2 = glm::dot(ab, ab);
    return len2 > 0.0 ? std::clamp(glm::dot(p - a, ab) / len2, 0.0, 1.0) : 0.0;
}

// Which segments run on a bridge deck, from the record's "structures" runs.
std::vector<bool> bridge_segments(const Json& record, size_t segments) {
    std::vector<bool> bridge(segments, false);
    const auto runs = record.find("structures");
    if (runs == record.end() || !runs->is_array()) return bridge;
    for (const Json& run : *runs) {
        if (!run.is_object() || !run.contains("from") || !run.contains("to") || !run.contains("kind")) continue;
        if (!run["from"].is_number_integer() || !run["to"].is_number_integer()) continue;
        const auto from = std::max<int64_t>(0, run["from"].get<int64_t>());
        const auto to = std::min<int64_t>(static_cast<int64_t>(segments), run["to"].get<int64_t>());
        const bool on_deck = run["kind"] == "bridge";
        for (int64_t s = from; s < to; ++s) bridge[static_cast<size_t>(s)] = on_deck;
    }
    return bridge;
}

}  // namespace

std::shared_ptr<const TramLine> TramLine::from_dict(const Json& record) {
    auto line = std::make_shared<TramLine>();
    if (!record.is_object()) return line;
    if (record.contains("ref") && record["ref"].is_string()) line->ref_ = record["ref"].get<std::string>();
    const std::optional<std::vector<glm::dvec2>> points =
        record.contains("points") ? world_polyline(record["points"]) : std::nullopt;
    if (points) line->points_ = *points;
    const size_t n = line->points_.size();
    const std::vector<bool> bridge = bridge_segments(record, n > 0 ? n - 1 : 0);
    for (size_t i = 0; i < n; ++i) {
        const glm::dvec2 p = line->points_[i];
        const double ground = TerrainMesher::height_at(p);
        const bool on_deck = (i > 0 && bridge[i - 1]) || (i + 1 < n && bridge[i]);
        const glm::dvec2 along = line->points_[std::min(i + 1, n - 1)] - line->points_[i > 0 ? i - 1 : 0];
        line->heights_.push_back(on_deck ? BridgeDecks::deck_height_at(p, ground, along) : ground);
        line->distances_.push_back(i == 0 ? 0.0 : line->distances_.back() + glm::length(p - line->points_[i - 1]));
    }
    if (const auto stops = record.find("stops"); stops != record.end() && stops->is_array()) {
        for (const Json& s : *stops) {
            if (!s.is_object() || !s.contains("name") || !s["name"].is_string()) continue;
            const double lon = number_or(s, "lon", NAN), lat = number_or(s, "lat", NAN);
            const std::optional<glm::dvec2> w = world_point(Json::array({lon, lat}));
            if (!w) continue;
            const double d = line->project(*w);
            if (d > TERMINUS_GAP && d < line->length() - TERMINUS_GAP) {
                line->stops_.push_back({s["name"].get<std::string>(), d});
            } else {
                line->terminal_stops_.push_back({s["name"].get<std::string>(), d < line->length() / 2.0 ? 0.0 : line->length()});
            }
        }
        std::stable_sort(line->stops_.begin(), line->stops_.end(),
                         [](const TramStop& a, const TramStop& b) { return a.distance < b.distance; });
    }
    if (const auto platforms = record.find("platforms"); platforms != record.end() && platforms->is_array()) {
        for (const Json& p : *platforms) {
            if (std::optional<engine::geom::Ring> ring = world_ring(p)) line->platforms_.push_back(std::move(*ring));
        }
    }
    return line;
}

double TramLine::project(glm::dvec2 xz) const {
    if (points_.size() < 2) return 0.0;
    double best_d = 1e300, best_s = 0.0;
    for (size_t i = 1; i < points_.size(); ++i) {
        const double t = closest_t(points_[i - 1], points_[i], xz);
        const double d = glm::length(xz - (points_[i - 1] + (points_[i] - points_[i - 1]) * t));
        if (d < best_d) {
            best_d = d;
            best_s = distances_[i - 1] + t * (distances_[i] - distances_[i - 1]);
        }
    }
    return best_s;
}

double TramLine::height_near(glm::dvec2 xz, double from, double to) const {
    if (points_.size() < 2) return heights_.empty() ? 0.0 : heights_.front();
    double best_d = 1e300, best_h = heights_.front();
    for (size_t i = 1; i < points_.size(); ++i) {
        if (distances_[i] < from || distances_[i - 1] > to) continue;
        const double t = closest_t(points_[i - 1], points_[i], xz);
        const double d = glm::length(xz - (points_[i - 1] + (points_[i] - points_[i - 1]) * t));
        if (d < best_d) {
            best_d = d;
            best_h = heights_[i - 1] + (heights_[i] - heights_[i - 1]) * t;
        }
    }
    return best_h;
}

glm::dvec2 TramLine::position_at(double distance) const {
    if (points_.empty()) return glm::dvec2(0.0);
    if (distance <= 0.0) return points_.front();
    for (size_t i = 1; i < points_.size(); ++i) {
        if (distances_[i] >= distance) {
            const double seg = std::max(distances_[i] - distances_[i - 1], 1e-9);
            return points_[i - 1] + (points_[i] - points_[i - 1]) * ((distance - distances_[i - 1]) / seg);
        }
    }
    return points_.back();
}

}  // namespace game
