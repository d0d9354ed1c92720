#pragma once
// The one compact JSON writer of stored fingerprints and profiles: no spaces, object keys sorted,
// whole numbers as integers and other numbers in their shortest round-trip form, so a text
// written here reads back and writes again to the same bytes.

#include <string>

#include "engine/io/json_file.h"

namespace game {

[[nodiscard]] std::string compact_json(const engine::io::Json& value);
// Appends the compact text of `value` to `out`.
void append_compact_json(std::string& out, const engine::io::Json& value);

}  // namespace game
