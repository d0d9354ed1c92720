#pragma once
// Tasks: C++20 coroutines for every sequence that reads "wait, then ...".
//
//   Task<void> Main::start_sequence() {
//       co_await frames(2);
//       co_await until([this] { return map_ready(); });
//       co_await seconds(3.0);
//   }
//   node->start(start_sequence());
//
// A started task belongs to a node: at every resume point the scheduler checks that the node
// still exists and destroys the coroutine instead of resuming it when it does not. Awaiting a
// Task<T> runs it inline and yields its result. Waits on the next frame, a physics tick, a
// predicate or a signal go on while the tree is paused; a seconds wait counts paused time only
// when asked.

#include <coroutine>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <tuple>
#include <utility>

#include "engine/core/object.h"
#include "engine/core/signal.h"

namespace engine {

class TaskScheduler;

struct SecondsOptions {
    bool during_pause = false;       // keep counting while the tree is paused
    bool ignore_time_scale = false;  // count real seconds instead of scaled ones
};

namespace detail {

enum class WaitKind { none, frame, physics, seconds, until, signal };

// One per started task; shared by the task and every task it awaits.
struct TaskContext {
    uint64_t id = 0;
    ObjectId owner = 0;
    TaskScheduler* scheduler = nullptr;
    std::coroutine_handle<> root;  // destroyed by the scheduler
    std::coroutine_handle<> leaf;  // the coroutine suspended on `wait`
    WaitKind wait = WaitKind::none;
    uint64_t since_frame = 0;  // the scheduler's frame when the wait began
    uint64_t since_tick = 0;   // the scheduler's tick when the wait began
    double remaining = 0;  // s, for seconds waits
    SecondsOptions seconds_options;
    std::function<bool()> predicate;
    bool finished = false;
    bool cancelled = false;  // its owner left the tree while it ran: destroyed at its next wait
};

struct PromiseBase {
    TaskContext* context = nullptr;
    std::coroutine_handle<> continuation;  // the awaiting task, if any

    std::suspend_always initial_suspend() noexcept { return {}; }
    void unhandled_exception() noexcept { std::terminate(); }

    struct FinalAwaiter {
        bool await_ready() const noexcept { return false; }
        template <class P>
        std::coroutine_handle<> await_suspend(std::coroutine_handle<P> h) noexcept {
            PromiseBase& p = h.promise();
            if (p.continuation) {
                if (p.context) p.context->leaf = p.continuation;
                return p.continuation;
            }
            if (p.context) p.context->finished = true;
            return std::noop_coroutine();
        }
        void await_resume() const noexcept {}
    };
    FinalAwaiter final_suspend() noexcept { return {}; }
};

template <class T>
struct Promise : PromiseBase {
    std::optional<T> value;
    void return_value(T v) { value = std::move(v); }
};

template <>
struct Promise<void> : PromiseBase {
    void return_void() {}
};

// Registers the wait of the current task with its scheduler (defined in task.cpp).
void suspend_on(TaskContext* ctx, std::coroutine_handle<> h, WaitKind kind);

template <class P>
TaskContext* context_of(std::coroutine_handle<P> h) {
    static_assert(std::is_base_of_v<PromiseBase, P>, "engine waits are awaited only inside a Task");
    return h.promise().context;
}

}  // namespace detail

template <class T = void>
class [[nodiscard]] Task {
public:
    struct promise_type : detail::Promise<T> {
        Task get_return_object() {
            return Task(std::coroutine_handle<promise_type>::from_promise(*this));
        }
    };
    using Handle = std::coroutine_handle<promise_type>;

    Task() = default;
    explicit Task(Handle h) : handle_(h) {}
    Task(Task&& other) noexcept : handle_(std::exchange(other.handle_, {})) {}
    Task& operator=(Task&& other) noexcept {
        if (this != &other) {
            destroy();
            handle_ = std::exchange(other.handle_, {});
        }
        return *this;
    }
    ~Task() { destroy(); }

    [[nodiscard]] bool valid() const { return static_cast<bool>(handle_); }

    // Awaiting a task runs it in the awaiting task's context.
    bool await_ready() const noexcept { return !handle_ || handle_.done(); }
    template <class P>
    std::coroutine_handle<> await_suspend(std::coroutine_handle<P> parent) noexcept {
        handle_.promise().context = detail::context_of(parent);
        handle_.promise().continuation = parent;
        if (handle_.promise().context) handle_.promise().context->leaf = handle_;
        return handle_;
    }
    T await_resume() {
        if constexpr (!std::is_void_v<T>) return std::move(*handle_.promise().value);
    }

