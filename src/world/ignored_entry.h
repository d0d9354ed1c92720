#pragma once
// The warning of a data file's entry left out for being of the wrong form:
// "ClassName : entrée ignorée (…)", naming the entry by its id, or by the start of its text.

#include <string>
#include <string_view>

#include "engine/io/json_file.h"

namespace game {

// At most this many bytes of an entry's text name it in the warning.
inline constexpr size_t IGNORED_ENTRY_TEXT = 60;

// The entry's "id" when it is a text, else the start of its JSON text (cut on a character).
[[nodiscard]] std::string ignored_entry_label(const engine::io::Json& entry);
void warn_ignored_entry(std::string_view class_name, const engine::io::Json& entry);

}  // namespace game
