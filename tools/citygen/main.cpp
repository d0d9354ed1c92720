// brumaline-citygen: writes the generated part of the demo city's data folder.
//   brumaline-citygen --out=DATA_DIR [--zone=ZONE_JSON] [--tiles=MINX,MINY,MAXX,MAXY]
//                     [--seed=N] [--threads=N] [--network=ROADS_TSV_ZST]
// The zone defaults to DATA_DIR/zone.json, the road network to the one of the generator's
// source data. Exit code 0 on success, 1 on a bad argument or a
// file that could not be written.

#include <cstdio>
#include <string>
#include <string_view>
#include <thread>

#include "engine/core/format.h"
#include "engine/core/log.h"
#include "tools/citygen/city_generator.h"

namespace {

bool parse_number(std::string_view text, unsigned long long& out) {
    // Nineteen digits at most, since the largest such number, 9999999999999999999, still fits in
    // 64 bits and the sum below can't overflow. On failure `out` is left untouched.
    if (text.empty() || text.size() > 19) return false;
    unsigned long long v = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return false;
        v = v * 10 + static_cast<unsigned long long>(c - '0');
    }
    out = v;
    return true;
}

bool parse_tiles(std::string_view text, citygen::Zone& zone) {
    int v[4] = {0, 0, 0, 0};
    for (int i = 0; i < 4; ++i) {
        const std::size_t comma = text.find(',');
        unsigned long long n = 0;
        if (!parse_number(text.substr(0, comma), n) || n > 65535) return false;
        v[i] = static_cast<int>(n);
        // The first three numbers each need a comma after them, so "3,4,5" fails at its third
        // number.
        if (i < 3 && comma == std::string_view::npos) return false;
        text = comma == std::string_view::npos ? std::string_view{} : text.substr(comma + 1);
    }
    // The zone is overwritten before its bounds are checked, so a caller must not use it after a
    // false result. Equal minimum and maximum pass.
    zone = {v[0], v[1], v[2], v[3]};
    return zone.max_x >= zone.min_x && zone.max_y >= zone.min_y && zone.count() <= 4096;
}

}  // namespace

int main(int argc, char** argv) {
    citygen::CitySettings settings;
    // hardware_concurrency may return 0 when the count is unknown, hence the floor of one thread.
    settings.threads = static_cast<int>(std::max(1U, std::thread::hardware_concurrency()));
    std::string zone_file;
    bool has_tiles = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        unsigned long long n = 0;
        // Each branch tests the value along with the prefix, so a known option with a bad value,
        // such as --threads=0, falls through to the error at the end. A repeated option overrides
        // the earlier one. An empty --out= gets through here and is caught after the loop.
        if (arg.rfind("--out=", 0) == 0) settings.out_dir = std::string(arg.substr(6));
        else if (arg.rfind("--zone=", 0) == 0) zone_file = std::string(arg.substr(7));
        else if (arg.rfind("--network=", 0) == 0 && arg.size() > 10) settings.network = std::string(arg.substr(10));
        else if (arg.rfind("--tiles=", 0) == 0 && parse_tiles(arg.substr(8), settings.zone)) has_tiles = true;
        else if (arg.rfind("--seed=", 0) == 0 && parse_number(arg.substr(7), n)) settings.seed = n;
        else if (arg.rfind("--threads=", 0) == 0 && parse_number(arg.substr(10), n) && n >= 1 && n <= 256) settings.threads = static_cast<int>(n);
        else {
            engine::log::error("CityGen", "argument inconnu ou invalide : " + std::string(arg));
            return 1;
        }
    }
    if (settings.out_dir.empty()) {
        engine::log::error("CityGen", "dossier de sortie manquant (--out=)");
        return 1;
    }
    // Tiles given on the command line win over --zone, and no zone file is read then. Otherwise
    // the zone file comes from --zone, or from the output folder, which is why that folder is
    // checked first.
    if (!has_tiles) {
        const auto zone = citygen::read_zone(zone_file.empty() ? settings.out_dir / "zone.json" : std::filesystem::path(zone_file));
        if (!zone) return 1;
        settings.zone = *zone;
    }
    // An empty result means generation failed, and the report may only be read after this check.
    const auto report = citygen::generate_city(settings);
    if (!report) {
        engine::log::error("CityGen", "génération interrompue");
        return 1;
    }
    engine::log::info(engine::format("CityGen : %d tuiles, %zu bâtiments, %zu routes, %zu arbres en %.1f s",
                                     report->tiles, report->buildings, report->roads, report->trees, report->seconds));
    return 0;
}
