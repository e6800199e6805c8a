#include "platform/small_function.h"

#include <gtest/gtest.h>

#include <string>

using platform::SmallFunction;

namespace {

int twice(int v) { return 2 * v; }

struct Counter {
  int count = 0;
  void bump(int by) { count += by; }
};

}  // namespace

// A hook is empty until set and empty again when reset; a set one calls what it holds, and a copy
// calls the same callable (its captures copied: a captured pointer still reaches the same object).
TEST(SmallFunctionTest, HoldsCallsAndCopiesWhatItIsGiven) {
  SmallFunction<int(int)> f;
  EXPECT_FALSE(f);
  f = twice;
  ASSERT_TRUE(f);
  EXPECT_EQ(f(21), 42);

  Counter counter;
  SmallFunction<void(int)> bump = [c = &counter](int by) { c->bump(by); };
  const SmallFunction<void(int)> copy = bump;
  bump(2);
  copy(3);
  EXPECT_EQ(counter.count, 5);

  const int offset = 7;
  SmallFunction<int(int)> withTwoCaptures = [offset, c = &counter](int v) { return v + offset + c->count; };
  EXPECT_EQ(withTwoCaptures(1), 13);

  f = nullptr;
  EXPECT_FALSE(f);
}

// Arguments reach the callable as declared: a reference argument is the caller's object, a
// moved string arrives whole; a hook returning nothing may hold a callable returning something.
TEST(SmallFunctionTest, PassesArgumentsAsDeclared) {
  SmallFunction<void(std::string&)> append = [](std::string& s) { s += "!"; };
  std::string text = "go";
  append(text);
  EXPECT_EQ(text, "go!");

  SmallFunction<size_t(std::string)> length = [](std::string s) { return s.size(); };
  EXPECT_EQ(length(std::string(40, 'x')), 40u);

  int calls = 0;
  SmallFunction<void()> ignoresResult = [&calls] { return ++calls; };
  ignoresResult();
  EXPECT_EQ(calls, 1);
}
