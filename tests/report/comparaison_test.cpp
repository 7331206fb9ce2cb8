// The comparison of samples against a baseline: which tests run, Holm's
// correction over the samples, and the table's cells.
#include "report/comparaison.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <sstream>

#include "commun/refus.hpp"

namespace {

using Rapport::Echantillon;
using Rapport::IssueCourse;

// courses runs, the successful ones at gens, the others censored at budget - 1.
Echantillon ech(std::string nom, int courses, std::vector<int> gens, int budget = 200) {
  std::vector<IssueCourse> v;
  for (int g : gens) v.push_back({0, g, true, false});
  for (int k = static_cast<int>(gens.size()); k < courses; ++k)
    v.push_back({0, budget - 1, false, false});
  return Rapport::echantillon(std::move(nom), std::move(v), 500);
}

TEST(Comparaison, EachAgainstTheBaselineWithHolmOverTheOthers) {
  const std::vector<Echantillon> e{ech("pgms=250", 60, std::vector<int>(8, 130)),
                                   ech("pgms=1000", 60, {40, 41, 45, 50, 52, 60}),
                                   ech("pgms=2000", 60, {}), ech("pgms=500", 60, {90, 95})};
  const auto l = Rapport::compare(e, 1);
  ASSERT_EQ(l.size(), 4u);
  EXPECT_FALSE(l[1]);
  // Fisher and the log-rank test run for every sample, over a family of 3.
  for (std::size_t i : {0u, 2u, 3u}) {
    ASSERT_TRUE(l[i]);
    EXPECT_DOUBLE_EQ(l[i]->p_fisher, Rapport::fisher_bilateral(e[i].succes, 60, 6, 60));
    EXPECT_GE(l[i]->p_fisher_holm, l[i]->p_fisher);
    ASSERT_TRUE(l[i]->logrank && l[i]->p_logrank_holm);
  }
  const auto h = Rapport::holm(std::vector<std::optional<double>>{l[0]->p_fisher, std::nullopt,
                                                                  l[2]->p_fisher, l[3]->p_fisher});
  EXPECT_DOUBLE_EQ(l[2]->p_fisher_holm, *h[2]);
  const auto hl = Rapport::holm(std::vector<std::optional<double>>{
      l[0]->logrank->p, std::nullopt, l[2]->logrank->p, l[3]->logrank->p});
  EXPECT_DOUBLE_EQ(*l[3]->p_logrank_holm, *hl[3]);
  // No generations test without a successful run; the family of two is corrected as such.
  EXPECT_FALSE(l[2]->mw);
  ASSERT_TRUE(l[0]->mw && l[3]->mw);
  const auto hm = Rapport::holm(std::vector<std::optional<double>>{l[0]->mw->p, l[3]->mw->p});
  EXPECT_DOUBLE_EQ(*l[0]->p_mw_holm, *hm[0]);
  EXPECT_DOUBLE_EQ(*l[3]->p_mw_holm, *hm[1]);
  EXPECT_DOUBLE_EQ(l[0]->mw->a12, 1.0);  // every success of 250 is later than the baseline's
  // Samples this small are tested exactly.
  EXPECT_EQ(l[0]->mw->methode, Rapport::MethodeMW::Exacte);
  EXPECT_NEAR(l[0]->difference, (8 - 6) / 60.0, 1e-15);
}

TEST(Comparaison, TableNamesTheBaselineTheFamiliesAndTheVerdicts) {
  const std::vector<Echantillon> e{ech("a", 30, std::vector<int>(30, 5)), ech("b", 30, {9})};
  const auto l = Rapport::compare(e, 0);
  std::ostringstream t, c;
  Rapport::imprime_comparaison(t, "longemur-report", e, 0, l);
  Rapport::imprime_comparaison_csv(c, e, 0, l);
  const std::string s = t.str();
  EXPECT_NE(s.find("each against a (the baseline)"), std::string::npos) << s;
  EXPECT_NE(s.find("Holm over 1 setting\n"), std::string::npos) << s;
  // 1 of 30 against 30 of 30: both the rate and the time to success differ.
  const auto ligne = [&](std::size_t debut) {
    return s.substr(debut, s.find('\n', debut) - debut);
  };
  const std::size_t taux = s.find("\nb ", s.find("rate_verdict")) + 1;
  EXPECT_NE(ligne(taux).find("differs"), std::string::npos) << s;
  const std::size_t temps = s.find("\nb ", s.find("time_verdict")) + 1;
  EXPECT_NE(ligne(temps).find("differs"), std::string::npos) << s;
  // One success against 30 tied: the exact p is 1/31, not the normal one.
  const std::size_t gen = s.find("\nb ", s.find("succ_gen_verdict")) + 1;
  EXPECT_NE(ligne(gen).find("exact"), std::string::npos) << s;
  EXPECT_NEAR(l[1]->mw->p, 1.0 / 31, 1e-12);
  // Every column name of the table distinct within its block, and in the CSV.
  const std::string entete = c.str().substr(0, c.str().find('\n'));
  std::istringstream champs(entete);
  std::vector<std::string> noms;
  for (std::string n; std::getline(champs, n, ',');) {
    EXPECT_EQ(std::count(noms.begin(), noms.end(), n), 0) << n;
    noms.push_back(n);
  }
  // The baseline's line: marked in its own column, every test field empty, no "-".
  const std::string csv = c.str();
  const std::string base = csv.substr(csv.find("\na,") + 1, csv.find("\nb,") - csv.find("\na,"));
  EXPECT_EQ(base.rfind("a,1,30,30,1,,,,,,,,", 0), 0u) << base;
  EXPECT_EQ(csv.find('-', entete.size()), csv.find("-0.9666", entete.size())) << csv;
}

TEST(Comparaison, RefusesASampleWithoutRunsOrAMissingBaseline) {
  const std::vector<Echantillon> e{ech("a", 30, {}), ech("b", 0, {})};
  EXPECT_THROW(Rapport::compare(e, 0), std::invalid_argument);
  EXPECT_THROW(Rapport::compare(e, 2), std::invalid_argument);
}

}  // namespace

