#include "tools/citygen/shore_fit.h"

#include "tools/citygen/city_model.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>

namespace citygen {

namespace {

constexpr double M_PER_DEG_LAT = 111320.0;
constexpr double BANK_STEP = 0.0001;     // degrees of longitude between two points of a fitted bank
constexpr double LOIRE_REACH = 200.0;    // m: a bridge whose middle lies this near the river crosses it
constexpr double INF = std::numeric_limits<double>::infinity();

double m_per_deg_lon(double lat) { return M_PER_DEG_LAT * std::cos(lat * 3.14159265358979323846 / 180.0); }

// One bank sampled along its longitudes, with the bounds the roads and bridges set on it.
struct BankFit {
    std::vector<double> lon, lat, lo, hi;
    bool land_north = true;  // the land lies north of the line (the water south)

    BankFit(const std::vector<LonLat>& hand, bool north_land) : land_north(north_land) {
        const double w = hand.front().lon, e = hand.back().lon;
        const int n = std::max(1, static_cast<int>(std::ceil((e - w) / BANK_STEP)));
        for (int k = 0; k <= n; ++k) {
            const double x = w + (e - w) * k / n;
            lon.push_back(x);
            lat.push_back(bank_lat(hand, x));
        }
        lo.assign(lon.size(), -INF);
        hi.assign(lon.size(), INF);
    }
    [[nodiscard]] bool spans(double x) const { return x >= lon.front() && x <= lon.back(); }
    [[nodiscard]] double at(double x) const {
        const double f = std::clamp((x - lon.front()) / (lon.back() - lon.front()), 0.0, 1.0) * static_cast<double>(lon.size() - 1);
        const auto i = std::min(static_cast<std::size_t>(f), lon.size() - 2);
        const double t = f - static_cast<double>(i);
        return lat[i] * (1.0 - t) + lat[i + 1] * t;
    }
    // The disc of radius r around p on the land side (land) or the water side of the line.
    void require(LonLat p, double r, bool land) {
        const double kx = m_per_deg_lon(p.lat);
        const bool below = land == land_north;  // the line must pass below the disc
        for (std::size_t k = 0; k < lon.size(); ++k) {
            const double dx = (lon[k] - p.lon) * kx;
            if (std::abs(dx) >= r) continue;
            const double dh = std::sqrt(r * r - dx * dx) / M_PER_DEG_LAT;
            if (below) hi[k] = std::min(hi[k], p.lat - dh);
            else lo[k] = std::max(lo[k], p.lat + dh);
        }
    }
    // Roads are laid as they really are: where a road and a bridge disagree the road wins,
    // so a land bound (set by `dry`) is applied last.
    [[nodiscard]] std::vector<LonLat> fitted(const BankFit& dry) const {
        std::vector<LonLat> out;
        for (std::size_t k = 0; k < lon.size(); ++k) {
            double y = std::clamp(lat[k], std::max(lo[k], -90.0), std::min(hi[k], 90.0));
            if (lo[k] > hi[k]) y = lat[k];
            y = std::clamp(y, std::max(dry.lo[k], -90.0), std::min(dry.hi[k], 90.0));
            out.push_back({lon[k], y});
        }
        // Points on a straight run add nothing.
        std::vector<LonLat> kept{out.front()};
        for (std::size_t k = 1; k + 1 < out.size(); ++k) {
            const LonLat a = kept.back(), b = out[k + 1], p = out[k];
            const double t = (p.lon - a.lon) / (b.lon - a.lon);
            if (std::abs(a.lat + (b.lat - a.lat) * t - p.lat) * M_PER_DEG_LAT > 0.2) kept.push_back(p);
        }
        kept.push_back(out.back());
        return kept;
    }
};

struct Channel {
    int upper = 0, lower = 0;  // bank numbers: the line north of the water, the one south of it
    double gap = INF;          // m from a latitude to the water between them (0 inside)
};

}  // namespace

ShoreFit::ShoreFit(const Banks& hand, const RoadNetwork* network) : banks_(hand) {
    if (network == nullptr) return;
    keep_roads_dry(*network);
    find_bridges(*network);
    fit_banks(hand);
}

void ShoreFit::keep_roads_dry(const RoadNetwork& network) {
    for (const NetworkStreet& s : network.streets) {
        if (s.bridge()) continue;
        const double r = 0.5 * s.width + ROAD_MARGIN;
        const Polyline line = to_map(s.points);
        for (std::size_t i = 1; i < line.size(); ++i) {
            const Vec2 a = line[i - 1], d = line[i] - a;
            const int n = std::max(1, static_cast<int>(std::ceil(d.length() / 3.0)));
            for (int k = (i == 1 ? 0 : 1); k <= n; ++k) {
                const Vec2 p = a + d * (static_cast<double>(k) / n);
                grid_.add(Rect{p.x, p.z, p.x, p.z}.grown(r), static_cast<int>(dry_.size()));
                dry_.push_back({p, r});
            }
        }
    }
}

bool ShoreFit::near_road(Vec2 p) const {
    return grid_.any_cell(Rect{p.x, p.z, p.x, p.z}, [&](const std::vector<int>& ids) {
        for (const int id : ids) {
            const Disc& d = dry_[static_cast<std::size_t>(id)];
            if ((p - d.c).length() < d.r) return true;
        }
        return false;
    });
}

void ShoreFit::find_bridges(const RoadNetwork& network) {
    std::map<std::string, std::vector<const NetworkStreet*>> groups;
    for (const NetworkStreet& s : network.streets) {
        if (s.bridge()) groups[s.name].push_back(&s);
    }
    const Banks& h = banks_;
    for (const auto& [name, streets] : groups) {
        std::vector<Vec2> pts;
        double widest = 0.0;
        std::uint64_t way = streets.front()->way;
        for (const NetworkStreet* s : streets) {
            for (const LonLat& p : s->points) pts.push_back(to_map(p));
            widest = std::max(widest, s->width);
            way = std::min(way, s->way);
        }
        // The axis joins the two points farthest apart.
        Vec2 a = pts.front(), b = pts.front();
        double best = -1.0;
        for (const Vec2& p : pts) {
            for (const Vec2& q : pts) {
                if ((p - q).length() > best) {
                    best = (p - q).length();
                    a = p;
                    b = q;
                }
            }
        }
        if (a.z > b.z) std::swap(a, b);  // north end first
        const Vec2 u = (b - a).normalized();
        double spread = 0.0;
        for (const Vec2& p : pts) spread = std::max(spread, std::abs((p - a).cross(u)));
        const LonLat mid = to_lonlat((a + b) * 0.5);
        const bool island = mid.lon > h.island_north.front().lon && mid.lon < h.island_north.back().lon;
        const double n = bank_lat(h.north, mid.lon), s = bank_lat(h.south, mid.lon);
        double gap = INF;
        const auto water = [&](double top, double bottom) {
            gap = std::min(gap, mid.lat > top ? mid.lat - top : (mid.lat < bottom ? bottom - mid.lat : 0.0));
        };
        if (island) {
            water(n, bank_lat(h.island_north, mid.lon));
            water(bank_lat(h.island_south, mid.lon), s);
        } else {
            water(n, s);
        }
        if (gap * M_PER_DEG_LAT > LOIRE_REACH) continue;
        bridges_.push_back({name, way, a, b, 2.0 * spread + widest + 5.0});
    }
}

void ShoreFit::fit_banks(const Banks& hand) {
    // Bank numbers: 0 north bank, 1 the island's north shore, 2 its south shore, 3 south bank.
    std::vector<BankFit> wish{{hand.north, true}, {hand.island_north, false}, {hand.island_south, true}, {hand.south, false}};
    std::vector<BankFit> dry = wish;
    const auto channels = [&](double lon) {
        std::vector<Channel> out;
        if (wish[1].spans(lon)) {
            out.push_back({0, 1});
            out.push_back({2, 3});
        } else {
            out.push_back({0, 3});
        }
        return out;
    };
    const auto nearest_bank = [&](LonLat p) {
        int best = -1;
        double d = INF;
        for (int i = 0; i < 4; ++i) {
            if (!wish[static_cast<std::size_t>(i)].spans(p.lon) && (i == 1 || i == 2)) continue;
            const double e = std::abs(p.lat - wish[static_cast<std::size_t>(i)].at(p.lon));
            if (e < d) {
                d = e;
                best = i;
            }
        }
        return std::pair{best, d * M_PER_DEG_LAT};
    };
    for (const Disc& disc : dry_) {
        const LonLat p = to_lonlat(disc.c);
        const auto [bank, gap] = nearest_bank(p);
        if (bank >= 0 && gap < disc.r + 60.0) dry[static_cast<std::size_t>(bank)].require(p, disc.r, true);
    }
    for (const NetworkBridge& br : bridges_) {
        const LonLat mid = to_lonlat((br.a + br.b) * 0.5);
        Channel c;
        for (Channel ch : channels(mid.lon)) {
            const double top = wish[static_cast<std::size_t>(ch.upper)].at(mid.lon);
            const double bottom = wish[static_cast<std::size_t>(ch.lower)].at(mid.lon);
            ch.gap = mid.lat > top ? mid.lat - top : (mid.lat < bottom ? bottom - mid.lat : 0.0);
            if (ch.gap < c.gap) c = ch;
        }
        wish[static_cast<std::size_t>(c.upper)].require(to_lonlat(br.a), DECK_MARGIN, true);
        wish[static_cast<std::size_t>(c.lower)].require(to_lonlat(br.b), DECK_MARGIN, true);
        const double len = (br.b - br.a).length();
        for (double t = 0.3 * len; t <= 0.7 * len; t += 5.0) {
            const LonLat p = to_lonlat(br.a + (br.b - br.a) * (t / len));
            wish[static_cast<std::size_t>(c.upper)].require(p, 3.0, false);
            wish[static_cast<std::size_t>(c.lower)].require(p, 3.0, false);
        }
    }
    banks_.north = wish[0].fitted(dry[0]);
    banks_.island_north = wish[1].fitted(dry[1]);
    banks_.island_south = wish[2].fitted(dry[2]);
    banks_.south = wish[3].fitted(dry[3]);
}

std::vector<LonLat> ShoreFit::ribbon(const std::vector<LonLat>& centre, double half) const {
    const Polyline line = resample(to_map(centre), 5.0);
    std::vector<Vec2> left, right;
    for (std::size_t i = 0; i < line.size(); ++i) {
        const Vec2 prev = line[i > 0 ? i - 1 : i], next = line[i + 1 < line.size() ? i + 1 : i];
        const Vec2 n = (next - prev).normalized().left();
        double reach[2] = {half, half};
        for (int side = 0; side < 2; ++side) {
            const double sign = side == 0 ? 1.0 : -1.0;
            for (double t = 0.0; t <= half; t += 1.0) {
                if (near_road(line[i] + n * (sign * t))) {
                    reach[side] = std::max(0.0, t - 1.0);
                    break;
                }
            }
        }
        left.push_back(line[i] + n * reach[0]);
        right.push_back(line[i] - n * reach[1]);
    }
    std::vector<LonLat> ring;
    for (const Vec2& p : left) ring.push_back(to_lonlat(p));
    for (auto it = right.rbegin(); it != right.rend(); ++it) ring.push_back(to_lonlat(*it));
    return ring;
}

}  // namespace citygen
