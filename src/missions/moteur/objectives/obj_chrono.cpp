/*
 * Times part of a run; the start is kept on the run, so a later step can stop it.
 */
#include "src/missions/moteur/objectives/obj_chrono.h"

#include <cmath>

#include "src/missions/moteur/mission_run.h"

namespace game::missions {

void ObjChrono::_begin() {
    MissionRun* r = run();
    if (!r) return;
    if (text_of(params(), "action", "depart") == "depart") {
        r->chrono_start = r->elapsed;
        r->facts.erase("chrono");
        return;
    }
    // A negative start means nothing is being timed, so a stray stop writes no fact.
    if (r->chrono_start < 0.0) return;
    // 12.34 s gives 123.4, rounded to 123, then 12.3.
    r->facts["chrono"] = std::round((r->elapsed - r->chrono_start) * 10.0) / 10.0;
    r->chrono_start = -1.0;
}

}  // namespace game::missions
