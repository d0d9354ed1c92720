// The "missions" section of a save: any JSON loads into the progress and the engine without a
// fault, and what the progress writes back loads to the same section again.

#include <cstdint>

#include "src/missions/moteur/mission_catalogue.h"
#include "src/missions/moteur/mission_engine.h"
#include "src/missions/moteur/mission_progress.h"
#include "src/missions/moteur/mission_registry.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

using game::missions::Json;

// Two missions known to the catalogue, neither with a file behind it.
class TwoMissions : public game::missions::MissionCatalogue {
public:
    // The pointer leads into defs_, so it is good only while this catalogue lives. An id other
    // than M01 or M02 gives null.
    [[nodiscard]] const Json* definition(std::string_view id) const override {
        const auto it = defs_.find(id);
        return it == defs_.end() ? nullptr : &*it;
    }
    [[nodiscard]] const Json& known() const override { return defs_; }
    [[nodiscard]] std::vector<std::string> messages(std::string_view) const override { return {}; }
    [[nodiscard]] std::string refusal(const Json&, const game::missions::MissionWorld&, const Json&) const override {
        return "";
    }
    [[nodiscard]] game::missions::MissionVariant variant(const Json& def, int64_t) const override { return {def, ""}; }
    // The const operator[] needs its key to exist, so M01 and M02 must both stay in defs_. The
    // world is ignored: both missions are offered whatever its state.
    [[nodiscard]] std::vector<Json> eligible(const game::missions::MissionWorld&, const Json&) const override {
        return {defs_["M01"], defs_["M02"]};
    }
    [[nodiscard]] std::string text(const Json& value, std::string_view) const override {
        return value.is_string() ? value.get<std::string>() : "";
    }
    void set_world(game::missions::MissionWorld*) override {}

private:
    // M01 has a theme, a repeat delay and two steps; M02 has a single step and neither of the
    // other two, so a save can be read against both forms.
    Json defs_ = Json::parse(R"({
      "M01": {"id": "M01", "titre": "Un", "publics": ["tout_public"], "themes": ["a"], "repetable": {"delai_h": 2},
              "etapes": [{"id": "a", "type": "attendre"}, {"id": "b", "type": "attendre"}]},
      "M02": {"id": "M02", "titre": "Deux", "publics": ["tout_public"], "etapes": [{"id": "a", "type": "attendre"}]}
    })");
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::set_up();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto parsed = engine::io::try_parse_json(fuzz::bytes_of(data, size)).value;
    // Bytes that are not JSON end here, since both loads below need a parsed value.
    if (!parsed) return 0;
    static const TwoMissions catalogue;
    game::missions::MissionProgress progress;
    progress.from_save(*parsed, catalogue.known());
    // This first writing is the reference, not the input: the input may hold things the progress
    // does not keep, and comparing with it would report a correct load as broken. Loading the
    // section just written must then give the same section again.
    const Json once = progress.to_save(nullptr);
    progress.from_save(once, catalogue.known());
    if (progress.to_save(nullptr) != once) fuzz::broken("la section relue diffère de celle écrite");

    static game::missions::MissionRegistry registry;
    TwoMissions engine_catalogue;
    // The catalogue and the world are declared before the engine that refers to them, so they are
    // destroyed after it. The registry is shared by all inputs.
    game::missions::MissionWorld world;
    game::missions::MissionEngine engine(registry, engine_catalogue, &world);
    // The engine gets the raw input rather than the section rewritten above, so it meets the
    // malformed values itself.
    engine.from_save(*parsed);
    (void)engine.resume();
    (void)engine.featured();
    (void)engine.done_list();
    (void)engine_catalogue.known();
    if (!engine.to_save().is_object()) fuzz::broken("la section écrite n'est pas un objet");
    return 0;
}
