// Writes the seed corpora of the fuzz targets, one folder per target under the folder given,
// with the game's own writers (tiles, configuration, compression, profiles, saves) and from
// the files the demo-city generator left in the data folder given (place, zone, tiles).
//
//     fuzz_seeds <seeds folder> <data folder>

#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>

#include "engine/io/atomic_file.h"
#include "engine/io/compression.h"
#include "engine/io/config_file.h"
#include "engine/io/file_system.h"
#include "engine/io/image.h"
#include "engine/io/json_file.h"
#include "engine/map/tile_writer.h"
#include "src/missions/moteur/mission_progress.h"
#include "src/profiles/player_profiles.h"
#include "src/profiles/save_game.h"
#include "src/socle/affiches.h"
#include "tests/fuzz/fuzz_support.h"
#include "tests/support/tile_fixture.h"

namespace fs = std::filesystem;
using engine::io::Json;
using game::Affiches;

namespace {

// The two folders every seed writer works from. main sets them from its arguments before it calls
// any writer; used earlier, both would be empty and the paths built on them relative to the
// current folder.
fs::path seeds;
fs::path data;

// Writes one corpus entry at seeds / target / name. Names need only be unique within a target,
// which is why several targets have a "demo.json". A failed write ends the program with status 1
// and leaves the entries written so far, so reaching the end of main means each seed was written.
// The bytes come with their length, so zero bytes inside them are kept.
void seed(std::string_view target, std::string_view name, std::string_view bytes) {
    if (!engine::io::write_file_atomic(seeds / target / name, bytes, "FuzzSeeds")) std::exit(1);
}

// A file that cannot be read gives an empty string, not a failure, so a partly filled data folder
// still yields a corpus. Callers that need valid JSON in its place test for the empty string and
// substitute their own text.
std::string file_or_empty(const fs::path& path) { return engine::io::read_file(path).value_or(""); }

// One of everything, with texts, negative positions and every kind of value.
engine::map::TileData full_tile() {
    using namespace engine::map;
    // This tile is used as a tile file, as a bare tile body and as binary input for the
    // compression seeds, so a change here alters three seeds.
    TileData t;
    t.x = 32485;
    t.y = 22993;
    t.tile_size = 415.37F;
    TileBuilding b;
    b.id = 100000123;
    b.kind = BuildingKind::commercial;
    b.levels = 6;
    b.roof_shape = RoofShape::mansard;
    b.height = 20.7F;
    b.roof_height = 3.0F;
    b.name = "Château des ducs";
    // The second ring lies inside the first: at x = 4 the slanted side of the outline is at about
    // 20, beyond the inner ring's 14. Neither ring repeats its first point at the end.
    b.rings = {{{-12.34F, 5.0F}, {10.0F, 5.0F}, {10.0F, 25.5F}}, {{0.0F, 10.0F}, {4.0F, 10.0F}, {4.0F, 14.0F}}};
    t.buildings.push_back(b);
    t.areas.push_back({810000001, AreaKind::pedestrian, "Place du Commerce", {{{1.0F, 1.0F}, {50.0F, 1.0F}, {50.0F, 30.0F}}}});
    TileRoad r;
    r.id = 700000001;
    r.kind = RoadKind::primary;
    r.width = 22.0F;
    r.lanes = 4;
    // The negative value exercises the sign of this field, and the two flags below are joined by
    // OR so that more than one bit is set.
    r.oneway = -1;
    r.layer = 1;
    r.flags = ROAD_BRIDGE | ROAD_LIT;
    r.maxspeed = 50;
    r.name = "Pont Anne-de-Bretagne";
    r.surface = "asphalt";
    // The last point has x equal to tile_size, so the road ends exactly on the tile's edge.
    r.points = {{0.0F, 0.0F}, {415.37F, 200.0F}};
    t.roads.push_back(r);
    // The water id is text, unlike the numeric ids of the buildings, areas, roads and pitches.
    t.water.push_back({"relation/1170891", "river", 3.0F, 8.0F, {{0.0F, 300.0F}, {415.0F, 300.0F}, {415.0F, 415.0F}}});
    t.trees.push_back({{5.5F, 6.25F}, 0, 14.0F, 4.2F});
    t.trees.push_back({{3.0F, 400.0F}, 10, 9.0F, 2.5F});
    t.pitches.push_back({900300001, "skateboard", PITCH_LIT | PITCH_BOWL, "Skatepark", "concrete", {{1.0F, 1.0F}, {41.0F, 1.0F}}});
    return t;
}

void tile_seeds() {
    seed("tile_reader", "full.twm", engine::map::encode_tile_file(full_tile()));
    seed("tile_reader", "full.body", engine::map::encode_tile_body(full_tile()));
    // A default TileData, with none of the lists filled, covers the case where there is nothing to
    // read.
    seed("tile_reader", "empty.twm", engine::map::encode_tile_file({}));
    const test_support::TileBlock block{.buildings = 12, .roads = 4};
    seed("tile_reader", "block.twm", engine::map::encode_tile_file(test_support::make_tile(32483, 22992, block)));
    // A few of the generator's tiles (all of them would make a slow corpus).
    int kept = 0;
    // A folder that cannot be listed gives an empty list, and the loop then adds nothing.
    for (const engine::io::DirEntry& e : engine::io::list_dir(data / "tiles3d" / "twm", "FuzzSeeds").value_or(
             std::vector<engine::io::DirEntry>{})) {
        // The counter comes last in the test, so folders and other files are skipped without
        // raising it. With 15 tiles it reads 0 to 11 for the first twelve, which are copied, and
        // the other three are passed over.
        if (e.is_dir || !e.name.ends_with(".twm") || kept++ >= 12) continue;
        seed("tile_reader", e.name, file_or_empty(data / "tiles3d" / "twm" / e.name));
    }
}

void config_seeds() {
    engine::io::ConfigFile cfg;
    cfg.set("graphics", "quality", "moyen");
    cfg.set("graphics", "resolution_floor", 0.77);
    cfg.set("graphics", "performance", false);
    cfg.set("input", "jump", 32);
    // One value nests arrays, an object, a null and both signs of number, so the reader meets its
    // recursive cases from the start.
    cfg.set("input", "zones", Json::parse(R"([1, -2, 2.5, "nord", [true, null], {"z": 1, "a": [0.5]}])"));
    cfg.set("audio", "Musique", -6.5);
    // The quote, backslash, line break and accented letter are what the writer must carry through
    // a text format based on lines and quotes.
    cfg.set("conduite", "texte", "guillemet \" barre \\ ligne\nfin é");
    seed("config_text", "settings.cfg", cfg.to_text());
    // A bare value, with no section or key around it.
    seed("config_text", "value.txt", engine::io::config_value_text(Json::parse(R"({"x": [1.0, 2, "a"], "y": null})")));
    // Written by hand, since it holds what the calls above do not produce: both comment marks, a
    // section with spare forms of number, and keys set to infinities and NaN.
    seed("config_text", "comments.cfg", "; commentaire\n# autre\n[vide]\nclef=inf\nautre=-inf\nn=nan\n");
}

void compression_seeds() {
    std::string text;
    // 31 and 97 share no factor, so the numbers run 0, 31, 62, 93, 27 and so on, and start again
    // at i = 97. The text thus varies from line to line yet repeats, which gives the compressors
    // matches to encode.
    for (int i = 0; i < 200; ++i) text += "tuile " + std::to_string(i * 31 % 97) + "\n";
    seed("compression", "text.gz", engine::io::gzip_compress(text));
    seed("compression", "text.zst", engine::io::zstd_compress(text));
    // Two complete compressed pieces end to end, here and in the gzip seed below. Both formats
    // allow this, and the whole reads as "Nantes"; a reader that stops after the first piece would
    // return only "Nan".
    seed("compression", "two.zst", engine::io::zstd_compress("Nan") + engine::io::zstd_compress("tes"));
    seed("compression", "two.gz", engine::io::gzip_compress("Nan") + engine::io::gzip_compress("tes"));
    seed("compression", "tile.zst", engine::io::zstd_compress(engine::map::encode_tile_body(full_tile()), 12));
}

void profile_seeds(const fs::path& scratch) {
    using game::PlayerProfiles;
    // The store is built in memory by the game's own calls, each changing the same object, and
    // saved only once at the end.
    Json store = PlayerProfiles::empty();
    (void)PlayerProfiles::create(store, "Léa", "enfant");
    (void)PlayerProfiles::create(store, "Max", "adulte");
    (void)PlayerProfiles::set_code(store, "0427");
    // Written to the scratch folder and read back, so that the seed holds the bytes write_data
    // puts on disk and not a separate dump of the store.
    const fs::path path = scratch / "profils.json";
    if (!PlayerProfiles::write_data(store, path)) std::exit(1);
    seed("profiles", "profils.json", file_or_empty(path));
    seed("profiles", "empty.json", engine::io::dump_json(PlayerProfiles::empty()));
}

void save_seeds(const fs::path& scratch) {
    using game::SaveGame;
    fuzz::write_place();
    const Json content = Json::parse(R"({
        "player": {"lon": -1.5536, "lat": 47.2131, "alt": 2.5, "yaw": 0.3},
        "vehicle": {"lon": -1.5537, "lat": 47.2132, "alt": 0.0, "yaw": 1.0, "kind": "citadine"},
        "place": "Nantes",
        "world": {"day": 12, "month": 4, "year": 2016, "hour": 14.5, "time_speed": 1.0, "weather": "rain"},
        "wallet": {"cents": 4200}, "rides": {"courses": 4}, "missions": {"done": ["m1"]}})");
    const fs::path path = scratch / "sauvegarde.json";
    if (!SaveGame::write(content, path)) std::exit(1);
    // Both seeds below start from the file as SaveGame::write left it.
    const std::string main = file_or_empty(path);
    seed("save", "sauvegarde.json", main);
    // The main file damaged, its backup whole.
    seed("save", "backup", std::string("{\"format\"") + '\0' + '\0' + main);
    // The older form is the plain content with a format name and version 1 added, dumped directly
    // without passing through SaveGame::write.
    Json old = content;
    old["format"] = "tarvenol";
    old["version"] = 1;
    seed("save", "version1.json", engine::io::dump_json(old));
}

