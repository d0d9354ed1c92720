// Brumaline: the program. Reads the command line, then runs the game from its loading screen.
#include "engine/app/main_loop.h"
#include "engine/os/user_args.h"
#include "src/scenes/game_start.h"
#include "src/socle/game_info.h"

int main(int argc, char** argv) {
    engine::os::UserArgs::set_current(engine::os::UserArgs::from_command_line(argc, argv));
    engine::MainLoop loop({.window_title = game::GameInfo::display_name()});
    game::start_game(loop);
    return loop.run();
}
