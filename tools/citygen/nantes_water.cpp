// The Loire, its two arms around the Île de Nantes, the Erdre, the Sèvre, the canal
// Saint-Félix, the château's moat and the water mirror; the bridges over them and the road
// underpasses. Longitudes and latitudes in degrees.

#include <algorithm>
#include <numbers>

#include "tools/citygen/nantes_map.h"
#include "tools/citygen/shore_fit.h"

namespace citygen {

namespace {

// Describes the water of the city and what crosses it, and tells on which side of the river a
// point lies. Four shore lines, each running from west to east, carry most of it: region_of
// interpolates on the typed lines, while water_bodies closes the fitted lines from ShoreFit into
// the Loire's outline. The smaller rivers, the canal and the moat start as centre lines that the
// fit widens into ribbons. Bridges, underpasses and quay names are plain tables, so moving a shore
// line does not move them.
double lat_at(const std::vector<LonLat>& line, double lon) { return bank_lat(line, lon); }

// The two simple polygons of the Loire: the west reach with the bras de la Madeleine, and
// the bras de Pirmil with the east reach. They meet at the island's tips.
std::vector<std::vector<LonLat>> loire_polygons(const Banks& banks) {
    // All four lines must be non-empty and run west to east. The island's south shore must also
    // start and end on the same points as its north shore, since the tips are read from the north
    // one alone.
    const auto& nb = banks.north;
    const auto& in = banks.island_north;
    const auto& is = banks.island_south;
    const auto& sb = banks.south;
    const LonLat west_tip = in.front();
    const LonLat east_tip = in.back();
    // Points on the outer banks straight across from the tips, where the river is cut. With the
    // typed lines the west cut runs from 47.1986 down to about 47.1940, and the east one from
    // 47.2108 up to about 47.2145. Both polygons use the same cut points, so they meet without gap
    // or overlap.
    const LonLat south_at_west{west_tip.lon, lat_at(sb, west_tip.lon)};
    const LonLat north_at_east{east_tip.lon, lat_at(nb, east_tip.lon)};

    std::vector<LonLat> a;
    // Strictly west of the tip: a bank point on the very longitude of the tip would otherwise
    // appear twice, once from the list and once as the cut point.
    for (const LonLat& p : nb) if (p.lon < east_tip.lon) a.push_back(p);
    a.push_back(north_at_east);
    // Backwards along the island, so that the outline returns west instead of jumping across the
    // water. Polygon b walks its far side backwards for the same reason.
    for (auto it = in.rbegin(); it != in.rend(); ++it) a.push_back(*it);
    a.push_back(south_at_west);
    for (auto it = sb.rbegin(); it != sb.rend(); ++it) if (it->lon < west_tip.lon) a.push_back(*it);

    std::vector<LonLat> b;
    for (const LonLat& p : is) b.push_back(p);
    b.push_back(north_at_east);
    for (const LonLat& p : nb) if (p.lon > east_tip.lon) b.push_back(p);
    for (auto it = sb.rbegin(); it != sb.rend(); ++it) if (it->lon > west_tip.lon) b.push_back(*it);
    b.push_back(south_at_west);
    return {a, b};
}

// The moat: the centre line of a ring sector around the château, open to the south where
// the moat is a garden.
std::vector<LonLat> moat_arc() {
    // The centre of the château's rings in landmarks. With a half width of 9.5 the moat covers 97
    // to 116 m from it, just outside the 93 m outer ring.
    const LonLat c{-1.54985, 47.2161};
    const double k = std::cos(c.lat * std::numbers::pi / 180.0);
    std::vector<LonLat> arc;
    for (int i = 0; i <= 24; ++i) {
        // 25 points, 10 degrees apart, from bearing 240 through north to 480, which is 120. Step
        // 12 is due north, and the 120 degrees around south stay open.
        const double bearing = (240.0 + 240.0 * i / 24.0) * std::numbers::pi / 180.0;
        arc.push_back({c.lon + std::sin(bearing) * 106.5 / (111320.0 * k), c.lat + std::cos(bearing) * 106.5 / 111320.0});
    }
    return arc;
}

}  // namespace

// Latitude of a shore line at a longitude, by linear interpolation; beyond either end it holds the
// end value. The line must have at least one point and be sorted from west to east.
double bank_lat(const std::vector<LonLat>& line, double lon) {
    if (lon <= line.front().lon) return line.front().lat;
    for (std::size_t i = 1; i < line.size(); ++i) {
        if (lon <= line[i].lon) {
            // The divisor is above zero even if two points share a longitude: lon is already known
            // to be greater than the previous point's and at most this one's.
            const double t = (lon - line[i - 1].lon) / (line[i].lon - line[i - 1].lon);
            return line[i - 1].lat + t * (line[i].lat - line[i - 1].lat);
        }
    }
    return line.back().lat;
}

// Splits the map along the middle of the water, so a point in the river goes to the nearer shore.
// It reads the typed lines, not the fitted ones used for drawing.
Region region_of(LonLat p) {
    const auto& in = island_north_shore();
    if (p.lon > in.front().lon && p.lon < in.back().lon) {
        const double top = bank_lat(in, p.lon);
        const double bottom = bank_lat(island_south_shore(), p.lon);
        const double north = bank_lat(north_bank(), p.lon);
        const double south = bank_lat(south_bank(), p.lon);
        if (p.lat <= top && p.lat >= bottom) return Region::island;
        // At longitude -1.5600 the north arm lies between 47.2077 and 47.2099, so the limit is
        // about 47.2088: 47.2090 is north and 47.2085 still island. A point exactly on the limit
        // counts as island.
        if (p.lat > top) return p.lat > 0.5 * (top + north) ? Region::north : Region::island;
        return p.lat < 0.5 * (bottom + south) ? Region::south : Region::island;
    }
    // West or east of the island one middle line is enough, and a point exactly on it counts as
    // south.
    const double north = bank_lat(north_bank(), p.lon);
    const double south = bank_lat(south_bank(), p.lon);
    return p.lat > 0.5 * (north + south) ? Region::north : Region::south;
}

const std::vector<LonLat>& north_bank() {
    static const std::vector<LonLat> pts = {
        {-1.6150, 47.1918}, {-1.6000, 47.1950}, {-1.5940, 47.1962}, {-1.5860, 47.1975},
        {-1.5811, 47.1988}, {-1.5776, 47.2005}, {-1.5750, 47.2035}, {-1.5725, 47.2060},
        {-1.5700, 47.2077}, {-1.5665, 47.2089}, {-1.5640, 47.2096}, {-1.5620, 47.2099},
        {-1.5590, 47.2099}, {-1.5565, 47.2093}, {-1.5545, 47.2088}, {-1.5520, 47.2087},
        {-1.5490, 47.2089}, {-1.5450, 47.2098}, {-1.5400, 47.2110}, {-1.5350, 47.2122},
        {-1.5300, 47.2131}, {-1.5250, 47.2138}, {-1.5200, 47.2142}, {-1.5100, 47.2146},
        {-1.4950, 47.2140},
    };
    return pts;
}

const std::vector<LonLat>& island_north_shore() {
    static const std::vector<LonLat> pts = {
        {-1.5772, 47.1986}, {-1.5750, 47.1998}, {-1.5730, 47.2015}, {-1.5712, 47.2038},
        {-1.5700, 47.2055}, {-1.5680, 47.2063}, {-1.5650, 47.2071}, {-1.5620, 47.2076},
        {-1.5590, 47.2078}, {-1.5560, 47.2074}, {-1.5530, 47.2070}, {-1.5500, 47.2069},
        {-1.5470, 47.2072}, {-1.5430, 47.2080}, {-1.5390, 47.2090}, {-1.5350, 47.2101},
        {-1.5300, 47.2110}, {-1.5250, 47.2117}, {-1.5200, 47.2121}, {-1.5150, 47.2119},
        {-1.5120, 47.2108},
    };
    return pts;
}

// First and last points repeat those of island_north_shore; change them in both lists or the
// Loire's polygons no longer close at the tips.
const std::vector<LonLat>& island_south_shore() {
    static const std::vector<LonLat> pts = {
        {-1.5772, 47.1986}, {-1.5740, 47.1979}, {-1.5700, 47.1977}, {-1.5650, 47.1981},
        {-1.5600, 47.1987}, {-1.5550, 47.1993}, {-1.5500, 47.1998}, {-1.5437, 47.2004},
        {-1.5400, 47.2007}, {-1.5350, 47.2014}, {-1.5300, 47.2027}, {-1.5250, 47.2046},
        {-1.5200, 47.2068}, {-1.5160, 47.2088}, {-1.5120, 47.2108},
    };
    return pts;
}

const std::vector<LonLat>& south_bank() {
    static const std::vector<LonLat> pts = {
        {-1.6150, 47.1858}, {-1.6000, 47.1895}, {-1.5900, 47.1915}, {-1.5830, 47.1930},
        {-1.5760, 47.1942}, {-1.5700, 47.1950}, {-1.5650, 47.1957}, {-1.5600, 47.1963},
        {-1.5550, 47.1969}, {-1.5500, 47.1974}, {-1.5437, 47.1980}, {-1.5400, 47.1983},
        {-1.5350, 47.1990}, {-1.5300, 47.2002}, {-1.5250, 47.2020}, {-1.5200, 47.2043},
        {-1.5150, 47.2063}, {-1.5100, 47.2080}, {-1.4950, 47.2094},
    };
    return pts;
}

// The order must match the fields of Banks. The four lists have the same type, so a swap would
// still compile.
Banks hand_banks() { return {north_bank(), island_north_shore(), island_south_shore(), south_bank()}; }

// Even-odd test of a longitude/latitude point against a ring.
static bool lonlat_inside(const std::vector<LonLat>& ring, LonLat p) {
    // Works for rings turning either way; an empty ring gives false, as the loop never runs.
    bool in = false;
    for (std::size_t i = 0, j = ring.size() - 1; i < ring.size(); j = i++) {
        // One side strict and the other not, so a ray through a corner is counted once. Level
        // edges fail this test, which also keeps the division below from dividing by zero.
        if ((ring[i].lat > p.lat) != (ring[j].lat > p.lat) &&
            p.lon < (ring[j].lon - ring[i].lon) * (p.lat - ring[i].lat) / (ring[j].lat - ring[i].lat) + ring[i].lon) {
            in = !in;
        }
    }
    return in;
}

std::vector<WaterBodyDef> water_bodies(const ShoreFit& fit) {
    const auto ribbon = [&](const std::vector<LonLat>& centre, double half) { return fit.ribbon(centre, half); };
    std::vector<WaterBodyDef> out;
    // The island is simply the land left between the two polygons, so the Loire needs no hole.
    out.push_back({"relation/1170891", "La Loire", "river", 3.0, 8.0, false, false, loire_polygons(fit.banks()), {}});
    // The Sèvre comes down from Vertou, passes under the Pont de Pont-Rousseau and meets the
    // Loire west of Pirmil.
    out.push_back({"relation/1170892", "La Sèvre Nantaise", "river", 3.0, 3.5, false, false,
                   {ribbon({{-1.5200, 47.1790}, {-1.5280, 47.1840}, {-1.5340, 47.1880},
                            {-1.5384, 47.1922}, {-1.5425, 47.1938}, {-1.5440, 47.1948},
                            {-1.5455, 47.1955}, {-1.5480, 47.1963}, {-1.5505, 47.1975},
                            {-1.5522, 47.1988}}, 30.0)}, {}});
    // The Erdre along the Quai de Versailles, past the Île de Versailles, down to the Quai
    // Ceineray where it goes under the city.
    out.push_back({"relation/1170893", "L'Erdre", "river", 4.6, 2.5, false, false,
                   {ribbon({{-1.5470, 47.2420}, {-1.5500, 47.2360}, {-1.5525, 47.2320},
                            {-1.5545, 47.2290}, {-1.55508, 47.2280}, {-1.5546, 47.2270},
                            {-1.5560, 47.2262}, {-1.5566, 47.2240}, {-1.5563, 47.2226}}, 35.0)}, {}});
    // The Île de Versailles, a garden island of the Erdre above the Saint-Mihiel bridge: a hole
    // in the river's outline, kept only where the narrowed river still holds it whole.
    {
        // Must directly follow the Erdre's push_back, as it takes the last entry. The next
        // push_back may move the vector's storage, so the reference must not be used after this
        // block.
        WaterBodyDef& erdre = out.back();
        // Centred halfway between the centre line points -1.5546, 47.2270 and -1.5560, 47.2262,
        // and turned to that stretch's bearing of about 230 degrees. If those points move, the
        // island has to follow.
        const std::vector<LonLat> island = rect_around({-1.5553, 47.2266}, 34.0, 10.0, 230.0);
        // One list of holes per polygon, matched by index, empty where the island does not fit.
        erdre.holes.assign(erdre.polygons.size(), {});
        for (std::size_t i = 0; i < erdre.polygons.size(); ++i) {
            const std::vector<LonLat>& outer = erdre.polygons[i];
            const bool inside = std::all_of(island.begin(), island.end(), [&](LonLat p) { return lonlat_inside(outer, p); });
            if (inside) erdre.holes[i].push_back(island);
        }
    }
    out.push_back({"way/1170894", "Canal Saint-Félix", "canal", 4.6, 2.2, false, false,
                   {ribbon({{-1.5448, 47.2170}, {-1.5440, 47.2150}, {-1.5432, 47.2130},
                            {-1.5425, 47.2105}}, 15.0)}, {}});
    out.push_back({"way/1170895", "Douves du château", "moat", 6.0, 1.6, false, false, {ribbon(moat_arc(), 9.5)}, {}});
    out.push_back({"way/383110658", "Miroir d'eau", "basin", 9.02, 0.02, true, true,
                   {rect_around({-1.5497, 47.2146}, 60.0, 30.0, 90.0)}, {}});
    return out;
}

// Ends are typed on land beyond the shores, and many are also street ends in nantes_places.cpp.
// They have no fixed direction: Pont Rousseau starts at its southern end.
std::vector<BridgeDef> bridges() {
    // The last two numbers go together: 0.15 stands with 0.0, and values from 1.0 up with 30 to
    // 45.
    return {
        {"way/900000101", "Pont Anne-de-Bretagne", "Q3396452", "road", {-1.5621, 47.2101}, {-1.5617, 47.2074}, 32.0, 10.2, 1.0, 30.0},
        {"way/900000102", "Passerelle Victor-Schœlcher", "", "foot", {-1.5584, 47.2101}, {-1.5582, 47.2075}, 6.0, 9.2, 0.15, 0.0},
        {"way/900000103", "Pont Haudaudine", "Q3396561", "road", {-1.5551, 47.2092}, {-1.5547, 47.2068}, 22.0, 10.0, 1.0, 30.0},
        {"way/900000104", "Pont Aristide-Briand", "", "road", {-1.5521, 47.2090}, {-1.5519, 47.2067}, 18.0, 9.8, 0.15, 0.0},
        {"way/900000105", "Pont Général-Audibert", "", "road", {-1.5490, 47.2092}, {-1.5487, 47.2068}, 24.0, 9.8, 0.15, 0.0},
        {"way/900000106", "Pont Résal", "", "rail", {-1.5460, 47.2100}, {-1.5456, 47.2071}, 10.0, 10.5, 1.2, 40.0},
        {"way/900000107", "Pont Léopold-Sédar-Senghor", "", "road", {-1.5420, 47.2108}, {-1.5415, 47.2081}, 20.0, 10.0, 0.15, 0.0},
        {"way/900000108", "Pont Éric-Tabarly", "", "road", {-1.5357, 47.2124}, {-1.5353, 47.2097}, 22.0, 10.0, 0.15, 0.0},
        {"way/900000109", "Pont Willy-Brandt", "", "road", {-1.5252, 47.2141}, {-1.5248, 47.2114}, 18.0, 9.6, 0.15, 0.0},
        {"way/900000110", "Pont des Trois-Continents", "", "road", {-1.5661, 47.1984}, {-1.5664, 47.1953}, 26.0, 10.6, 1.3, 45.0},
        {"way/499631842", "Pont ferroviaire de Pirmil", "", "rail", {-1.5462, 47.2005}, {-1.5465, 47.1974}, 10.0, 11.5, 1.2, 40.0},
        {"way/900000112", "Pont de Pirmil", "", "road", {-1.5437, 47.2007}, {-1.5436, 47.1977}, 26.0, 10.9, 1.2, 45.0},
        {"way/900000113", "Pont Rousseau", "", "road", {-1.54478, 47.19478}, {-1.54402, 47.19552}, 16.0, 8.8, 0.15, 0.0},
        {"way/900000114", "Pont Saint-Mihiel", "", "road", {-1.5577, 47.2234}, {-1.5553, 47.2236}, 24.0, 9.0, 0.15, 0.0},
        {"way/900000115", "Pont de la Motte-Rouge", "", "road", {-1.5545, 47.2309}, {-1.5517, 47.2313}, 16.0, 9.4, 0.15, 0.0},
    };
}

// Each course must stay under what it passes: the Moutonnerie line meets the station tracks near
// latitude 47.2166, between its second and third points.
std::vector<UnderpassDef> underpasses() {
    return {
        // Known to the map as way 112564826 of Quai André-Morice.
        {112564826, "Passage Aimé-Delrue", "secondary",
         {{-1.5514, 47.2102}, {-1.5502, 47.2103}, {-1.5496, 47.2104}, {-1.5484, 47.2105}, {-1.5470, 47.2106}},
         1, 3, 3.6, 9.0},
        {900100002, "Passage de la Moutonnerie", "tertiary",
         {{-1.5333, 47.2140}, {-1.5332, 47.2160}, {-1.5331, 47.2168}, {-1.5330, 47.2176}, {-1.5329, 47.2196}},
         1, 3, 5.5, 7.0},
    };
}

// Limits are tested from west to east and the first match wins, so they must stay in rising order.
// For bank 0, -1.5600 gives Quai Moncousu; a longitude equal to a limit takes the name to its
// east.
std::string quay_name(int bank, double lon) {
    switch (bank) {
        case 0:
            if (lon < -1.5790) return "Quai Marquis-d'Aiguillon";
            if (lon < -1.5615) return "Quai de la Fosse";
            if (lon < -1.5530) return "Quai Moncousu";
            if (lon < -1.5440) return "Quai Magellan";
            if (lon < -1.5300) return "Quai Ferdinand-Favre";
            return "Quai de Malakoff";
        case 1:
            if (lon < -1.5700) return "Quai des Antilles";
            if (lon < -1.5560) return "Quai François-Mitterrand";
            if (lon < -1.5400) return "Quai André-Rhuys";
            return "Quai Hoche";
        case 2:
            if (lon < -1.5650) return "Quai des Antilles";
            if (lon < -1.5450) return "Quai Wilson";
            return "Quai Henri-Barbusse";
        // Catches any number other than 0, 1 and 2, so an unknown bank still gets a name.
        default:
            if (lon < -1.5700) return "Quai Marcel-Boissard";
            if (lon < -1.5450) return "Quai Léon-Sécher";
            return "Quai de la Verdure";
    }
}

}  // namespace citygen
