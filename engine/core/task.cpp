#include "engine/core/task.h"

#include <algorithm>

namespace engine {

// Sums of frame deltas drift by a few ulps; a wait that is due within this is due.
constexpr double TIME_EPSILON = 1e-9;

namespace detail {

void suspend_on(TaskContext* ctx, std::coroutine_handle<> h, WaitKind kind) {
    // A wait outside a started task has no scheduler: it would never resume.
    if (!ctx) std::terminate();
    ctx->leaf = h;
    ctx->wait = kind;
    ctx->since_frame = ctx->scheduler->frame_;
    ctx->since_tick = ctx->scheduler->tick_;
}

}  // namespace detail

Task<void> frames(int count) {
    for (int i = 0; i < count; ++i) co_await next_frame();
}

TaskScheduler::~TaskScheduler() { clear(); }

TaskId TaskScheduler::start(const Object* owner, Task<void> task) {
    auto handle = task.release();
    if (!handle) return 0;
    auto ctx = std::make_unique<detail::TaskContext>();
    ctx->id = ++last_id_;
    ctx->owner = owner ? owner->instance_id() : 0;
    ctx->scheduler = this;
    ctx->root = handle;
    ctx->leaf = handle;
    handle.promise().context = ctx.get();
    const TaskId id = ctx->id;
    detail::TaskContext& ref = *ctx;
    contexts_.push_back(std::move(ctx));
    resume(ref);
    compact();
    return id;
}

bool TaskScheduler::is_running(TaskId id) const {
    const detail::TaskContext* ctx = find(id);
    return ctx && !ctx->finished && ctx->root && owner_alive(*ctx);
}

size_t TaskScheduler::running_count() const {
    return static_cast<size_t>(std::count_if(contexts_.begin(), contexts_.end(), [this](const auto& c) {
        return c->root && !c->finished && owner_alive(*c);
    }));
}

detail::TaskContext* TaskScheduler::find(TaskId id) const {
    for (const auto& c : contexts_) {
        if (c->id == id) return c.get();
    }
    return nullptr;
}

bool TaskScheduler::owner_alive(const detail::TaskContext& ctx) const {
    return ctx.owner == 0 || Object::from_id(ctx.owner) != nullptr;
}

void TaskScheduler::kill(detail::TaskContext& ctx) {
    if (ctx.root) {
        auto root = std::exchange(ctx.root, {});
        ctx.finished = true;
        root.destroy();
    }
}

void TaskScheduler::resume(detail::TaskContext& ctx) {
    if (!ctx.root || ctx.finished) return;
    if (ctx.cancelled || !owner_alive(ctx)) {
        kill(ctx);
        return;
    }
    ctx.wait = detail::WaitKind::none;
    ctx.predicate = nullptr;
    ++passes_;
    ctx.leaf.resume();
    --passes_;
    if (ctx.finished || ctx.cancelled) kill(ctx);
}

void TaskScheduler::cancel_owned(ObjectId owner) {
    for (const auto& c : contexts_) {
        if (!c->root || c->owner != owner) continue;
        // While any task runs, this one may be on the stack: it cannot be destroyed under itself
        // and goes at the next sweep instead (it is never resumed again).
        if (passes_ > 0) {
            c->cancelled = true;
        } else {
            kill(*c);
        }
    }
    compact();
}

void TaskScheduler::on_physics_tick() {
    ++passes_;
    const size_t count = contexts_.size();
    for (size_t i = 0; i < count; ++i) {
        detail::TaskContext& ctx = *contexts_[i];
        if (ctx.root && ctx.cancelled) {
            kill(ctx);
        } else if (ctx.root && ctx.wait == detail::WaitKind::physics && ctx.since_tick < tick_) {
            resume(ctx);
        }
    }
    --passes_;
    compact();
}

void TaskScheduler::on_frame(double real_delta, double scaled_delta, bool paused) {
    ++passes_;
    const size_t count = contexts_.size();
    for (size_t i = 0; i < count; ++i) {
        detail::TaskContext& ctx = *contexts_[i];
        if (!ctx.root) continue;
        // Tasks of freed or departed owners go now, whatever they wait on.
        if (ctx.cancelled || !owner_alive(ctx)) {
            kill(ctx);
            continue;
        }
        // A wait begun during this frame's processing is served from the next frame.
        if (ctx.since_frame >= frame_) continue;
        switch (ctx.wait) {
            case detail::WaitKind::frame:
                resume(ctx);
                break;
            case detail::WaitKind::seconds:
                if (paused && !ctx.seconds_options.during_pause) break;
                ctx.remaining -= ctx.seconds_options.ignore_time_scale ? real_delta : scaled_delta;
                if (ctx.remaining <= TIME_EPSILON) resume(ctx);
                break;
            case detail::WaitKind::until:
                if (ctx.predicate && ctx.predicate()) resume(ctx);
                break;
            default:
                break;
        }
    }
    --passes_;
    compact();
}

void TaskScheduler::resume_from_signal(TaskId id) {
    detail::TaskContext* ctx = find(id);
    if (!ctx || ctx->wait != detail::WaitKind::signal) return;
    if (ctx->cancelled) return;  // swept at the next pass
    resume(*ctx);
    compact();
}

void TaskScheduler::clear() {
    // Destroying a frame may run destructors that start nothing, but be safe with indices.
    for (size_t i = 0; i < contexts_.size(); ++i) kill(*contexts_[i]);
    contexts_.clear();
}

void TaskScheduler::compact() {
    if (passes_ > 0) return;
    std::erase_if(contexts_, [](const auto& c) { return !c->root; });
}

}  // namespace engine
