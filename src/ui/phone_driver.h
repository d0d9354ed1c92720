#pragma once
// PhoneDriver: the driver side of the phone's ride app (owned by `PhoneApp`): going online,
// the offers with their earnings and the time left to take them, the ride under way and the
// receipt with the client's rating. Everything it shows comes from the bound ride service's
// fields and signals; it only hands the player's choices on.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <glm/vec2.hpp>

#include "engine/core/object.h"
#include "engine/ui/canvas_types.h"
#include "src/rides/ride.h"

namespace engine::audio {
class AudioClip;
class AudioPlayer;
}

namespace game {

class PhoneApp;
class RideService;

class PhoneDriver {
public:
    static constexpr double RECEIPT_S = 6.0;
    static constexpr double CANCEL_CONFIRM_S = 3.0;
    static constexpr double FLASH_S = 1.2;
    static constexpr int MAX_OFFERS = 3;
    static constexpr double REMAINING_MS = 250.0;
    static constexpr engine::ui::Color GAUGE_BG{1.0f, 1.0f, 1.0f, 0.1f};
    static constexpr engine::ui::Color CARD_EDGE{0.25f, 0.27f, 0.3f, 1.0f};
    static constexpr const char* OFFLINE_ROW = "Passer hors ligne";
    static constexpr const char* SEARCHING = "Recherche de courses…";
    // Receipt texts of a ride's end reason.
    static constexpr std::pair<std::string_view, std::string_view> REASONS[] = {
        {"joueur", "Annulée par toi"},
        {"client_parti", "Le client est parti"},
        {"vehicule_perdu", "Voiture perdue"},
        {"mort", "Course interrompue"},
        {"chauffeur_sorti", "Tu es sorti de la voiture"},
        {"saut_de_monde", "Course annulée"},
    };
    static constexpr int BEEP_RATE = 22050;
    static constexpr double BEEP_DB = -10.0;

    explicit PhoneDriver(PhoneApp& app);
    ~PhoneDriver();

    // Real milliseconds, for the receipt, the cancel and the distance polls; tests set their own.
    std::function<double()> clock;
    int sel = 0;       // row of the online list
    int sel_id = -1;   // the selected offer's id, -1 on "Passer hors ligne"

    void bind_service(RideService* service);
    // The bound service while it lives.
    [[nodiscard]] RideService* service() const;
    [[nodiscard]] bool online() const;
    // The service's offers still OFFERED, in its order.
    [[nodiscard]] int shown_count() const;
    [[nodiscard]] const Ride* shown(int index) const;
    // The current ride while it is under way.
    [[nodiscard]] const Ride* current() const;
    [[nodiscard]] const Ride* receipt() const;
    [[nodiscard]] bool cancel_armed() const;
    void disarm() { cancel_until_ = 0.0; }
    // The card holding the remembered offer, else the same row index kept in the list.
    void reselect();
    // On the online list, wrapping both ways; false without a service.
    bool move(int step);
    void accept();
    void back();
    // The first card shown for `fit` cards in view.
    [[nodiscard]] int first_card(int fit) const;
    // The metres left, asked of the service at most every 250 ms.
    [[nodiscard]] double remaining_m() const;
    // The fresh-offer beeps asked for (played only with a display).
    [[nodiscard]] int beeps() const { return beeps_; }

    // Draws the online list, the ride or the receipt into the app's picture; gives the hints.
    std::array<std::string, 2> draw(const engine::ui::Rect& body, float k);
    [[nodiscard]] std::array<std::string, 2> band_lines() const;

    // "Rejoins %s", "%s monte à bord", "Dépose %s", "%s descend", else the client's name.
    [[nodiscard]] static std::string ride_step(const Ride& ride);
    // "" without a point, its label, else its street.
    [[nodiscard]] static std::string _label_of(const RidePoint* point);
    // The receipt text of an end reason, "" for any other.
    [[nodiscard]] static std::string_view reason_text(std::string_view reason);
    // Two tones, 988 Hz for 0.07 s then 1319 Hz for 0.11 s, 16-bit mono at 22 050 Hz.
    [[nodiscard]] static std::vector<int16_t> beep_samples();
    // The beep as a clip; none when the display is headless.
    [[nodiscard]] static std::shared_ptr<const engine::audio::AudioClip> make_beep();
    // A ten-point star of `radius` at `centre`, as a fan of ten triangles, for a picture's batch.
    static void star(std::vector<glm::vec2>& points, std::vector<uint32_t>& colors, std::vector<uint32_t>& indices,
                     glm::vec2 centre, float radius, engine::ui::Color color);

private:
    [[nodiscard]] double now() const { return clock(); }
    [[nodiscard]] double service_now() const;
    [[nodiscard]] std::optional<glm::dvec2> player_xz() const;
    [[nodiscard]] int rows() const;
    void on_offers_changed();
    void on_online_changed();
    void on_ride_changed();
    void on_ride_finished(const Ride& ride);
    void beep();
    std::array<std::string, 2> draw_online(const engine::ui::Rect& body, float k);
    std::array<std::string, 2> draw_ride(const Ride& ride, const engine::ui::Rect& body, float k);
    std::array<std::string, 2> draw_receipt(const Ride& ride, const engine::ui::Rect& body, float k);
    void draw_card(const Ride& offer, const engine::ui::Rect& card, bool selected, float k);

    PhoneApp& app_;
    engine::ObjectRef<RideService> service_;
    std::vector<std::pair<int, double>> seen_;  // offer id, first-seen time on the service's clock
    std::optional<Ride> receipt_;
    double receipt_until_ = 0.0;
    double cancel_until_ = 0.0;
    mutable double remaining_ = 0.0;
    mutable double next_poll_ = 0.0;
    int beeps_ = 0;
    std::unique_ptr<engine::audio::AudioPlayer> beep_player_;  // "Beep", made on first use
};

}  // namespace game
