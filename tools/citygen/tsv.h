#pragma once
// Reading the tab-separated tables of the generator's source data: fields of a line, numbers
// of a field, and the "lon lat;lon lat" point lists of the OpenStreetMap extracts.

#include <charconv>
#include <optional>
#include <string_view>
#include <vector>

#include "tools/citygen/geometry.h"

namespace citygen::tsv {

// The fields of one line, split at every tab (an empty field stays an empty field).
[[nodiscard]] std::vector<std::string_view> split(std::string_view line, char sep = '\t');

// The whole field as a number; false (and `out` untouched) when anything else is in it.
template <class T>
[[nodiscard]] bool number(std::string_view s, T& out) {
    const auto r = std::from_chars(s.data(), s.data() + s.size(), out);
    return r.ec == std::errc() && r.ptr == s.data() + s.size();
}

// "lon lat;lon lat;..." in degrees; nullopt when a pair is malformed or off the globe.
[[nodiscard]] std::optional<std::vector<LonLat>> points(std::string_view field);

// Calls `line(text)` for every line after the header, without its line end; empty lines are
// skipped.
template <class Line>
void for_each_row(std::string_view text, Line&& line) {
    std::size_t pos = text.find('\n');
    if (pos == std::string_view::npos) return;
    for (++pos; pos < text.size();) {
        const std::size_t end = std::min(text.find('\n', pos), text.size());
        std::string_view row = text.substr(pos, end - pos);
        pos = end + 1;
        if (!row.empty() && row.back() == '\r') row.remove_suffix(1);
        if (!row.empty()) line(row);
    }
}

}  // namespace citygen::tsv
