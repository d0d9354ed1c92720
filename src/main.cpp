// Brumaline: the program. Reads the command line, builds the scene tree and runs it.
#include "engine/app/main_loop.h"
#include "engine/os/user_args.h"

int main(int argc, char** argv) {
    engine::os::UserArgs::set_current(engine::os::UserArgs::from_command_line(argc, argv));
    engine::MainLoop loop;
    return loop.run();
}
