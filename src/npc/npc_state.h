#pragma once
// NPCState: the base of the pedestrian's ten behaviour states. The machine runs the current
// state's physics and frame steps; every operation does nothing unless a state overrides it,
// and `cleanup` drops the references to the body and the machine.

namespace game {

class NPCBase;
class NPCStateMachine;

class NPCState {
public:
    NPCState(NPCBase& npc, NPCStateMachine& machine) : npc_(&npc), machine_(&machine) {}
    virtual ~NPCState() = default;
    NPCState(const NPCState&) = delete;
    NPCState& operator=(const NPCState&) = delete;

    virtual void enter() {}
    virtual void exit() {}
    virtual void physics_update(double /*delta*/) {}
    virtual void update(double /*delta*/) {}
    virtual void cleanup() {
        npc_ = nullptr;
        machine_ = nullptr;
    }

    // None once cleaned up.
    [[nodiscard]] NPCBase* npc() const { return npc_; }
    [[nodiscard]] NPCStateMachine* state_machine() const { return machine_; }

private:
    NPCBase* npc_;                 // the body owns the machine, which owns this state
    NPCStateMachine* machine_;
};

}  // namespace game
