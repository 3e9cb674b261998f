/*
 * Checks that an unset TMethod is false and that a bound one calls Add only on its own object.
 */
#include <gtest/gtest.h>

#include "runtime/Method.h"

namespace {

struct TCounter {
  int Total = 0;
  void Add(int Amount) { Total += Amount; }
};

TEST(Method, CallsTheBoundMemberOnItsObject) {
  TCounter a, b;
  TMethod<int> Hook;
  EXPECT_FALSE(Hook);
  Hook = TMethod<int>::Of<&TCounter::Add>(&b);
  ASSERT_TRUE(Hook);
  Hook(5);
  Hook(2);
  EXPECT_EQ(a.Total, 0);
  EXPECT_EQ(b.Total, 7);
  Hook.Code = nullptr;  // cleared routine: no longer set, whatever the object
  EXPECT_FALSE(Hook);
}

}  // namespace
