/*
 * Checks the JSON reader on short literal texts: the values it builds, the lines it records and
 * the exact wording of its errors.
 */
#include "tests/genetics/lecteur_json.hpp"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace {

using Essais::Json::lire;
using Essais::Json::Valeur;

TEST(LecteurJson, LitLesFormesDesVecteurs) {
  const Valeur v = lire(
      "{\"op\": \"x\",\n \"l\": [1, -2, []],\n \"t\": \"a\\nb\\u0041\", \"v\": true}", "essai");
  EXPECT_EQ(v["op"].en_texte(), "x");
  ASSERT_EQ(v["l"].en_tableau().size(), 3u);
  EXPECT_EQ(v["l"].en_tableau()[1].en_int(), -2);
  // The text has a real newline before this member, while the \\n inside "t" reaches the reader as
  // an escape and does not count as a line.
  EXPECT_EQ(v["l"].ligne, 2);
  EXPECT_EQ(v["t"].en_texte(), "a\nbA");
  EXPECT_TRUE(v["v"].booleen);
  EXPECT_FALSE(v.a("absent"));
}

TEST(LecteurJson, LesErreursDisentOuEtQuoi) {
  const std::pair<const char*, const char*> cas[] = {
      {"{\"a\": 1,\n \"b\" 2}", "essai:2: expected ':', found '2'"},
      {"[1, 2", "essai:1: expected ']', found the end of the text"},
      {"[1.5]", "essai:1: expected an integer (these vectors hold no fractions), found '.'"},
      {"{} x", "essai:1: expected the end of the text, found 'x'"},
  };
  for (const auto& [texte, message] : cas) {
    try {
      lire(texte, "essai");
      ADD_FAILURE() << "accepted: " << texte;
    } catch (const std::runtime_error& e) {
      EXPECT_EQ(std::string(e.what()), message);
    }
  }
  // The text is valid here; the errors come from the accessors, first for a wrong sort, then for
  // an absent member.
  const Valeur v = lire("{\"a\": \"x\"}", "essai");
  EXPECT_THROW(v["a"].en_int(), std::runtime_error);
  EXPECT_THROW(v["b"], std::runtime_error);
}

}  // namespace
