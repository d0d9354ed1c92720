#pragma once
// Signal<Args...>: callbacks connected with an owner are dropped once the owner is freed, so a
// freed node never hears a signal again. Connections made or broken during an emission take
// effect after it: a callback connected during emit is first called by the next emit.

#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "engine/core/object.h"

namespace engine {

using ConnectionId = uint64_t;

template <class... Args>
class Signal {
public:
    using Callback = std::function<void(Args...)>;

    Signal() = default;
    ~Signal() {
        // An emission under way learns that the signal is gone.
        if (destroyed_flag_) *destroyed_flag_ = true;
    }
    Signal(const Signal&) = delete;
    Signal& operator=(const Signal&) = delete;

    // Connects `fn` for as long as `owner` lives (nullptr: until disconnected).
    ConnectionId connect(const Object* owner, Callback fn, bool one_shot = false) {
        const ConnectionId cid = ++last_id_;
        // While emitting, `slots` must not move under the running callback.
        auto& target = emitting_ > 0 ? pending_ : slots_;
        target.push_back(Slot{cid, owner ? owner->instance_id() : 0, std::move(fn), one_shot, true});
        return cid;
    }
    ConnectionId connect(Callback fn) { return connect(nullptr, std::move(fn)); }
    ConnectionId connect_one_shot(const Object* owner, Callback fn) {
        return connect(owner, std::move(fn), true);
    }

    void disconnect(ConnectionId cid) {
        for (auto* list : {&slots_, &pending_}) {
            for (Slot& s : *list) {
                if (s.id == cid) s.active = false;
            }
        }
        stale_ = true;
        compact();
    }

    void disconnect_owner(const Object* owner) {
        if (!owner) return;
        for (auto* list : {&slots_, &pending_}) {
            for (Slot& s : *list) {
                if (s.owner == owner->instance_id()) s.active = false;
            }
        }
        stale_ = true;
        compact();
    }

    void emit(Args... args) {
        // A callback may free the object that holds this signal: notice it and stop touching it.
        bool destroyed = false;
        bool* const outer = destroyed_flag_;
        destroyed_flag_ = &destroyed;
        ++emitting_;
        const size_t count = slots_.size();
        for (size_t i = 0; i < count; ++i) {
            if (!slots_[i].active) continue;
            if (!owner_alive(slots_[i])) {
                slots_[i].active = false;
                stale_ = true;
                continue;
            }
            if (slots_[i].one_shot) {
                slots_[i].active = false;
                stale_ = true;
            }
            slots_[i].fn(args...);
            if (destroyed) {
                if (outer) *outer = true;
                return;
            }
        }
        destroyed_flag_ = outer;
        --emitting_;
        compact();
    }

    // Live connections (connections of freed owners do not count).
    [[nodiscard]] size_t connection_count() const {
        size_t n = 0;
        for (const auto* list : {&slots_, &pending_}) {
            for (const Slot& s : *list) {
                if (s.active && owner_alive(s)) ++n;
            }
        }
        return n;
    }
    [[nodiscard]] bool is_connected(ConnectionId cid) const {
        for (const auto* list : {&slots_, &pending_}) {
            for (const Slot& s : *list) {
                if (s.id == cid) return s.active && owner_alive(s);
            }
        }
        return false;
    }

    // Expires when the signal is destroyed; lets a waiting task tell whether it may still
    // disconnect itself.
    [[nodiscard]] std::weak_ptr<void> lifetime() {
        if (!alive_token_) alive_token_ = std::make_shared<char>(0);
        return alive_token_;
    }

private:
    struct Slot {
        ConnectionId id = 0;
        ObjectId owner = 0;
        Callback fn;
        bool one_shot = false;
        bool active = true;
    };

    [[nodiscard]] static bool owner_alive(const Slot& s) {
        return s.owner == 0 || Object::from_id(s.owner) != nullptr;
    }

    void compact() {
        if (emitting_ > 0) return;
        if (stale_) {
            std::erase_if(slots_, [](const Slot& s) { return !s.active; });
            stale_ = false;
        }
        if (!pending_.empty()) {
            for (Slot& s : pending_) {
                if (s.active) slots_.push_back(std::move(s));
            }
            pending_.clear();
        }
    }

    std::vector<Slot> slots_;
    std::vector<Slot> pending_;  // connected during an emission
    ConnectionId last_id_ = 0;
    int emitting_ = 0;
    bool stale_ = false;  // some slot is inactive and waits to be erased
    bool* destroyed_flag_ = nullptr;  // set by the innermost emission under way
    std::shared_ptr<void> alive_token_;
};

}  // namespace engine
