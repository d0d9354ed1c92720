#include "tools/citygen/grading_luts.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>

#include <glm/glm.hpp>

namespace citygen {
namespace {

constexpr int SIZE = 32;
constexpr std::array<std::string_view, 4> AMBIANCES = {"jour", "couvert", "crepuscule", "nuit"};

// A look: saturation and contrast about mid grey, then the highlights' gain and the shadows'
// lift, per channel.
struct Look {
    float saturation = 1.0F;
    float contrast = 1.0F;
    glm::vec3 gain{1.0F};
    glm::vec3 lift{0.0F};
};

Look look_of(std::string_view ambiance) {
    // A clear day: a touch more colour and punch, a little warm.
    if (ambiance == "jour") return {1.06F, 1.05F, {1.02F, 1.0F, 0.97F}, {0.0F, 0.0F, 0.0F}};
    // Overcast: greyer, softer, the shadows raised towards a cool grey.
    if (ambiance == "couvert") return {0.86F, 0.96F, {0.97F, 1.0F, 1.03F}, {0.01F, 0.012F, 0.018F}};
    // Dusk and dawn: warm orange light over mauve shadows.
    if (ambiance == "crepuscule") return {1.1F, 1.04F, {1.06F, 0.97F, 0.88F}, {0.03F, 0.0F, 0.035F}};
    // Night: colour drained, blue shadows, the lamps' light kept.
    if (ambiance == "nuit") return {0.72F, 1.08F, {0.9F, 0.96F, 1.08F}, {0.0F, 0.012F, 0.04F}};
    return {};
}

glm::vec3 graded(glm::vec3 c, const Look& look) {
    const float luma = glm::dot(c, glm::vec3(0.2126F, 0.7152F, 0.0722F));
    c = glm::vec3(luma) + (c - glm::vec3(luma)) * look.saturation;
    c = glm::vec3(0.5F) + (c - glm::vec3(0.5F)) * look.contrast;
    c = glm::clamp(c, 0.0F, 1.0F);
    return glm::clamp(c * look.gain + look.lift * (glm::vec3(1.0F) - c), 0.0F, 1.0F);
}

}  // namespace

engine::io::Image grading_lut(std::string_view ambiance) {
    const Look look = look_of(ambiance);
    engine::io::Image image;
    image.width = SIZE;
    image.height = SIZE * SIZE;
    image.channels = 4;
    image.bytes.resize(static_cast<size_t>(SIZE) * SIZE * SIZE * 4);
    size_t at = 0;
    for (int b = 0; b < SIZE; ++b) {
        for (int g = 0; g < SIZE; ++g) {
            for (int r = 0; r < SIZE; ++r) {
                const glm::vec3 in = glm::vec3(static_cast<float>(r), static_cast<float>(g), static_cast<float>(b)) /
                                     static_cast<float>(SIZE - 1);
                const glm::vec3 out = graded(in, look);
                for (int k = 0; k < 3; ++k) image.bytes[at++] = static_cast<std::uint8_t>(std::lround(out[k] * 255.0F));
                image.bytes[at++] = 255;
            }
        }
    }
    return image;
}

bool write_grading_luts(const std::filesystem::path& dir) {
    return std::all_of(AMBIANCES.begin(), AMBIANCES.end(), [&dir](std::string_view ambiance) {
        const std::filesystem::path path = dir / "assets" / "textures" / "lut" / (std::string(ambiance) + ".png");
        return engine::io::write_png(path, grading_lut(ambiance), "CityGen");
    });
}

}  // namespace citygen
