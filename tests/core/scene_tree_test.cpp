#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/scene_tree.h"

using namespace engine;

namespace {

// The operation some nodes of a group offer.
class Respawnable {
public:
    virtual ~Respawnable() = default;
    virtual void respawn() = 0;
};

class Car : public Node, public Respawnable {
public:
    using Node::Node;
    void respawn() override { ++respawns; }
    int respawns = 0;
};

class Counter : public Node {
public:
    explicit Counter(std::string name, std::vector<std::string>* journal = nullptr)
        : Node(std::move(name)), log_(journal) {
        set_process(true);
        set_physics_process(true);
    }
    int frames = 0;
    int ticks = 0;
    double last_delta = 0;
    double lived = 0;  // the process deltas summed

protected:
    void _process(double delta) override {
        ++frames;
        last_delta = delta;
        lived += delta;
        if (log_) log_->push_back(name());
    }
    void _physics_process(double) override { ++ticks; }

private:
    std::vector<std::string>* log_;
};

constexpr double FRAME = 1.0 / 60;

}  // namespace

TEST(SceneTree, GroupCallsSkipNodesWithoutTheOperation) {
    SceneTree tree;
    auto* a = tree.root()->emplace_child<Car>("A");
    auto* plain = tree.root()->emplace_child<Node>("Plain");
    auto* b = tree.root()->emplace_child<Car>("B");
    for (Node* n : {static_cast<Node*>(a), plain, static_cast<Node*>(b)}) n->add_to_group("vehicles");

    int calls = 0;
    tree.for_each_in_group<Respawnable>("vehicles", [&](Respawnable& r) {
        r.respawn();
        ++calls;
    });
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(a->respawns, 1);
    EXPECT_EQ(b->respawns, 1);
    EXPECT_EQ(tree.first_in_group<Respawnable>("vehicles"), a);
    tree.for_each_in_group<Respawnable>("nobody", [&](Respawnable&) { FAIL(); });
}

TEST(SceneTree, NodeRemovedDuringGroupIterationIsSkippedAndJoinersWait) {
    SceneTree tree;
    std::vector<Car*> cars;
    for (int i = 0; i < 4; ++i) {
        cars.push_back(tree.root()->emplace_child<Car>("C" + std::to_string(i)));
        cars.back()->add_to_group("vehicles");
    }
    std::vector<std::unique_ptr<Node>> removed;
    int visited = 0;
    tree.for_each_in_group<Car>("vehicles", [&](Car& c) {
        ++visited;
        if (&c == cars[0]) removed.push_back(tree.root()->remove_child(cars[2]));  // gone before its turn
        if (&c == cars[1]) tree.root()->emplace_child<Car>("Late")->add_to_group("vehicles");
    });
    EXPECT_EQ(visited, 3);
    EXPECT_EQ(tree.group_size("vehicles"), 4u);
}

TEST(SceneTree, FreedNodeGoesAtFrameEndAndItsSignalsDisconnect) {
    SceneTree tree;
    Signal<int> honk;
    auto* listener = tree.root()->emplace_child<Counter>("Listener");
    auto* killer = tree.root()->emplace_child<Counter>("Killer");
    int heard = 0;
    honk.connect(listener, [&](int) { ++heard; });
    listener->add_to_group("npc");

    killer->start([](Node* victim, SceneTree* t) -> Task<void> {
        victim->queue_free();
        // Still there for the rest of this frame.
        EXPECT_EQ(t->first_in_group("npc"), victim);
        co_return;
    }(listener, &tree));
    honk.emit(1);
    EXPECT_EQ(heard, 1);
    tree.iteration(FRAME);
    honk.emit(2);
    EXPECT_EQ(heard, 1);
    EXPECT_EQ(honk.connection_count(), 0u);
    EXPECT_EQ(tree.first_in_group("npc"), nullptr);
}

