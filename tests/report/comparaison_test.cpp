// The comparison of samples against a baseline: which tests run, Holm's
// correction over the samples, and the table's cells.
#include "report/comparaison.hpp"

#include <gtest/gtest.h>

#include <sstream>

namespace {

using Rapport::Echantillon;

Echantillon ech(std::string nom, int courses, std::vector<int> gens) {
  Echantillon e;
  e.nom = std::move(nom);
  e.courses = courses;
  e.succes = static_cast<int>(gens.size());
  e.generations = std::move(gens);
  return e;
}

TEST(Comparaison, EachAgainstTheBaselineWithHolmOverTheOthers) {
  const std::vector<Echantillon> e{ech("pgms=250", 60, std::vector<int>(8, 130)),
                                   ech("pgms=1000", 60, {40, 41, 45, 50, 52, 60}),
                                   ech("pgms=2000", 60, {}), ech("pgms=500", 60, {90, 95})};
  const auto l = Rapport::compare(e, 1);
  ASSERT_EQ(l.size(), 4u);
  EXPECT_FALSE(l[1]);
  // Fisher runs for every sample, over a family of 3.
  for (std::size_t i : {0u, 2u, 3u}) {
    ASSERT_TRUE(l[i]);
    EXPECT_DOUBLE_EQ(l[i]->p_fisher, Rapport::fisher_bilateral(e[i].succes, 60, 6, 60));
    EXPECT_GE(l[i]->p_fisher_holm, l[i]->p_fisher);
  }
  const auto h = Rapport::holm(std::vector<std::optional<double>>{l[0]->p_fisher, std::nullopt,
                                                                  l[2]->p_fisher, l[3]->p_fisher});
  EXPECT_DOUBLE_EQ(l[2]->p_fisher_holm, *h[2]);
  // No generations test without a successful run; the family of two is corrected as such.
  EXPECT_FALSE(l[2]->mw);
  ASSERT_TRUE(l[0]->mw && l[3]->mw);
  const auto hm = Rapport::holm(std::vector<std::optional<double>>{l[0]->mw->p, l[3]->mw->p});
  EXPECT_DOUBLE_EQ(*l[0]->p_mw_holm, *hm[0]);
  EXPECT_DOUBLE_EQ(*l[3]->p_mw_holm, *hm[1]);
  EXPECT_DOUBLE_EQ(l[0]->mw->a12, 1.0);  // every success of 250 is later than the baseline's
  EXPECT_NEAR(l[0]->difference, (8 - 6) / 60.0, 1e-15);
}

TEST(Comparaison, TableNamesTheBaselineAndTheVerdicts) {
  const std::vector<Echantillon> e{ech("a", 30, std::vector<int>(30, 5)), ech("b", 30, {9})};
  const auto l = Rapport::compare(e, 0);
  std::ostringstream t, c;
  Rapport::imprime_comparaison(t, "longemur-report", e, 0, l);
  Rapport::imprime_comparaison_csv(c, e, 0, l);
  EXPECT_NE(t.str().find("each against a (the baseline)"), std::string::npos) << t.str();
  EXPECT_NE(t.str().find("over the 1 setting compared"), std::string::npos) << t.str();
  // 1 of 30 against 30 of 30: both tests show a difference.
  const std::string ligne_b = t.str().substr(t.str().rfind("\nb ") + 1);
  EXPECT_NE(ligne_b.find("differs"), std::string::npos) << ligne_b;
  EXPECT_EQ(ligne_b.find("not_shown"), std::string::npos) << ligne_b;
  EXPECT_NE(c.str().find("\na,30,30,1.000,baseline,,,,,,5.00,,,,,-,-\n"), std::string::npos) << c.str();
  EXPECT_NE(c.str().find("\nb,30,1,0.033,-0.967,"), std::string::npos) << c.str();
}

TEST(Comparaison, RefusesASampleWithoutRunsOrAMissingBaseline) {
  const std::vector<Echantillon> e{ech("a", 30, {}), ech("b", 0, {})};
  EXPECT_THROW(Rapport::compare(e, 0), std::invalid_argument);
  EXPECT_THROW(Rapport::compare(e, 2), std::invalid_argument);
}

}  // namespace
