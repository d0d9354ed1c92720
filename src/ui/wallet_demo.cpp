#include "src/ui/wallet_demo.h"

#include "engine/core/log.h"
#include "engine/core/scene_tree.h"
#include "engine/io/file_system.h"
#include "engine/render/render_server.h"
#include "engine/scene3d/world3d.h"
#include "src/profiles/wallet.h"
#include "src/socle/captures_folder.h"
#include "src/socle/startup_profile.h"
#include "src/ui/wallet_hud.h"
#include "src/player/contracts/player_character.h"
#include "src/vehicles/player_car.h"
#include "src/vehicles/vehicle_base.h"
#include "src/vehicles/vehicle_spawner.h"

namespace game {

WalletDemo::WalletDemo() : engine::Node(NODE_NAME) {}

std::string WalletDemo::requested(std::span<const std::string> args) {
    for (const std::string& a : args) {
        if (!a.starts_with(ARG)) continue;
        std::string_view rest = std::string_view(a).substr(ARG.size());
        if (rest.starts_with('=')) rest.remove_prefix(1);
        return std::string(rest);
    }
    return {};
}

std::string WalletDemo::capture_name(std::string_view step) const {
    // The tag comes from the command line: only a plain file name is built from it.
    std::string safe;
    for (const char c : tag_) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
                           c == '_';
        safe += plain ? c : '_';
    }
    return "wallet_" + safe + "_" + std::string(step) + ".png";
}

void WalletDemo::_ready() {
    set_process_mode(engine::ProcessMode::always);
    start(run());
}

engine::Task<void> WalletDemo::capture(std::string_view step) {
    // Two frames drawn after the change, so the picture shows it.
    co_await engine::frames(2);
    engine::render::RenderServer* rs = engine::World3D::current().render;
    if (!rs || !rs->is_gl()) co_return;
    const std::filesystem::path path = CapturesFolder::path() / capture_name(step);
    (void)engine::io::make_dirs(path.parent_path(), "WalletDemo");
    if (!rs->viewport_save_png(rs->main_viewport(), path)) {
        engine::log::warning("WalletDemo", "capture non écrite : " + path.string());
        co_return;
    }
    ++saved_;
    engine::log::report("WalletDemo : capture " + path.string());
}

engine::Task<void> WalletDemo::seat_player() {
    // The player's own car, once it has claimed its parked car; the demo goes on on foot when
    // none comes within the wait.
    const auto own_car = [this]() -> VehicleBase* {
        const auto spawner = tree()->service<VehicleSpawner>(VehicleSpawner::NODE_NAME);
        const PlayerCar* own = spawner ? spawner->player_car() : nullptr;
        return own ? own->car() : nullptr;
    };
    for (double waited = 0.0; !own_car() && waited < CAR_WAIT; waited += 0.25) co_await engine::seconds(0.25);
    PlayerCharacter* player = tree()->first_in_group<PlayerCharacter>(PlayerCharacter::GROUP);
    VehicleBase* car = own_car();
    if (!player || !car) {
        engine::log::warning("WalletDemo", "pas de voiture : démonstration à pied");
        co_return;
    }
    player->enter_vehicle(*car);
    co_await engine::seconds(SEATED_WAIT);
    seated_ = player->current_vehicle() == car;
}

engine::Task<void> WalletDemo::run() {
    while (StartupProfile::mark_ms("monde posé") < 0) co_await engine::next_frame();
    auto* hud = dynamic_cast<WalletHud*>(parent());
    Wallet* wallet = tree() ? Wallet::find(*tree()) : nullptr;
    if (!hud || !wallet) {
        engine::log::warning("WalletDemo", "pas de portefeuille ou de panneau : démonstration arrêtée");
        finished_ = true;
        co_return;
    }
    co_await seat_player();
    hud->settle();
    co_await capture("repos");
    // Mid-roll after a gain, then mid-roll after a loss.
    wallet->add(GAIN_CENTS, "demo");
    co_await engine::seconds(WalletHud::ROLL_DELAY + WalletHud::ROLL_TIME * 0.5);
    co_await capture("gain");
    co_await engine::seconds(WalletHud::ROLL_TIME * 0.5 + WalletHud::PULSE_TIME);
    hud->settle();
    if (wallet->spend(SPEND_CENTS, "demo")) {
        co_await engine::seconds(WalletHud::ROLL_DELAY + WalletHud::ROLL_TIME * 0.5);
        co_await capture("depense");
    }
    hud->settle();
    // Hidden, then shown again: the pictures tell the panel's own drawing apart.
    hud->forced = -1;
    co_await capture("cache");
    hud->forced = 0;
    co_await capture("montre");
    finished_ = true;
    engine::log::report("WalletDemo : terminé (" + tag_ + (seated_ ? ", au volant)" : ", à pied)"));
}

}  // namespace game
