// The place files: any "lieu.json", shared rule file and list file read without a fault
// (nesting, inheritance and merging included), and every query answers.

#include <cstdint>

#include "src/world/lieu.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::set_up();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using game::Lieu;
    const std::vector<std::string_view> files = fuzz::parts(fuzz::bytes_of(data, size), 3);
    (void)fuzz::write("lieux/fuzz/lieu.json", files[0]);
    (void)fuzz::write("lieux/_regles/commun.json", files[1]);
    (void)fuzz::write("lieux/fuzz/liste.json", files[2]);
    Lieu::choisir("fuzz", fuzz::scratch() / "lieux");
    (void)Lieu::description();
    (void)Lieu::nom();
    (void)Lieu::section("repere");
    (void)Lieu::repere_gps();
    (void)Lieu::depart_gps();
    (void)Lieu::echelle_mercator();
    (void)Lieu::racine();
    (void)Lieu::chemin("batiments/index.json");
    (void)Lieu::regle("transports.intervalle_min.bus");
    (void)Lieu::fusion(Lieu::regles(), Lieu::liste("liste.json"));
    (void)engine::io::dump_json(Lieu::regles());
    Lieu::clear();
    return 0;
}
