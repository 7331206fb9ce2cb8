// The true fitness the analysis gives a program: its walk scores from every
// start against the literal walk; its exact expected score and chance of a
// sampled optimum against every tuple of starts on a small grid; and that
// chance against the scorer's own draws over many seeds (a binomial test by
// SciPy, each program's count of optimal scores conditioned on its number
// of scorings).
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "analysis/comportements.hpp"
#include "analysis/programme_exact.hpp"
#include "commun/python.hpp"
#include "experiment/configuration.hpp"
#include "experiment/evolution.hpp"
#include "genetics/observateur.hpp"
#include "platform/generateur.hpp"
#include "platform/sortie.hpp"
#include "tests/support/arbres_aleatoires.hpp"
#include "tests/support/processus.hpp"
#include "trees/util.hpp"
#include "world/eval.hpp"

namespace {

using Typage::prog;

// A program's behaviour number in the table, together with the fitness computed from that
// behaviour for a given number of trials.
struct Mesure {
  int numero;
  Analyse::VraieValeur v;
};

// Goes from a program to its behaviour on the readings of t, then to the number the table gives
// that behaviour, and computes the value from the table's entry. Programs that behave alike on the
// grid therefore share a number, which programmes_partiels uses to drop repeats.
Mesure mesure(Analyse::TableComportements& t, const prog& p, int nb_essais) {
  Analyse::Atelier a;
  const Analyse::Exact x = Analyse::analyse_programme(p, t.lectures(), a);
  const int n = t.numero(x.comportement);
  return {n, Analyse::vraie_valeur(t[n], nb_essais)};
}

TEST(VraieValeur, ScoreMapsEqualTheLiteralWalks) {
  for (const char* exemple : {"salle10", "couloir", "grande_salle"}) {
    SCOPED_TRACE(exemple);
    const Experience::parametres p = Experience::lire_configuration(
        std::string(LONGEMUR_EXAMPLES) + "/" + exemple + "/configuration", nullptr);
    Analyse::TableComportements t(p.grille, p.nb_adj);
    // The fixed seed draws the same trees at each run of the test, so a failure can be reproduced.
    Plateforme::Generateur gen(5);
    int mobiles = 0;
    for (int essai = 0; essai < 300; ++essai) {
      const prog q = Soutien::arbre_aleatoire(gen, 2 + essai % 6);
      const Mesure m = mesure(t, q, p.nb_essais);
      const auto carte = t.carte(m.numero);
      const auto& departs = t.terrain().departs;
      // Must hold before the loop, which reads carte and departs with the same index.
      ASSERT_EQ(carte.size(), departs.size());
      long long somme = 0;
      int complets = 0;
      for (std::size_t i = 0; i < departs.size(); ++i) {
        // A start is packed as x * hauteur + y: with a height of 10, 73 unpacks to x = 7, y = 3.
        const int x = departs[i] / p.hauteur, y = departs[i] % p.hauteur;
        const int s = Eval::eval_prog(p.grille, x, y, q);
        ASSERT_EQ(carte[i], s) << Util::compact(q) << " from " << x << "," << y;
        somme += s;
        // A start is complete when its walk scores exactly nb_adj.
        complets += s == p.nb_adj ? 1 : 0;
      }
      mobiles += somme > 0 ? 1 : 0;
      EXPECT_DOUBLE_EQ(t[m.numero].marche_moyenne, static_cast<double>(somme) / departs.size());
      EXPECT_DOUBLE_EQ(t[m.numero].complets, static_cast<double>(complets) / departs.size());
    }
    // At least 101 of the 300 trees must score from some start; otherwise the test could pass by
    // comparing little more than maps of zeros.
    EXPECT_GT(mobiles, 100);
  }
}

// Every program an evolution run on p scores, copied.
class Capture : public Genetique::Observateur {
 public:
  // Called during the run with the programs being scored; the copies let the pool outlive the
  // evolution that produced them.
  void notation(int, std::span<const prog> programmes, std::span<const int>) override {
    for (const prog& q : programmes) pool.push_back(Typage::copie_prog(q));
  }
  std::vector<prog> pool;
};

// Programs of runs on p (seeds from graine on) whose behaviours are distinct
// and whose share of complete starts lies strictly between 0 and 1.
std::vector<prog> programmes_partiels(const Experience::parametres& p, std::uint64_t graine,
                                      Analyse::TableComportements& t, int voulus) {
  std::vector<prog> r;
  std::set<int> vus;
  // Tries at most 20 seeds and stops as soon as enough programs are found.
  for (std::uint64_t s = graine; s < graine + 20 && static_cast<int>(r.size()) < voulus; ++s) {
    Capture c;
    Plateforme::Generateur gen(s);
    std::ostringstream nul;
    try {
      // A run may end by throwing AucunPgmTrouve. That is no failure here: what the observer
      // captured before the exception is still in c.pool and is searched like the rest.
      Experience::evolution(gen, p, Experience::Schema::Mutation, nul, Eval::scoreur_rapide,
                            nullptr, nullptr, &c);
    } catch (const Typage::AucunPgmTrouve&) {
    }
    for (prog& q : c.pool) {
      // One trial is enough, because only the table's share of complete starts is read and the
      // value in m.v is ignored.
      const Mesure m = mesure(t, q, 1);
      const double part = t[m.numero].complets;
      // With a share of 0 or 1 the chance of an optimum is 0 or 1 whatever the number of trials,
      // which would test little. The insertion comes last in the condition, so only partial
      // behaviours are remembered, and it fails for one already seen.
      if (part > 0 && part < 1 && vus.insert(m.numero).second) r.push_back(std::move(q));
      if (static_cast<int>(r.size()) == voulus) break;
    }
  }
  // A shortage is reported as a failure but does not stop the caller, which goes on with the
  // programs found.
  EXPECT_EQ(static_cast<int>(r.size()), voulus);
  return r;
}

// A name without a slash is looked up among the examples; one with a slash is taken as the path of
// a configuration.
Experience::parametres exemple(const std::string& nom) {
  return Experience::lire_configuration(
      nom.find('/') == std::string::npos
          ? std::string(LONGEMUR_EXAMPLES) + "/" + nom + "/configuration"
          : nom,
      nullptr);
}

TEST(VraieValeur, ExactOverEveryTupleOfStarts) {
  for (const std::string& nom : {std::string("salle10")}) {
    SCOPED_TRACE(nom);
    const Experience::parametres p = exemple(nom);
    const int adj = p.nb_adj;
    Analyse::TableComportements t(p.grille, adj);
    // Tied to the three nested loops below: another number of trials would need another depth of
    // loops.
    const int k = 3;
    for (const prog& q : programmes_partiels(p, 14, t, 4)) {
      SCOPED_TRACE(Util::compact(q));
      const Mesure m = mesure(t, q, k);
      const auto carte = t.carte(m.numero);
      const std::size_t n = carte.size();
      // Every tuple of k starts, each equally likely under uniform draws.
      long long tuples = 0, optimaux = 0;
      double somme = 0;
      for (std::size_t a = 0; a < n; ++a)
        for (std::size_t b = 0; b < n; ++b)
          for (std::size_t c = 0; c < n; ++c) {
            // The sum reaches k * adj only when all three starts are complete. With two starts of
            // which one is complete, that is 1 tuple of 8, a chance of 0.125.
            const int s = carte[a] + carte[b] + carte[c];
            ++tuples;
            somme += s;
            optimaux += s == k * adj ? 1 : 0;
          }
      EXPECT_NEAR(m.v.exact, somme / static_cast<double>(tuples), 1e-12);
      EXPECT_NEAR(m.v.chance, static_cast<double>(optimaux) / static_cast<double>(tuples), 1e-12);
    }
  }
}

TEST(VraieValeur, TheChanceOfASampledOptimumAgreesWithTheScorersDraws) {
  Soutien::RepertoireTemporaire dir;
  const std::string python(Commun::interprete_python());
  if (Soutien::lance(python, {"-I", "-c", "import scipy.stats"}, dir.chemin()).statut != 0)
    GTEST_SKIP() << "python3-scipy is not installed";
  const Experience::parametres p = exemple("salle10");
  const int adj = p.nb_adj;
  // Each program is scored 4000 times on 2 starts, and it is optimal when both are complete.
  const int k = 2, n = 4000;
  Analyse::TableComportements t(p.grille, adj);
  const Eval::Scoreur score = Eval::scoreur_rapide(p.grille, k);
  std::string cas;
  for (const prog& q : programmes_partiels(p, 14, t, 6)) {
    const Mesure m = mesure(t, q, k);
    int succes = 0;
    for (int graine = 0; graine < n; ++graine) {
      // A new generator for each scoring, with seeds 1, 7920, 15839 and so on, keeps the draws
      // apart from one another and the counts the same at each run.
      Plateforme::Generateur gen(static_cast<std::uint64_t>(graine) * 7919 + 1);
      succes += score(gen, q) == k * adj ? 1 : 0;
    }
    // 17 significant digits carry the double to Python without loss.
    cas += Plateforme::formate("%d %d %.17g\n", succes, n, m.v.chance);
  }
  // The smallest two-sided p-value over the programs, times their number.
  const char* const test = R"(
import sys, scipy.stats
p = [scipy.stats.binomtest(int(a), int(b), float(c)).pvalue for a, b, c in
     (l.split() for l in sys.argv[1].splitlines())]
print(min(p) * len(p))
)";
  // The counts travel as one argument, a line per program. With no program at all, min fails on an
  // empty list and the status check below catches it.
  const Soutien::Issue r = Soutien::lance(python, {"-I", "-c", test, cas}, dir.chemin());
  ASSERT_EQ(r.statut, 0) << r.erreur;
  // Multiplying by the number of programs allows for having picked the smallest p-value: with 6
  // programs, it must stay above about 0.00017. The product can exceed 1.
  EXPECT_GT(std::stod(r.sortie), 0.001) << cas;
}

}  // namespace
