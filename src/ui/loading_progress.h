#pragma once
// LoadingProgress: how ready the world is, in seven weighted stages. Values and the total
// never go down.

#include <array>
#include <map>
#include <string>
#include <string_view>

namespace game {

class LoadingProgress {
public:
    struct Stage {
        const char* id;
        const char* label;
        double default_weight;  // expected seconds of work
    };
    static constexpr std::array<Stage, 7> STAGES{{
        {"donnees", "Lecture des données", 1.0},
        {"tuiles", "Construction des rues et des bâtiments", 4.0},
        {"ponts", "Ponts et monuments", 1.5},
        {"transports", "Tram, bus et trains", 2.0},
        {"circulation", "Circulation", 1.5},
        {"passants", "Passants", 1.0},
        {"shaders", "Compilation des shaders", 2.0},
    }};

    // Weights by stage id; stages not given keep their default weight.
    explicit LoadingProgress(const std::map<std::string, double, std::less<>>& weights = {});

    void set_stage(std::string_view id, double value);
    void skip(std::string_view id) { set_stage(id, 1.0); }
    [[nodiscard]] double stage(std::string_view id) const;
    [[nodiscard]] double weight(std::string_view id) const;
    [[nodiscard]] double total() const;
    [[nodiscard]] bool is_done() const;
    // The first stage below 1 in table order, "" when all are complete.
    [[nodiscard]] std::string_view current() const;
    [[nodiscard]] static std::string_view label(std::string_view id);

private:
    [[nodiscard]] static int index_of(std::string_view id);

    std::array<double, STAGES.size()> weights_{};
    std::array<double, STAGES.size()> values_{};
    mutable double best_total_ = 0;  // the total never falls below what it once answered
};

}  // namespace game
