#pragma once
// CabService: the client side of ride hailing as the phone uses it (the first node of group
// "cab"; its mere presence makes ordering a cab available). An order goes IDLE → CHOOSING
// (`begin`) → QUOTED (`choose`) → WAITING (`confirm`, a car dispatched) → ARRIVED → ABOARD →
// DROPPED → PAID, or ends CANCELLED. Refusals are codes, whose texts are `CabOrder::MESSAGES`.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <glm/vec2.hpp>

#include "engine/core/signal.h"

namespace engine {
class Node3D;
}

namespace game {

class PlayerCharacter;

// A kerb point of an order.
struct CabPoint {
    glm::dvec2 xz{0.0};
    std::string label;
};

struct CabOrder {
    enum class State { IDLE, CHOOSING, QUOTED, WAITING, ARRIVED, ABOARD, DROPPED, PAID, CANCELLED };

    static constexpr double WAIT_S = 90.0;  // how long an arrived car waits for the player

    // Refusal codes and their texts.
    static constexpr std::pair<std::string_view, std::string_view> MESSAGES[] = {
        {"vehicule", "À pied seulement : descends d'abord"},
        {"chauffeur", "Termine d'abord ta course de chauffeur"},
        {"en_ligne", "Passe hors ligne pour commander"},
        {"deja", "Une course est déjà commandée"},
        {"circulation", "Roulivo est indisponible ici"},
        {"hors_route", "Aucune rue carrossable à cet endroit"},
        {"sans_prise", "Aucune rue carrossable près de toi"},
        {"sans_itineraire", "Aucun itinéraire jusque-là"},
        {"trop_pres", "C'est à deux pas : course trop courte"},
        {"solde", "Solde insuffisant"},
        {"aucune_voiture", "Aucun chauffeur disponible ici"},
    };
    // End reasons and their texts.
    static constexpr std::pair<std::string_view, std::string_view> REASONS[] = {
        {"arrive", "Tu es arrivé"},
        {"passe", "Tu es arrivé"},
        {"arret", "Arrêt demandé"},
        {"sorti", "Descendu en route"},
        {"joueur", "Annulée par toi"},
        {"absent", "Tu n'étais pas au point de prise en charge"},
        {"voiture_perdue", "Ton chauffeur a eu un accident"},
        {"voiture_bloquee", "Aucun chauffeur n'a pu te rejoindre"},
        {"saut", "Course annulée"},
    };

    State state = State::IDLE;
    CabPoint pickup;
    CabPoint destination;
    double route_m = 0.0;
    double est_s = 0.0;
    int64_t price_cents = 0;
    double hour = 12.0;  // game hour of the quote
    bool stop_requested = false;
    int64_t charged_cents = 0;
    double done_m = 0.0;
    double car_distance_m = 0.0;  // along the car's approach
    double waited_s = 0.0;        // since the car arrived
    std::string reason;           // end reason code

    [[nodiscard]] bool active() const {
        return state == State::WAITING || state == State::ARRIVED || state == State::ABOARD || state == State::DROPPED;
    }
    [[nodiscard]] bool finished() const { return state == State::PAID || state == State::CANCELLED; }
    // Seconds the arrived car still waits, 0 in every other state.
    [[nodiscard]] double wait_left_s() const {
        return state == State::ARRIVED ? std::max(WAIT_S - waited_s, 0.0) : 0.0;
    }
    [[nodiscard]] std::string_view reason_text() const { return text_of(REASONS, reason); }
    // The text of a refusal code, "" for "" or an unknown code.
    [[nodiscard]] static std::string_view message(std::string_view code) { return text_of(MESSAGES, code); }

private:
    template <size_t N>
    [[nodiscard]] static std::string_view text_of(const std::pair<std::string_view, std::string_view> (&table)[N],
                                                  std::string_view code) {
        for (const auto& entry : table) {
            if (entry.first == code) return entry.second;
        }
        return "";
    }
};

struct CabFare {
    static constexpr int64_t CANCEL_FEE_CENTS = 400;

    // From 22 h to 6 h, the hour taken modulo 24.
    [[nodiscard]] static bool is_night(double hour) {
        if (!std::isfinite(hour)) return false;
        const double h = std::fmod(std::fmod(hour, 24.0) + 24.0, 24.0);
        return h >= 22.0 || h < 6.0;
    }
};

// One past trip, newest first in `CabService::history`.
struct CabTrip {
    std::string label;
    int64_t cents = 0;
    double m = 0.0;
    double hour = 12.0;
    std::string reason;
    double x = 0.0;
    double z = 0.0;
};

struct CabStats {
    int count = 0;  // paid trips
    int64_t spent_cents = 0;  // cancel fees included
};

// What the service knows of the player's situation.
struct CabContext {
    bool in_vehicle = false;
    bool driver_ride = false;
    bool driver_online = false;
    bool traffic = false;  // the router exists and road traffic is ready
};

class CabService {
public:
    static constexpr const char* GROUP = "cab";
    static constexpr double ETA_MPS = 18.0 / 3.6;  // the estimate's speed

    virtual ~CabService() = default;

    CabOrder order;                       // the live order
    std::vector<glm::vec2> quote_route;   // the quoted trip's polyline
    CabStats stats;
    std::vector<CabTrip> history;         // newest first, at most 10

    engine::Signal<const CabOrder&> order_changed;   // every change but the ending
    engine::Signal<const CabOrder&> order_finished;  // PAID or CANCELLED, then order_changed (idle)
    engine::Signal<std::string_view> notice;

    // "" on success, else a refusal code.
    virtual std::string begin() = 0;
    // Quotes a trip to the kerb point nearest `xz`; the destination keeps `label` when given.
    virtual std::string choose(glm::dvec2 xz, std::string_view label) = 0;
    // Checks the balance and dispatches a car.
    virtual std::string confirm() = 0;
    // The code `confirm` would meet now.
    [[nodiscard]] virtual std::string confirm_refusal() const = 0;
    // QUOTED back to CHOOSING, CHOOSING to IDLE.
    virtual void back() = 0;
    // For the reason "joueur": CHOOSING or QUOTED to IDLE; WAITING without fee; ARRIVED with
    // CANCEL_FEE_CENTS; false ABOARD.
    virtual bool cancel() = 0;
    // ABOARD only: the trip is skipped at full price.
    virtual bool skip() = 0;
    [[nodiscard]] virtual double remaining_m() const = 0;
    [[nodiscard]] double eta_s() const { return remaining_m() / ETA_MPS; }
    // Price minus balance (at least 0) while QUOTED, else 0.
    [[nodiscard]] virtual int64_t missing_cents() const = 0;
    // At most 3 distinct labels of the history, newest first.
    [[nodiscard]] virtual std::vector<CabTrip> recent_places() const = 0;
    [[nodiscard]] virtual CabContext context() const = 0;
    // Whether a skip runs.
    [[nodiscard]] virtual bool skipping() const = 0;

    // For missions and the autopilot.
    virtual bool try_board(PlayerCharacter& player) = 0;
    virtual void forget_player_position() = 0;
    [[nodiscard]] virtual engine::Node3D* cab() const = 0;
    virtual void on_world_jump() = 0;
};

}  // namespace game
