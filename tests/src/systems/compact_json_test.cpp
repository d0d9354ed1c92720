// The compact writer's numbers: the shortest round-trip text std::to_chars gives, whichever
// way the writer takes to it, and a text that reads back to the same bytes.
#include <charconv>
#include <cmath>
#include <random>
#include <string>

#include <gtest/gtest.h>

#include "src/systems/compact_json.h"

namespace game {
namespace {

using engine::io::Json;

std::string to_chars_text(double v) {
    char buffer[64];
    const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, v);
    return ec == std::errc() ? std::string(buffer, end) : std::string();
}

TEST(CompactJson, NumbersAreWrittenAsToCharsWritesThem) {
    // Map degrees and metres, the edges of the range kept to decimals, the forms to_chars
    // writes in scientific notation, whole values, and values of more than eight places.
    const double table[] = {-1.525938,   47.258805, -1.52587648, 47.25878963, 0.01,       0.0099999,   0.0001,
                            0.00012,     999999.99, 1e6 - 1e-8,  1e6 + 0.5,   100000.0,   120000.0,    47.0,
                            -0.5,        0.1 + 0.2, 1.0 / 3.0,   123.456789012, 5e-324,   1e300,       -999999.5,
                            0.30000001, 1.00000001, 99.99999999, 0.01000001, 12345.6789, 2.5e-5,      -0.015};
    for (const double v : table) EXPECT_EQ(compact_json(Json(v)), to_chars_text(v)) << v;

    // A sweep of values with one to eight places and of plain random doubles, both signs.
    std::mt19937_64 random(20270101);
    std::uniform_real_distribution<double> any(-2e6, 2e6);
    for (int k = 0; k < 200000; ++k) {
        const int places = 1 + k % 8;
        const double scale = std::pow(10.0, places);
        const double decimal = std::round(any(random) / (k % 3 == 0 ? 1.0 : 1000.0) * scale) / scale;
        const double raw = any(random) / std::pow(10.0, k % 9);
        for (const double v : {decimal, raw}) {
            if (compact_json(Json(v)) != to_chars_text(v)) {
                ADD_FAILURE() << "written " << compact_json(Json(v)) << ", to_chars " << to_chars_text(v);
                return;
            }
        }
    }
}

TEST(CompactJson, ATextItWroteReadsBackToTheSameBytes) {
    const Json value = Json::parse(R"({"b":[[-1.525938,47.258805],[0.1,2]],"a":{"z":-0.0001,"y":100000.0},"c":"é"})");
    const std::string text = compact_json(value);
    EXPECT_EQ(text, R"({"a":{"y":1e+05,"z":-1e-04},"b":[[-1.525938,47.258805],[0.1,2]],"c":"é"})");
    EXPECT_EQ(compact_json(Json::parse(text)), text);
}

}  // namespace
}  // namespace game
