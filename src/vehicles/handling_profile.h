#pragma once
// The handling data of one car and the driver-aid mode, as the handling model reads them from
// data/vehicles/conduite.json. The values below stand in only for a file that lacks a key.

#include <array>
#include <string>

namespace game {

// Which wheels the engine drives.
enum class DrivenWheels { front, rear, all };

struct HandlingProfile {
    DrivenWheels driven = DrivenWheels::front;      // "roues_motrices"
    double body_friction = 0.3;                     // "frottement_caisse"
    double roll_deg_per_g = 4.4;                    // "roulis_deg_par_g", °/g
    double pitch_deg_per_g = 2.8;                   // "tangage_deg_par_g", °/g
    double grip_front = 1.0;                        // "adherence_avant", g
    double grip_rear = 1.1;                         // "adherence_arriere"
    double crawl_grip = 1.3;                        // "adherence_manoeuvre", factor
    std::array<double, 2> crawl_speeds{1.0, 4.0};   // "manoeuvre_ms", m/s [full, none]
    double crawl_accel = 2.0;                       // "acceleration_manoeuvre_ms2", m/s²
    double launch_accel = 4.0;                      // "acceleration_ms2", m/s²
    double power_per_kg = 50.0;                     // "puissance_w_kg", W/kg
    double top_speed_kmh = 170.0;                   // "vitesse_max_kmh", km/h
    double rolling = 0.15;                          // "roulement_ms2", m/s²
    double engine_brake = 0.8;                      // "frein_moteur_ms2", m/s²
    double brake_decel = 9.0;                       // "freinage_ms2", m/s²
    double brake_front = 0.65;                      // "frein_avant", 0..1
    double handbrake_grip = 0.45;                   // "frein_main_adherence", factor
    double lock_deg = 35.0;                         // "braquage_deg", °
    double steer_out_s = 0.35;                      // "volant_aller_s", s
    double steer_back_s = 0.25;                     // "volant_retour_s", s
};

struct DriveAids {
    double steer_margin = 1.0;      // "marge_braquage", factor
    double counter_steer = 0.8;     // "contre_braquage"
    double traction_control = 0.8;  // "antipatinage", 0..1
    double brake_relief = 0.5;      // "antiblocage", 0..1
    double stability = 6.0;         // "stabilite", 1/s
};

}  // namespace game
