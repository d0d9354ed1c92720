/*
 * Runs coroutine tasks on nodes of a scene tree and checks when each kind of wait resumes and when
 * a task dies unresumed. A started task runs at once to its first wait; after that, tree
 * iterations or a signal's emit drive it on. Its life is tied to the node that started it, so
 * freeing or removing that node ends it. The tests record progress in journals, flags and counters
 * that outlive the task, and read them between iterations.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/scene_tree.h"

using namespace engine;

namespace {

constexpr double FRAME = 1.0 / 60;

class Actor : public Node {
public:
    using Node::Node;
    std::vector<std::string> steps;
    Signal<int, std::string> arrived;

    // The awaiting task stays suspended through this one's frame wait and then receives the value:
    // 21 comes back as 42.
    Task<int> fetch(int v) {
        co_await next_frame();
        co_return v * 2;
    }

    Task<void> sequence() {
        steps.push_back("start");
        co_await next_frame();
        steps.push_back("frame");
        const int doubled = co_await fetch(21);
        steps.push_back("fetched " + std::to_string(doubled));
        // The emitted arguments come back as the result of the wait, one binding per signal
        // argument.
        auto [stop, label] = co_await signal(arrived);
        steps.push_back("arrived " + std::to_string(stop) + " " + label);
        co_await seconds(0.5);
        steps.push_back("half a second");
    }
};

}  // namespace

TEST(Task, ReadsTopToBottomThroughEveryKindOfWait) {
    SceneTree tree;
    auto* actor = tree.root()->emplace_child<Actor>("Tram");
    actor->start(actor->sequence());
    EXPECT_EQ(actor->steps, (std::vector<std::string>{"start"})) << "runs at once up to its first wait";
    tree.iteration(FRAME);
    EXPECT_EQ(actor->steps.back(), "frame");
    tree.iteration(FRAME);  // the awaited task's own frame
    EXPECT_EQ(actor->steps.back(), "fetched 42");
    actor->arrived.emit(3, "Commerce");
    EXPECT_EQ(actor->steps.back(), "arrived 3 Commerce");
    // The half second starts at the emit, between two frames. 29 frames make about 0.483 s, which
    // is too short, and the 30th reaches 0.5 s.
    for (int i = 0; i < 29; ++i) tree.iteration(FRAME);
    EXPECT_EQ(actor->steps.back(), "arrived 3 Commerce");
    tree.iteration(FRAME);
    EXPECT_EQ(actor->steps.back(), "half a second");
    EXPECT_EQ(tree.tasks().running_count(), 0u);
}

TEST(Task, TaskOfAFreedNodeIsNeverResumed) {
    SceneTree tree;
    auto* owner = tree.root()->emplace_child<Node>("Bus");
    std::vector<std::string> journal;
    // A coroutine whose every wait kind would resume it after its owner is gone.
    owner->start([](std::vector<std::string>* out) -> Task<void> {
        out->push_back("before");
        co_await next_frame();
        out->push_back("after frame");
        co_await seconds(0.05);
        out->push_back("after seconds");
    }(&journal));
    // Data goes in as parameters, not captures: parameters are copied into the coroutine's frame,
    // while captures would stay in the lambda object, which is destroyed at the end of this
    // statement, before the task resumes.
    owner->start([](std::vector<std::string>* out) -> Task<void> {
        co_await physics_frame();
        co_await physics_frame();
        out->push_back("after tick");
    }(&journal));
    tree.iteration(1.0 / 60);
    // One frame serves the frame wait but gives the other task only the first of its two ticks, so
    // "after tick" is absent.
    EXPECT_EQ(journal, (std::vector<std::string>{"before", "after frame"}));
    tree.root()->remove_child(owner).reset();  // freed now, between two frames
    // Ten frames last about 0.167 s, well past the 0.05 s wait and the second tick, so a task that
    // was still alive would show itself in the journal.
    for (int i = 0; i < 10; ++i) tree.iteration(1.0 / 60);
    EXPECT_EQ(journal, (std::vector<std::string>{"before", "after frame"}));
    EXPECT_EQ(tree.tasks().running_count(), 0u);
}

TEST(Task, SignalWaitOfAFreedSignalOwnerDoesNotCrash) {
    SceneTree tree;
    auto* waiter = tree.root()->emplace_child<Node>("Waiter");
    auto* emitter = tree.root()->emplace_child<Actor>("Emitter");
    bool resumed = false;
    waiter->start([](Actor* e, bool* flag) -> Task<void> {
        co_await signal(e->arrived);
        *flag = true;
    }(emitter, &resumed));
    // The emitter is freed at the end of the next iteration, one frame before the waiter, so for a
    // while the task waits on a signal that no longer exists.
    emitter->queue_free();
    tree.iteration(FRAME);
    waiter->queue_free();  // its task, still waiting on a dead signal, goes quietly
    tree.iteration(FRAME);
    EXPECT_FALSE(resumed);
    EXPECT_EQ(tree.tasks().running_count(), 0u);
}

TEST(Task, SecondsWaitDuringPauseRunsOnlyWhenAsked) {
    struct Case {
        SecondsOptions options;
        bool paused;
        double time_scale;
        int frames_needed;  // at 60 fps for a 1 s wait
    };
    const Case cases[] = {
        {{}, false, 1.0, 60},
        {{}, true, 1.0, -1},  // never while paused
        {{.during_pause = true}, true, 1.0, 60},
        {{}, false, 2.0, 30},
        {{.ignore_time_scale = true}, false, 2.0, 60},
    };
    for (const Case& c : cases) {
        SceneTree tree;
        tree.set_pause(c.paused);
        tree.set_time_scale(c.time_scale);
        auto* n = tree.root()->emplace_child<Node>("n");
        // -1 means the wait has not finished. It keeps the loop below going and doubles as the
        // expected result of the paused case.
        int done_at = -1;
        int frame = 0;
        // The frame number is passed by pointer, so the task reads the loop's value at the moment
        // it resumes, not the one at its start.
        n->start([](SecondsOptions o, int* at, int* f) -> Task<void> {
            co_await seconds(1.0, o);
            *at = *f;
        }(c.options, &done_at, &frame));
        // The limit of 120 ends the case that never finishes and leaves the others twice the
        // longest expected wait. At scale 2 each frame counts 2/60 s, so 1 s takes 30 frames.
        for (frame = 1; frame <= 120 && done_at < 0; ++frame) tree.iteration(FRAME);
        EXPECT_EQ(done_at, c.frames_needed) << "paused " << c.paused << " scale " << c.time_scale;
    }
}

TEST(Task, UntilAndPhysicsFrameWaits) {
    SceneTree tree;
    auto* n = tree.root()->emplace_child<Node>("n");
    bool flag = false;
    bool passed = false;
    int ticks_seen = 0;
    n->start([](bool* f, bool* p) -> Task<void> {
        // The predicate copies the pointer, not the flag, so it sees the test set the flag between
        // two iterations.
        co_await until([f] { return *f; });
        *p = true;
    }(&flag, &passed));
    n->start([](int* t) -> Task<void> {
        for (int i = 0; i < 3; ++i) {
            co_await physics_frame();
            ++*t;
        }
    }(&ticks_seen));
    tree.set_pause(true);  // waits on frames and predicates go on during a pause
    tree.iteration(FRAME);
    EXPECT_FALSE(passed);
    flag = true;
    tree.iteration(FRAME);
    EXPECT_TRUE(passed);
    tree.iteration(FRAME);
    // Three iterations of 1/60 s brought one tick each, although the tree was paused throughout.
    EXPECT_EQ(ticks_seen, 3);
}

TEST(Task, AWaitBegunDuringAFrameIsServedFromTheNextOne) {
    // A node that starts a two-frame wait from its own processing.
    class Starter : public Node {
    public:
        Starter() : Node("Starter") { set_process(true); }
        std::vector<uint64_t> resumed_at;

    protected:
        void _process(double) override {
            // Processing runs every frame; without this guard each of the five frames would start
            // another wait and the single entry expected below would become several.
            if (started_) return;
            started_ = true;
            start([](Starter* self) -> Task<void> {
                co_await frames(2);
                self->resumed_at.push_back(self->tree()->frame_count());
            }(this));
        }

    private:
        bool started_ = false;
    };
    SceneTree tree;
    auto* n = tree.root()->emplace_child<Starter>();
    for (int i = 0; i < 5; ++i) tree.iteration(1.0 / 60);
    ASSERT_EQ(n->resumed_at.size(), 1u);
    // Frame 0 does not count towards the wait; frames 1 and 2 do. If the starting frame were
    // counted, this would read 1.
    EXPECT_EQ(n->resumed_at[0], 2u) << "started in frame 0, two whole frames later";
}

TEST(Task, TasksEndWhenTheirNodeLeavesTheTreeEvenFromWithin) {
    SceneTree tree;
    auto* n = tree.root()->emplace_child<Node>("Walker");
    std::vector<std::string> journal;
    n->start([](std::vector<std::string>* out) -> Task<void> {
        co_await next_frame();
        out->push_back("never");
    }(&journal));
    // This one takes its own node out of the tree, then reaches a wait: it ends there.
    n->start([](Node* self, std::vector<std::string>* out) -> Task<void> {
        // The task's own frame holds the removed node, so the node outlives its removal while the
        // task is still running. Discarding the returned pointer would free the node in the middle
        // of its own task.
        std::unique_ptr<Node> kept = self->tree()->root()->remove_child(self);
        out->push_back("removed itself");
        co_await next_frame();
        out->push_back("never either");
        (void)kept;
    }(n, &journal));
    for (int i = 0; i < 3; ++i) tree.iteration(1.0 / 60);
    // The second task runs inside its start call, so the node is already out of the tree before
    // the first iteration could serve the other task's frame wait.
    EXPECT_EQ(journal, (std::vector<std::string>{"removed itself"}));
    EXPECT_EQ(tree.tasks().running_count(), 0u);
}
