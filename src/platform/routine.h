// Routines: functions that wait across frames on game time. A component starts one with
// startRoutine(); it runs at once up to its first wait, then resumes in the frame loop's routine
// stage. It stops when its object is deactivated and ends when the object is destroyed.
//
//   platform::Routine LessResistance() {
//     while (resistance > 0) { co_await platform::WaitSeconds{0.1f}; --resistance; }
//   }
#pragma once

#include <utility>

#include "platform/coroutine_compat.h"

namespace platform {

class Routine {
 public:
  struct promise_type {
    double wakeTime = 0;       // game time at which a WaitSeconds ends
    long long waitFrame = -1;  // frame in which the routine last suspended
    Routine get_return_object() { return Routine(Handle::from_promise(*this)); }
    coro::suspend_always initial_suspend() noexcept { return {}; }
    coro::suspend_always final_suspend() noexcept { return {}; }
    void return_void() {}
    void unhandled_exception();
  };
  using Handle = coro::coroutine_handle<promise_type>;

  Routine() = default;
  explicit Routine(Handle h) : handle_(h) {}
  Routine(Routine&& o) noexcept : handle_(std::exchange(o.handle_, {})) {}
  Routine& operator=(Routine&& o) noexcept {
    if (this != &o) { reset(); handle_ = std::exchange(o.handle_, {}); }
    return *this;
  }
  Routine(const Routine&) = delete;
  Routine& operator=(const Routine&) = delete;
  ~Routine() { reset(); }

  // Hands the coroutine over (to the engine).
  Handle release() { return std::exchange(handle_, {}); }

 private:
  void reset() {
    if (handle_) handle_.destroy();
    handle_ = {};
  }
  Handle handle_;
};

// Waits until `seconds` of game time have passed (stands still at time scale 0).
struct WaitSeconds {
  float seconds;
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle h) const noexcept;
  void await_resume() const noexcept {}
};

// Waits for the next frame's routine stage.
struct NextFrame {
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle h) const noexcept;
  void await_resume() const noexcept {}
};

}  // namespace platform
