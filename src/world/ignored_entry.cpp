/*
 * Builds a short label for a rejected data entry and logs a warning with it.
 */
#include "src/world/ignored_entry.h"

#include "engine/core/format.h"
#include "engine/core/log.h"

namespace game {

std::string ignored_entry_label(const engine::io::Json& entry) {
    std::string text;
    const auto id = entry.is_object() ? entry.find("id") : entry.end();
    if (id != entry.end() && id->is_string() && !id->get_ref<const std::string&>().empty()) {
        text = id->get<std::string>();
    } else {
        text = engine::io::dump_json(entry, {.indent = -1});
    }
    if (text.size() <= IGNORED_ENTRY_TEXT) return text;
    // The text is longer than 60 bytes here, so text[60] exists. If a two-byte "é" fills bytes 59
    // and 60, cut steps back to 59 and the whole letter goes.
    size_t cut = IGNORED_ENTRY_TEXT;
    // Never between the bytes of one UTF-8 character.
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
    text.resize(cut);
    return text + "…";
}

void warn_ignored_entry(std::string_view class_name, const engine::io::Json& entry) {
    engine::log::warning(class_name, engine::format("entrée ignorée (%s)", ignored_entry_label(entry).c_str()));
}

}  // namespace game
