/*
 * Checks the order in which a state machine enters, ticks and leaves its states, by having the
 * states write to a shared log. The machine's change signal writes to that same log, so one list
 * shows how state calls and signals interleave. Warnings are read from a separate list, `logged`,
 * inherited from the base fixture.
 */
#include "src/npc/npc_state_machine.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "src/npc/npc_base.h"
#include "tests/support/data_folder_fixture.h"

namespace game {
namespace {

// A state that writes what happens to it, and what the machine names while it does.
class Recording : public NPCState {
public:
    Recording(NPCBase& npc, NPCStateMachine& m, std::string name, std::vector<std::string>& log)
        : NPCState(npc, m), name_(std::move(name)), log_(&log) {}
    void enter() override {
        // Pairs the state's own name with the one the machine reports, which pins when the current
        // state switches: after the old state's exit and before the new one's enter.
        log_->push_back("enter " + name_ + " in " + state_machine()->current_state_name());
        // A re-entry would show as lost time on this timer.
        timer = 0.0;
    }
    void exit() override { log_->push_back("exit " + name_ + " in " + state_machine()->current_state_name()); }
    void physics_update(double delta) override { timer += delta; }
    double timer = 0.0;

private:
    std::string name_;
    std::vector<std::string>* log_;
};

class MachineTest : public DataFolderTest {
protected:
    void SetUp() override {
        DataFolderTest::SetUp();
        for (const char* name : {"Idle", "Wait", "Stroll"}) {
            auto s = std::make_unique<Recording>(npc, machine, name, log);
            // The pointer must be taken before the move empties `s`. Slots follow the order of the
            // names, so `states[1]` is "Wait".
            states.push_back(s.get());
            machine.add_state(name, std::move(s));
        }
        machine.state_changed.connect([this](std::string_view from, std::string_view to) {
            log.push_back("signal " + std::string(from) + " " + std::string(to));
        });
    }
    NPCBase npc;
    NPCStateMachine machine{npc};
    std::vector<Recording*> states;
    std::vector<std::string> log;
};

TEST_F(MachineTest, StartEntersWithoutASignalAndEachChangeExitsEntersAndSignalsOnce) {
    machine.physics_update(1.0);  // nothing before the start
    machine.start("Idle");
    machine.change_state("Wait");
    const std::vector<std::string> expected = {"enter Idle in Idle", "exit Idle in Idle", "enter Wait in Wait", "signal Idle Wait"};
    EXPECT_EQ(log, expected);
    EXPECT_TRUE(machine.is_in_state("Wait"));
    EXPECT_EQ(machine.get_current_state_name(), "Wait");
}

TEST_F(MachineTest, AChangeToTheCurrentStateKeepsItsTimer) {
    machine.start("Wait");
    machine.physics_update(1.5);
    log.clear();
    machine.change_state("Wait");
    EXPECT_TRUE(log.empty());
    machine.physics_update(0.5);
    // 1.5 + 0.5 = 2.0; had the repeated change entered the state again, only 0.5 would remain.
    EXPECT_DOUBLE_EQ(states[1]->timer, 2.0);
}

TEST_F(MachineTest, AnUnknownNameWarnsAndLeavesTheStateAsItWas) {
    machine.start("Stroll");
    log.clear();
    logged.clear();
    machine.change_state("Danse");
    machine.start("Danse");
    EXPECT_TRUE(machine.is_in_state("Stroll"));
    EXPECT_TRUE(log.empty());
    // Two calls used the unknown name, yet exactly one message is expected.
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_NE(logged[0].find("NPCStateMachine: État inconnu 'Danse'"), std::string::npos) << logged[0];
}

TEST_F(MachineTest, CleanupEmptiesTheMachineAndLaterTicksDoNothing) {
    machine.start("Idle");
    machine.cleanup();
    EXPECT_EQ(machine.current_state(), nullptr);
    EXPECT_EQ(machine.state_count(), 0);
    EXPECT_EQ(machine.npc(), nullptr);
    EXPECT_EQ(machine.get_current_state_name(), "");
    // With no current state left, these ticks pass simply by returning.
    machine.physics_update(1.0);
    machine.update(1.0);
}

}  // namespace
}  // namespace game