void place_seeds() {
    const fs::path places = data / "lieux";
    std::optional<Json> place = engine::io::read_json(places / "nantes" / "lieu.json", "FuzzSeeds");
    // The optional must hold a value before it is dereferenced below. Starting from an empty
    // object is enough, because indexing by key creates the missing levels.
    if (!place) place = Json::object();
    // The target names its shared rule file "commun".
    (*place)["regles"]["herite"] = Json::array({"commun"});
    std::string rules = file_or_empty(places / "_regles" / "france.json");
    if (rules.empty()) rules = R"({"transports": {"intervalle_min": {"bus": 12}}})";
    const std::string list = file_or_empty(places / "nantes" / "transports.json");
    // Three parts in a fixed order: place, rules, transport list. Nothing in the bytes labels
    // them, so only their position tells them apart, and a missing list still leaves its
    // separator. The zero is added as a character, since appending the literal "\0" would add
    // nothing.
    seed("lieu", "nantes", engine::io::dump_json(*place) + '\0' + rules + '\0' + list);
    // The first literal is made a std::string because a plain literal plus a character is pointer
    // arithmetic, not joining.
    seed("lieu", "small", std::string(R"({"nom": "Essai", "repere": {"lon": -1.55, "lat": 47.2},)"
                                      R"( "regles": {"herite": ["commun"], "valeurs": {"a": {"b": 1}}}})") +
                              '\0' + R"({"a": {"c": [1, 2]}, "d": 3})" + '\0' + "{}");
}

