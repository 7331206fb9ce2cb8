// A CSV field as every table of the tools writes it: left as it is unless it
// holds a comma, a double quote or a line end, else quoted with its quotes
// doubled, so that a CSV reader gives the field back whole.
#include <gtest/gtest.h>

#include <string>

#include "report/comparaison.hpp"

namespace {

TEST(ChampCsv, QuotesACommaAQuoteAndALineEndAndNothingElse) {
  const struct {
    const char* nom;
    std::string champ, ecrit;
  } cas[] = {
      {"plain", "salle10_pgms=100", "salle10_pgms=100"},
      {"empty", "", ""},
      {"blanks and a semicolon", " a b;c ", " a b;c "},
      {"a single quote", "l'autre", "l'autre"},
      {"a comma", "a,b", "\"a,b\""},
      {"a double quote", "lo\"w", "\"lo\"\"w\""},
      {"only a double quote", "\"", "\"\"\"\""},
      {"a line feed", "a\nb", "\"a\nb\""},
      {"a carriage return", "a\rb", "\"a\rb\""},
      {"all together", "\"x\",\r\n", "\"\"\"x\"\",\r\n\""},
  };
  for (const auto& c : cas) {
    SCOPED_TRACE(c.nom);
    EXPECT_EQ(Rapport::champ_csv(c.champ), c.ecrit);
  }
}

}  // namespace
