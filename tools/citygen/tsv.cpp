/*
 * Cuts text into fields and turns a coordinate list into points. points() splits at ';' with
 * split() and parses both halves of each pair with number(). The views from split() borrow the
 * caller's text, which must outlive them.
 */
#include "tools/citygen/tsv.h"

#include <cmath>

namespace citygen::tsv {

std::vector<std::string_view> split(std::string_view line, char sep) {
    std::vector<std::string_view> out;
    std::size_t start = 0;
    while (true) {
        const std::size_t at = line.find(sep, start);
        out.push_back(line.substr(start, at == std::string_view::npos ? std::string_view::npos : at - start));
        if (at == std::string_view::npos) break;
        start = at + 1;
    }
    return out;
}

std::optional<std::vector<LonLat>> points(std::string_view field) {
    std::vector<LonLat> out;
    if (field.empty()) return out;
    for (const std::string_view pair : split(field, ';')) {
        const std::size_t space = pair.find(' ');
        LonLat p;
        // The negated comparisons also reject NaN; a trailing ';' fails too, as an empty pair
        // without a space.
        if (space == std::string_view::npos || !number(pair.substr(0, space), p.lon) ||
            !number(pair.substr(space + 1), p.lat) || !(std::abs(p.lon) <= 180.0) || !(std::abs(p.lat) < 85.0)) {
            return std::nullopt;
        }
        out.push_back(p);
    }
    return out;
}

}  // namespace citygen::tsv