TEST(SceneTree, PauseModesDecideWhoProcesses) {
    SceneTree tree;
    auto* parent = tree.root()->emplace_child<Counter>("Parent");
    auto* inherits = parent->emplace_child<Counter>("Inherits");
    auto* always = tree.root()->emplace_child<Counter>("Always");
    auto* paused_only = tree.root()->emplace_child<Counter>("WhenPaused");
    auto* disabled = tree.root()->emplace_child<Counter>("Disabled");
    always->set_process_mode(ProcessMode::always);
    paused_only->set_process_mode(ProcessMode::when_paused);
    disabled->set_process_mode(ProcessMode::disabled);

    tree.iteration(FRAME);
    tree.set_pause(true);
    tree.iteration(FRAME);
    tree.iteration(FRAME);

    struct Row {
        Counter* node;
        int frames;
    };
    for (const Row& r : {Row{parent, 1}, Row{inherits, 1}, Row{always, 3}, Row{paused_only, 2}, Row{disabled, 0}}) {
        EXPECT_EQ(r.node->frames, r.frames) << r.node->name();
    }
    // A child inherits its parent's new mode.
    parent->set_process_mode(ProcessMode::always);
    tree.iteration(FRAME);
    EXPECT_EQ(inherits->frames, 2);
}

TEST(SceneTree, ProcessPriorityThenEnableOrder) {
    std::vector<std::string> order;
    SceneTree tree;
    tree.root()->emplace_child<Counter>("late", &order)->set_process_priority(10);
    tree.root()->emplace_child<Counter>("first", &order);
    tree.root()->emplace_child<Counter>("second", &order);
    tree.root()->emplace_child<Counter>("early", &order)->set_process_priority(-5);
    tree.iteration(FRAME);
    EXPECT_EQ(order, (std::vector<std::string>{"early", "first", "second", "late"}));
}

TEST(SceneTree, ProcessListFollowsChangesBetweenAndDuringFrames) {
    std::vector<std::string> order;
    SceneTree tree;
    Node* root = tree.root();
    Counter* a = root->emplace_child<Counter>("a", &order);
    Counter* b = root->emplace_child<Counter>("b", &order);
    Counter* c = root->emplace_child<Counter>("c", &order);
    Counter* d = root->emplace_child<Counter>("d", &order);
    tree.iteration(FRAME);
    order.clear();

    // Between frames: one leaves the list, one moves to the front, one goes out and back in.
    b->set_process(false);
    d->set_process_priority(-1);
    a->set_process(false);
    a->set_process(true);
    tree.iteration(FRAME);
    EXPECT_EQ(order, (std::vector<std::string>{"d", "c", "a"}));
    order.clear();

    // During a frame: a node switches off one that comes later and takes another out of the tree.
    class Switcher : public Node {
    public:
        Switcher(Node* off, Node* gone) : Node("switcher"), off_(off), gone_(gone) {
            set_process(true);
            set_process_priority(-10);
        }

    protected:
        void _process(double) override {
            if (!off_) return;
            off_->set_process(false);
            gone_->parent()->remove_child(gone_).reset();
            off_ = nullptr;
        }

    private:
        Node* off_;
        Node* gone_;
    };
    root->emplace_child<Switcher>(c, d);
    b->set_process(true);
    tree.iteration(FRAME);
    EXPECT_EQ(order, (std::vector<std::string>{"a", "b"}));
    order.clear();
    c->set_process(true);
    tree.iteration(FRAME);
    EXPECT_EQ(order, (std::vector<std::string>{"a", "b", "c"}));
}

TEST(SceneTree, DeferredCallsRunAfterTheFramesWork) {
    std::vector<std::string> order;
    SceneTree tree;
    auto* owner = tree.root()->emplace_child<Counter>("worker", &order);
    tree.call_deferred([&] {
        order.push_back("deferred");
        tree.call_deferred([&] { order.push_back("deferred by deferred"); });
    });
    tree.call_deferred(owner, [&] { order.push_back("owned"); });
    owner->queue_free();  // freed after the deferred calls of this frame
    tree.iteration(FRAME);
    EXPECT_EQ(order, (std::vector<std::string>{"worker", "deferred", "owned", "deferred by deferred"}));

    // An owned call whose owner is gone by flush time is skipped.
    auto* gone = tree.root()->emplace_child<Node>("gone");
    tree.call_deferred(gone, [&] { order.push_back("never"); });
    auto dropped = tree.root()->remove_child(gone);
    dropped.reset();
    tree.iteration(FRAME);
    EXPECT_EQ(order.back(), "deferred by deferred");
}

