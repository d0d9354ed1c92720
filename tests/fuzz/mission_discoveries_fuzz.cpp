// The discovery list: any file reads without a fault, and every entry kept has an id, a
// finite ground position, a radius that is a finite distance and no negative reward.

#include <cmath>
#include <cstdint>

#include "src/missions/jeu/mission_discoveries.h"
#include "src/missions/moteur/mission_catalogue.h"
#include "src/missions/moteur/mission_engine.h"
#include "src/missions/moteur/mission_registry.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

using game::missions::Json;

// Texts are literals or texts by tone; no mission is known.
class TextsOnly : public game::missions::MissionCatalogue {
public:
    // Null for every id, so code handed this catalogue always meets the case of an unknown
    // mission.
    [[nodiscard]] const Json* definition(std::string_view) const override { return nullptr; }
    [[nodiscard]] const Json& known() const override { return none_; }
    [[nodiscard]] std::vector<std::string> messages(std::string_view) const override { return {}; }
    [[nodiscard]] std::string refusal(const Json&, const game::missions::MissionWorld&, const Json&) const override {
        return "inconnue";
    }
    [[nodiscard]] game::missions::MissionVariant variant(const Json& def, int64_t) const override { return {def, ""}; }
    [[nodiscard]] std::vector<Json> eligible(const game::missions::MissionWorld&, const Json&) const override { return {}; }
    // A string comes back as it is, and an object gives the string filed under the tone:
    // {"enfant": "Salut"} gives "Salut" for "enfant" and an empty text for "adulte". A number, a
    // list, or a tone that holds something other than a string also gives an empty text.
    [[nodiscard]] std::string text(const Json& value, std::string_view tone) const override {
        if (value.is_string()) return value.get<std::string>();
        const auto it = value.is_object() ? value.find(std::string(tone)) : value.end();
        return value.is_object() && it != value.end() && it->is_string() ? it->get<std::string>() : "";
    }
    void set_world(game::missions::MissionWorld*) override {}

private:
    // known() returns a reference to this member, so the empty object has to live as long as the
    // catalogue.
    Json none_ = Json::object();
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::set_up();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static game::missions::MissionRegistry registry;
    static TextsOnly catalogue;
    // Built once by the lambda and kept for every later input; each run's engine is given its
    // address. It holds three forms of place that an entry may name: one with a full position, one
    // without xz, and one whose xz starts with a text.
    static game::missions::MissionWorld world = [] {
        game::missions::MissionWorld w;
        w.places["tp:a"] = Json{{"nom", "A"}, {"xz", {1.0, 2.0}}};
        w.places["tp:sans_xz"] = Json{{"nom", "B"}};
        w.places["tp:xz_faux"] = Json{{"xz", {"x", 3.0}}};
        return w;
    }();
    game::missions::MissionEngine engine(registry, catalogue, &world);
    const auto path = fuzz::write("missions/decouvertes.json", fuzz::bytes_of(data, size));
    for (const game::missions::DiscoveryEntry& e : game::missions::MissionDiscoveries::load_entries(path, engine)) {
        if (e.id.empty()) fuzz::broken("entrée sans id gardée");
        if (e.nom.empty()) fuzz::broken("entrée sans nom gardée");
        if (!std::isfinite(e.xz.x) || !std::isfinite(e.xz.y)) fuzz::broken("position non finie");
        // isfinite alone would let -5.0 through, and the comparison alone would let NaN through,
        // since NaN < 0.0 is false. A radius of zero passes.
        if (!std::isfinite(e.rayon) || e.rayon < 0.0) fuzz::broken("rayon hors des distances");
        if (e.euros < 0) fuzz::broken("récompense négative");
    }
    return 0;
}
