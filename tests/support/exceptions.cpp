/*
 * Builds the results a test shows when an exception check fails: nothing thrown, another type
 * thrown, or the expected type with another message. Of the three, only compare_message can also
 * report success. They quote messages through cite, and autre_leve names the actual type through
 * nom_de_type.
 */
#include "tests/support/exceptions.hpp"

#include <cxxabi.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

namespace Soutien {
namespace {

// A message between quotes, its control characters, quotes and backslashes
// escaped, so that a line feed or a trailing space shows in the failure.
std::string cite(std::string_view m) {
  std::string r = "\"";
  for (const char c : m) {
    // Plain char may be signed: without the cast a UTF-8 byte such as 0xc3 would be negative,
    // count as below 0x20 and be escaped.
    const auto u = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      r += '\\';
      r += c;
    } else if (c == '\n') {
      r += "\\n";
    } else if (c == '\t') {
      r += "\\t";
    } else if (u < 0x20 || u == 0x7f) {
      // Room for the backslash, the x, two hex digits and the final null, as in \x1b.
      char h[5];
      std::snprintf(h, sizeof h, "\\x%02x", u);
      r += h;
    } else {
      r += c;
    }
  }
  return r + "\"";
}

const char* attente(Comparaison c) {
  // Both labels are 18 characters wide, so the quoted messages line up.
  return c == Comparaison::Entier ? "expected message: " : "expected part:    ";
}

}  // namespace

std::string nom_de_type(const std::type_info& t) {
  int statut = 0;
  // __cxa_demangle returns a malloc'd buffer, hence std::free; if it fails, the mangled name is
  // returned instead.
  const std::unique_ptr<char, void (*)(void*)> nom(
      abi::__cxa_demangle(t.name(), nullptr, nullptr, &statut), std::free);
  return statut == 0 && nom ? std::string(nom.get()) : std::string(t.name());
}

::testing::AssertionResult compare_message(const char* instruction, const char* nom_type,
                                           std::string_view attendu, std::string_view vu,
                                           Comparaison c) {
  const bool bon = c == Comparaison::Entier ? vu == attendu : vu.find(attendu) != vu.npos;
  if (bon) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure()
         << instruction << " threw " << nom_type << " with another message\n  " << attente(c)
         << cite(attendu) << "\n  actual message:   " << cite(vu);
}

::testing::AssertionResult rien_leve(const char* instruction, const char* nom_type,
                                     std::string_view attendu) {
  return ::testing::AssertionFailure()
         << instruction << " threw nothing\n  expected: " << nom_type << " with " << cite(attendu);
}

::testing::AssertionResult autre_leve(const char* instruction, const char* nom_type,
                                      std::string_view attendu, const std::exception* autre,
                                      const std::type_info* type_autre) {
  ::testing::AssertionResult r = ::testing::AssertionFailure();
  r << instruction << " threw another type\n  expected: " << nom_type << " with " << cite(attendu)
    << "\n  actual:   ";
  // type_autre is dereferenced only past this test, so it may be null when autre is.
  if (autre == nullptr) return r << "an exception that is not a std::exception";
  return r << nom_de_type(*type_autre) << " with " << cite(autre->what());
}

}  // namespace Soutien