TEST(SceneTree, PhysicsTicksAtSixtyPerSecondWhateverTheFrameRateUpToTheCap) {
    struct Case {
        double frame_seconds;
        int frames;
        uint64_t expected_ticks;
    };
    const Case cases[] = {
        {1.0 / 30, 30, 60},   // 30 fps
        {1.0 / 144, 144, 60}, // 144 fps
        {1.0 / 60, 60, 60},
        {0.5, 2, 16},         // a 2 fps crawl is capped at 8 ticks per frame
    };
    for (const Case& c : cases) {
        SceneTree tree({.physics_ticks_per_second = 60, .max_physics_steps_per_frame = 8});
        auto* n = tree.root()->emplace_child<Counter>("n");
        for (int i = 0; i < c.frames; ++i) tree.iteration(c.frame_seconds);
        EXPECT_EQ(tree.physics_tick_count(), c.expected_ticks) << c.frame_seconds;
        EXPECT_EQ(static_cast<uint64_t>(n->ticks), c.expected_ticks);
    }
}

// The world's own clock: what its ticks simulated, scaled. A crawl below the tick cap leaves it
// behind the wall clock, as the world lived less than the frames lasted, and the frames'
// processing lives that time too: an animation played on the process delta keeps pace with the
// bodies the ticks move instead of running ahead of them.
TEST(SceneTree, PhysicsTimeIsWhatTheTicksSimulatedAndTheProcessingLivesTheSame) {
    struct Case {
        double frame_seconds;
        int frames;
        double scale;
        double physics_time;
        double game_time;
    };
    const Case cases[] = {
        {1.0 / 60, 60, 1.0, 1.0, 1.0},
        {1.0 / 60, 60, 2.0, 2.0, 2.0},        // scaled like every delta
        {0.5, 2, 1.0, 16.0 / 60, 16.0 / 60},  // 2 fps: 8 ticks a frame, the rest dropped
        {0.2, 10, 1.0, 80.0 / 60, 80.0 / 60}, // 5 fps: still below real time
        {0.2, 10, 2.0, 160.0 / 60, 160.0 / 60},
        {0.1, 10, 1.0, 1.0, 1.0},             // 10 fps: 6 ticks a frame, nothing dropped
    };
    for (const Case& c : cases) {
        SceneTree tree({.physics_ticks_per_second = 60, .max_physics_steps_per_frame = 8});
        auto* n = tree.root()->emplace_child<Counter>("n");
        tree.set_time_scale(c.scale);
        for (int i = 0; i < c.frames; ++i) tree.iteration(c.frame_seconds);
        EXPECT_NEAR(tree.physics_time(), c.physics_time, 1e-9) << c.frame_seconds << " x" << c.scale;
        EXPECT_NEAR(tree.game_time(), c.game_time, 1e-9) << c.frame_seconds << " x" << c.scale;
        EXPECT_NEAR(n->lived, c.game_time, 1e-9) << c.frame_seconds << " x" << c.scale;
    }
}

// A paused tree ticks on for the nodes that run in a pause, but its world stands still: a
// capture's frames or the pause menu add nothing to the world's clock.
TEST(SceneTree, PausedTicksAddNoPhysicsTime) {
    SceneTree tree({.physics_ticks_per_second = 60, .max_physics_steps_per_frame = 8});
    auto* n = tree.root()->emplace_child<Counter>("n");
    for (int i = 0; i < 30; ++i) tree.iteration(1.0 / 60);
    tree.set_pause(true);
    for (int i = 0; i < 60; ++i) tree.iteration(1.0 / 60);
    EXPECT_NEAR(tree.physics_time(), 0.5, 1e-9);
    tree.set_pause(false);
    for (int i = 0; i < 30; ++i) tree.iteration(1.0 / 60);
    EXPECT_NEAR(tree.physics_time(), 1.0, 1e-9);
    EXPECT_EQ(tree.physics_tick_count(), 120u);
    EXPECT_EQ(n->ticks, 60) << "the counter does not run in a pause";
}

TEST(SceneTree, TimeScaleScalesDeltasAndQuitKeepsTheCode) {
    SceneTree tree;
    auto* n = tree.root()->emplace_child<Counter>("n");
    tree.set_time_scale(2.0);
    tree.iteration(0.01);
    EXPECT_DOUBLE_EQ(n->last_delta, 0.02);
    EXPECT_DOUBLE_EQ(tree.real_delta(), 0.01);
    tree.quit(3);
    tree.quit(0);  // the first code stands
    EXPECT_TRUE(tree.quit_requested());
    EXPECT_EQ(tree.exit_code(), 3);
}

// --- well-known nodes

