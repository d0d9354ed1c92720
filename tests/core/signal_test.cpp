/*
 * Checks the order in which a signal calls its listeners and what happens when connections, owners
 * or the signal itself change around an emit. Callbacks write into locals of the test, so those
 * locals show who was called and when. Owned connections end with their node, while a callback
 * without an owner stays until it is disconnected.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/core/node.h"
#include "engine/core/signal.h"

using namespace engine;

TEST(Signal, OrderOneShotAndOwners) {
    Signal<int, const char*> changed;
    std::vector<int> calls;
    auto owner = std::make_unique<Node>("owner");
    changed.connect([&](int v, const char*) { calls.push_back(v); });
    changed.connect_one_shot(nullptr, [&](int v, const char*) { calls.push_back(100 + v); });
    changed.connect(owner.get(), [&](int v, const char*) { calls.push_back(200 + v); });

    changed.emit(1, "a");
    owner.reset();
    changed.emit(2, "b");
    // The first emit calls all three in connection order: 1, 100 + 1, 200 + 1. By the second, the
    // one-shot is spent and the owner is freed, which leaves the plain callback with 2.
    EXPECT_EQ(calls, (std::vector<int>{1, 101, 201, 2}));
    EXPECT_EQ(changed.connection_count(), 1u);
}

TEST(Signal, ConnectAndDisconnectDuringEmitTakeEffectAfterIt) {
    Signal<> sig;
    int first = 0;
    int late = 0;
    ConnectionId second = 0;
    sig.connect([&] {
        ++first;
        if (first == 1) {
            sig.disconnect(second);
            // Many connections at once: the running callback must survive the growth.
            for (int i = 0; i < 64; ++i) sig.connect([&] { ++late; });
        }
    });
    int second_calls = 0;
    // The first callback captured this id by reference, so it must be assigned before the emit
    // that reads it.
    second = sig.connect([&] { ++second_calls; });
    sig.emit();
    EXPECT_EQ(second_calls, 0) << "disconnected before its turn";
    EXPECT_EQ(late, 0) << "connected during emit: not called by that emit";
    sig.emit();
    // Only the first call adds listeners, so the second emit finds exactly 64.
    EXPECT_EQ(late, 64);
    EXPECT_EQ(first, 2);
}

TEST(Signal, DisconnectOwnerDropsOnlyItsConnections) {
    Signal<> sig;
    auto a = std::make_unique<Node>("a");
    auto b = std::make_unique<Node>("b");
    int heard_a = 0;
    int heard_b = 0;
    sig.connect(a.get(), [&] { ++heard_a; });
    const ConnectionId cb = sig.connect(b.get(), [&] { ++heard_b; });
    sig.disconnect_owner(a.get());
    sig.emit();
    EXPECT_EQ(heard_a, 0);
    EXPECT_EQ(heard_b, 1);
    EXPECT_TRUE(sig.is_connected(cb));
}

TEST(Signal, ACallbackMayFreeTheSignalsOwner) {
    struct Door : Node {
        Door() : Node("Door") {}
        Signal<> opened;
    };
    auto door = std::make_unique<Door>();
    int later = 0;
    door->opened.connect([&] { door.reset(); });
    door->opened.connect([&] { ++later; });
    door->opened.emit();  // must not touch the freed signal
    EXPECT_EQ(door, nullptr);
    EXPECT_EQ(later, 0);
}
