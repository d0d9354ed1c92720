/*
 * Turns two tab-separated tables, ways and areas, into the records of an OldTown, and tells
 * whether an outline's centre falls in its quarter. Files are decompressed whole, their header
 * lines compared with the expected ones, then each row goes through a parser that returns nullopt
 * for a damaged one. A missing file or a wrong header fails the whole load, while a damaged row
 * costs only itself. The records hold their own strings, so the decompressed text can go once
 * parsing ends.
 */
#include "tools/citygen/old_town.h"

#include "engine/core/log.h"
#include "engine/io/compression.h"
#include "tools/citygen/tsv.h"

namespace citygen {

namespace {

// The row parsers read columns by position, so a change here must be matched in their indices and
// column counts: 14 columns here put the points at f[13].
constexpr std::string_view WAYS_HEADER =
    "osm_way_id\thighway\tname\tfootway\tsidewalk\tsurface\toneway\tlayer\tbridge\ttunnel\tservice\tlanes\tmaxspeed\tpoints_lon_lat";
constexpr std::string_view AREAS_HEADER =
    "osm_type\tosm_id\tkind\tbuilding\thighway\tbuilding_levels\theight\troof_shape\tname\tuse\touter_ring_lon_lat\tholes";

// Exact match but for one trailing '\r', so a table with CRLF line ends passes too. Without any
// '\n' the whole text counts as the header.
bool header_is(std::string_view text, std::string_view header) {
    const std::string_view first = text.substr(0, text.find('\n'));
    return first == header || (first.size() == header.size() + 1 && first.back() == '\r' && first.starts_with(header));
}

std::optional<OldTownWay> parse_way(std::string_view line) {
    const std::vector<std::string_view> f = tsv::split(line);
    if (f.size() != 14) return std::nullopt;
    OldTownWay w;
    std::optional<std::vector<LonLat>> pts = tsv::points(f[13]);
    // A way needs two points to make a segment.
    if (!tsv::number(f[0], w.id) || f[1].empty() || !pts || pts->size() < 2) return std::nullopt;
    w.highway = std::string(f[1]);
    w.name = std::string(f[2]);
    w.surface = std::string(f[5]);
    w.tunnel = std::string(f[9]);
    w.points = std::move(*pts);
    return w;
}

std::optional<OldTownArea> parse_area(std::string_view line) {
    const std::vector<std::string_view> f = tsv::split(line);
    if (f.size() != 12 || (f[0] != "way" && f[0] != "relation")) return std::nullopt;
    OldTownArea a;
    a.relation = f[0] == "relation";
    std::optional<std::vector<LonLat>> outer = tsv::points(f[10]);
    if (!tsv::number(f[1], a.id) || f[2].empty() || !outer || outer->size() < 3) return std::nullopt;
    // Storeys: a whole number when tagged; anything else counts as untagged.
    if (!f[5].empty() && (!tsv::number(f[5], a.levels) || a.levels < 0 || a.levels > 60)) a.levels = 0;
    a.kind = std::string(f[2]);
    a.building = std::string(f[3]);
    a.highway = std::string(f[4]);
    a.roof_shape = std::string(f[7]);
    a.name = std::string(f[8]);
    a.use = std::string(f[9]);
    a.outer = std::move(*outer);
    if (!f[11].empty()) {
        // An unreadable hole rejects the whole area, whereas a readable one of fewer than three
        // points is dropped and the area kept.
        for (const std::string_view hole : tsv::split(f[11], '|')) {
            std::optional<std::vector<LonLat>> ring = tsv::points(hole);
            if (!ring) return std::nullopt;
            if (ring->size() >= 3) a.holes.push_back(std::move(*ring));
        }
    }
    return a;
}

// The rows of one table; false when its header is not the expected one.
template <class Row, class Parse>
bool read_rows(std::string_view text, std::string_view header, const char* table, Parse parse, std::vector<Row>& out) {
    if (!header_is(text, header)) {
        engine::log::warning("CityGen", std::string("vieille ville : en-tête inattendu dans ") + table);
        return false;
    }
    // Counted rather than logged row by row, so a badly damaged table gives a single warning.
    std::size_t bad = 0;
    tsv::for_each_row(text, [&](std::string_view line) {
        if (std::optional<Row> row = parse(line)) out.push_back(std::move(*row));
        else ++bad;
    });
    if (bad > 0) {
        engine::log::warning("CityGen", "vieille ville : " + std::to_string(bad) + " lignes illisibles ignorées dans " + table);
    }
    return true;
}

}  // namespace

// The centre is the mean of the vertices, not of the surface: longitudes -1.556 and -1.552 in
// equal number give -1.554, between WEST and EAST. An empty ring has no centre and gives false.
bool left_to_old_town(const std::vector<LonLat>& ring) {
    if (ring.empty()) return false;
    LonLat c;
    for (const LonLat& p : ring) {
        c.lon += p.lon / static_cast<double>(ring.size());
        c.lat += p.lat / static_cast<double>(ring.size());
    }
    return OldTown::covers(c);
}

std::filesystem::path default_old_town_dir() { return std::filesystem::path(CITYGEN_SOURCE_DATA); }

std::optional<OldTown> parse_old_town(std::string_view ways, std::string_view areas) {
    OldTown town;
    // The || stops at the first bad header, so the areas are not parsed when the ways fail.
    if (!read_rows(ways, WAYS_HEADER, "les voies", parse_way, town.ways) ||
        !read_rows(areas, AREAS_HEADER, "les surfaces", parse_area, town.areas)) {
        return std::nullopt;
    }
    return town;
}

std::optional<OldTown> read_old_town(const std::filesystem::path& dir) {
    const std::optional<std::string> ways = engine::io::read_zstd_file(dir / "bouffay_ways.tsv.zst", "CityGen");
    const std::optional<std::string> areas = engine::io::read_zstd_file(dir / "bouffay_areas.tsv.zst", "CityGen");
    if (!ways || !areas) {
        engine::log::warning("CityGen", "vieille ville illisible : " + dir.string());
        return std::nullopt;
    }
    return parse_old_town(*ways, *areas);
}

}  // namespace citygen
