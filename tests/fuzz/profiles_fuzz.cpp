// The profile store: any "profils.json" loads without a fault, and what it gives is a store
// the game can use and write.

#include <cstdint>

#include "src/profiles/player_profiles.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::set_up();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using game::PlayerProfiles;
    const std::filesystem::path path = fuzz::write(PlayerProfiles::PATH, fuzz::bytes_of(data, size));
    engine::io::Json store = PlayerProfiles::load_data(path);
    if (!store.is_object()) fuzz::broken("le magasin de profils n'est pas un dictionnaire");
    const engine::io::Json active = PlayerProfiles::active(store);
    if (!active.empty() && !PlayerProfiles::valid_profile(active)) fuzz::broken("profil actif invalide");
    (void)PlayerProfiles::has_code(store);
    (void)PlayerProfiles::check_code(store, "1234");
    (void)PlayerProfiles::create(store, "Anne", "tout_public");
    (void)engine::io::dump_json(store);
    return 0;
}
