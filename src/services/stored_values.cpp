/*
 * Turns a loosely typed config value into the type the caller wants: the kind is checked first,
 * then converted where possible, and the fallback is the last resort. real_of holds the numeric
 * conversions shared by stored_real and stored_int, and number_in reads numbers from text. Because
 * a kind is checked before it is read, a wrong one leads to the fallback and not to an exception.
 */
#include "src/services/stored_values.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <optional>

namespace game {
namespace {

using engine::io::Json;

// Strips spaces and tabs only. The result is a view into the caller's text, empty when the text is
// all blanks.
std::string_view trimmed(std::string_view s) {
    const auto first = s.find_first_not_of(" \t");
    if (first == std::string_view::npos) return {};
    return s.substr(first, s.find_last_not_of(" \t") - first + 1);
}

// The whole text must be the number: "1.5" reads, "1.5 x" does not.
template <class T>
std::optional<T> number_in(std::string_view text) {
    text = trimmed(text);
    // from_chars does not accept a leading plus, so "+5" needs it removed to read as 5.
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    T value{};
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

std::optional<double> real_of(const Json& v) {
    if (v.is_boolean()) return v.get<bool>() ? 1.0 : 0.0;
    if (v.is_number()) return v.get<double>();
    if (v.is_string()) return number_in<double>(v.get_ref<const std::string&>());
    return std::nullopt;
}

}  // namespace

double stored_real(const engine::io::ConfigFile& config, std::string_view section, std::string_view key,
                   double fallback) {
    const Json* v = config.find(section, key);
    if (v == nullptr) return fallback;
    const std::optional<double> r = real_of(*v);
    // from_chars accepts the text "nan", so a NaN can get this far. An infinity passes and is left
    // to the caller's range.
    return r && !std::isnan(*r) ? *r : fallback;
}

std::int64_t stored_int(const engine::io::ConfigFile& config, std::string_view section, std::string_view key,
                        std::int64_t fallback) {
    const Json* v = config.find(section, key);
    if (v == nullptr) return fallback;
    // Signed values are returned exactly, without a detour through double. Unsigned ones go on to
    // the limit check below, as they may be too large for the result.
    if (v->is_number_integer() && !v->is_number_unsigned()) return v->get<std::int64_t>();
    if (v->is_string()) {
        // "42" is read here; "2.7" fails as a whole number, then goes through real_of and is cut
        // to 2.
        if (const auto whole = number_in<std::int64_t>(v->get_ref<const std::string&>())) return *whole;
    }
    const std::optional<double> r = real_of(*v);
    // 2^63 itself is outside the range of a whole number.
    constexpr double LIMIT = 9223372036854775808.0;
    // Casting a real outside the target's range is undefined behaviour, so the check must precede
    // the cast. -2^63 itself fits and is accepted.
    if (!r || !std::isfinite(*r) || *r >= LIMIT || *r < -LIMIT) return fallback;
    return static_cast<std::int64_t>(std::trunc(*r));
}

bool stored_bool(const engine::io::ConfigFile& config, std::string_view section, std::string_view key,
                 bool fallback) {
    const Json* v = config.find(section, key);
    if (v == nullptr) return fallback;
    if (v->is_boolean()) return v->get<bool>();
    if (v->is_number()) return v->get<double>() != 0.0;
    if (v->is_string()) {
        // Case counts, and numbers in text are not converted: "True" and "1" both give the
        // fallback.
        const std::string_view text = trimmed(v->get_ref<const std::string&>());
        if (text == "true") return true;
        if (text == "false") return false;
    }
    return fallback;
}

std::string stored_text(const engine::io::ConfigFile& config, std::string_view section, std::string_view key,
                        std::string_view fallback) {
    const Json* v = config.find(section, key);
    if (v == nullptr) return std::string(fallback);
    if (v->is_string()) return v->get<std::string>();
    if (v->is_number() || v->is_boolean()) return engine::io::config_value_text(*v);
    return std::string(fallback);
}

}  // namespace game
