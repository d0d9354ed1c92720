#include "src/systems/compact_json.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <type_traits>
#include <utility>
#include <vector>

namespace game {

using engine::io::Json;

namespace {

// The shortest round-trip text of a value that is exactly the reading of a decimal with at
// most eight places and lies within [0.01, 1e6) — as map coordinates in degrees and metres do —
// written by integer arithmetic; std::to_chars answers the same text, several times slower.
// Null when the value is not of that kind.
//
// Why it is the same text: below 1e6 doubles lie less than 1e-9 apart, so two decimals of at
// most eight places, at least 1e-8 apart, never read as the same double; the trimmed decimal is
// then the only one of its length that reads back as the value. In that range and with a
// fractional part the fixed form is never longer than the scientific one.
char* write_short_decimal(char* out, double v) {
    constexpr double SCALE = 1e8;
    const double magnitude = std::abs(v);
    if (!(magnitude >= 0.01 && magnitude < 1e6)) return nullptr;
    // Rounded to the nearest unit of 1e-8 (a halfway case may round either way: the check
    // after it then fails and the value takes the slow road), whole values left to to_chars.
    const auto units = static_cast<uint64_t>(magnitude * SCALE + 0.5);
    if (static_cast<double>(units) / SCALE != magnitude || units % 100000000u == 0) return nullptr;
    if (v < 0.0) *out++ = '-';
    out = std::to_chars(out, out + 8, units / 100000000u).ptr;
    *out++ = '.';
    uint64_t fraction = units % 100000000u;
    int places = 8;
    while (fraction % 10u == 0) {
        fraction /= 10u;
        --places;
    }
    for (int k = places - 1; k >= 0; --k) {
        out[k] = static_cast<char>('0' + fraction % 10u);
        fraction /= 10u;
    }
    return out + places;
}

// Numbers are the bulk of what is written (paths of thousands of points): each is formatted
// straight into the string's spare room rather than through a buffer and an append.
template <typename Number>
void append_number(std::string& out, Number v) {
    constexpr size_t ROOM = 32;
    const size_t at = out.size();
    if (out.capacity() - at < ROOM) out.reserve(std::max(out.capacity() * 2, at + ROOM));
    out.resize(at + ROOM);
    char* end = nullptr;
    if constexpr (std::is_floating_point_v<Number>) end = write_short_decimal(out.data() + at, v);
    if (!end) {
        const auto [last, ec] = std::to_chars(out.data() + at, out.data() + at + ROOM, v);
        end = ec == std::errc() ? last : out.data() + at;
    }
    out.resize(static_cast<size_t>(end - out.data()));
}

}  // namespace

void append_compact_json(std::string& out, const Json& value) {
    const auto number = [&](auto v) { append_number(out, v); };
    switch (value.type()) {
        case Json::value_t::object: {
            std::vector<std::pair<const std::string*, const Json*>> items;
            items.reserve(value.size());
            for (auto it = value.begin(); it != value.end(); ++it) items.emplace_back(&it.key(), &it.value());
            std::sort(items.begin(), items.end(), [](const auto& a, const auto& b) { return *a.first < *b.first; });
            out.push_back('{');
            for (size_t k = 0; k < items.size(); ++k) {
                if (k > 0) out.push_back(',');
                out += Json(*items[k].first).dump(-1, ' ', false, Json::error_handler_t::replace);
                out.push_back(':');
                append_compact_json(out, *items[k].second);
            }
            out.push_back('}');
            return;
        }
        case Json::value_t::array: {
            out.push_back('[');
            bool first = true;
            for (const Json& item : value.get_ref<const Json::array_t&>()) {
                if (!first) out.push_back(',');
                first = false;
                append_compact_json(out, item);
            }
            out.push_back(']');
            return;
        }
        case Json::value_t::number_integer: return number(value.get<int64_t>());
        case Json::value_t::number_unsigned: return number(value.get<uint64_t>());
        case Json::value_t::number_float: {
            const double v = value.get<double>();
            if (!std::isfinite(v)) {
                out += "null";
                return;
            }
            return number(v);
        }
        case Json::value_t::boolean: out += value.get<bool>() ? "true" : "false"; return;
        case Json::value_t::string: out += value.dump(-1, ' ', false, Json::error_handler_t::replace); return;
        default: out += "null"; return;
    }
}

std::string compact_json(const Json& value) {
    std::string out;
    append_compact_json(out, value);
    return out;
}

}  // namespace game
