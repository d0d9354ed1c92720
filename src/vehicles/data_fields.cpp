/*
 * Reads a numeric key from parsed car data and returns either its value or the caller's fallback.
 * Each refusal goes through one warning that names the file, its section if any, the key and the
 * fallback, unless the context is quiet. A separate check limits names to a small character set.
 */
#include "src/vehicles/data_fields.h"

#include <cmath>
#include <string>

#include "engine/core/log.h"

namespace game {

namespace {

void warn(const DataFieldContext& ctx, std::string_view key, std::string_view what, double fallback) {
    if (ctx.quiet) return;
    std::string line(ctx.file);
    if (!ctx.where.empty()) line += std::string(" (") + std::string(ctx.where) + ")";
    line += " : clé « " + std::string(key) + " » " + std::string(what) + ", valeur " + std::to_string(fallback) +
            " utilisée";
    engine::log::warning(ctx.owner, line);
}

}  // namespace

double required_number(const engine::io::Json& object, std::string_view key, double fallback,
                       const DataFieldContext& ctx) {
    // Infinite bounds leave only the finite test to reject a number.
    return required_number_in(object, key, fallback, -HUGE_VAL, HUGE_VAL, ctx);
}

double required_number_in(const engine::io::Json& object, std::string_view key, double fallback, double lo,
                          double hi, const DataFieldContext& ctx) {
    // Looked up only on an object; anything else is reported as a missing key.
    const auto it = object.is_object() ? object.find(key) : object.end();
    if (!object.is_object() || it == object.end()) {
        warn(ctx, key, "absente", fallback);
        return fallback;
    }
    if (!it->is_number()) {
        warn(ctx, key, "n'est pas un nombre", fallback);
        return fallback;
    }
    const double v = it->get<double>();
    // NaN compares false with both bounds, so it needs the explicit finite test. The bounds
    // themselves are accepted.
    if (!std::isfinite(v) || v < lo || v > hi) {
        warn(ctx, key, "hors des valeurs admises", fallback);
        return fallback;
    }
    return v;
}

bool is_safe_name(std::string_view name) {
    if (name.empty() || name.size() > 64) return false;
    for (const char c : name) {
        if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_')) return false;
    }
    return true;
}

}  // namespace game