namespace {

// A run a bound of the run ended is a failure watched to the end of the
// batch, not a run censored where the bound stopped it: the success curve
// keeps it at risk.
TEST(IssuesDuLot, ARunABoundEndedIsWatchedToTheEndOfTheBatch) {
  Commun::LotLu lot;
  const auto course = [](int generations, std::optional<int> succes, bool borne) {
    Commun::CourseLue c;
    c.generations.resize(static_cast<std::size_t>(generations));
    c.succes = succes;
    if (borne) c.borne = "node_bound";
    return c;
  };
  lot.courses = {course(3, 2, false), course(10, std::nullopt, false),
                 course(4, std::nullopt, true)};
  const std::vector<Rapport::IssueCourse> v = Rapport::issues_du_lot(lot);
  ASSERT_EQ(v.size(), 3u);
  EXPECT_EQ(v[0].generation, 2);
  EXPECT_TRUE(v[0].succes);
  EXPECT_EQ(v[1].generation, 9);
  EXPECT_EQ(v[2].generation, 9);
  EXPECT_FALSE(v[2].succes);
}

// Inputs pooled one at a time give the runs the pooled batch gives: a run a
// bound ended in the first input is watched to the end of what a later one
// watched; seeds only where an input gives them.
TEST(IssuesPoolees, OneInputAtATimeGivesWhatThePooledBatchGives) {
  const auto course = [](int generations, std::optional<int> succes, bool borne) {
    Commun::CourseLue c;
    c.generations.resize(static_cast<std::size_t>(generations));
    c.succes = succes;
    if (borne) c.borne = "memory_bound";
    return c;
  };
  Commun::LotLu a, b, ensemble;
  a.courses = {course(4, std::nullopt, true), course(3, 1, false)};
  b.courses = {course(12, std::nullopt, false), course(6, std::nullopt, true)};
  ensemble.courses = {a.courses[0], a.courses[1], b.courses[0], b.courses[1]};
  Rapport::IssuesPoolees p;
  p.ajoute(a);
  const std::uint64_t graines[] = {70, 71};
  p.ajoute(b, graines);
  EXPECT_EQ(p.size(), 4u);
  const std::vector<IssueCourse> v = std::move(p).termine();
  const std::vector<IssueCourse> attendu = Rapport::issues_du_lot(ensemble);
  ASSERT_EQ(v.size(), attendu.size());
  for (std::size_t k = 0; k < v.size(); ++k) {
    SCOPED_TRACE(k);
    EXPECT_EQ(v[k].generation, attendu[k].generation);
    EXPECT_EQ(v[k].succes, attendu[k].succes);
    EXPECT_EQ(v[k].graine_connue, k >= 2);
  }
  EXPECT_EQ(v[0].generation, 11);
  EXPECT_EQ(v[3].graine, 71u);
}

// The bytes a comparison keeps: refused past its bound, naming the side and
// the input reached out of how many.
TEST(CompteComparaison, PastItsBoundItRefusesWithTheCountOfInputs) {
  Rapport::CompteComparaison c(1000);
  c.ajoute(600, 1, 3, "a/");
  c.ajoute(400, 2, 3, "a/");
  EXPECT_EQ(c.octets(), 1000u);
  try {
    c.ajoute(1, 3, 3, "a/");
    FAIL() << "not refused";
  } catch (const Commun::Refus& r) {
    EXPECT_STREQ(r.what(),
                 "the comparison keeps at most 1000 bytes of its inputs (40 bytes a run, and each "
                 "input's name), and its runs pass that at input 3 of the 3 that a/ gives: "
                 "compare fewer inputs");
  }
}

}  // namespace
