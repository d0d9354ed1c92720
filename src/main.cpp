// Brumaline: the program. Reads the command line, then runs the game from its loading screen
// (or, with "--banc-conduite", the driving test bench alone).
#include "engine/app/main_loop.h"
#include "engine/os/crash_report.h"
#include "engine/os/user_args.h"
#include "src/essais/automated_start.h"
#include "src/game_scenarios.h"
#include "src/socle/game_info.h"
#include "src/vehicles/scenarios/drive_bench_host.h"

int main(int argc, char** argv) {
    engine::os::CrashReport::install();
    engine::os::UserArgs::set_current(engine::os::UserArgs::from_command_line(argc, argv));
    if (const auto kind = game::DriveBenchHost::kind_of(engine::os::UserArgs::current())) {
        return game::DriveBenchHost::run(*kind);
    }
    game::add_game_scenarios();
    engine::MainLoop loop({.window_title = game::GameInfo::display_name()});
    game::start_automated_game(loop);
    return loop.run();
}
