#pragma once
// LoadingTips: the line of tips under the loading screen's bar. A token in braces names an
// input action and is shown as that action's key.

#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace game {

// A text part (`action` empty) or an action part, whose `glyph` is the key shown.
struct TipPart {
    std::string text;
    std::string action;
    std::string glyph;
};

class LoadingTips {
public:
    static constexpr double TIP_SECONDS = 6.0;
    static constexpr std::array<std::string_view, 5> TIPS{
        "{jump} devant un muret : on monte dessus · {sprint} : courir, et nager plus vite",
        "{interact} : monter dans un véhicule ou en descendre (voitures garées, vélos, tram)",
        "{pause} : menu, sauvegarde et options · {open_places} : se rendre directement dans un lieu",
        "{phone} : téléphone et appli chauffeur, pour gagner de l'argent en conduisant",
        "{horn} : klaxon. Le tram passe en priorité aux carrefours.",
    };

    // One tip split into parts; text parts keep their blanks.
    [[nodiscard]] static std::vector<TipPart> parse(std::string_view tip);
    // Every tip, parsed.
    [[nodiscard]] static std::vector<std::vector<TipPart>> tip_parts();
    // The key shown for an action: its key name, "non attribuée" when it has none.
    [[nodiscard]] static std::string tip_glyph(std::string_view action);
    // The tips as plain texts, each token replaced by its key.
    [[nodiscard]] static std::vector<std::string> tips();

    // The tip shown, turning to the next one every TIP_SECONDS.
    void advance(double delta);
    [[nodiscard]] int index() const { return index_; }
    [[nodiscard]] std::string tip_text() const;

private:
    int index_ = 0;
    double time_ = 0.0;
};

}  // namespace game
