#pragma once
// WalletDemo: the wallet panel's demonstration ("--wallet-demo=TAG"), run as the panel's child.
// Once the world is laid it seats the player at the wheel of their car, gains and spends money, lets the panel settle and saves captures
// named after the tag in the captures folder: the panel at rest, then mid-roll after a gain and
// after a loss, then hidden (forced state −1) and shown again.

#include <span>
#include <string>
#include <string_view>

#include "engine/core/node.h"
#include "engine/core/task.h"

namespace game {

class WalletHud;

class WalletDemo : public engine::Node {
public:
    static constexpr const char* NODE_NAME = "WalletDemo";
    static constexpr std::string_view ARG = "--wallet-demo";
    static constexpr int64_t GAIN_CENTS = 1072;
    static constexpr int64_t SPEND_CENTS = 350;
    static constexpr double CAR_WAIT = 20.0;    // s for the player's car to be found
    static constexpr double SEATED_WAIT = 1.5;  // s at the wheel before the first capture

    WalletDemo();

    // The tag of the first user argument beginning "--wallet-demo": the rest less a leading
    // "="; "" when there is none.
    [[nodiscard]] static std::string requested(std::span<const std::string> args);
    void setup(std::string_view tag) { tag_ = tag; }
    [[nodiscard]] const std::string& tag() const { return tag_; }
    // "wallet_<tag>_<step>.png", the tag kept to letters, digits, "-" and "_".
    [[nodiscard]] std::string capture_name(std::string_view step) const;
    // Names of the captures saved so far (only in a drawn run).
    [[nodiscard]] int captures_saved() const { return saved_; }
    [[nodiscard]] bool finished() const { return finished_; }
    // Whether the player sat at the wheel before the captures.
    [[nodiscard]] bool seated() const { return seated_; }

protected:
    void _ready() override;

private:
    engine::Task<void> run();
    engine::Task<void> capture(std::string_view step);
    engine::Task<void> seat_player();

    std::string tag_;
    int saved_ = 0;
    bool finished_ = false;
    bool seated_ = false;
};

}  // namespace game
