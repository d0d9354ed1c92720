#pragma once
// GameDate: a date of the game's calendar, as the clocks and the save pass it.

namespace game {

// A game date, three whole numbers.
struct GameDate {
    int year = 2026;  // four digits
    int month = 6;    // 1 to 12
    int day = 21;     // 1 to the month's length
};

}  // namespace game