    // The scheduler takes the coroutine over when the task is started.
    Handle release() { return std::exchange(handle_, {}); }

private:
    void destroy() {
        if (handle_) handle_.destroy();
        handle_ = {};
    }
    Handle handle_;
};

// --- waits

struct NextFrame {
    bool await_ready() const noexcept { return false; }
    template <class P>
    void await_suspend(std::coroutine_handle<P> h) {
        detail::suspend_on(detail::context_of(h), h, detail::WaitKind::frame);
    }
    void await_resume() const noexcept {}
};

struct PhysicsFrame {
    bool await_ready() const noexcept { return false; }
    template <class P>
    void await_suspend(std::coroutine_handle<P> h) {
        detail::suspend_on(detail::context_of(h), h, detail::WaitKind::physics);
    }
    void await_resume() const noexcept {}
};

struct Seconds {
    double duration = 0;  // s
    SecondsOptions options;
    bool await_ready() const noexcept { return false; }
    template <class P>
    void await_suspend(std::coroutine_handle<P> h) {
        detail::TaskContext* ctx = detail::context_of(h);
        ctx->remaining = duration;
        ctx->seconds_options = options;
        detail::suspend_on(ctx, h, detail::WaitKind::seconds);
    }
    void await_resume() const noexcept {}
};

struct Until {
    std::function<bool()> predicate;
    bool await_ready() const { return predicate(); }
    template <class P>
    void await_suspend(std::coroutine_handle<P> h) {
        detail::TaskContext* ctx = detail::context_of(h);
        ctx->predicate = std::move(predicate);
        detail::suspend_on(ctx, h, detail::WaitKind::until);
    }
    void await_resume() const noexcept {}
};

// Resumes the task when the signal is next emitted and yields its arguments (nothing, the one
// argument, or a tuple).
template <class... Args>
class SignalWait {
public:
    explicit SignalWait(Signal<Args...>& s) : sig_(&s), sig_alive_(s.lifetime()) {}
    SignalWait(SignalWait&& other) noexcept
        : sig_(other.sig_), sig_alive_(std::move(other.sig_alive_)), connection_(std::exchange(other.connection_, 0)),
          task_id_(other.task_id_), scheduler_(other.scheduler_) {}
    SignalWait(const SignalWait&) = delete;
    ~SignalWait() {
        if (connection_ && !sig_alive_.expired()) sig_->disconnect(connection_);
    }

    bool await_ready() const noexcept { return false; }
    template <class P>
    void await_suspend(std::coroutine_handle<P> h) {
        detail::TaskContext* ctx = detail::context_of(h);
        detail::suspend_on(ctx, h, detail::WaitKind::signal);
        task_id_ = ctx->id;
        scheduler_ = ctx->scheduler;
        // Only `this` is captured, so that the connection fits std::function's own storage.
        connection_ = sig_->connect_one_shot(nullptr, [this](Args... args) {
            connection_ = 0;
            values_.emplace(args...);
            resume_task(scheduler_, task_id_);
        });
    }
    auto await_resume() {
        if constexpr (sizeof...(Args) == 0) {
            return;
        } else if constexpr (sizeof...(Args) == 1) {
            return std::get<0>(std::move(*values_));
        } else {
            return std::move(*values_);
        }
    }

private:
    static void resume_task(TaskScheduler* scheduler, uint64_t task_id);

    Signal<Args...>* sig_;
    std::weak_ptr<void> sig_alive_;
    ConnectionId connection_ = 0;
    uint64_t task_id_ = 0;
    TaskScheduler* scheduler_ = nullptr;
    std::optional<std::tuple<std::decay_t<Args>...>> values_;
};

[[nodiscard]] inline NextFrame next_frame() { return {}; }
[[nodiscard]] inline PhysicsFrame physics_frame() { return {}; }
[[nodiscard]] inline Seconds seconds(double duration, SecondsOptions options = {}) {
    return Seconds{duration, options};
}
// g++ 12 destroys a lambda written inside a co_await expression twice: one written in place
// here captures only values without a destructor (pointers, numbers, ObjectRefs), or is named first.
[[nodiscard]] inline Until until(std::function<bool()> predicate) { return Until{std::move(predicate)}; }
template <class... Args>
[[nodiscard]] SignalWait<Args...> signal(Signal<Args...>& s) {
    return SignalWait<Args...>(s);
}
// Waits `count` frames.
Task<void> frames(int count);

using TaskId = uint64_t;

// Runs the started tasks of one scene tree.
class TaskScheduler {
public:
    TaskScheduler() = default;
    ~TaskScheduler();
    TaskScheduler(const TaskScheduler&) = delete;
    TaskScheduler& operator=(const TaskScheduler&) = delete;

    // Starts `task` at once (it runs until its first wait) on behalf of `owner`.
    TaskId start(const Object* owner, Task<void> task);
    [[nodiscard]] bool is_running(TaskId id) const;
    [[nodiscard]] size_t running_count() const;

    // Called by the scene tree: at the start of a frame and of a tick, after each physics tick,
    // and once per frame. A wait begun during a frame (or tick) is served from the next one.
    void begin_frame() { ++frame_; }
    void begin_tick() { ++tick_; }
    void on_physics_tick();
    void on_frame(double real_delta, double scaled_delta, bool paused);
    // Destroys every task (the tree is shutting down).
    void clear();
    // Ends the tasks of `owner` (it leaves the tree); one that is running ends at its next wait.
    void cancel_owned(ObjectId owner);

    // Resumes a task whose signal came (only if it still waits on it and its owner lives).
    void resume_from_signal(TaskId id);

private:
    friend void detail::suspend_on(detail::TaskContext*, std::coroutine_handle<>, detail::WaitKind);

    detail::TaskContext* find(TaskId id) const;
    void resume(detail::TaskContext& ctx);
    [[nodiscard]] bool owner_alive(const detail::TaskContext& ctx) const;
    void kill(detail::TaskContext& ctx);
    void compact();

    std::vector<std::unique_ptr<detail::TaskContext>> contexts_;
    uint64_t last_id_ = 0;
    uint64_t frame_ = 0;  // frames begun
    uint64_t tick_ = 0;   // ticks begun
    int passes_ = 0;  // > 0 while iterating `contexts`
};

template <class... Args>
void SignalWait<Args...>::resume_task(TaskScheduler* scheduler, uint64_t task_id) {
    scheduler->resume_from_signal(task_id);
}

}  // namespace engine