TEST(SceneTreeRegistry, ANodeIsFoundByItsNameWhileInTheTreeAndOnlyAsItsKind) {
    SceneTree tree;
    auto holder = std::make_unique<Node>("Holder");
    Car* car = holder->emplace_child<Car>("Car");
    car->register_as("Traffic");  // registered before entering: it joins on entering
    EXPECT_FALSE(tree.service<Car>("Traffic"));

    Node* deep = tree.root()->emplace_child<Node>("A")->add_child(std::move(holder));
    EXPECT_EQ(tree.service<Car>("Traffic").get(), car) << "found wherever it stands";
    EXPECT_EQ(tree.service<Respawnable>("Traffic").get(), car);
    EXPECT_FALSE(tree.service<Counter>("Traffic")) << "a node of another kind is not handed out";
    EXPECT_FALSE(tree.service<Car>("Car")) << "the node's own name is not a registration";
    EXPECT_FALSE(tree.service<Car>("Missing"));

    const ObjectRef<Car> handle = tree.service<Car>("Traffic");
    std::unique_ptr<Node> taken = deep->parent()->remove_child(deep);
    EXPECT_FALSE(tree.service<Car>("Traffic")) << "leaving the tree leaves the registry";
    EXPECT_EQ(handle.get(), car) << "the handle still sees the living node";
    taken.reset();
    EXPECT_FALSE(handle.alive()) << "and nothing once it is freed";
}

TEST(SceneTreeRegistry, TheFirstOfTwoAnswersUntilItLeavesAndRenamingMovesTheEntry) {
    SceneTree tree;
    auto* first = tree.root()->emplace_child<Car>("Map1");
    auto* second = tree.root()->emplace_child<Car>("Map2");
    first->register_as("Map");
    second->register_as("Map");
    EXPECT_EQ(tree.service<Car>("Map").get(), first);
    first->queue_free();
    tree.iteration(0.0);
    EXPECT_EQ(tree.service<Car>("Map").get(), second);

    second->register_as("OldMap");
    EXPECT_FALSE(tree.service<Car>("Map"));
    EXPECT_EQ(tree.service<Car>("OldMap").get(), second);
    second->register_as("");
    EXPECT_FALSE(tree.service<Car>("OldMap"));
}

namespace {

// Notes what the tree tells a frame watcher, beside the nodes' own journal.
class TagJournal : public UpdateWatcher {
public:
    explicit TagJournal(std::vector<std::string>* journal) : log_(journal) {}
    void branch_begins(uint16_t tag, bool physics) override {
        log_->push_back((physics ? "tick " : "tag ") + std::to_string(tag));
    }

private:
    std::vector<std::string>* log_;
};

}  // namespace

TEST(SceneTree, TheWatcherHearsWhereEachTaggedBranchBegins) {
    std::vector<std::string> order;
    SceneTree tree;
    Node* a = tree.root()->emplace_child<Counter>("a", &order);
    a->emplace_child<Counter>("a1", &order);
    tree.root()->emplace_child<Counter>("b", &order);
    a->set_branch_tag(1);
    // A node entering under a tagged node takes its tag; one entering elsewhere has none.
    Node* late = a->emplace_child<Counter>("a2", &order);
    EXPECT_EQ(late->branch_tag(), 1);
    EXPECT_EQ(tree.root()->find_child("b")->branch_tag(), 0);

    TagJournal watcher(&order);
    tree.set_update_watcher(&watcher);
    tree.iteration(FRAME);
    // Nodes run in the order they began to process (a2 last), so a branch may begin twice.
    EXPECT_EQ(order, (std::vector<std::string>{"tick 1", "tick 0", "tick 1", "tag 1", "a", "a1", "tag 0", "b", "tag 1",
                                               "a2"}));

    // Without a watcher the nodes run as before, and nobody is told.
    order.clear();
    tree.set_update_watcher(nullptr);
    tree.iteration(FRAME);
    EXPECT_EQ(order, (std::vector<std::string>{"a", "a1", "b", "a2"}));
}

TEST(SceneTree, EachTickStartsBeforeItsPhysicsFrameAndIsTimed) {
    std::vector<std::string> order;
    SceneTree tree;
    tree.physics_tick_started.connect([&order] { order.emplace_back("start"); });
    tree.physics_frame.connect([&order] { order.emplace_back("frame"); });
    EXPECT_EQ(tree.last_physics_tick_ms(), 0.0);
    tree.iteration(2 * FRAME + 1e-6);
    EXPECT_EQ(order, (std::vector<std::string>{"start", "frame", "start", "frame"}));
    EXPECT_GE(tree.last_physics_tick_ms(), 0.0);
}
