// tests/shared_warriors.h - where the tests that play the players' real
// warriors find them, and what they say when they are not there.
#pragma once

namespace korvo::testing_shared {

inline constexpr char warriorsAbsent[] =
    "the players' warriors are not beside the checkout (../shared/warriors): ";

}  // namespace korvo::testing_shared
