#pragma once
// MissionTexts: mission texts by audience tone and the text table they may name. A mission text
// is a literal, "#" followed by a key of the table, or an object keyed by tone whose values are
// mission texts again; a tone without its own wording falls back to a lower one. The table
// (one flat object key -> text) is read at the first lookup and kept. The engine's wordings are
// entries "moteur.<key>" whose %s, %d and %02d take their arguments in order.

#include <array>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "src/missions/moteur/mission_values.h"

namespace game::missions {

class MissionTexts {
public:
    // Lowest audience first.
    static constexpr std::array<std::string_view, 3> TONES = {"enfant", "tout_public", "adulte"};

    explicit MissionTexts(std::filesystem::path table_path = {});

    // Rank of a tone (enfant 0, tout_public 1, adulte 2), -1 for any other text.
    [[nodiscard]] static int rank(std::string_view tone);

    // The text of a mission text in a tone; a tone outside the three counts as "tout_public".
    [[nodiscard]] std::string text(const Json& value, std::string_view tone) const;
    // The value gives a non-empty text for this tone or a lower one; a tone outside the three
    // has none.
    [[nodiscard]] bool has_text(const Json& value, std::string_view tone) const;
    // The table's entry "moteur.<key>" in a tone, with its placeholders filled from `args`
    // (texts and numbers) in order; without arguments the entry as it stands.
    [[nodiscard]] std::string engine_text(std::string_view key, const Json& args = Json::array(),
                                          std::string_view tone = "tout_public") const;
    // Fills %s, %d and %02d of `form` in order (MissionWording).
    [[nodiscard]] std::string fill(std::string_view form, const Json& args, std::string_view key) const;

    // The table, read on first use; {} when missing or not an object.
    [[nodiscard]] const Json& table() const;
    // Another table file; the next lookup reads it.
    void set_path(std::filesystem::path table_path);

private:
    [[nodiscard]] std::string entry(std::string_view key) const;

    std::filesystem::path path_;
    mutable std::optional<Json> table_;
};

}  // namespace game::missions
