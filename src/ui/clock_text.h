#pragma once
// ClockText: the French text of the HUD clock, "dim. 21 juin · 13 h 30": the short weekday, the
// day of the month ("1er" for the first), the short month and the hour, joined by a middle dot.

#include <array>
#include <string>
#include <string_view>

#include "src/socle/contracts/game_date.h"

namespace game {

class ClockText {
public:
    static constexpr std::array<std::string_view, 7> DAYS = {"lun.", "mar.", "mer.", "jeu.", "ven.", "sam.", "dim."};
    static constexpr std::array<std::string_view, 12> MONTHS = {"janv.", "févr.", "mars", "avr.", "mai", "juin",
                                                                "juil.", "août", "sept.", "oct.", "nov.", "déc."};

    // 0 for Monday to 6 for Sunday (proleptic Gregorian calendar).
    [[nodiscard]] static int weekday(const GameDate& date);
    // "%d h %02d" of the hour wrapped into the day: 7 h 05, 0 h 00; 8.2 h reads 8 h 12.
    [[nodiscard]] static std::string hour_text(double hour);
    // "dim. 21 juin", "lun. 1er juin"; a month outside 1..12 is clamped.
    [[nodiscard]] static std::string day_text(const GameDate& date);
    // day_text, " · ", hour_text.
    [[nodiscard]] static std::string text(const GameDate& date, double hour);
    // The same written into `out`, which keeps its storage.
    static void text_into(const GameDate& date, double hour, std::string& out);
};

}  // namespace game
