// Configuration text: any input parses without a fault, and the text written from what was
// kept parses back whole and writes the same text again. The same for a single value.

#include <cstdint>

#include "engine/io/config_file.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::set_up();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input = fuzz::bytes_of(data, size);
    engine::io::ConfigFile first;
    (void)first.parse(input);
    const std::string text = first.to_text();
    engine::io::ConfigFile second;
    if (second.parse(text) != 0) fuzz::broken("le texte écrit a des lignes illisibles");
    if (second.to_text() != text) fuzz::broken("le texte relu s'écrit autrement");

    if (const std::optional<engine::io::Json> value = engine::io::parse_config_value(input)) {
        const std::string line = engine::io::config_value_text(*value);
        const std::optional<engine::io::Json> back = engine::io::parse_config_value(line);
        if (!back) fuzz::broken("une valeur écrite ne se relit pas");
        if (engine::io::config_value_text(*back) != line) fuzz::broken("la valeur relue s'écrit autrement");
    }
    return 0;
}
