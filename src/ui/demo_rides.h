#pragma once
// DemoRides: the phone demo's driver service, a ride service without clients, cars or route
// searches. It goes online without a car, takes any offer it holds and keeps the taken ride
// going to the pick-up until the demo ends it; the distance left is the length of its route.

#include <string_view>

#include <glm/vec2.hpp>

#include "src/rides/ride_service.h"

namespace game {

class DemoRides : public RideService {
public:
    static constexpr const char* NODE_NAME = "DemoRides";
    static constexpr double SPACING_M = 120.0;      // between the pick-ups of offers 1, 2, 3 along +x
    static constexpr double EST_MPS = 18.0 / 3.6;   // the estimate's speed
    static constexpr double EXPIRY_MS = 45000.0;
    static constexpr double EXPIRY_STEP_MS = 9000.0;  // offer i expires i steps sooner

    struct OfferRow {
        std::string_view client;
        std::string_view pickup;
        std::string_view dropoff;
        int64_t payout_cents;
        double route_m;
    };
    static constexpr OfferRow OFFERS[] = {
        {"Léa", "Place du Commerce", "Gare de Nantes, accès nord", 1072, 2500.0},
        {"Yanis", "Rue de Strasbourg", "Château des ducs de Bretagne", 1480, 3600.0},
        {"Inès", "Quai de la Fosse", "Hôtel-Dieu", 1236, 2900.0},
    };

    DemoRides();

    // Sets `online` and says so, whatever the player drives.
    void set_online(bool on) override;
    // The offer leaves the list and becomes the current ride going to the pick-up; false for an
    // unknown id.
    bool accept(int id) override;
    // The offer leaves the list as it is.
    void decline(int id) override;
    // Appended as it is, its id and expiry kept, however many there are.
    void push_offer(Ride ride);
    // The length of `route`, wherever the player stands.
    [[nodiscard]] double remaining_m() const override;

    // Offer `i` (1 to 3) of OFFERS: its pick-up (i − 1) × SPACING_M along +x from `pickup`, its
    // drop-off at `dropoff`, expiring 45 s less i × 9 s from now.
    [[nodiscard]] Ride demo_offer(int i, glm::dvec2 pickup, glm::dvec2 dropoff) const;
};

}  // namespace game