void zone_seeds() {
    seed("zone", "zone.json", file_or_empty(data / "zone.json"));
    // The rectangles draw a closed figure of eight: full rows at y = 0 and y = 3, joined by
    // columns at x = 0, 2 and 4. That is 16 tiles out of 5 by 4, which leaves two separate holes
    // of two tiles each, at x = 1 and x = 3. The reference sits on the very edge of the longitude
    // range.
    seed("zone", "holes.json", R"({"tiles": {"min_x": 0, "min_y": 0, "max_x": 4, "max_y": 0},
        "extra_tiles": [{"min_x": 0, "min_y": 3, "max_x": 4, "max_y": 3}, {"min_x": 0, "min_y": 1, "max_x": 0, "max_y": 2},
                        {"min_x": 2, "min_y": 1, "max_x": 2, "max_y": 2}, {"min_x": 4, "min_y": 1, "max_x": 4, "max_y": 2}],
        "reference": {"lon": -180, "lat": 0}})");
}

void heightmap_seeds() {
    // Width and height must match the sample loop below: 4 by 3 is 12 samples, two bytes each, so
    // 24 bytes.
    const Json meta = {{"width", 4}, {"height", 3}, {"resolution_m", 5}, {"min_elevation", -8.0},
                       {"max_elevation", 70.9},
                       {"bbox", {{"min_lon", -1.611}, {"max_lon", -1.515}, {"min_lat", 47.161}, {"max_lat", 47.241}}}};
    std::string samples;
    for (int i = 0; i < 12; ++i) {
        // The cast keeps the low eight bits, so this byte wraps from i = 7 on, where 259 becomes
        // 3. The second byte reaches only 121.
        samples.push_back(static_cast<char>(i * 37));
        samples.push_back(static_cast<char>(i * 11));
    }
    // The first sample is itself two zero bytes, so only the first zero of the seed is the
    // separator. JSON text escapes control characters and so holds no raw zero that could come
    // before it.
    seed("heightmap", "small", engine::io::dump_json(meta) + '\0' + samples);
    // The generator's metadata, with too few samples for it.
    const fs::path processed = data / "terrain" / "processed";
    // Sixty-four bytes are 32 samples at two bytes each. Taking them from position 0 is valid even
    // on an empty string, so a missing file gives an empty second part.
    seed("heightmap", "generated", file_or_empty(processed / "heightmap_5m_metadata.json") + '\0' +
                                       file_or_empty(processed / "heightmap_5m.raw").substr(0, 64));
}

}  // namespace

