// EXPECT_THROW_MSG and EXPECT_THROW_MSG_HAS: they pass on the expected type
// and message, and a failure reads both messages, or says what was thrown
// instead.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "tests/support/exceptions.hpp"

namespace {

void leve_runtime(const char* m) {
  throw std::runtime_error(m);
}
void rien() {}

TEST(ExpectThrowMsg, PassesOnTheTypeAndTheMessage) {
  EXPECT_THROW_MSG(leve_runtime("line 2: expected a number"), std::runtime_error,
                   "line 2: expected a number");
  EXPECT_THROW_MSG_HAS(leve_runtime("line 2: expected a number"), std::runtime_error, "expected a");
  // A derived type is caught as its base, as a catch clause would.
  EXPECT_THROW_MSG(throw std::invalid_argument("x"), std::logic_error, "x");
  // The statement runs once.
  int fois = 0;
  EXPECT_THROW_MSG(
      {
        ++fois;
        leve_runtime("m");
      },
      std::runtime_error, "m");
  EXPECT_EQ(fois, 1);
}

TEST(ExpectThrowMsg, AnotherMessageReadsTheExpectedAndTheActualOne) {
  EXPECT_NONFATAL_FAILURE(
      EXPECT_THROW_MSG(leve_runtime("line 2: expected a word"), std::runtime_error,
                       "line 2: expected a number"),
      "leve_runtime(\"line 2: expected a word\") threw std::runtime_error with another message\n"
      "  expected message: \"line 2: expected a number\"\n"
      "  actual message:   \"line 2: expected a word\"");
  // The whole message is wanted: a part of it is not enough.
  EXPECT_NONFATAL_FAILURE(EXPECT_THROW_MSG(leve_runtime("abc"), std::runtime_error, "ab"),
                          "  expected message: \"ab\"\n  actual message:   \"abc\"");
  EXPECT_NONFATAL_FAILURE(
      EXPECT_THROW_MSG_HAS(leve_runtime("line 2: expected a word"), std::runtime_error, "a number"),
      "  expected part:    \"a number\"\n  actual message:   \"line 2: expected a word\"");
  // Control characters show escaped, so a line feed or a tab is seen.
  EXPECT_NONFATAL_FAILURE(
      EXPECT_THROW_MSG(leve_runtime("a\nb\t\"c\"\x01"), std::runtime_error, "a b"),
      "  expected message: \"a b\"\n  actual message:   \"a\\nb\\t\\\"c\\\"\\x01\"");
}

TEST(ExpectThrowMsg, SaysWhenNothingOrAnotherTypeWasThrown) {
  EXPECT_NONFATAL_FAILURE(EXPECT_THROW_MSG(rien(), std::runtime_error, "line 2"),
                          "rien() threw nothing\n"
                          "  expected: std::runtime_error with \"line 2\"");
  EXPECT_NONFATAL_FAILURE(
      EXPECT_THROW_MSG_HAS(throw std::out_of_range("index 9"), std::invalid_argument, "index"),
      "throw std::out_of_range(\"index 9\") threw another type\n"
      "  expected: std::invalid_argument with \"index\"\n"
      "  actual:   std::out_of_range with \"index 9\"");
  EXPECT_NONFATAL_FAILURE(EXPECT_THROW_MSG(throw 3, std::runtime_error, "x"),
                          "  actual:   an exception that is not a std::exception");
}

TEST(ExpectThrowMsg, TakesMoreTextAfterIt) {
  EXPECT_NONFATAL_FAILURE(EXPECT_THROW_MSG(rien(), std::runtime_error, "x") << "case seven",
                          "threw nothing\n  expected: std::runtime_error with \"x\"\ncase seven");
  // One failure per wrong expectation, and none on a right one.
  EXPECT_NONFATAL_FAILURE(
      {
        EXPECT_THROW_MSG(leve_runtime("x"), std::runtime_error, "x") << "never shown";
        EXPECT_THROW_MSG(rien(), std::runtime_error, "y");
      },
      "with \"y\"");
}

}  // namespace
