#pragma once
// PhoneCab: the client side of the phone's ride app (owned by `PhoneApp`): ordering a cab on
// foot on the city map, following it, the receipt and the list "Mes trajets". The order and
// its state machine are the cab service's (first node of group "cab"); this side only shows
// them and hands the player's choices on.

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <glm/vec2.hpp>

#include "engine/ui/canvas_types.h"
#include "src/rides/contracts/cab_service.h"

namespace game {

class CityMap;
class PhoneApp;

class PhoneCab {
public:
    static constexpr double RECEIPT_S = 8.0;
    static constexpr double CANCEL_CONFIRM_S = 3.0;
    static constexpr const char* MAP_TITLE = "%s · Où vas-tu ?";
    static constexpr std::array<std::string_view, 5> MAP_HINTS = {
        "Clic ou Entrée : choisir", "Flèches : curseur", "Page ↑ ↓ : lieux", "Molette, + − : zoom",
        "Retour arrière : revenir"};
    static constexpr const char* KEY_HELP_CONTEXT = "roulivo_client";

    explicit PhoneCab(PhoneApp& app);

    // Real milliseconds; tests set their own.
    std::function<double()> clock;
    std::string view;  // "" or "history"

    void bind(CabService* service);
    [[nodiscard]] bool available() const;
    [[nodiscard]] CabOrder::State state() const;
    [[nodiscard]] bool order_active() const;
    [[nodiscard]] const CabOrder* receipt() const;
    [[nodiscard]] bool active() const;
    [[nodiscard]] bool map_open() const;
    void start_order();
    void show_history() { view = "history"; }
    void accept();
    void back();
    [[nodiscard]] bool cancel_armed() const;
    std::array<std::string, 2> draw(const engine::ui::Rect& body, float k);
    [[nodiscard]] bool band_wanted() const;
    [[nodiscard]] std::array<std::string, 2> band_lines() const;

    // The destination, distance and duration, price (night rate marked), and a shortfall.
    [[nodiscard]] static std::vector<std::string> quote_lines(const CabOrder& order, int64_t missing_cents);
    // The map's info box for the live quote, with an optional extra line; the confirm label is
    // "" whenever the order cannot be confirmed now.
    struct Quote {
        std::vector<std::string> lines;
        std::string confirm;
    };
    [[nodiscard]] Quote quote(std::string_view extra = {}) const;
    // The text of a refusal code, else `fallback`.
    [[nodiscard]] static std::string refusal_text(std::string_view code, std::string_view fallback);

    // Map events, as the city map sends them.
    void on_point_chosen(glm::dvec2 xz, std::string_view label);
    void on_confirmed();
    void on_map_back();
    void on_map_closed();

private:
    [[nodiscard]] double now() const { return clock(); }
    [[nodiscard]] CityMap* city_map();
    [[nodiscard]] glm::dvec2 player_xz() const;
    // The home door, the infinite point without a home.
    [[nodiscard]] glm::dvec2 home_xz() const;
    void show_quote(std::string_view extra);
    void pickup_marker_only();
    void on_order_changed(const CabOrder& order);
    void on_order_finished(const CabOrder& order);

    PhoneApp& app_;
    CabService* cab_ = nullptr;
    std::optional<CabOrder> receipt_;
    double receipt_until_ = 0.0;
    double cancel_until_ = 0.0;
    CityMap* map_ = nullptr;
    bool map_connected_ = false;
    bool closing_by_back_ = false;
};

}  // namespace game