// The demo car data, with the parts' separator the targets cut their input at.
void car_data_seeds() {
    // Built from a count and a character: a string made from the literal "\0" would stop at that
    // zero and be empty.
    const std::string sep(1, '\0');
    seed("car_data", "demo.json",
         file_or_empty(data / "vehicles" / "conduite.json") + sep + file_or_empty(data / "vehicles" / "citadine.json") +
             sep + file_or_empty(data / "vehicles" / "parked" / "suv.json"));
    // Well-formed JSON with unfit contents, such as text for a number, a negative width and a list
    // as the third part, so that the input gets past the parser to the code that reads the values.
    seed("car_data", "holes.json", R"({"defaut": {"adherence_avant": "x", "manoeuvre_ms": [1]}, "modes": []})" + sep +
                                       R"({"width": -1, "color": [2, 0]})" + sep + "[]");
}

// The first `count` rows of the demo city's road graph, with their nodes renumbered in order.
void road_graph_seeds() {
    // Without the file or either of its lists, the loop is skipped and the demo seed is still
    // written, with two empty lists.
    const std::optional<Json> full = engine::io::read_json(data / "roads" / "traffic.json", "FuzzSeeds");
    Json nodes = Json::array(), edges = Json::array();
    if (full && full->contains("nodes") && full->contains("edges")) {
        // Maps a node's number in the full graph to its place in the shortened list. Edges 7-3 and
        // 3-9 give 7 the number 0, 3 the number 1 and 9 the number 2, and become 0-1 and 1-2. With
        // their old numbers they would point past the end of the shortened list.
        std::map<int64_t, int> renumbered;
        const Json& all_nodes = (*full)["nodes"];
        for (const Json& row : (*full)["edges"]) {
            if (edges.size() >= 40) break;
            Json copy = row;
            // Only the first two columns are node numbers; the rest of the row is copied
            // unchanged.
            for (size_t k : {0U, 1U}) {
                const int64_t raw = row[k].get<int64_t>();
                // The number offered is the current length of the node list, and a node is
                // appended only when its number is new. This keeps each number equal to the node's
                // position, and a node shared by several edges is stored once. The old number is
                // an index into the full list, so it must be a valid position there.
                auto [it, fresh] = renumbered.try_emplace(raw, static_cast<int>(nodes.size()));
                if (fresh) nodes.push_back(all_nodes[static_cast<size_t>(raw)]);
                copy[k] = it->second;
            }
            edges.push_back(copy);
        }
    }
    const engine::io::JsonWriteStyle compact{.indent = -1};
    seed("road_graph", "demo.json", engine::io::dump_json(Json{{"nodes", nodes}, {"edges", edges}}, compact));
    // Three edges close a loop over three nodes, 0 to 1 to 2 and back to 0. The first has one
    // point between its ends and the others an empty list.
    seed("road_graph", "small.json", R"({"nodes": [[-1.558, 47.213], [-1.557, 47.213], [-1.557, 47.214]],
        "edges": [[0, 1, 1, 1, 0, 0, 300, 50, 2, 0, 1, 0, [-1.5575, 47.2131], 11],
                  [1, 2, 2, 0, 1, 0, 350, 30, 0, 1, 0, 3, [], 12], [2, 0, 1, 1, 0, 0, 300, 30, 6, 10, 2, 2, [], 13]]})");
}

