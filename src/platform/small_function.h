// Callables kept by value without a heap block, a virtual table or a type name. A std::function
// costs the program a class per callable type (seven virtual functions and two long type names);
// these cost one small plain function per callable type. For hooks and registry entries: member
// pointers, plain functions and lambdas that capture a few plain values (`this`, a pointer or two).
#pragma once

#include <cstddef>
#include <cstring>
#include <new>
#include <type_traits>
#include <utility>

namespace platform {

// The bytes of such a callable; whoever stores one knows its type and reads it back with as<F>().
class StoredCallable {
 public:
  StoredCallable() = default;
  template <class F>
  explicit StoredCallable(const F& f) {
    static_assert(std::is_trivially_copyable_v<F> && std::is_trivially_destructible_v<F>,
                  "a stored callable may capture plain values only");
    static_assert(sizeof(F) <= sizeof(bytes_) && alignof(F) <= alignof(StoredCallable),
                  "a stored callable captures too much");
    ::new (static_cast<void*>(bytes_)) F(f);
  }
  StoredCallable(const StoredCallable& o) { std::memcpy(bytes_, o.bytes_, sizeof bytes_); }
  StoredCallable& operator=(const StoredCallable& o) {
    std::memcpy(bytes_, o.bytes_, sizeof bytes_);
    return *this;
  }
  template <class F>
  const F& as() const {
    return *std::launder(reinterpret_cast<const F*>(bytes_));
  }

 private:
  alignas(8) unsigned char bytes_[16] = {};
};

template <class Signature>
class SmallFunction;

// What std::function<R(A...)> offers a hook: empty by default, set from a callable, tested, called.
template <class R, class... A>
class SmallFunction<R(A...)> {
 public:
  SmallFunction() = default;
  SmallFunction(std::nullptr_t) {}  // NOLINT(google-explicit-constructor): empties it, as for std::function
  template <class F, class D = std::decay_t<F>,
            class = std::enable_if_t<!std::is_same_v<D, SmallFunction> && std::is_invocable_r_v<R, const D&, A...>>>
  SmallFunction(F&& f)  // NOLINT(google-explicit-constructor): stands in for std::function
      : stored_(D(std::forward<F>(f))), call_([](const StoredCallable& s, A... a) -> R {
          if constexpr (std::is_void_v<R>)
            s.as<D>()(std::forward<A>(a)...);
          else
            return s.as<D>()(std::forward<A>(a)...);
        }) {}

  explicit operator bool() const { return call_ != nullptr; }
  R operator()(A... a) const { return call_(stored_, std::forward<A>(a)...); }

 private:
  StoredCallable stored_;
  R (*call_)(const StoredCallable&, A...) = nullptr;
};

}  // namespace platform
