/*
 * Reads the gallery's options out of the argument list by prefix. Each option is looked up on its
 * own and leaves its default in place when absent; a refused name also adds a warning for the
 * caller to print.
 */
#include "src/vehicles/scenarios/car_gallery_options.h"

#include <algorithm>
#include <charconv>

#include "src/essais/capture_director.h"

namespace game {

namespace {

// The value of the first argument with the prefix.
std::optional<std::string_view> first_value(const std::vector<std::string>& args, std::string_view prefix) {
    for (const std::string& a : args) {
        // The view points into the argument's own text, so the list must outlive it.
        if (a.rfind(prefix, 0) == 0) return std::string_view(a).substr(prefix.size());
    }
    return std::nullopt;
}

// Empty parts are dropped: ",a,,b," gives a and b.
std::vector<std::string> split_commas(std::string_view s) {
    std::vector<std::string> out;
    while (!s.empty()) {
        const size_t comma = s.find(',');
        const std::string_view part = s.substr(0, comma);
        if (!part.empty()) out.emplace_back(part);
        if (comma == std::string_view::npos) break;
        s.remove_prefix(comma + 1);
    }
    return out;
}

std::optional<float> number(const std::string& s) {
    float v = 0.0f;
    const char* end = s.data() + s.size();
    const auto [ptr, ec] = std::from_chars(s.data(), end, v);
    // The whole text must be a number: "12m" and an empty text are refused.
    if (ec != std::errc() || ptr != end) return std::nullopt;
    return v;
}

}  // namespace

bool CarGalleryOptions::safe_name(std::string_view name) { return CaptureDirector::is_safe_shot_name(name); }

CarGalleryOptions CarGalleryOptions::parse(const std::vector<std::string>& args) {
    CarGalleryOptions o;
    if (const auto v = first_value(args, "--galerie-lieu=")) {
        const std::vector<std::string> parts = split_commas(*v);
        // Exactly two numbers are needed: "12.5,-40" gives x 12.5 and z -40, while "12.5" alone
        // leaves the place unset.
        const std::optional<float> x = parts.size() == 2 ? number(parts[0]) : std::nullopt;
        const std::optional<float> z = parts.size() == 2 ? number(parts[1]) : std::nullopt;
        if (x && z) o.place = glm::vec2(*x, *z);
    }
    if (const auto v = first_value(args, "--galerie-nom=")) {
        if (safe_name(*v)) {
            o.name = std::string(*v);
        } else {
            o.warnings.push_back("nom de galerie refusé (vide, séparateur ou « .. ») : « " + std::string(*v) + " », « " +
                                 DEFAULT_NAME + " » gardé");
        }
    }
    // The "=" belongs to the prefix, so this one does not match "--galerie-vues=" or the other
    // longer options.
    if (const auto v = first_value(args, "--galerie=")) o.models = split_commas(*v);
    if (const auto v = first_value(args, "--galerie-vues=")) o.views = split_commas(*v);
    if (const auto v = first_value(args, "--galerie-ambiances=")) o.moods = split_commas(*v);
    return o;
}

bool CarGalleryOptions::wants_model(std::string_view model) const {
    // Names are compared whole, so a parked model is asked for with its "parked/" part.
    return models.empty() || std::find(models.begin(), models.end(), model) != models.end();
}

}  // namespace game
