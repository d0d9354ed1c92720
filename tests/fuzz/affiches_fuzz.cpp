// The poster catalogue: any "affiches.json" and landmark file read without a fault and in
// bounded time; every pick, place search, focus and cover that the loading screen and the
// phone ask of them answers, the focus within the picture and the cover over the whole screen.

#include <cmath>
#include <cstdint>

#include "engine/core/rng.h"
#include "src/socle/affiches.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::set_up();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using game::Affiches;
    using engine::io::Json;
    const std::vector<std::string_view> files = fuzz::parts(fuzz::bytes_of(data, size), 3);
    const std::filesystem::path index = fuzz::write(Affiches::INDEX, files[0]);
    (void)fuzz::write("landmarks/phare.json", files[1]);
    // The first poster's picture, so that entries naming it count as available.
    (void)fuzz::write("affiches/a.png", files[2]);
    Affiches::reload();
    engine::Rng rng(7);
    const std::vector<Json> shown = Affiches::disponibles(index);
    (void)Affiches::plans(index);
    (void)Affiches::principale(index);
    (void)Affiches::par_id("centre_loire", index);
    (void)Affiches::au_hasard(Json::object(), "", &rng, index);
    (void)Affiches::au_hasard(Json({{"heure", "nuit"}}), "centre_loire", &rng, index);
    (void)Affiches::pour_lieu("phare", Json::object(), index);
    (void)Affiches::pour_lieu(Json::array({-1.556, 47.2075}), Json::object(), index);
    (void)Affiches::coordonnees(Json({{"landmark", "phare"}}), fuzz::scratch());
    (void)Affiches::ordre_chargement(&rng, fuzz::scratch() / "affiches.cfg", index);
    for (const Json& e : shown) {
        const glm::vec2 f = Affiches::focus(e);
        if (!(f.x >= 0.0F && f.x <= 1.0F && f.y >= 0.0F && f.y <= 1.0F)) fuzz::broken("foyer hors de l'image");
        const game::CoverRect r = Affiches::cover_rect({800.0F, 450.0F}, {1280.0F, 720.0F}, f);
        if (!(r.position.x <= 0.0F && r.position.y <= 0.0F && r.position.x + r.size.x >= 1279.9F && r.position.y + r.size.y >= 719.9F)) {
            fuzz::broken("l'affiche ne couvre pas l'écran");
        }
        (void)Affiches::texture(e, index);
    }
    return 0;
}
