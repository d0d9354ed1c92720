#include "src/systems/compact_json.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <utility>
#include <vector>

namespace game {

using engine::io::Json;

void append_compact_json(std::string& out, const Json& value) {
    char buffer[32];
    const auto number = [&](auto v) {
        const auto [end, ec] = std::to_chars(buffer, buffer + sizeof(buffer), v);
        out.append(buffer, ec == std::errc() ? end : buffer);
    };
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
            for (const Json& item : value) {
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