// The first rows of the demo city's street names and parking places.
void street_and_parking_seeds() {
    const engine::io::JsonWriteStyle compact{.indent = -1};
    // Here a file that cannot be read means no demo seed at all. Only the long list is cut, to 60
    // rows; the file's other keys stay whole, so rows that refer to them still can.
    if (std::optional<Json> streets = engine::io::read_json(data / "roads" / "streets.json", "FuzzSeeds")) {
        Json rows = Json::array();
        for (const Json& row : streets->value("roads", Json::array())) {
            if (rows.size() >= 60) break;
            rows.push_back(row);
        }
        (*streets)["roads"] = rows;
        seed("street_names", "demo.json", engine::io::dump_json(*streets, compact));
    }
    // Besides a plain row, there is one with a seventh value, one ending in -1 and one with
    // decimals where the others hold whole numbers.
    seed("street_names", "small.json", R"({"names": ["Rue de la Marne", "Quai de la Fosse"],
        "roads": [[10, 0, 0, 0, 0, 0], [11, 0, 0, 0, 0, 1, 9], [123, 0, 0, 0, 0, -1], [12.5, 0, 0, 0, 0, 1.0]]})");
    // Cut in the same way as the street names: 60 rows at most, other keys kept, no demo seed
    // without the file.
    if (std::optional<Json> parking = engine::io::read_json(data / "roads" / "parking.json", "FuzzSeeds")) {
        Json rows = Json::array();
        for (const Json& row : parking->value("places", Json::array())) {
            if (rows.size() >= 60) break;
            rows.push_back(row);
        }
        (*parking)["places"] = rows;
        seed("parking", "demo.json", engine::io::dump_json(*parking, compact));
    }
    seed("parking", "small.json", R"({"version": 1, "places": [[-1.558, 47.213, 90.0], [-1.5581, 47.2131, -179.9]]})");
}

// The first ways of the demo city's street file, and a small one with a one-way street, a way
// twice over and damaged rows.
void map_street_seeds() {
    const engine::io::JsonWriteStyle compact{.indent = -1};
    if (std::optional<Json> streets = engine::io::read_json(data / "tiles3d" / "streets.json", "FuzzSeeds")) {
        Json ways = Json::array();
        for (const Json& row : streets->value("ways", Json::array())) {
            if (ways.size() >= 60) break;
            ways.push_back(row);
        }
        (*streets)["ways"] = ways;
        seed("map_streets", "demo.json", engine::io::dump_json(*streets, compact));
    }
    // Way 13 comes back with a different second number and the opposite last one. The row starting
    // with -4 has 9 in second place while only two classes are listed, and the last two rows are
    // too short.
    seed("map_streets", "small.json", R"({"classes": ["secondary", "primary"], "ways": [[12, 0, 7.0, 2, 0],
        [13, 1, 10, 3, -1], [13, 0, 4, 1, 1], [-4, 9, 0, 0, 0], ["x", 0], []]})");
}

// The demo city's photo index, and the poster catalogue with a landmark and a small picture.
void viewpoint_and_poster_seeds() {
    const std::string sep(1, '\0');
    // Two parts, which the target writes as photos/a.json and photos/b.json. The second holds one
    // complete viewpoint, with the id and the five numbers the target checks, so the corpus
    // reaches those checks even without the demo index.
    seed("viewpoints", "demo.json", file_or_empty(data / "photos" / "demo.json") + sep +
                                        R"({"photos": [{"point_de_vue": {"id": "p", "lon": -1.55, "lat": 47.2, "alt": 2, "yaw": 0, "pitch": 0}}]})");
    engine::io::Image picture;
    picture.width = 2;
    picture.height = 2;
    picture.channels = 4;
    // The byte count is width times height times channels, 2 x 2 x 4 = 16, and must follow any
    // change to them.
    picture.bytes.assign(16, 200);
    const std::string png = engine::io::encode_png(picture).value_or("");
    std::string catalogue = file_or_empty(data / Affiches::INDEX);
    // Keeps the first part valid JSON when there is no catalogue.
    if (catalogue.empty()) catalogue = "{}";
    // The picture has to be the last part: a PNG holds zero bytes of its own, starting with its
    // first chunk length, and these would be taken for separators if another part followed.
    seed("affiches", "demo.json", catalogue + sep + file_or_empty(data / "landmarks" / "chateau_ducs.json") + sep + png);
    seed("affiches", "small.json", std::string(R"({"demarrage": "a", "affiches": [{"id": "a", "image": "affiches/a.png",)"
                                               R"( "rendu": {}, "focus": [0.2, 0.9], "lieu": "phare", "ambiance": {"heure": "nuit"}}]})") +
                                       sep + R"({"lon": -1.55, "lat": 47.21})" + sep + png);
}

