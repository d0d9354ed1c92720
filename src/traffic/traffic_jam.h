#pragma once
// TrafficJam: why long-stopped traffic cars stand. For a car it follows the chain of cars it waits
// for up to the head of the queue, detects chains that close on themselves (circular waits
// between junction holders), and tells whether the head has a good reason to stand (a dead end,
// a red light, a tram or bus crossing, an obstacle). The untangler acts on it; scenarios and the
// jam probe explain jams with it. Keeps no state; cars are given as slots of the simulation.

#include <vector>

namespace game {

class TrafficSim;
struct TrafficCar;

class TrafficJam {
public:
    static constexpr int MAX_HOPS = 24;             // cars followed at most
    static constexpr float LEADER_REACH = 15.0F;    // m, a car this close ahead is waited for
    static constexpr float OBSTACLE_REACH = 10.0F;  // m, an obstacle this close is a reason
    static constexpr float LINE_REACH = 8.0F;       // m before the stop line where the junction counts
    static constexpr float LIGHT_MAX = 120.0F;      // s, a red light is a reason for so long

    // The head of the chain from a car, and the cars followed, that car first.
    struct Head {
        int head = -1;  // slot
        bool cycle = false;
        std::vector<int> chain;  // slots
    };
    // A head that stands without a good reason, and the queue behind it, nearest first.
    struct BlockedHead {
        int head = -1;
        bool cycle = false;
        bool starved = false;  // waits for a car that moves
        std::vector<int> queue;
    };
    // The same records in flat lists, reused from one analysis to the next.
    struct Analysis {
        struct Entry {
            int head = -1;
            bool cycle = false;
            bool starved = false;
            int queue_begin = 0, queue_end = 0;  // range of `queue`
        };
        struct Member {
            int head = 0;  // index in `found`
            int slot = -1;
            int distance = 0;  // cars from this one to the end of its chain, itself included
        };
        std::vector<Entry> heads;
        std::vector<int> queue;
        // Working lists.
        std::vector<int> chain;
        std::vector<Entry> found;
        std::vector<Member> members;
        // Room for the analysis of `cars` cars: every one stopped, each chain at its longest.
        void reserve(int cars);
    };

    // The car this car waits for; -1 when none.
    [[nodiscard]] static int waits_for(const TrafficSim& sim, const TrafficCar& car);
    [[nodiscard]] static Head head_of(const TrafficSim& sim, const TrafficCar& car);
    // "impasse", "feu", "priorité", "obstacle", or "" when the car has no good reason to stand.
    [[nodiscard]] static const char* legitimate_cause(const TrafficSim& sim, const TrafficCar& car);
    // The blocked heads among the cars stopped for at least `after` seconds.
    [[nodiscard]] static std::vector<BlockedHead> blocked_heads(const TrafficSim& sim, float after);
    static void blocked_heads(const TrafficSim& sim, float after, Analysis& out);

private:
    // Follows the chain into `chain`; gives the head and sets `cycle`.
    static int follow(const TrafficSim& sim, const TrafficCar& car, std::vector<int>& chain, bool& cycle);
    static int waits_on_edge(const TrafficSim& sim, const TrafficCar& car);
};

}  // namespace game
