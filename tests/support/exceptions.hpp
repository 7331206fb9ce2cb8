// Test helpers: a statement expected to throw an exception of a given type
// with a given message, checked in one line.
//
//   EXPECT_THROW_MSG(lire_options(a), Commun::ErreurOptions, "--jobs expects ...");
//   EXPECT_THROW_MSG_HAS(planifie(b), BalayageExecutable::ErreurBalayage, "more than 10000 jobs");
//
// The first wants the whole message, the second a part of it. A failure
// names the statement and reads both the expected and the actual message, or
// says that nothing was thrown, or which other type was (with its message).
// Both are non-fatal and take more text after them with <<.
#pragma once

#include <gtest/gtest.h>

#include <exception>
#include <string>
#include <string_view>
#include <typeinfo>

namespace Soutien {

// How the expected message is compared with the one thrown.
enum class Comparaison { Entier, Partie };

// The readable name of a type as the compiler records it.
std::string nom_de_type(const std::type_info& t);

// The verdict on a message thrown by instruction as an exception of type nom_type.
::testing::AssertionResult compare_message(const char* instruction, const char* nom_type,
                                           std::string_view attendu, std::string_view vu,
                                           Comparaison c);

// The verdict when instruction threw nothing, or something other than nom_type.
::testing::AssertionResult rien_leve(const char* instruction, const char* nom_type,
                                     std::string_view attendu);
::testing::AssertionResult autre_leve(const char* instruction, const char* nom_type,
                                      std::string_view attendu, const std::exception* autre,
                                      const std::type_info* type_autre);

// Runs f and says whether it threw an E whose what() is (or holds) attendu.
template <class E, class F>
::testing::AssertionResult leve(F&& f, const char* instruction, const char* nom_type,
                                std::string_view attendu, Comparaison c) {
  try {
    f();
  } catch (const E& e) {
    return compare_message(instruction, nom_type, attendu, e.what(), c);
  } catch (const std::exception& e) {
    return autre_leve(instruction, nom_type, attendu, &e, &typeid(e));
  } catch (...) {
    return autre_leve(instruction, nom_type, attendu, nullptr, nullptr);
  }
  return rien_leve(instruction, nom_type, attendu);
}

}  // namespace Soutien

#define LONGEMUR_EXPECT_THROW_(instruction, type, attendu, comparaison)           \
  switch (0)                                                                      \
  case 0:                                                                         \
  default:                                                                        \
    if (const ::testing::AssertionResult verdict_leve_ = ::Soutien::leve<type>(   \
            [&]() { instruction; }, #instruction, #type, (attendu), comparaison)) \
      ;                                                                           \
    else                                                                          \
      ADD_FAILURE() << verdict_leve_.message() << "\n"

#define EXPECT_THROW_MSG(instruction, type, message) \
  LONGEMUR_EXPECT_THROW_(instruction, type, message, ::Soutien::Comparaison::Entier)

#define EXPECT_THROW_MSG_HAS(instruction, type, partie) \
  LONGEMUR_EXPECT_THROW_(instruction, type, partie, ::Soutien::Comparaison::Partie)
