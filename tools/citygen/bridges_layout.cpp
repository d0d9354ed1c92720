// Bridge decks with their profiles, ramps and roads, and the road underpasses. The Loire
// bridges of the network get their decks on their real axes; the hand-placed foot and rail
// bridges, and the road bridges outside the network's cover, keep theirs. The trams cross the
// narrower waters (the Erdre, the Sèvre, the château's moat) on decks of their own.

#include <algorithm>
#include <cmath>

#include "tools/citygen/city_model.h"
#include "tools/citygen/tram_lines.h"

namespace citygen {

namespace {

constexpr double APPROACH = 40.0;  // m of road laid on the ground beyond each deck end
constexpr double HEAD_TRIM = 20.0;   // m, most a deck end is drawn back off the streets at its head
constexpr double HEAD_STEP = 0.5;    // m per try
constexpr double HEAD_DEPTH = 2.0;   // m of the deck's end kept clear of the streets crossing it
constexpr double CROSSING_COS = 0.7; // a street within about 45° of the axis runs along the bridge

Road bridge_road(const BridgeDef& d) {
    Road r;
    r.info.name = d.name;
    r.info.surface = "asphalt";
    if (d.kind == "foot") {
        r.info.kind = RoadKind::footway;
        r.info.width = static_cast<float>(d.width - 1.0);
        r.info.lanes = 0;
        r.info.maxspeed = 0;
        return r;
    }
    r.info.kind = d.width >= 24.0 ? RoadKind::primary : RoadKind::secondary;
    r.info.width = static_cast<float>(d.width - 6.0);
    r.info.lanes = d.width >= 24.0 ? 4 : 2;
    r.info.maxspeed = 50;
    r.info.flags = ROAD_SIDEWALK_LEFT | ROAD_SIDEWALK_RIGHT | ROAD_LIT;
    return r;
}

Deck make_deck(const BridgeDef& d, const Terrain& terrain) {
    Deck deck;
    deck.def = d;
    deck.a = to_map(d.a);
    deck.b = to_map(d.b);
    deck.outline = segment_box(deck.a, deck.b, 0.5 * d.width);
    const double len = (deck.b - deck.a).length();
    const double ha = terrain.height(d.a) + d.lift;
    const double hb = terrain.height(d.b) + d.lift;
    // A parabolic arch from end to end: no kink at mid-span, a gentle grade at the ends.
    const int n = std::max(6, static_cast<int>(std::ceil(len / 10.0)));
    for (int k = 0; k <= n; ++k) {
        const double t = len * k / n;
        const double f = 2.0 * t / len - 1.0;
        const double h = ha + (hb - ha) * t / len + (d.mid - 0.5 * (ha + hb)) * (1.0 - f * f);
        deck.profile.emplace_back(std::round(t * 100.0) / 100.0, std::round(h * 100.0) / 100.0);
    }
    if (d.ramp > 0.0) {
        const Vec2 u = (deck.b - deck.a).normalized();
        const Vec2 ea = deck.a - u * d.ramp;
        const Vec2 eb = deck.b + u * d.ramp;
        deck.ramps.push_back({deck.a, ea, 0.5 * d.width, ha, terrain.height(to_lonlat(ea))});
        deck.ramps.push_back({deck.b, eb, 0.5 * d.width, hb, terrain.height(to_lonlat(eb))});
    }
    return deck;
}

// Names compared with their hyphens as spaces ("Pont Anne-de-Bretagne", "Pont Anne de Bretagne").
std::string plain_name(std::string name) {
    std::replace(name.begin(), name.end(), '-', ' ');
    return name;
}

// A deck of the network: the hand-placed bridge of the same name lends it its heights, ramps
// and Wikidata id.
BridgeDef network_deck(const NetworkBridge& b, const std::vector<BridgeDef>& hand) {
    BridgeDef d;
    d.id = "way/" + std::to_string(b.way);
    d.name = b.name;
    d.kind = "road";
    for (const BridgeDef& h : hand) {
        if (plain_name(h.name) != plain_name(b.name)) continue;
        d.wikidata = h.wikidata;
        d.mid = h.mid;
        d.lift = h.lift;
        d.ramp = h.ramp;
    }
    d.a = to_lonlat(b.a);
    d.b = to_lonlat(b.b);
    d.width = b.width;
    return d;
}

// A network deck's ends drawn back along its axis until the last metres of the deck stand
// clear of the streets that cross its head (a quay running past the bridge): the parapets run
// to the deck's ends, and a car on the quay, or turning off it onto the bridge, would meet one.
// An end that would stand over water before it clears them stays where it was. A deck with
// approach ramps keeps its ends: the ramps, which raise the ground from the deck's height at
// each end, are laid out from there.
BridgeDef clear_of_streets(BridgeDef d, const LayoutContext& ctx) {
    if (d.ramp > 0.0) return d;
    const Vec2 a = to_map(d.a), b = to_map(d.b);
    const Vec2 u = (b - a).normalized();
    const double half = 0.5 * d.width;
    const auto trimmed = [&](Vec2 end, Vec2 inward) {
        for (double t = 0.0; t <= HEAD_TRIM; t += HEAD_STEP) {
            const Vec2 p = end + inward * t;
            if (!ctx.dry(p, 0.5)) break;
            if (!ctx.roads.crossing_band(segment_box(p, p + inward * HEAD_DEPTH, half), u, CROSSING_COS)) return p;
        }
        return end;
    };
    d.a = to_lonlat(trimmed(a, u));
    d.b = to_lonlat(trimmed(b, u * -1.0));
    return d;
}

// A hand-placed deck's ends moved outward along its axis until they stand on dry ground.
BridgeDef landed(BridgeDef d, const LayoutContext& ctx) {
    const Vec2 a = to_map(d.a), b = to_map(d.b);
    const Vec2 u = (b - a).normalized();
    double ta = 0.0, tb = 0.0;
    while (ta < 100.0 && !ctx.dry(a - u * ta, 2.0)) ta += 2.0;
    while (tb < 100.0 && !ctx.dry(b + u * tb, 2.0)) tb += 2.0;
    d.a = to_lonlat(a - u * ta);
    d.b = to_lonlat(b + u * tb);
    return d;
}

// The trams' decks over the waters other than the Loire, whose network bridges carry them.
constexpr double TRAM_DECK_HALF = 5.0;      // m beyond a direction's stop-to-stop line: its track and its tram
constexpr double TRAM_DECK_STEP = 1.0;      // m between the samples along a line
constexpr double TRAM_DECK_ASHORE = 3.0;    // m of deck on dry ground beyond the water at each end
constexpr double TRAM_DECK_MERGE = 15.0;    // m: crossings of one water this near share a deck
constexpr double TRAM_BANK_LOOK = 10.0;     // m ahead when telling how steep a bank is
constexpr double TRAM_BANK_GRADE = 0.06;    // the steepest a tram climbs off its deck
constexpr double TRAM_DECK_RISE = 0.012;    // of the length, the arch over the end heights
constexpr double TRAM_DECK_CLEARANCE = 2.0; // m at least from the water to the deck's top

// The water body under a point that the trams need a deck of their own over (0: none).
int narrow_water_at(const CityModel& city, const LayoutContext& ctx, Vec2 p) {
    const int body = ctx.water.body_at(to_lonlat(p));
    if (body <= 0 || static_cast<std::size_t>(body) > city.bodies.size()) return 0;
    const WaterBodyDef& w = city.bodies[static_cast<std::size_t>(body) - 1];
    return w.name == "La Loire" || w.landmark ? 0 : body;
}

// The water a line crosses at `p` (`dir` along it): the body under the first wet point across
// its track and tram, 0 when all is dry or already on a deck.
int crossing_at(const CityModel& city, const LayoutContext& ctx, Vec2 p, Vec2 dir) {
    const Vec2 side{dir.z, -dir.x};
    for (const double off : {-TRAM_DECK_HALF, -TRAM_TRACK_SIDE, 0.0, TRAM_TRACK_SIDE, TRAM_DECK_HALF}) {
        const Vec2 q = p + side * off;
        const bool decked = std::any_of(city.decks.begin(), city.decks.end(), [&](const Deck& d) { return point_in_ring(d.outline, q); });
        if (decked) continue;
        if (const int body = narrow_water_at(city, ctx, q)) return body;
    }
    return 0;
}

// The runs of the lines over one water near one another (both directions of a line, whose
// stop points may lie a few metres apart), each by its two ends on dry ground.
struct TramCrossing {
    int body = 0;
    std::vector<std::pair<Vec2, Vec2>> runs;
};

// Each run of a tram line's stop-to-stop path over narrow water, stretched along the path to
// dry ground and a few metres beyond, filed with the runs near it.
std::vector<TramCrossing> tram_crossings(const CityModel& city, const LayoutContext& ctx,
                                         const std::vector<TramRoute>& routes) {
    std::vector<TramCrossing> out;
    for (const TramRoute& route : routes) {
        Polyline stops;
        for (const TramStopPoint& s : route.stops) stops.push_back(to_map(s.pos));
        if (stops.size() < 2) continue;
        const Polyline path = resample(round_corners(stops).points, TRAM_DECK_STEP);
        const auto wet = [&](std::size_t k) { return crossing_at(city, ctx, path[k], (path[k + 1] - path[k]).normalized()); };
        std::size_t i = 0;
        while (i + 1 < path.size()) {
            const int body = wet(i);
            if (body == 0) {
                ++i;
                continue;
            }
            std::size_t j = i;
            while (j + 1 < path.size() && wet(j) != 0) ++j;
            const Vec2 u = (path[j] - path[i]).length() > 1.0 ? (path[j] - path[i]).normalized() : (path[i + 1] - path[i]).normalized();
            Vec2 a = path[i], b = path[j];
            for (int k = 0; k < 100 && !ctx.dry(a, TRAM_DECK_HALF); ++k) a = a - u;
            for (int k = 0; k < 100 && !ctx.dry(b, TRAM_DECK_HALF); ++k) b = b + u;
            a = a - u * TRAM_DECK_ASHORE;
            b = b + u * TRAM_DECK_ASHORE;
            // A bank steeper than a tram climbs is spanned too, up to where the ground levels out.
            const auto climbing = [&](Vec2 e, Vec2 outward) {
                const double h = ctx.terrain.height(to_lonlat(e));
                return ctx.terrain.height(to_lonlat(e + outward * TRAM_BANK_LOOK)) - h > TRAM_BANK_GRADE * TRAM_BANK_LOOK;
            };
            for (int k = 0; k < 100 && climbing(a, u * -1.0); ++k) a = a - u * 2.0;
            for (int k = 0; k < 100 && climbing(b, u); ++k) b = b + u * 2.0;
            const auto near = [&](const TramCrossing& c) {
                return c.body == body && std::any_of(c.runs.begin(), c.runs.end(), [&](const std::pair<Vec2, Vec2>& r) {
                           return distance_to_segment((a + b) * 0.5, r.first, r.second) < TRAM_DECK_MERGE;
                       });
            };
            if (const auto it = std::find_if(out.begin(), out.end(), near); it != out.end()) {
                it->runs.emplace_back(a, b);
            } else {
                out.push_back({body, {{a, b}}});
            }
            i = j + 1;
        }
    }
    return out;
}

// A deck of the trams' own under every run of a crossing: no road on it, its arch rising
// gently enough for a tram and keeping clear of the water.
BridgeDef tram_deck(const CityModel& city, const LayoutContext& ctx, const TramCrossing& c, int index) {
    // The axis: the runs' mean direction through their middle, as long and as wide as they need.
    Vec2 u, centre;
    for (const auto& [a, b] : c.runs) {
        const Vec2 v = (b - a).normalized();
        u = u + (u.dot(v) < 0.0 ? v * -1.0 : v);
        centre = centre + (a + b) * (0.5 / static_cast<double>(c.runs.size()));
    }
    u = u.normalized();
    double t0 = 1e30, t1 = -1e30, spread = 0.0;
    for (const auto& [a, b] : c.runs) {
        for (const Vec2 e : {a, b}) {
            t0 = std::min(t0, (e - centre).dot(u));
            t1 = std::max(t1, (e - centre).dot(u));
            spread = std::max(spread, std::abs((e - centre).cross(u)));
        }
    }
    const WaterBodyDef& water = city.bodies[static_cast<std::size_t>(c.body) - 1];
    BridgeDef d;
    d.id = "way/" + std::to_string(900000130 + index);
    d.name = "Pont du tramway (" + water.name + ")";
    d.kind = "rail";
    d.a = to_lonlat(centre + u * t0);
    d.b = to_lonlat(centre + u * t1);
    d.width = 2.0 * (spread + TRAM_DECK_HALF);
    d.lift = 0.15;
    const double top = 0.5 * (ctx.terrain.height(d.a) + ctx.terrain.height(d.b)) + d.lift;
    d.mid = std::max(top + TRAM_DECK_RISE * (t1 - t0), water.level + TRAM_DECK_CLEARANCE);
    return d;
}

// The road or footway along a deck, on the layer above the ground.
void lay_deck_road(CityModel& city, LayoutContext& ctx, const Deck& deck, std::uint64_t& id) {
    Road on_deck = bridge_road(deck.def);
    on_deck.info.id = id++;
    on_deck.info.flags |= ROAD_BRIDGE;
    on_deck.info.layer = 1;
    on_deck.line = {deck.a, deck.b};
    register_road(city, ctx, on_deck);
}

}  // namespace

void lay_bridges_and_underpasses(CityModel& city, LayoutContext& ctx, const RoadNetwork& net,
                                 const std::vector<NetworkBridge>& network_bridges) {
    std::uint64_t id = 820000001;
    const std::vector<BridgeDef> hand = bridges();
    // The ground is laid out around each network bridge's whole length, head to head; the deck
    // the game builds is drawn back off the streets at its heads.
    std::vector<Deck> laid;
    for (const NetworkBridge& b : network_bridges) {
        const BridgeDef def = network_deck(b, hand);
        Deck deck = make_deck(def, ctx.terrain);
        ctx.barriers.add(deck.outline);
        // A clear run-up on the axis beyond each end: no plot stands in a car's way off the deck.
        const Vec2 u = (deck.b - deck.a).normalized();
        ctx.barriers.add(segment_box(deck.a - u * APPROACH, deck.a, 0.25 * b.width));
        ctx.barriers.add(segment_box(deck.b, deck.b + u * APPROACH, 0.25 * b.width));
        laid.push_back(std::move(deck));
        city.decks.push_back(make_deck(clear_of_streets(def, ctx), ctx.terrain));
    }
    // A footbridge over the north end of Pont Anne-de-Bretagne, from quay to quay: a deck above a
    // deck, on the layer above.
    for (const Deck& d : laid) {
        if (d.def.wikidata != "Q3396452") continue;
        const Vec2 u = (d.b - d.a).normalized();
        const Vec2 side{u.z, -u.x};
        const Vec2 centre = d.a + u * 18.0;
        const double half = 0.5 * d.def.width + 14.0;
        BridgeDef over;
        over.id = "way/900000120";
        over.name = "Passerelle du quai de la Fosse";
        over.kind = "foot";
        over.layer = 1;
        over.a = to_lonlat(centre + side * half);
        over.b = to_lonlat(centre - side * half);
        over.width = 5.0;
        over.mid = ctx.terrain.height(to_lonlat(centre)) + 7.0;
        over.lift = 0.15;
        Deck deck = make_deck(over, ctx.terrain);
        ctx.barriers.add(deck.outline);
        lay_deck_road(city, ctx, deck, id);
        city.decks.push_back(std::move(deck));
    }
    for (const BridgeDef& h : hand) {
        // The network has the road bridges of its cover, on their real axes.
        if (h.kind == "road" && (net.covers(h.a) || net.covers(h.b))) continue;
        const BridgeDef d = landed(h, ctx);
        Deck deck = make_deck(d, ctx.terrain);
        ctx.barriers.add(deck.outline);
        if (d.kind != "rail") {
            lay_deck_road(city, ctx, deck, id);
            const Vec2 u = (deck.b - deck.a).normalized();
            Road ground = bridge_road(d);
            add_road_pieces(city, ctx, ground, {deck.a - u * APPROACH, deck.a}, 10.0, id,
                            [&](Vec2 p) { return ctx.dry(p, 0.5); });
            add_road_pieces(city, ctx, ground, {deck.b, deck.b + u * APPROACH}, 10.0, id,
                            [&](Vec2 p) { return ctx.dry(p, 0.5); });
        }
        city.decks.push_back(std::move(deck));
    }
    if (const std::optional<std::vector<TramRoute>> routes = read_tram_routes()) {
        const std::vector<TramCrossing> crossings = tram_crossings(city, ctx, *routes);
        for (std::size_t k = 0; k < crossings.size(); ++k) {
            Deck deck = make_deck(tram_deck(city, ctx, crossings[k], static_cast<int>(k)), ctx.terrain);
            ctx.barriers.add(deck.outline);
            city.decks.push_back(std::move(deck));
        }
    }
    for (const UnderpassDef& u : underpasses()) {
        const Polyline axis = to_map(u.axis);
        Road r;
        r.info.name = u.name;
        r.info.kind = u.highway == "secondary" ? RoadKind::secondary : RoadKind::tertiary;
        r.info.width = static_cast<float>(u.width);
        r.info.lanes = 2;
        r.info.maxspeed = 50;
        r.info.surface = "asphalt";
        const auto piece = [&](std::size_t from, std::size_t to, bool covered) {
            Road p = r;
            p.info.id = u.way * 10 + (covered ? 1 : (from == 0 ? 0 : 2));
            p.info.flags = covered ? static_cast<std::uint8_t>(ROAD_TUNNEL | ROAD_LIT) : ROAD_LIT;
            p.info.layer = covered ? -1 : 0;
            p.line.assign(axis.begin() + static_cast<std::ptrdiff_t>(from), axis.begin() + static_cast<std::ptrdiff_t>(to) + 1);
            register_road(city, ctx, std::move(p));
        };
        const auto cf = static_cast<std::size_t>(u.covered_from);
        const auto ct = static_cast<std::size_t>(u.covered_to);
        piece(0, cf, false);
        piece(cf, ct, true);
        piece(ct, axis.size() - 1, false);
        for (std::size_t i = 1; i < axis.size(); ++i) ctx.barriers.add(segment_box(axis[i - 1], axis[i], 0.5 * u.width + 5.0));
        city.underpasses.push_back(u);
    }
}

std::vector<Mound> underpass_mounds() {
    std::vector<Mound> out;
    for (const UnderpassDef& u : underpasses()) {
        Mound m;
        const auto all = to_map(u.axis);
        m.line.assign(all.begin() + u.covered_from, all.begin() + u.covered_to + 1);
        m.half = 0.5 * u.width + 8.0;
        m.height = u.mound;
        m.ramp = std::min(25.0, 0.3 * polyline_length(m.line));
        out.push_back(std::move(m));
    }
    return out;
}

}  // namespace citygen
