#pragma once
// TreeModels: the season of the city's trees. A stand-in: the street dressing's tree models
// (their meshes by species, tree materials and impostors) replace it, keeping these calls;
// until then no tree is drawn, so a new season only sets the fallen leaves on the ground.

namespace game {

class WorldClock;

// The season of the common tree: autumn colour (0 green, 1 turned) and bareness (0 in leaf, 1 bare).
struct TreeSeason {
    double turn = 0.0;
    double bare = 0.0;
    bool operator==(const TreeSeason&) const = default;
};

class TreeModels {
public:
    // The season of a fractional day of the year, from the season curves.
    [[nodiscard]] static TreeSeason season_for_day(double day);
    // Takes a new season and its day (-1: the season's last applied day); nothing when the
    // season equals the last one. Sets the global "fallen_leaves" to that day's leaf litter.
    static void apply_season(TreeSeason season, double day = -1.0);
    // The season last applied, {-1, -1} before the first.
    [[nodiscard]] static TreeSeason last_season();
    // From now on each new season of Season reaches the trees (once for the run).
    static void follow_season();
    // The day of the year (1 to 366) of a day and night node's date; that of the clock's
    // default date without a node.
    [[nodiscard]] static int game_day_of_year(const WorldClock* cycle);
    // Forgets the last season (tests).
    static void clear();
};

}  // namespace game
