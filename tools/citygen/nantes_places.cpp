// Named streets, squares and parks, landmark buildings, named pitches and the districts of
// the demo city. Longitudes and latitudes in degrees, sizes in metres.

#include <cmath>
#include <numbers>

#include "tools/citygen/nantes_map.h"

namespace citygen {

namespace {

// Supplies the city generator with its typed-in geography, together with the two helpers that turn
// a centre and sizes in metres into rings of longitudes and latitudes. Areas and landmarks pass
// through those helpers, boxes among the landmarks by way of a small builder, while streets,
// pitches, districts and clear points go out as typed. The functions can be called in any order,
// as the one thing kept between calls is the constant list of spare street names. Rows are
// positional, so each value must stand where its struct expects it. Some coordinates are repeated
// in nantes_water.cpp and have to move together with it.
constexpr double DEG = std::numbers::pi / 180.0;
// Metres in one degree of latitude. A degree of longitude is shorter by the cosine of the
// latitude, so each east offset is divided by this times that cosine: near 47.2 degrees about
// 0.679, or some 75,600 m. The moat in nantes_water.cpp writes the same 111320.0 out by hand;
// change both together, or the moat and the château ring end up on different scales.
constexpr double M_PER_DEG = 111320.0;

using RK = RoadKind;
using BK = BuildingKind;

// Builds a landmark with a rectangular footprint. len runs along the bearing and wid across it, so
// a part that is wider than it is deep has wid as the larger number, as in the 22 by 40 block of
// the cathedral. Leaving out the last two arguments gives a flat roof of height 0. Fields with no
// argument here, such as hole, min_height and under_model, keep their defaults until the caller
// sets them on the result.
LandmarkDef block(std::string name, BK kind, LonLat c, double len, double wid, double bearing,
                  int levels, double height, RoofShape roof = RoofShape::flat, double roof_h = 0.0) {
    LandmarkDef d;
    d.name = std::move(name);
    d.kind = kind;
    d.levels = levels;
    d.height = height;
    d.roof = roof;
    d.roof_height = roof_h;
    // The only computed field: c, len and wid pass through rect_around, so a wrong order of the
    // two sizes turns the footprint by a quarter.
    d.ring = rect_around(c, len, wid, bearing);
    return d;
}

}  // namespace

// Returns the four corners of a rectangle centred on c, its length along the bearing, which is
// counted in degrees clockwise from north. For Place du Commerce, 90 by 44 m at 80 degrees, the
// first corner lies 48.1 m west and 13.9 m north of the centre, which becomes -0.00064 degrees of
// longitude and +0.00012 of latitude. The ring is open: the first corner is not repeated at the
// end.
std::vector<LonLat> rect_around(LonLat c, double length, double width, double bearing) {
    // Taken once at the centre and used for all corners, which treats the ground as flat. That
    // holds for shapes of city size, where the latitude hardly changes from corner to corner; at a
    // pole k would reach zero and the division for the longitude would break down.
    const double k = std::cos(c.lat * DEG);
    const double ue = std::sin(bearing * DEG);  // along, east and north parts
    const double un = std::cos(bearing * DEG);
    // Turning (east, north) clockwise by 90 degrees gives (north, -east). With bearing 0 the
    // length points north and the width east; with bearing 90 the length points east and the width
    // south.
    const double ve = un;                       // across, turned 90 degrees clockwise
    const double vn = -ue;
    std::vector<LonLat> out;
    // Half-size factors along and across, read in pairs. They walk round the rectangle clockwise,
    // with bearing 0 as south-west, north-west, north-east, south-east. Changing one array without
    // the other can make the outline cross itself.
    const double sa[4] = {-0.5, 0.5, 0.5, -0.5};
    const double sb[4] = {-0.5, -0.5, 0.5, 0.5};
    for (int i = 0; i < 4; ++i) {
        const double e = (ue * sa[i] * length + ve * sb[i] * width);
        const double n = (un * sa[i] * length + vn * sb[i] * width);
        out.push_back({c.lon + e / (M_PER_DEG * k), c.lat + n / M_PER_DEG});
    }
    return out;
}

// Approximates a circle by a regular polygon whose corners lie on the radius, so the middle of
// each edge falls a little inside it. With radius 93 and 14 sides the edges come as near as 90.7 m
// to the centre. The ring is left open like that of rect_around, and a count of zero or less gives
// an empty ring.
std::vector<LonLat> circle_around(LonLat c, double radius, int sides) {
    const double k = std::cos(c.lat * DEG);
    std::vector<LonLat> out;
    for (int i = 0; i < sides; ++i) {
        // The angle is a bearing: point 0 is due north and the rest follow clockwise, since sine
        // goes to the east part and cosine to the north part. The product starts with 2.0, so i /
        // sides is never cut to an integer.
        const double a = 2.0 * std::numbers::pi * i / sides;
        out.push_back({c.lon + std::sin(a) * radius / (M_PER_DEG * k), c.lat + std::cos(a) * radius / M_PER_DEG});
    }
    return out;
}

// Centre lines of the streets that have a fixed course. Several ends are typed to be equal to the
// end of another line, and that equality is all that joins them here: Cours Franklin-Roosevelt
// stops at -1.5575, 47.2120, exactly where Cours Olivier-de-Clisson starts. When such a point
// moves, move it in both rows.
std::vector<StreetDef> named_streets() {
    // Some ends also match bridge ends in nantes_water.cpp. Boulevard Léon-Bureau starts at
    // -1.5617, 47.2074, the island end of Pont Anne-de-Bretagne; Boulevard de l'Estuaire and Route
    // de Pornic start at the two ends of Pont des Trois-Continents. Shifting a bridge without its
    // streets opens a gap. The pedestrian rows have 0 in all three integer columns, so code that
    // divides by one of these must expect zero.
    return {
        {"Cours des 50-Otages", RK::primary, 22.0, 4, 0, 50, true, {{-1.5575, 47.2124}, {-1.5573, 47.2150}, {-1.5570, 47.2175}, {-1.5566, 47.2200}, {-1.5566, 47.2230}}},
        {"Rue de Strasbourg", RK::secondary, 12.0, 2, 1, 30, false, {{-1.5528, 47.2138}, {-1.5522, 47.2165}, {-1.5515, 47.2190}, {-1.5510, 47.2215}}},
        {"Cours Franklin-Roosevelt", RK::primary, 20.0, 4, 0, 50, true, {{-1.5650, 47.2105}, {-1.5620, 47.2110}, {-1.5590, 47.2115}, {-1.5575, 47.2120}}},
        {"Cours Olivier-de-Clisson", RK::secondary, 16.0, 2, 0, 30, true, {{-1.5575, 47.2120}, {-1.5540, 47.2123}, {-1.5510, 47.2128}, {-1.5480, 47.2136}, {-1.5452, 47.2146}}},
        {"Allée Flesselles", RK::pedestrian, 10.0, 0, 0, 0, false, {{-1.5562, 47.2127}, {-1.5548, 47.2129}, {-1.5536, 47.2131}, {-1.5514, 47.2136}}},
        {"Rue Crébillon", RK::pedestrian, 10.0, 0, 0, 0, false, {{-1.5620, 47.2134}, {-1.5600, 47.2139}, {-1.5585, 47.2143}}},
        {"Rue du Calvaire", RK::tertiary, 10.0, 2, 0, 30, false, {{-1.5615, 47.2152}, {-1.5598, 47.2157}, {-1.5578, 47.2162}}},
        {"Rue de la Marne", RK::pedestrian, 9.0, 0, 0, 0, false, {{-1.5537, 47.2150}, {-1.5527, 47.2162}, {-1.5520, 47.2172}}},
        {"Rue de la Barillerie", RK::pedestrian, 8.0, 0, 0, 0, false, {{-1.5560, 47.2146}, {-1.5545, 47.2148}, {-1.5533, 47.2150}}},
        {"Rue de Verdun", RK::tertiary, 10.0, 2, 1, 30, false, {{-1.5552, 47.2160}, {-1.5535, 47.2172}, {-1.5526, 47.2180}}},
        {"Boulevard Gabriel-Guist'hau", RK::secondary, 18.0, 2, 0, 50, true, {{-1.5645, 47.2145}, {-1.5660, 47.2180}, {-1.5652, 47.2215}}},
        {"Rue Paul-Bellamy", RK::secondary, 11.0, 2, 1, 50, false, {{-1.5598, 47.2185}, {-1.5625, 47.2255}, {-1.5650, 47.2330}, {-1.5665, 47.2400}}},
        {"Rue de Rennes", RK::secondary, 12.0, 2, 0, 50, false, {{-1.5585, 47.2232}, {-1.5598, 47.2300}, {-1.5608, 47.2400}}},
        {"Rue de Gigant", RK::tertiary, 10.0, 2, 0, 50, false, {{-1.5660, 47.2128}, {-1.5750, 47.2118}, {-1.5830, 47.2103}}},
        {"Boulevard de la Liberté", RK::secondary, 14.0, 2, 0, 50, true, {{-1.5830, 47.2103}, {-1.5950, 47.2083}, {-1.6020, 47.2072}, {-1.6150, 47.2060}}},
        {"Boulevard Saint-Aignan", RK::secondary, 13.0, 2, 0, 50, true, {{-1.5750, 47.2118}, {-1.5790, 47.2180}, {-1.5830, 47.2260}, {-1.5850, 47.2350}}},
        {"Cours John-Kennedy", RK::secondary, 16.0, 2, 0, 50, true, {{-1.5478, 47.2128}, {-1.5476, 47.2150}, {-1.5474, 47.2172}}},
        {"Rue de Richebourg", RK::tertiary, 10.0, 2, 0, 50, false, {{-1.5474, 47.2150}, {-1.5410, 47.2150}, {-1.5340, 47.2142}}},
        {"Boulevard de Stalingrad", RK::secondary, 16.0, 2, 0, 50, true, {{-1.5400, 47.2182}, {-1.5300, 47.2186}, {-1.5240, 47.2205}, {-1.5100, 47.2220}, {-1.4950, 47.2230}}},
        {"Boulevard Amiral-Courbet", RK::secondary, 16.0, 2, 0, 50, true, {{-1.5360, 47.2190}, {-1.5335, 47.2260}, {-1.5310, 47.2330}, {-1.5300, 47.2400}}},
        {"Rue du Général-Buat", RK::tertiary, 10.0, 2, 0, 50, false, {{-1.5470, 47.2238}, {-1.5400, 47.2280}, {-1.5330, 47.2318}}},
        {"Rue Saint-Clément", RK::tertiary, 10.0, 2, 0, 30, false, {{-1.5488, 47.2200}, {-1.5460, 47.2225}, {-1.5445, 47.2260}}},
        {"Boulevard Léon-Bureau", RK::primary, 20.0, 4, 0, 50, true, {{-1.5617, 47.2074}, {-1.5612, 47.2040}, {-1.5605, 47.2010}, {-1.5600, 47.1995}}},
        {"Boulevard Vincent-Gâche", RK::secondary, 18.0, 2, 0, 50, true, {{-1.5487, 47.2068}, {-1.5470, 47.2045}, {-1.5452, 47.2022}, {-1.5437, 47.2007}}},
        {"Rue Haudaudine", RK::tertiary, 12.0, 2, 0, 50, false, {{-1.5547, 47.2068}, {-1.5545, 47.2040}, {-1.5540, 47.2005}}},
        {"Boulevard de la Prairie-au-Duc", RK::secondary, 16.0, 2, 0, 50, true, {{-1.5725, 47.2026}, {-1.5650, 47.2034}, {-1.5600, 47.2038}, {-1.5520, 47.2042}}},
        {"Boulevard des Martyrs-Nantais", RK::secondary, 16.0, 2, 0, 50, true, {{-1.5520, 47.2042}, {-1.5450, 47.2045}, {-1.5400, 47.2048}, {-1.5300, 47.2062}, {-1.5200, 47.2088}, {-1.5150, 47.2102}}},
        {"Boulevard Babin-Chevaye", RK::tertiary, 12.0, 2, 0, 50, true, {{-1.5660, 47.2003}, {-1.5560, 47.2011}, {-1.5460, 47.2018}}},
        {"Boulevard de l'Estuaire", RK::secondary, 18.0, 2, 0, 50, false, {{-1.5661, 47.1984}, {-1.5658, 47.2003}, {-1.5654, 47.2033}}},
        {"Boulevard Gustave-Roch", RK::tertiary, 12.0, 2, 0, 50, false, {{-1.5437, 47.2007}, {-1.5400, 47.2017}, {-1.5330, 47.2030}}},
        {"Route de Pornic", RK::secondary, 14.0, 2, 0, 50, false, {{-1.5664, 47.1953}, {-1.5700, 47.1900}, {-1.5800, 47.1840}, {-1.5928, 47.1778}, {-1.6150, 47.1690}}},
        {"Rue Jean-Jaurès", RK::tertiary, 11.0, 2, 0, 50, false, {{-1.5800, 47.1880}, {-1.5650, 47.1900}, {-1.5480, 47.1895}, {-1.5420, 47.1915}}},
        {"Rue Félix-Faure", RK::tertiary, 11.0, 2, 0, 50, false, {{-1.5420, 47.1915}, {-1.5392, 47.1929}, {-1.5376, 47.1931}, {-1.5300, 47.1940}, {-1.5200, 47.1950}}},
        {"Rue de Saint-Nazaire", RK::tertiary, 10.0, 2, 0, 50, false, {{-1.5940, 47.1985}, {-1.5960, 47.2030}, {-1.6002, 47.2069}}},
    };
}

// Kept as a list of its own beside named_streets, with the same row layout. The points run from
// north to south, from latitude 47.1900 to 47.1653, which is about 2.8 km of road.
std::vector<StreetDef> bus_streets() {
    // The road south from Pont-Rousseau the C4 runs along to Les Sorinières, on the middle of its
    // stop points in both directions (TAN's stops; the road network ends at Avenue Jean Jaurès).
    // Its name along this stretch is not in the data: it is left unnamed.
    return {
        {"", RK::secondary, 14.0, 2, 0, 50, true,
         {{-1.5475682, 47.1900428}, {-1.546882, 47.187445}, {-1.546166, 47.184857}, {-1.545443, 47.182179},
          {-1.544303, 47.178300}, {-1.543811, 47.176065}, {-1.543215, 47.171492}, {-1.542954, 47.168798},
          {-1.542499, 47.165256}}},
    };
}

// Ground areas as rings, each followed by a number that is above zero for the park and garden rows
// and 0.0 for the pedestrian, parking and railway rows. A new row should keep to that pairing.
std::vector<AreaDef> areas() {
    using AK = AreaKind;
    // Rings turn both ways: those from the two helpers go clockwise, while the typed one of the
    // Jardin des Plantes goes counter-clockwise, so the turn says nothing about which side is
    // inside. The railway strips of Pont-Résal, Mangin and Rezé stop within about 25 m of the rail
    // bridges listed in nantes_water.cpp, leaving the river crossings to these. Voies de la gare
    // is one straight rectangle 3600 m long, reaching from about -1.5453 to -1.4977.
    return {
        {"Place du Commerce", AK::pedestrian, rect_around({-1.5578, 47.2132}, 90.0, 44.0, 80.0), 0.0},
        {"Place Royale", AK::pedestrian, rect_around({-1.5582, 47.2144}, 62.0, 56.0, 10.0), 0.0},
        {"Place Graslin", AK::pedestrian, rect_around({-1.5620, 47.2128}, 70.0, 32.0, 75.0), 0.0},
        {"Place du Bouffay", AK::pedestrian, rect_around({-1.5531, 47.2144}, 46.0, 40.0, 10.0), 0.0},
        {"Place Saint-Pierre", AK::pedestrian, rect_around({-1.5523, 47.2180}, 52.0, 40.0, 65.0), 0.0},
        {"Place Maréchal-Foch", AK::pedestrian, rect_around({-1.5486, 47.2187}, 75.0, 52.0, 10.0), 0.0},
        {"Place Alexis-Ricordeau", AK::pedestrian, rect_around({-1.5532, 47.2117}, 110.0, 40.0, 80.0), 0.0},
        {"Place de la Petite-Hollande", AK::parking, rect_around({-1.5600, 47.2106}, 210.0, 42.0, 80.0), 0.0},
        {"Place de la République", AK::pedestrian, rect_around({-1.5540, 47.2054}, 80.0, 55.0, 62.0), 0.0},
        {"Place du Sanitat", AK::pedestrian, rect_around({-1.5686, 47.2101}, 45.0, 35.0, 30.0), 0.0},
        {"Place Saint-Similien", AK::pedestrian, rect_around({-1.5590, 47.2199}, 45.0, 35.0, 20.0), 0.0},
        {"Place des Enfants-Nantais", AK::pedestrian, rect_around({-1.5430, 47.2287}, 55.0, 40.0, 20.0), 0.0},
        {"Place de Bretagne", AK::pedestrian, rect_around({-1.5585, 47.2174}, 50.0, 40.0, 10.0), 0.0},
        {"Parvis de la gare", AK::pedestrian, rect_around({-1.5420, 47.2172}, 150.0, 16.0, 85.0), 0.0},
        {"Place Pirmil", AK::pedestrian, rect_around({-1.5440, 47.1966}, 50.0, 35.0, 10.0), 0.0},
        {"Dalle Aimé-Delrue", AK::pedestrian, rect_around({-1.5490, 47.2104}, 60.0, 50.0, 80.0), 0.0},
        {"Jardin des Plantes", AK::park, {{-1.5452, 47.2188}, {-1.5405, 47.2190}, {-1.5400, 47.2216}, {-1.5448, 47.2218}}, 14.0},
        {"Cours Saint-Pierre", AK::park, rect_around({-1.5484, 47.2175}, 120.0, 34.0, 5.0), 9.0},
        {"Cours Saint-André", AK::park, rect_around({-1.5480, 47.2212}, 150.0, 34.0, 5.0), 9.0},
        {"Cours Cambronne", AK::park, rect_around({-1.5648, 47.2118}, 180.0, 40.0, 72.0), 10.0},
        {"Jardin des douves", AK::garden, rect_around({-1.54985, 47.2152}, 180.0, 22.0, 90.0), 12.0},
        {"Parc des Chantiers", AK::park, {{-1.5740, 47.1992}, {-1.5695, 47.1990}, {-1.5670, 47.2030}, {-1.5705, 47.2045}, {-1.5725, 47.2020}}, 16.0},
        {"Jardin extraordinaire", AK::park, circle_around({-1.5811, 47.2002}, 70.0, 12), 11.0},
        {"Square Maurice-Schwob", AK::park, circle_around({-1.5790, 47.2030}, 45.0, 10), 12.0},
        {"Parc de Procé", AK::park, {{-1.5930, 47.2200}, {-1.5840, 47.2195}, {-1.5835, 47.2260}, {-1.5925, 47.2262}}, 15.0},
        {"Île de Versailles", AK::garden, rect_around({-1.5546, 47.2282}, 90.0, 40.0, 25.0), 10.0},
        {"Square Élisa-Mercœur", AK::park, circle_around({-1.5600, 47.2228}, 40.0, 10), 12.0},
        {"Parc de la Crapaudine", AK::park, rect_around({-1.5300, 47.1930}, 160.0, 110.0, 10.0), 15.0},
        {"Voies de la gare", AK::railway, rect_around({-1.5215, 47.2169}, 3600.0, 30.0, 88.0), 0.0},
        {"Voie ferrée de Pont-Résal", AK::railway, {{-1.5461, 47.2160}, {-1.5456, 47.2160}, {-1.5457, 47.2102}, {-1.5462, 47.2102}}, 0.0},
        {"Viaduc de Mangin", AK::railway, {{-1.5458, 47.2069}, {-1.5453, 47.2069}, {-1.5460, 47.2006}, {-1.5465, 47.2006}}, 0.0},
        {"Voie ferrée de Rezé", AK::railway, {{-1.5466, 47.1972}, {-1.5461, 47.1972}, {-1.5478, 47.1880}, {-1.5484, 47.1880}}, 0.0},
    };
}

// Landmark buildings as simple volumes. A building of uneven height is split into several entries
// under one name: the cathedral has three, its 63 m front and two parts of 37 m, and Saint-Nicolas
// has a 30 m body and an 85 m tower. A name is therefore no unique key, and a change of name has
// to reach each part.
std::vector<LandmarkDef> landmarks() {
    std::vector<LandmarkDef> out;
    // Filled in by hand because block can only make a rectangle without a hole, and this one is a
    // ring of buildings round a courtyard.
    LandmarkDef chateau;
    chateau.name = "Château des ducs de Bretagne";
    chateau.kind = BK::monument;
    chateau.levels = 4;
    chateau.height = 18.0;
    chateau.roof = RoofShape::hipped;
    chateau.roof_height = 6.0;
    chateau.ring = circle_around({-1.54985, 47.2161}, 93.0, 14);
    // Same centre and same 14 sides as the outer ring, so the corners of both lie on the same
    // bearings and the wall is 14 m thick at each corner, a little less between them. With another
    // number of sides the thickness would vary around the ring. The moat is drawn around this same
    // centre.
    chateau.hole = circle_around({-1.54985, 47.2161}, 79.0, 14);
    out.push_back(chateau);
    out.push_back(block("Cathédrale Saint-Pierre-et-Saint-Paul", BK::church, {-1.5503, 47.2184}, 100.0, 34.0, 65.0, 1, 37.0, RoofShape::gabled, 8.0));
    out.push_back(block("Cathédrale Saint-Pierre-et-Saint-Paul", BK::church, {-1.5515, 47.2180}, 22.0, 40.0, 65.0, 1, 63.0));
    out.push_back(block("Cathédrale Saint-Pierre-et-Saint-Paul", BK::church, {-1.5498, 47.2186}, 30.0, 62.0, 65.0, 1, 37.0, RoofShape::gabled, 8.0));
    out.push_back(block("Tour Bretagne", BK::commercial, {-1.5597, 47.2180}, 32.0, 26.0, 10.0, 32, 144.0));
    out.push_back(block("Bourse du Commerce", BK::retail, {-1.5578, 47.2124}, 42.0, 22.0, 80.0, 4, 20.0));
    out.push_back(block("Passage Pommeraye", BK::retail, {-1.5597, 47.2136}, 70.0, 14.0, 10.0, 3, 16.0, RoofShape::gabled, 3.0));
    out.push_back(block("Théâtre Graslin", BK::civic, {-1.5621, 47.2137}, 40.0, 30.0, 75.0, 4, 22.0));
    out.push_back(block("Basilique Saint-Nicolas", BK::church, {-1.5572, 47.2159}, 62.0, 22.0, 80.0, 1, 30.0, RoofShape::gabled, 8.0));
    out.push_back(block("Basilique Saint-Nicolas", BK::church, {-1.5583, 47.2157}, 12.0, 12.0, 80.0, 1, 85.0));
    out.push_back(block("Église Sainte-Croix", BK::church, {-1.5525, 47.2152}, 45.0, 18.0, 80.0, 1, 22.0, RoofShape::gabled, 6.0));
    out.push_back(block("Hôtel de ville", BK::civic, {-1.5546, 47.2186}, 52.0, 36.0, 80.0, 3, 18.0, RoofShape::mansard, 4.0));
    out.push_back(block("Hôtel-Dieu", BK::civic, {-1.5523, 47.2099}, 84.0, 34.0, 80.0, 11, 40.0));
    // A footbridge, held in a variable because it needs a field that block does not take. The
    // change must come before push_back, which stores a copy; setting it afterwards would leave
    // the stored entry as it was.
    LandmarkDef samu = block("Passerelle du SAMU", BK::civic, {-1.5545, 47.2096}, 22.0, 4.0, 80.0, 1, 9.5);
    // Lifts the underside off the ground: with a height of 9.5 the volume fills 5.8 to 9.5 m, 3.7
    // m in all. The value has to stay below height.
    samu.min_height = 5.8;
    out.push_back(samu);
    out.push_back(block("Médiathèque Jacques-Demy", BK::civic, {-1.5632, 47.2110}, 60.0, 36.0, 80.0, 4, 16.0));
    out.push_back(block("Le Lieu unique", BK::civic, {-1.5457, 47.2149}, 80.0, 30.0, 25.0, 3, 15.0));
    out.push_back(block("Tour LU", BK::civic, {-1.5453, 47.2158}, 12.0, 12.0, 25.0, 1, 38.0, RoofShape::dome, 6.0));
    out.push_back(block("Gare de Nantes", BK::station, {-1.5420, 47.2183}, 150.0, 18.0, 85.0, 2, 14.0));
    out.push_back(block("Gare de Nantes", BK::station, {-1.5415, 47.2160}, 120.0, 18.0, 85.0, 2, 12.0));
    out.push_back(block("Cité des Congrès", BK::civic, {-1.5405, 47.2134}, 120.0, 50.0, 75.0, 4, 20.0));
    out.push_back(block("Notre-Dame-de-Bon-Port", BK::church, {-1.5692, 47.2108}, 34.0, 34.0, 30.0, 1, 30.0, RoofShape::dome, 15.0));
    out.push_back(block("Église Saint-Similien", BK::church, {-1.5597, 47.2207}, 50.0, 20.0, 70.0, 1, 25.0, RoofShape::gabled, 7.0));
    out.push_back(block("Basilique Saint-Donatien", BK::church, {-1.5420, 47.2297}, 70.0, 24.0, 45.0, 1, 24.0, RoofShape::gabled, 7.0));
    out.push_back(block("Église Saint-Clément", BK::church, {-1.5466, 47.2216}, 46.0, 18.0, 80.0, 1, 22.0, RoofShape::gabled, 6.0));
    out.push_back(block("Église Saint-Jacques", BK::church, {-1.5452, 47.1952}, 40.0, 16.0, 80.0, 1, 20.0, RoofShape::gabled, 6.0));
    out.push_back(block("Musée d'arts de Nantes", BK::civic, {-1.5462, 47.2194}, 70.0, 44.0, 0.0, 3, 20.0));
    out.push_back(block("Palais de justice", BK::civic, {-1.5605, 47.2063}, 110.0, 44.0, 80.0, 5, 26.0));
    LandmarkDef nefs = block("Les Nefs", BK::industrial, {-1.5645, 47.2060}, 140.0, 40.0, 75.0, 1, 20.0, RoofShape::gabled, 6.0);
    // Set on this landmark alone. Like min_height above, it has to be set before the entry is
    // copied into the list.
    nefs.under_model = true;
    out.push_back(nefs);
    out.push_back(block("Hangar à Bananes", BK::industrial, {-1.5733, 47.2004}, 100.0, 20.0, 45.0, 1, 8.0, RoofShape::gabled, 2.0));
    out.push_back(block("Halles Alstom", BK::industrial, {-1.5568, 47.2028}, 110.0, 55.0, 80.0, 1, 15.0, RoofShape::gabled, 5.0));
    out.push_back(block("Centre commercial Beaulieu", BK::retail, {-1.5362, 47.2052}, 170.0, 90.0, 75.0, 2, 12.0));
    return out;
}

// Pitches with a fixed place. Each row holds a centre, two sizes in metres and an angle in the
// order that rect_around takes them, but no ring is built here.
std::vector<PitchDef> named_pitches() {
    // The identifiers count up from 900300001 and must stay distinct, so a new pitch takes the
    // next free one. The two clay courts show how spacing works: 0.0005 degrees of longitude is
    // about 38 m here, and with 18 m of width lying east to west at angle 0 some 20 m stay free
    // between them.
    return {
        {900300001, "Skatepark Ricordeau", "skateboard", "concrete", {-1.5536, 47.2121}, 40.0, 22.0, 80.0, PITCH_LIT},
        {900300002, "Skatepark de l'île", "skateboard", "concrete", {-1.5478, 47.2052}, 36.0, 26.0, 30.0, PITCH_BOWL},
        {900300003, "", "basketball", "asphalt", {-1.5548, 47.2113}, 30.0, 17.0, 80.0, 0},
        {900300004, "", "table_tennis", "concrete", {-1.5576, 47.2050}, 10.0, 6.0, 60.0, 0},
        {900300005, "", "tennis", "clay", {-1.5885, 47.2240}, 36.0, 18.0, 0.0, 0},
        {900300006, "", "tennis", "clay", {-1.5880, 47.2240}, 36.0, 18.0, 0.0, 0},
        {900300007, "Stade Léo-Lagrange", "soccer", "grass", {-1.5560, 47.1860}, 105.0, 68.0, 10.0, PITCH_LIT},
        {900300008, "", "multi", "asphalt", {-1.5700, 47.2010}, 40.0, 20.0, 30.0, 0},
        {900300009, "", "boules", "compacted", {-1.5430, 47.2206}, 22.0, 12.0, 0.0, 0},
        {900300010, "", "basketball", "asphalt", {-1.5910, 47.2210}, 30.0, 17.0, 90.0, 0},
    };
}

// Each district is a box in longitude and latitude plus a region, and needs both. The boxes of the
// island reach over those of the two banks: -1.5600, 47.2090 lies inside the boxes of Graslin and
// of Île de Nantes ouest. region_of gives north for that point, which fits Graslin alone.
std::vector<DistrictDef> districts() {
    using R = Region;
    // The bounds are written west, east, south, north. Boxes of the same region may touch but do
    // not overlap, so moving one edge means moving its neighbour's too: -1.5565 is both the east
    // side of Graslin and the west side of Bouffay, and a point exactly on it meets both bounds.
    // Further along the row, numbers that form a range stand as low then high, such as 4, 6 and
    // 6.0, 10.0 for Graslin; keep that order.
    return {
        {"Bas-Chantenay", R::north, -1.6150, -1.5790, 47.1890, 47.2045, 22.0, 110.0, RK::residential, 8.0, 1, 2, 18.0, 36.0, 18.0, 34.0, BK::industrial, BK::generic, 0.25, false},
        {"Chantenay", R::north, -1.6150, -1.5705, 47.2045, 47.2420, 14.0, 78.0, RK::residential, 7.0, 1, 3, 8.0, 13.0, 9.0, 13.0, BK::house, BK::apartments, 0.3, true},
        {"Sainte-Anne", R::north, -1.5790, -1.5705, 47.1890, 47.2045, 38.0, 70.0, RK::residential, 7.0, 2, 4, 7.0, 11.0, 10.0, 14.0, BK::apartments, BK::house, 0.3, true},
        {"Quai de la Fosse", R::north, -1.5705, -1.5640, 47.2040, 47.2160, 28.0, 64.0, RK::residential, 8.0, 3, 5, 8.0, 12.0, 12.0, 16.0, BK::apartments, BK::retail, 0.15, true},
        {"Graslin", R::north, -1.5640, -1.5565, 47.2080, 47.2165, -14.0, 58.0, RK::residential, 8.0, 4, 6, 6.0, 10.0, 12.0, 16.0, BK::apartments, BK::retail, 0.25, true},
        {"Bouffay", R::north, -1.5565, -1.5462, 47.2080, 47.2205, 10.0, 52.0, RK::living_street, 7.0, 3, 6, 8.0, 15.0, 12.0, 17.0, BK::apartments, BK::retail, 0.3, true},
        {"Viarme", R::north, -1.5705, -1.5565, 47.2165, 47.2420, 12.0, 72.0, RK::residential, 8.0, 2, 5, 7.0, 12.0, 10.0, 15.0, BK::apartments, BK::house, 0.3, true},
        {"Saint-Félix", R::north, -1.5565, -1.5462, 47.2205, 47.2420, 2.0, 76.0, RK::residential, 8.0, 2, 5, 7.0, 12.0, 10.0, 15.0, BK::apartments, BK::house, 0.3, true},
        {"Richebourg", R::north, -1.5462, -1.4950, 47.2080, 47.2420, -8.0, 84.0, RK::residential, 8.0, 2, 6, 8.0, 14.0, 10.0, 16.0, BK::apartments, BK::house, 0.3, true},
        {"Île de Nantes ouest", R::island, -1.5800, -1.5530, 47.1950, 47.2130, -28.0, 96.0, RK::residential, 9.0, 4, 8, 14.0, 28.0, 12.0, 18.0, BK::commercial, BK::industrial, 0.15, false},
        {"Île de Nantes est", R::island, -1.5530, -1.5100, 47.1950, 47.2130, -24.0, 104.0, RK::residential, 9.0, 3, 8, 12.0, 26.0, 12.0, 18.0, BK::commercial, BK::apartments, 0.3, false},
        {"Trentemoult", R::south, -1.6150, -1.5640, 47.1600, 47.2000, 8.0, 72.0, RK::residential, 7.0, 1, 3, 6.0, 10.0, 9.0, 13.0, BK::house, BK::apartments, 0.15, true},
        {"Rezé", R::south, -1.5640, -1.4950, 47.1600, 47.2100, 16.0, 80.0, RK::residential, 7.0, 1, 4, 7.0, 12.0, 9.0, 14.0, BK::house, BK::apartments, 0.3, true},
    };
}

// Circles, each a centre and a radius in metres, from 6 to 14. The positions are typed copies, not
// derived from anything in this code, so a landing or viewpoint that moves has to be moved here by
// hand. Circles may overlap: the points near -1.5484, 47.2065 are about 5 m apart with radii of 10
// and 8, which together clear a larger patch than either alone.
std::vector<ClearPoint> clear_points() {
    // Teleport landings and their car points, and the viewpoints on the ground.
    return {
        {{-1.5695983, 47.2051237}, 10.0}, {{-1.5739424, 47.1993459}, 10.0}, {{-1.5494, 47.2157}, 10.0},
        {{-1.542, 47.2173}, 10.0}, {{-1.5484095, 47.2065372}, 10.0}, {{-1.5484661, 47.2065139}, 8.0},
        {{-1.5545345, 47.2095537}, 10.0}, {{-1.5543685, 47.2094906}, 8.0}, {{-1.5544353, 47.2179291}, 10.0},
        {{-1.5543853, 47.2177838}, 8.0}, {{-1.5536204, 47.2131521}, 14.0}, {{-1.558157, 47.214376}, 10.0},
        {{-1.5375917, 47.2050535}, 10.0}, {{-1.57761, 47.201617}, 10.0}, {{-1.581072, 47.199797}, 10.0},
        {{-1.5940758, 47.1977207}, 10.0}, {{-1.5686255, 47.2099568}, 10.0}, {{-1.5589222, 47.2199769}, 10.0},
        {{-1.5429976, 47.2286392}, 10.0}, {{-1.6002107, 47.2069318}, 10.0}, {{-1.5244786, 47.2211512}, 10.0},
        {{-1.5928012, 47.177251}, 10.0}, {{-1.5535, 47.213}, 8.0}, {{-1.5490111, 47.2159748}, 8.0},
        {{-1.5530878, 47.2110108}, 8.0}, {{-1.553893, 47.205403}, 8.0}, {{-1.5545, 47.206}, 8.0},
        {{-1.5495571, 47.2149763}, 8.0}, {{-1.5533688, 47.2122841}, 6.0}, {{-1.536, 47.2059}, 8.0},
        // The other viewpoints on the ground that a plot could cover.
        {{-1.5595403, 47.2176904}, 10.0}, {{-1.5415, 47.2156587}, 10.0}, {{-1.5499814, 47.2177822}, 10.0},
        {{-1.5487390, 47.2184822}, 10.0}, {{-1.5465306, 47.2213224}, 10.0}, {{-1.5680859, 47.2093708}, 10.0},
        {{-1.5671607, 47.2093668}, 10.0}, {{-1.5598047, 47.2138766}, 10.0}, {{-1.5548154, 47.2126813}, 10.0},
        {{-1.5583583, 47.2141315}, 10.0}, {{-1.5607076, 47.2105216}, 10.0}, {{-1.5455362, 47.2194300}, 10.0},
        {{-1.5513694, 47.2167646}, 10.0}, {{-1.5449492, 47.2029862}, 10.0}, {{-1.5479603, 47.2209305}, 10.0},
        {{-1.5491357, 47.2101468}, 10.0}, {{-1.5531944, 47.2119327}, 10.0}, {{-1.5361745, 47.2059931}, 10.0},
        {{-1.5522310, 47.2165723}, 10.0}, {{-1.5489146, 47.2093845}, 10.0}, {{-1.5458, 47.210167}, 10.0},
        {{-1.5532, 47.2115293}, 10.0}, {{-1.5373584, 47.2056336}, 10.0}, {{-1.5527, 47.2161102}, 10.0},
        {{-1.562, 47.211}, 10.0}, {{-1.5528093, 47.2115724}, 10.0}, {{-1.5604133, 47.2067978}, 10.0},
    };
}

// Spare street names with no course attached, unlike the rows of named_streets. It returns a
// reference where the other lists return a fresh vector, so a caller can look up names repeatedly
// without copying them all.
const std::vector<std::string>& street_names() {
    // Built on the first call and kept until the program ends, so references to it stay valid
    // between calls. The list is const, and as it is never empty an index taken modulo its size is
    // well defined.
    static const std::vector<std::string> names = {
        "Rue Kervégan", "Rue de la Fosse", "Rue Santeuil", "Rue du Couëdic", "Rue de Feltre",
        "Rue Jean-Jacques-Rousseau", "Rue Scribe", "Rue Racine", "Rue Voltaire", "Rue Copernic",
        "Rue Mercœur", "Rue de la Juiverie", "Rue de la Bâclerie", "Rue des Carmes", "Rue de la Paix",
        "Rue du Château", "Rue Saint-Léonard", "Rue Beauregard", "Rue du Refuge", "Rue Léon-Blum",
        "Rue Guépin", "Rue de l'Arche-Sèche", "Rue Lafayette", "Rue Boileau", "Rue Franklin",
        "Rue Contrescarpe", "Rue de Briord", "Rue Saint-Pierre", "Rue Mathelin-Rodier", "Rue Prémion",
        "Rue Fénelon", "Rue Harouys", "Rue Mondésir", "Rue Bonne-Louise", "Rue Dobrée",
        "Rue Marceau", "Rue de Bréa", "Rue Lamoricière", "Rue du Drac", "Rue Gresset",
        "Rue Russeil", "Rue Chateaubriand", "Rue Arsène-Leloup", "Rue de Gigant", "Rue Maurice-Sibille",
        "Rue des Hauts-Pavés", "Rue Noire", "Rue de Coulmiers", "Rue Gambetta", "Rue Sully",
        "Rue Richebourg", "Rue Stanislas-Baudry", "Rue de Vertais", "Rue Gaston-Turpin", "Rue Fouré",
        "Rue de la Tour-d'Auvergne", "Rue Lanoue-Bras-de-Fer", "Rue Lucien-Gaudin", "Rue Bias", "Rue Conan-Mériadec",
        "Rue Arthur-III", "Rue Bouchaud", "Rue Chevreul", "Rue de l'Hermitage", "Rue des Réformes",
        "Rue Chaptal", "Rue Joseph-Blanchart", "Rue Émile-Pehant", "Rue Paul-Nadar", "Rue La Noue-Bras-de-Fer",
        "Rue Jean-Fraix", "Rue Alsace-Lorraine", "Rue Victor-Hugo", "Rue Aristide-Briand", "Rue Pierre-Brossolette",
        "Rue des Chevaliers", "Rue du Port-Guichard", "Rue Ernest-Sauvestre", "Rue de la Distillerie", "Rue des Pêcheurs",
    };
    return names;
}

}  // namespace citygen