// The demo city's transit, pedestrian and light files, each cut to a few records where it is
// large, and a small damaged one per target.
void transit_and_pedestrian_seeds() {
    const engine::io::JsonWriteStyle compact{.indent = -1};
    const std::string sep(1, '\0');
    // The first `count` entries of the list under `key`.
    const auto first_of = [&](const fs::path& path, const char* key, size_t count) {
        // The path is relative to the data folder. A file that is missing or not an object gives
        // "{}", and one whose key is absent or not a list is dumped uncut, so the result is valid
        // JSON in every case.
        std::optional<Json> file = engine::io::read_json(data / path, "FuzzSeeds");
        if (!file || !file->is_object()) return std::string("{}");
        if (file->contains(key) && (*file)[key].is_array()) {
            Json kept = Json::array();
            for (const Json& e : (*file)[key]) {
                if (kept.size() >= count) break;
                kept.push_back(e);
            }
            (*file)[key] = kept;
        }
        return engine::io::dump_json(*file, compact);
    };
    seed("bus_route", "demo.json", first_of("bus/bus_lines.json", "routes", 3));
    // The first route jumps from an ordinary point to a longitude of 1e300 and a latitude just
    // short of the pole, which makes its length extreme. The second is ordinary but has no stops.
    seed("bus_route", "far.json", R"({"routes": [{"relation": "b1", "points": [[-1.55, 47.21], [1e300, 89.9999999]],)"
                                  R"( "stops": [{"name": "a", "lon": -1.55, "lat": 47.21}]}, {"relation": "b2", "points": [[-1.55, 47.21], [-1.549, 47.211]]}]})");
    // Two lines stay well under the eight at which the target stops reading.
    seed("tram_lines", "demo.json", first_of("tram/tram_lines.json", "lines", 2));
    seed("tram_lines", "platform.json", R"({"lines": [{"relation": "t1", "points": [[-1.56, 47.21], [-1.55, 47.21]],)"
                                        R"( "platforms": [[[-1.56, 47.21], [-1.555, 47.21], [-1.555, 47.2105]]]}]})");
    seed("train_network", "demo.json", file_or_empty(data / "train" / "train_network.json"));
    // Each key holds the wrong kind of value: text for the tracks, a number for the relation, an
    // object for the services.
    seed("train_network", "wrong.json", R"({"tracks": "voies", "routes": [{"relation": 3, "points": [[0, 0]]}], "services": {}})");
    for (const char* kind : {"tram", "train", "bus", "navibus"}) {
        seed("vehicle_interior", std::string(kind) + ".json", file_or_empty(data / "vehicles" / (std::string("interieurs_") + kind + ".json")));
    }
    // The door side is far beyond an int and the half width beyond the range of a float, about
    // 3.4e38, where a plain conversion would break the target's demands for a side of -1, 0 or 1
    // and finite sizes.
    seed("vehicle_interior", "odd.json", R"({"a": {"door_side": 1e30, "seats": [[1, 2, 1e300]], "half_width": -1e39}})");
    seed("ferry_pontoon", "demo.json", file_or_empty(data / "navibus" / "navibus_lines.json"));
    // The bridge runs 0.07 degrees east and 0.045 north, roughly 7 km, and the pontoon is larger
    // still, so work done per metre would show up as time.
    seed("ferry_pontoon", "long.json", R"({"stops": {"A": {"lon": -1.57, "lat": 47.205, "pontoon": {"box": {"half_length": 1e9}},)"
                                       R"( "access": [{"points": [[-1.57, 47.205], [-1.50, 47.25]], "bridge": true}]}}})");
    seed("npc_population", "demo.json", file_or_empty(data / "npc" / "population.json") + sep +
                                            file_or_empty(data / "npc" / "commerces.json") + sep +
                                            file_or_empty(data / "npc" / "affluence.json"));
    // A cell width of 1e-300 turns even a 0.01 degree offset into cell number 1e298, far past any
    // integer type.
    seed("npc_population", "odd.json", std::string(R"({"heures": [[0, 1e20], [24, 1]]})") + sep + "[]" + sep +
                                           R"({"origin": [-1.6, 47.1], "cell": [1e-300, 0.001], "cells": {"1,2": 0.5}})");
    seed("plaza_walks", "demo.json", file_or_empty(data / "npc" / "places.json"));
    // The ring spans about 7.5 by 6.7 km, large enough to show whether filling it stays bounded.
    // The second place is an open line with a buffer, the other form a place can take.
    seed("plaza_walks", "big.json", R"([{"nom": "x", "ring": [[-1.6, 47.18], [-1.5, 47.18], [-1.5, 47.24], [-1.6, 47.24]]},)"
                                    R"( {"nom": "y", "line": [[-1.553, 47.214], [-1.552, 47.2145]], "buffer": 12}])");
    seed("diversity", "demo.json", file_or_empty(data / "npc" / "diversite.json"));
    seed("diversity", "wrong.json", R"({"palettes": "rouge", "haut": {"poids": {"veste": [1, 2]}}})");
    seed("light_tables", "demo.json", file_or_empty(data / "ambiance" / "nuit.json") + sep + std::string(24, '\x40'));
    seed("weather", "record.json", R"({"seed": "16", "rng_state": "12345", "state": "rain", "remaining": 2.5, "wet_spell": 1.0})");
    // The generator state is one digit longer than the largest 64-bit number, about 1.8e19, and is
    // held as text, so it reaches the number parsing whole.
    seed("weather", "odd.json", R"({"seed": "-1", "rng_state": "99999999999999999999", "state": "storm", "remaining": 1e308})");
    seed("quality", "moyen", std::string("moyen") + sep + "ssao");
    seed("quality", "unknown", std::string("ultra2") + sep + "ombres");
    // Two lamps with their coloured sources, eight numbers each: x, height, z, colour, reach, half length.
    std::string lamps;
    for (const double x : {12.0, 6.0, -30.0, 1.0, 0.8, 0.2, 17.0, 4.0, 40.0, 5.5, 25.0, 0.2, 0.3, 1.0, 60.0, 30.0}) {
        // Appends the eight bytes of each double as they lie in memory, 128 in all, so the seed
        // follows the byte order of the machine that writes it. Many of these bytes are zero, so
        // the input cannot be cut into parts at zeros.
        lamps.append(reinterpret_cast<const char*>(&x), sizeof x);
    }
    seed("lamp_map", "two.bin", lamps);
    seed("public_places", "demo.json", file_or_empty(data / "lieux_publics.json"));
    seed("public_places", "wrong.json", R"({"lieux": [3, {"id": "a", "type": "ecole", "nom": "A", "lon": 1e308, "lat": -91},)"
                                        R"( {"id": 7, "type": "gare", "nom": "B", "lon": -1.55, "lat": 47.21, "acces": [1]}],)"
                                        R"( "types": {"ecole": 1, "gare": "Gare"}, "lettrages": [{"lignes": [2]}]})");
    seed("landmark_plans", "demo.json",
         file_or_empty(data / "landmarks" / "centre_beaulieu.json") + sep + file_or_empty(data / "landmarks" / "lieux" / "colonne_louis_xvi.json"));
    // The grid claims 1e300 by 2 heights but supplies four, with a step of 1e-300, so its size
    // must be checked against the list before it is used. The second cut has text for its floor,
    // and the landmark part has colours in several unfit forms.
    seed("landmark_plans", "wrong.json",
         std::string(R"({"origin": {"lon": -1.55, "lat": 1e308}, "way": 1e30, "ways": [{"id": "x"}], "annexes": [{"footprint": [[0, 0], [1]]}],)"
                     R"( "ground_cuts": [{"polygon": [[0, 0], [9, 0], [9, 9]], "floor_grid": {"x0": 0, "y0": 0, "step": 1e-300, "nx": 1e300,)"
                     R"( "ny": 2, "z": [1, 2, 3, 4]}}, {"polygon": [[0, 0], [9, 0], [9, 9]], "floor": "bas"}]})") +
             sep + R"({"id": "x", "model": "../../x.glb", "color": "#zz", "flood_color": [1, 2], "glow_color": "Gold"})");
    seed("gps_places", "demo.json", file_or_empty(data / "lieux_joueur.json"));
    seed("gps_places", "wrong.json", R"({"lieux": [{"id": "a", "nom": "A", "lieu": "mp:x/y/z", "carte": {"couleur": "#1"}},)"
                                     R"( {"id": "b", "nom": "B", "lieu": 4, "public": ""}, "c", {"id": "d", "nom": "D", "logement": null}]})");
}

// The shipped mission files, one mission using every kind of check, and a save section written
// by the progress itself.
void mission_seeds() {
    const fs::path catalogue = data / "missions" / "catalogue";
    // A folder that cannot be listed adds no shipped mission; the handwritten one below is written
    // regardless.
    if (const auto files = engine::io::list_dir(catalogue)) {
        for (const engine::io::DirEntry& f : *files) seed("mission_file", f.name, file_or_empty(catalogue / f.name));
    }
    // The names inside refer to one another: "@x" is the key in "lieux", "a" is both the role and
    // the step named by the choice, the failure and the comment, and "g" is the step to resume
    // from. Renaming one alone would leave a dangling reference.
    seed("mission_file", "tout.json", R"({"id": "M01", "version": 1, "etat": "publiee", "titre": {"enfant": "#titre"},
      "publics": ["tout_public", "enfant"], "contenu": [], "themes": ["a"], "lieux": {"x": "lieu:a"},
      "donneur": {"type": "pnj", "acteur": "a", "lieu": "@x"}, "acteurs": [{"role": "a", "lieu": "lieu:a"}],
      "etapes": [{"id": "a", "type": "aller_a", "lieu": "@x", "mode": "a_pied", "si": [{"fait": "heure", "op": ">", "valeur": 3}]},
        {"id": "g", "type": "groupe", "mode": "tous", "etapes": [{"type": "attendre"}, {"type": "neutraliser", "acteurs": ["a"]}]},
        {"id": "c", "type": "choix", "options": [{"id": "o", "texte": "Oui", "suivant": "a"}, {"texte": "Non"}]},
        {"id": "d", "type": "passer_par", "points": ["lieu:a", "@x"], "acteurs_places": {"a": "@x"}}],
      "points_de_reprise": ["g"], "echecs": [{"type": "temps_max", "secondes": 3, "etapes": ["a"], "a_partir_de": "adulte"}],
      "rencontres": [{"lieu": "lieu:a", "replique": {"texte": "Salut"}}], "commentaires": [{"etape": "a", "texte": "Bien"}],
      "repetable": {"delai_h": 2, "variantes": [{"id": "v", "titre": "V", "lieux": {"x": "lieu:a"}}]},
      "gabarit": {"tirages": {"t": [{"mots": {"o": "colis"}, "lieux": {"y": "lieu:a"}}]}},
      "recompense": {"euros": 1500.0, "bonus": [{"si": [], "euros": 5}]}})");
    // M01 gets both an end and a success and M02 only an end, so the saved section holds missions
    // in two different situations.
    game::missions::MissionProgress progress;
    progress.record_end("M01", "2026-06-21 14:30");
    progress.record_success("M01", false, 1500, 4, 61.5, 495014.5, Json::array({"cle"}));
    progress.record_end("M02", "2026-06-22 09:05");
    // A braced list becomes an object only when each element is a pair starting with text. The
    // outer list does, while the two ids are plain strings and stay an array.
    progress.offers = Json{{"graine", 3}, {"ids", {"M01", "M02"}}, {"jusqu_a_h", 495016.5}};
    progress.discoveries = {"pont"};
    seed("mission_discoveries", "decouvertes.json", file_or_empty(data / "missions" / "decouvertes.json"));
    // Unusable entries, a bare number, a numeric id and an empty id, come before usable ones, so
    // reading has to go on past them to reach the last two.
    seed("mission_discoveries", "wrong.json", R"({"lieux": [42, {"id": 7}, {"id": ""}, {"id": "a", "lieu": "tp:a", "texte": {"enfant": "x"}},)"
                                               R"( {"id": "b", "lieu": "tp:a", "texte": "B", "rayon": -3, "euros": -5}]})");
    seed("mission_save", "section.json",
         engine::io::dump_json(progress.to_save(Json{{"id", "M01"}, {"etape", "b"}, {"variante_n", 2}, {"rejouer", true},
                                                   {"faits", {{"cle", "rouge"}, {"note", 3}}}})));
}

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage : fuzz_seeds <dossier des graines> <dossier de données>\n");
        return 2;
    }
    seeds = argv[1];
    data = argv[2];
    fuzz::set_up();
    // Unlike the targets, the writer's warnings are worth seeing.
    engine::log::clear_sink();
    // Shared by the profile and save writers, which put their files there under different names
    // before reading them back. No writer reads another's seeds.
    const fs::path scratch = fuzz::scratch();
    tile_seeds();
    config_seeds();
    compression_seeds();
    profile_seeds(scratch);
    save_seeds(scratch);
    place_seeds();
    zone_seeds();
    heightmap_seeds();
    car_data_seeds();
    road_graph_seeds();
    street_and_parking_seeds();
    map_street_seeds();
    viewpoint_and_poster_seeds();
    transit_and_pedestrian_seeds();
    mission_seeds();
    return 0;
}
