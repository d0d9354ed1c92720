/*
 * Turns the tab-separated table of transit lines into one route per run of rows that share a ref
 * and a direction. The reader unpacks the shipped table and hands its text to the parser, which
 * checks the header, gathers the rows and then trims repeated stop lists. A failure at any stage
 * logs a warning and gives nullopt, so a caller gets the whole table or nothing.
 */
#include "tools/citygen/transit_table.h"

#include "engine/core/log.h"
#include "engine/io/compression.h"
#include "tools/citygen/old_town.h"
#include "tools/citygen/stop_names.h"
#include "tools/citygen/tsv.h"

namespace citygen {

namespace {

// Fields are taken by position further down, so a reordered or added column has to be refused
// here.
constexpr std::string_view HEADER = "ref\tcolour\tmode\tdirection_id\theadsign\tseq\tstop_area_id\tstop_name\tlon\tlat";

}  // namespace

std::optional<std::vector<TransitRoute>> parse_transit_routes(std::string_view text) {
    std::string_view first = text.substr(0, text.find('\n'));
    if (first.ends_with('\r')) first.remove_suffix(1);
    if (first != HEADER) {
        engine::log::warning("CityGen", "lignes de bus et de navette fluviale : en-tête inattendu");
        return std::nullopt;
    }
    std::vector<TransitRoute> routes;
    bool ok = true;
    tsv::for_each_row(text, [&](std::string_view line) {
        const std::vector<std::string_view> f = tsv::split(line);
        int direction = 0;
        TransitStop stop;
        if (f.size() != 10 || f[0].empty() || f[7].empty() || !tsv::number(f[3], direction) ||
            !tsv::number(f[8], stop.pos.lon) || !tsv::number(f[9], stop.pos.lat)) {
            // The return leaves only the lambda: later rows are still visited, and the flag
            // rejects the table afterwards.
            ok = false;
            return;
        }
        stop.name = place_stop_name(f[7]);
        // Only the last route is compared, so rows of one ref and direction must stand together;
        // split rows would make two routes.
        if (routes.empty() || routes.back().ref != f[0] || routes.back().direction != direction) {
            routes.push_back({std::string(f[0]), std::string(f[1]), std::string(f[2]), direction, std::string(f[4]), {}});
        }
        routes.back().stops.push_back(std::move(stop));
    });
    if (!ok) {
        engine::log::warning("CityGen", "lignes de bus et de navette fluviale : ligne illisible");
        return std::nullopt;
    }
    // A few TAN shapes run their whole stop list twice over (C5 toward Quai des Antilles): the
    // line is the first run.
    for (TransitRoute& r : routes) {
        std::vector<TransitStop>& s = r.stops;
        // Two names in a row must match. A B C A B C is cut at k = 3 to A B C, while a loop A B C
        // A keeps its closing stop.
        for (std::size_t k = 2; k + 1 < s.size(); ++k) {
            if (s[k].name == s[0].name && s[k + 1].name == s[1].name) {
                s.resize(k);
                break;
            }
        }
    }
    return routes;
}

std::optional<std::vector<TransitRoute>> read_transit_routes() {
    const std::filesystem::path file = default_old_town_dir() / "transit_lines.tsv.zst";
    const std::optional<std::string> text = engine::io::read_zstd_file(file, "CityGen");
    if (!text) {
        engine::log::warning("CityGen", "lignes de bus et de navette fluviale illisibles : " + file.string());
        return std::nullopt;
    }
    return parse_transit_routes(*text);
}

}  // namespace citygen
