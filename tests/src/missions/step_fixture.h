/*
 * Gives a step test a MissionEngine running on MissionWorld, with the step types registered and
 * their wordings supplied by StepCatalogue. A test adds places and cars, calls play to wrap its
 * steps in mission M01 and start it, moves time on with frames, then reads the outcome from the
 * objective, the last state or the collected log lines. Places and car data sit in the world's
 * tables, while the car nodes belong to the fixture.
 */
#pragma once
// An engine on the stand-alone world with the real step classes, places on a line and car
// nodes, for the step types' tests.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/log.h"
#include "engine/scene3d/node3d.h"
#include "mission_fixture.h"
#include "src/missions/moteur/objectives/step_types.h"

namespace game::missions::testing {

// The engine's wordings the step tests read, as the text table words them.
class StepCatalogue : public CodeCatalogue {
public:
    // The tone plays no part for a key listed here; other strings and values that are not strings
    // go on to CodeCatalogue.
    [[nodiscard]] std::string text(const Json& value, std::string_view tone) const override {
        // Built once, on the first call. The wordings are returned with their %s and %d still
        // unfilled.
        static const std::map<std::string, std::string, std::less<>> words = {
            {"#moteur.a_pied", " — à pied"},
            {"#moteur.aller_a", "Rendez-vous à %s"},
            {"#moteur.attendre", "Attendez"},
            {"#moteur.choix", "Choisissez une réponse (%d possibles)"},
            {"#moteur.conduire", "Conduisez jusqu'à %s et arrêtez-vous"},
            {"#moteur.en_voiture", " — montez en voiture"},
            {"#moteur.la_destination", "la destination"},
            {"#moteur.le_point", "le point de passage"},
            {"#moteur.ou", " ou "},
            {"#moteur.parler_a", "Allez parler à %s"},
            {"#moteur.passer_par", "Passez par %s"},
            {"#moteur.action.parler", "parler à %s"},
            {"#moteur.nager", "Nagez jusqu'au quai"},
            {"#moteur.nager.bouees", " — bouées %d/%d"},
            {"#moteur.se_garer", "Garez-vous sur la place marquée"},
            {"#moteur.garer.travers", " — redressez la voiture"},
            {"#moteur.garer.vite", " — arrêtez la voiture"},
            {"#moteur.voler_vehicule", "Volez %s"},
            {"#moteur.la_voiture", "la voiture"},
            {"#moteur.suivre_vehicule", "Suivez %s"},
            {"#moteur.suivre_vehicule.perdu", " — vous l'avez perdue de vue"},
            {"#moteur.suivre.soupcon", " — méfiance : %d sur 100"},
            {"#moteur.se_poser", "Posez-vous dans le cercle"},
            {"#moteur.zone.indice", " — cherchez autour du repère"},
            {"#moteur.zone.par_ici", "Par ici"},
            {"#moteur.zone.trouver", "Trouvez l'endroit"},
            {"#moteur.prendre_vehicule.voiture", "Prenez le volant d'une voiture"},
        };
        if (value.is_string()) {
            // get_ref throws when the value is of another type, so the is_string test has to come
            // first.
            const auto it = words.find(value.get_ref<const std::string&>());
            if (it != words.end()) return it->second;
        }
        return CodeCatalogue::text(value, tone);
    }
};

struct StepFixture : ::testing::Test {
    StepFixture() {
        register_step_types(registry);
        engine = std::make_unique<MissionEngine>(registry, catalogue, &world);
        // Lines of every level are kept, not just warnings. The sink is set after the engine is
        // built, so what its construction logs is not collected.
        engine::log::set_sink([this](engine::log::Level, bool, std::string_view line) { warnings.emplace_back(line); });
    }
    // The sink's lambda holds `this`, so it must be gone before the fixture is: a later log call
    // would write into a destroyed vector.
    ~StepFixture() override { engine::log::clear_sink(); }

    void add_place(const std::string& ref, glm::dvec2 xz, const std::string& name = "") {
        // An empty name falls back to the ref, and a second call with the same ref replaces the
        // place.
        world.places[ref] = Json{{"ref", ref}, {"nom", name.empty() ? ref : name}, {"xz", xz_json(xz)}};
    }

    // Plays a mission of the given steps; ids a, b, c ... where a step has none.
    bool play(Json steps) {
        // `steps` is a copy, so the caller's Json stays as it was. The letter follows the
        // position, not the number of missing ids: with only the second step named "x", the ids
        // are a, x, c.
        for (size_t i = 0; i < steps.size(); ++i) {
            if (!steps[i].contains("id")) steps[i]["id"] = std::string(1, static_cast<char>('a' + i));
        }
        catalogue.add(Json{{"id", "M01"}, {"titre", "Mission"}, {"publics", {"tout_public"}}, {"etapes", steps},
                           {"recompense", {{"euros", 500}}}});
        return engine->start("M01");
    }

    template <class T>
    T* objective() {
        // Null both when no run is current and when the objective is of another type. The run owns
        // the objective, so fetch it again after frames instead of keeping the pointer.
        MissionRun* run = engine->current();
        return run ? dynamic_cast<T*>(run->objective.get()) : nullptr;
    }
    [[nodiscard]] MissionObjective* objective_any() {
        MissionRun* run = engine->current();
        return run ? run->objective.get() : nullptr;
    }

    void frames(int count, double dt = 0.1) {
        // At the default dt, ten frames make one second.
        for (int i = 0; i < count; ++i) engine->step(dt);
    }

    // A car node at `xz` with a speed, kept alive by the fixture.
    NodeRef make_car(glm::dvec2 xz, double speed = 0.0, const std::string& kind = "voiture") {
        nodes.push_back(std::make_unique<engine::Node3D>("Voiture"));
        // The y of `xz` is the world's z, and cars stand at height 0.
        nodes.back()->set_global_position({static_cast<float>(xz.x), 0.0F, static_cast<float>(xz.y)});
        const NodeRef ref(nodes.back().get());
        // The speed is stored as a velocity along x. It does not shift the node by itself in this
        // fixture; tests place the car anew with move.
        world.velocities[ref.object_id()] = {speed, 0.0, 0.0};
        world.vehicle_kinds[ref.object_id()] = kind;
        return ref;
    }
    static void move(NodeRef node, glm::dvec2 xz) {
        node.get()->as_node3d()->set_global_position({static_cast<float>(xz.x), 0.0F, static_cast<float>(xz.y)});
    }

    [[nodiscard]] MissionRun::State last_state() const {
        // Without a last run this reads PROPOSED, so a test expecting an end state fails instead
        // of following a null pointer.
        return engine->last() ? engine->last()->state : MissionRun::State::PROPOSED;
    }

    // The engine is built on the world, catalogue and registry, so they are declared before it and
    // destroyed after it.
    MissionWorld world;
    StepCatalogue catalogue;
    MissionRegistry registry;
    std::unique_ptr<MissionEngine> engine;
    std::vector<std::unique_ptr<engine::Node3D>> nodes;
    std::vector<std::string> warnings;
};

}  // namespace game::missions::testing
