#include "tools/citygen/shore_fit.h"

#include "tools/citygen/city_model.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <array>
#include <map>

namespace citygen {

namespace {

constexpr double M_PER_DEG_LAT = 111320.0;
constexpr double BANK_STEP = 0.00002;    // degrees of longitude between two points of a fitted bank
constexpr double LOIRE_REACH = 200.0;    // m: a bridge whose middle lies this near the river crosses it
constexpr double COLUMN = 0.0003;        // degrees of longitude of a column across the river
constexpr double CHANNEL_REACH = 200.0;  // m beyond a channel's hand-placed banks a road may belong to it
constexpr double MIN_CHANNEL = 40.0;     // m, narrowest gap between roads taken for the river
constexpr double SHIFT_REACH = 600.0;   // m of bank along which a bridge's evidence fades out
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
        const double step = (lon.back() - lon.front()) / static_cast<double>(lon.size() - 1);
        const double reach = r / kx / step;
        const double at = (p.lon - lon.front()) / step;
        const auto first = static_cast<std::size_t>(std::clamp(std::floor(at - reach), 0.0, static_cast<double>(lon.size() - 1)));
        const auto last = static_cast<std::size_t>(std::clamp(std::ceil(at + reach), 0.0, static_cast<double>(lon.size() - 1)));
        for (std::size_t k = first; k <= last; ++k) {
            const double dx = (lon[k] - p.lon) * kx;
            if (std::abs(dx) >= r) continue;
            const double dh = std::sqrt(r * r - dx * dx) / M_PER_DEG_LAT;
            if (below) hi[k] = std::min(hi[k], p.lat - dh);
            else lo[k] = std::max(lo[k], p.lat + dh);
        }
    }
    // The line moved as little as its bounds allow (left alone where they disagree); the
    // bounds are cleared for the next set.
    void settle() {
        for (std::size_t k = 0; k < lon.size(); ++k) {
            if (lo[k] <= hi[k]) lat[k] = std::clamp(lat[k], std::max(lo[k], -90.0), std::min(hi[k], 90.0));
        }
        lo.assign(lon.size(), -INF);
        hi.assign(lon.size(), INF);
    }
    // The line's points, without those on a straight run.
    [[nodiscard]] std::vector<LonLat> points() const {
        std::vector<LonLat> kept{{lon.front(), lat.front()}};
        for (std::size_t k = 1; k + 1 < lon.size(); ++k) {
            const LonLat a = kept.back();
            const double t = (lon[k] - a.lon) / (lon[k + 1] - a.lon);
            if (std::abs(a.lat + (lat[k + 1] - a.lat) * t - lat[k]) * M_PER_DEG_LAT > 0.2) kept.push_back({lon[k], lat[k]});
        }
        kept.push_back({lon.back(), lat.back()});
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

namespace {

// The land each street stands on: the streets joined without a bridge form one land, which
// is the land most of their points lie on by the hand-placed banks (unknown when no land has
// four points in five).
std::vector<int> lands_of(const RoadNetwork& network) {
    std::map<std::uint64_t, std::uint64_t> parent;
    const auto find = [&](std::uint64_t n) {
        std::uint64_t r = n;
        while (parent.contains(r) && parent[r] != r) r = parent[r];
        for (std::uint64_t m = n; parent[m] != r;) {
            const std::uint64_t next = parent[m];
            parent[m] = r;
            m = next;
        }
        return r;
    };
    for (const NetworkStreet& s : network.streets) {
        if (s.bridge()) continue;
        for (const std::uint64_t n : s.nodes) {
            if (!parent.contains(n)) parent[n] = n;
        }
        for (std::size_t i = 1; i < s.nodes.size(); ++i) {
            const std::uint64_t a = find(s.nodes[0]), b = find(s.nodes[i]);
            if (a != b) parent[std::max(a, b)] = std::min(a, b);
        }
    }
    std::map<std::uint64_t, std::array<int, 3>> votes;
    for (const NetworkStreet& s : network.streets) {
        if (s.bridge()) continue;
        for (const LonLat& p : s.points) ++votes[find(s.nodes[0])][static_cast<std::size_t>(region_of(p))];
    }
    std::vector<int> out;
    for (const NetworkStreet& s : network.streets) {
        if (s.bridge()) {
            out.push_back(-1);
            continue;
        }
        const std::array<int, 3>& v = votes[find(s.nodes[0])];
        const int total = v[0] + v[1] + v[2];
        int land = -1;
        for (int i = 0; i < 3; ++i) {
            if (5 * v[static_cast<std::size_t>(i)] >= 4 * total) land = i;
        }
        out.push_back(land);
    }
    return out;
}

}  // namespace

void ShoreFit::keep_roads_dry(const RoadNetwork& network) {
    const std::vector<int> lands = lands_of(network);
    for (std::size_t si = 0; si < network.streets.size(); ++si) {
        const NetworkStreet& s = network.streets[si];
        if (s.bridge()) continue;
        const int land = lands[si];
        const double r = 0.5 * s.width + ROAD_MARGIN;
        const Polyline line = to_map(s.points);
        for (std::size_t i = 1; i < line.size(); ++i) {
            const Vec2 a = line[i - 1], d = line[i] - a;
            const int n = std::max(1, static_cast<int>(std::ceil(d.length() / 3.0)));
            for (int k = (i == 1 ? 0 : 1); k <= n; ++k) {
                const Vec2 p = a + d * (static_cast<double>(k) / n);
                grid_.add(Rect{p.x, p.z, p.x, p.z}.grown(r), static_cast<int>(dry_.size()));
                dry_.push_back({p, r, land});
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
        // The axis runs the way of the two points farthest apart, through the middle of all.
        Vec2 far_a = pts.front(), far_b = pts.front(), c;
        double best = -1.0;
        for (const Vec2& p : pts) {
            c = c + p * (1.0 / static_cast<double>(pts.size()));
            for (const Vec2& q : pts) {
                if ((p - q).length() > best) {
                    best = (p - q).length();
                    far_a = p;
                    far_b = q;
                }
            }
        }
        Vec2 u = (far_b - far_a).normalized();
        if (u.z < 0.0) u = u * -1.0;  // north end first
        double t0 = 1e30, t1 = -1e30, spread = 0.0;
        for (const Vec2& p : pts) {
            t0 = std::min(t0, (p - c).dot(u));
            t1 = std::max(t1, (p - c).dot(u));
            spread = std::max(spread, std::abs((p - c).cross(u)));
        }
        const Vec2 a = c + u * t0, b = c + u * t1;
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
    std::vector<BankFit> lines{{hand.north, true}, {hand.island_north, false}, {hand.island_south, true}, {hand.south, false}};
    const auto line = [&](int i) -> BankFit& { return lines[static_cast<std::size_t>(i)]; };
    // First the bridges: each spans the channel nearest its middle, from land to land. The
    // hand-placed banks are shifted as a whole around each bridge by what it asks of them,
    // then made to meet it exactly.
    std::vector<std::vector<std::pair<double, double>>> shifts(4);  // per bank: (lon, lat shift)
    const auto channel_of = [&](const NetworkBridge& br) {
        const LonLat mid = to_lonlat((br.a + br.b) * 0.5);
        std::vector<Channel> channels;
        if (line(1).spans(mid.lon)) channels = {{0, 1}, {2, 3}};
        else channels = {{0, 3}};
        Channel c;
        for (Channel ch : channels) {
            const double top = line(ch.upper).at(mid.lon), bottom = line(ch.lower).at(mid.lon);
            ch.gap = mid.lat > top ? mid.lat - top : (mid.lat < bottom ? bottom - mid.lat : 0.0);
            if (ch.gap < c.gap) c = ch;
        }
        return c;
    };
    std::vector<Channel> crossed;
    for (const NetworkBridge& br : bridges_) {
        const LonLat mid = to_lonlat((br.a + br.b) * 0.5), a = to_lonlat(br.a), b = to_lonlat(br.b);
        const Channel c = channel_of(br);
        crossed.push_back(c);
        const double m = 6.0 / M_PER_DEG_LAT;
        const double up = line(c.upper).at(mid.lon), low = line(c.lower).at(mid.lon);
        shifts[static_cast<std::size_t>(c.upper)].emplace_back(mid.lon, std::clamp(up, mid.lat + m, std::max(mid.lat + m, a.lat - m)) - up);
        shifts[static_cast<std::size_t>(c.lower)].emplace_back(mid.lon, std::clamp(low, std::min(mid.lat - m, b.lat + m), mid.lat - m) - low);
    }
    for (std::size_t i = 0; i < 4; ++i) {
        BankFit& l = lines[i];
        for (std::size_t k = 0; k < l.lon.size(); ++k) {
            double sum = 0.0, weight = 0.0;
            for (const auto& [x, d] : shifts[i]) {
                const double w = std::max(0.0, 1.0 - std::abs(l.lon[k] - x) * m_per_deg_lon(47.2) / SHIFT_REACH);
                sum += w * d;
                weight += w;
            }
            l.lat[k] += sum / std::max(1.0, weight);
        }
    }
    for (std::size_t i = 0; i < bridges_.size(); ++i) {
        const NetworkBridge& br = bridges_[i];
        const Channel c = crossed[i];
        line(c.upper).require(to_lonlat(br.a), DECK_MARGIN, true);
        line(c.lower).require(to_lonlat(br.b), DECK_MARGIN, true);
        const double len = (br.b - br.a).length();
        for (double t = 0.3 * len; t <= 0.7 * len; t += 5.0) {
            const LonLat p = to_lonlat(br.a + (br.b - br.a) * (t / len));
            line(c.upper).require(p, 3.0, false);
            line(c.lower).require(p, 3.0, false);
        }
    }
    for (BankFit& l : lines) l.settle();
    // Then the roads. Across each channel, in each narrow column of longitude, the water runs
    // in the widest gap between the road points of its two shores: a road north of it stands
    // on the upper bank's land, one south of it on the lower's.
    const auto channels_at = [&](double lon) {
        return line(1).spans(lon) ? std::vector<Channel>{{0, 1}, {2, 3}} : std::vector<Channel>{{0, 3}};
    };
    const auto window = [&](const Channel& ch, LonLat p) {
        const double top = line(ch.upper).at(p.lon), bottom = line(ch.lower).at(p.lon);
        return p.lat > bottom - CHANNEL_REACH / M_PER_DEG_LAT && p.lat < top + CHANNEL_REACH / M_PER_DEG_LAT;
    };
    const auto column_of = [](double lon) { return static_cast<long>(std::floor(lon / COLUMN)); };
    std::map<std::pair<long, int>, std::vector<double>> column_lats;
    for (const Disc& disc : dry_) {
        const LonLat p = to_lonlat(disc.c);
        for (const Channel& ch : channels_at(p.lon)) {
            if (window(ch, p)) column_lats[{column_of(p.lon), ch.upper}].push_back(p.lat);
        }
    }
    std::map<std::pair<long, int>, double> water_mid;
    for (auto& [key, lats] : column_lats) {
        const double x = (static_cast<double>(key.first) + 0.5) * COLUMN;
        const Channel ch = key.second == 0 && line(1).spans(x) ? Channel{0, 1} : (key.second == 0 ? Channel{0, 3} : Channel{2, 3});
        const double top = line(ch.upper).at(x), bottom = line(ch.lower).at(x);
        // No road up to the window's edge on a side counts as open ground there.
        lats.push_back(top + CHANNEL_REACH / M_PER_DEG_LAT);
        lats.push_back(bottom - CHANNEL_REACH / M_PER_DEG_LAT);
        std::sort(lats.begin(), lats.end());
        double widest = 0.0;
        for (std::size_t i = 1; i < lats.size(); ++i) {
            const double gap = lats[i] - lats[i - 1];
            if (gap > widest && lats[i] > bottom && lats[i - 1] < top) {
                widest = gap;
                water_mid[key] = 0.5 * (lats[i] + lats[i - 1]);
            }
        }
        if (widest * M_PER_DEG_LAT < MIN_CHANNEL) water_mid.erase(key);
    }
    for (const Disc& disc : dry_) {
        const LonLat p = to_lonlat(disc.c);
        int bank = -1;
        double gap = INF;
        const auto consider = [&](int i) {
            const double e = std::abs(p.lat - line(i).at(p.lon)) * M_PER_DEG_LAT;
            if (e < gap) {
                gap = e;
                bank = i;
            }
        };
        for (const Channel& ch : channels_at(p.lon)) {
            const auto mid = water_mid.find({column_of(p.lon), ch.upper});
            if (mid != water_mid.end() && window(ch, p)) consider(p.lat > mid->second ? ch.upper : ch.lower);
        }
        for (int i = 0; i < 4 && bank < 0; ++i) {
            if ((i == 1 || i == 2) && !line(i).spans(p.lon)) continue;
            // A street of known land answers only to that land's banks.
            const int land = disc.land == static_cast<int>(Region::north) ? 0 : (disc.land == static_cast<int>(Region::south) ? 3 : -1);
            if (land >= 0 && i != land) continue;
            if (disc.land == static_cast<int>(Region::island) && line(1).spans(p.lon) && i != 1 && i != 2) continue;
            consider(i);
        }
        if (bank >= 0 && gap < disc.r + 400.0) line(bank).require(p, disc.r, true);
    }
    for (BankFit& l : lines) l.settle();
    // A road still in the water takes the bank that has the least way to go round it; where
    // roads on both sides leave no room for the water, it closes rather than cross.
    const auto repair = [&] {
        for (int pass = 0; pass < 4; ++pass) {
            bool moved = false;
            for (const Disc& disc : dry_) {
                const LonLat p = to_lonlat(disc.c);
                const double r = disc.r / M_PER_DEG_LAT;
                for (const Channel& ch : channels_at(p.lon)) {
                    const double top = line(ch.upper).at(p.lon), bottom = line(ch.lower).at(p.lon);
                    if (p.lat + r <= bottom || p.lat - r >= top) continue;
                    line(top - (p.lat - r) < p.lat + r - bottom ? ch.upper : ch.lower).require(p, disc.r, true);
                    moved = true;
                }
            }
            for (BankFit& l : lines) l.settle();
            if (!moved) break;
        }
    };
    const auto apart = [&](BankFit& upper, BankFit& lower) {
        for (std::size_t k = 0; k < upper.lon.size(); ++k) {
            const double x = upper.lon[k];
            if (!lower.spans(x)) continue;
            const double low = lower.at(x);
            if (upper.lat[k] < low) upper.lat[k] = low;
        }
    };
    for (int round = 0; round < 4; ++round) {
        repair();
        apart(line(0), line(1));
        apart(line(2), line(3));
        apart(line(0), line(3));
    }
    banks_ = {line(0).points(), line(1).points(), line(2).points(), line(3).points()};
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
