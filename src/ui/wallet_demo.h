#pragma once
// WalletDemo: the wallet panel staged in the city ("--wallet-demo=TAG"), run as the panel's
// child. At the wheel of the test car, with one standing offer on the phone's band, it shoots the
// panel at rest, gaining (the popup bursting, the digits rolling, the pulse) and spending, by day
// and by night, as "wallet_<tag>_<period>_<step>.png"; it prints what the panel at rest costs in
// draw calls, checks the balance after each change and quits: 0 after "PASS", 1 on the first step
// that did not hold. Headless, the shots are skipped and the checks still run.

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "src/ui/phone_demo.h"

namespace game {

class WalletHud;

class WalletDemo : public PhoneDemo {
public:
    static constexpr const char* NODE_NAME = "WalletDemo";
    static constexpr std::string_view ARG = "--wallet-demo";
    static constexpr std::array<std::pair<std::string_view, double>, 2> HOURS = {{{"jour", 13.0}, {"nuit", 22.5}}};
    static constexpr int64_t GAIN_CENTS = 1072;
    static constexpr int64_t SPEND_CENTS = 350;
    static constexpr double OFFER_MS = 3600000.0;  // the band's offer stands for the whole demo
    static constexpr int HIDE_ROUNDS = 3;
    static constexpr double NIGHT_CHANGED = 0.3;  // of the picture, night against day at rest
    static constexpr double NEAR_CHANGED = 0.1;  // of the panel and its popup, the gain bursting
    static constexpr double FAR_RATIO = 3.0;     // times the share changed elsewhere, at least

    WalletDemo();

    // The rest of the first user argument beginning "--wallet-demo", one leading "=" removed.
    [[nodiscard]] static std::string requested(std::span<const std::string> args);
    // A non-empty option value is the tag, whole ("@" is nothing special here).
    void setup(std::string_view option) override;
    // "wallet_<tag>_<period>_<step>.png".
    [[nodiscard]] std::string capture_name(std::string_view period, std::string_view step) const;

protected:
    engine::Task<void> _run() override;
    [[nodiscard]] std::string_view demo_name() const override { return "wallet_demo"; }

private:
    engine::Task<engine::render::Image> shoot(std::string_view period, std::string_view step);
    [[nodiscard]] static engine::ui::Rect near_panel(const WalletHud& hud);
    // Waits until `seconds` after `t0_ms` on the real clock.
    engine::Task<void> until_after(double t0_ms, double seconds);
};

}  // namespace game
