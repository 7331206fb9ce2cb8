// The bounds on what a run may cost: the expected size of an initial
// population (checked by the configuration reader), and the height and node
// count of a population (checked by the run).
#include "experiment/limites.hpp"

#include <gtest/gtest.h>
#include <malloc.h>

#include <cmath>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "experiment/configuration.hpp"
#include "experiment/evolution.hpp"
#include "experiment/reserve_memoire.hpp"
#include "genetics/genetique.hpp"
#include "tests/support/exceptions.hpp"
#include "tests/support/processus.hpp"
#include "tests/support/programmes.hpp"
#include "trees/typage.hpp"
#include "trees/util.hpp"

namespace {

using Typage::Elt;
using Typage::prog;

// Non over Non ... over the sensor N: a program of height n.
prog chaine_non(int n) {
  prog p = Typage::feuille(Elt::N);
  for (int i = 1; i < n; ++i) p = Typage::noeud(Elt::Non, 1, std::move(p));
  return p;
}

TEST(NoeudsMoyensInitiaux, ExactOnOneAndTwoLevels) {
  // One level of variant 1 draws leaves only.
  EXPECT_DOUBLE_EQ(Experience::noeuds_moyens_initiaux(1, 1), 1.0);
  // Variant 1 root: Si 65 (3 children), Et, Ou 55 (2), Non 55 (1), over a leaf level.
  EXPECT_DOUBLE_EQ(Experience::noeuds_moyens_initiaux(2, 1),
                   1.0 + (3 * 65 + 2 * 55 + 2 * 55 + 55) / 1000.0);
  // Variant 2 root: Si 600, Et 200, Ou 200; its last level gives Non 43 times and
  // Ou once in 1000 draws, from the last level again.
  const double dernier = (43 + 2) / 1000.0;
  const double attendu = 1.0 + (3 * 600 + 2 * 200 + 2 * 200) / 1000.0 / (1 - dernier);
  EXPECT_DOUBLE_EQ(Experience::noeuds_moyens_initiaux(2, 2), attendu);
  // Every type other than 1 is variant 2.
  EXPECT_DOUBLE_EQ(Experience::noeuds_moyens_initiaux(2, 0), attendu);
  EXPECT_DOUBLE_EQ(Experience::noeuds_moyens_initiaux(2, -7), attendu);
}

// The mean is the point here: 4000 programs from a fixed seed, whose mean size
// lies within 2.1 % (one standard deviation) of the value computed.
TEST(NoeudsMoyensInitiaux, MatchesTheMeanSizeOfTheProgramsGrown) {
  struct Cas {
    int haut;
    int type;
  };
  for (const Cas c : {Cas{5, 1}, Cas{10, 1}, Cas{5, 2}, Cas{12, 2}, Cas{20, 2}}) {
    Plateforme::Generateur gen;
    gen.graine(5);
    const Genetique::Population pop = Genetique::init_gen(gen, 4000, c.haut, c.type);
    double somme = 0;
    for (const Typage::Sommet& p : pop) somme += static_cast<double>(Typage::taille(p));
    const double moyenne = somme / static_cast<double>(pop.size());
    EXPECT_NEAR(moyenne / Experience::noeuds_moyens_initiaux(c.haut, c.type), 1.0, 0.1)
        << "haut_init_max " << c.haut << ", type " << c.type;
  }
}

// The same sum with every draw of every level looked up.
double noeuds_moyens_par_tous_les_tirages(int haut, int type) {
  const Genetique::Tables t =
      type == 1 ? Genetique::make_proba_1(haut) : Genetique::make_proba_2(haut);
  double au_niveau = 1;
  double total = 0;
  for (std::size_t a = 0; a < t.size(); ++a) {
    long fils = 0;
    for (int r = 0; r < 1000; ++r)
      fils += Typage::arite(
          Genetique::elt_de_indice[static_cast<std::size_t>(Util::quick_find(r, t[a]))]);
    const double m = static_cast<double>(fils) / 1000.0;
    if (a + 1 < t.size()) {
      total += au_niveau;
      au_niveau *= m;
    } else {
      total += au_niveau / (1 - m);
    }
  }
  return total;
}

// Variant 2 of height 10 has entries above 1000 and falling stretches (1003 then
// 998), where the lookup's probe order decides.
TEST(NoeudsMoyensInitiaux, AgreesWithALookupOfEveryDraw) {
  for (const int haut : {3, 5, 10, 17, 30}) {
    for (const int type : {1, 2}) {
      const double attendu = noeuds_moyens_par_tous_les_tirages(haut, type);
      EXPECT_NEAR(Experience::noeuds_moyens_initiaux(haut, type), attendu, attendu * 1e-12)
          << "haut_init_max " << haut << ", type " << type;
    }
  }
}

TEST(NoeudsMoyensInitiaux, ExplodesWithHeightInVariant2Only) {
  EXPECT_LT(Experience::noeuds_moyens_initiaux(Experience::max_haut_prog, 1), 2.0);
  EXPECT_GT(Experience::noeuds_moyens_initiaux(100, 2), 1e9);
  EXPECT_GT(Experience::noeuds_moyens_initiaux(40, 2), 1e4);
  EXPECT_LT(Experience::noeuds_moyens_initiaux(40, 2), 1e5);
}

TEST(NoeudsMoyensInitiaux, RefusesHeightsOutsideTheVariantsRange) {
  EXPECT_THROW(Experience::noeuds_moyens_initiaux(0, 1), std::invalid_argument);
  EXPECT_THROW(Experience::noeuds_moyens_initiaux(1, 2), std::invalid_argument);
  EXPECT_THROW(Experience::noeuds_moyens_initiaux(Experience::max_haut_prog + 1, 1),
               std::invalid_argument);
}

std::vector<prog> trois_programmes() {
  std::vector<prog> pop;
  pop.push_back(Typage::feuille(Elt::Nord));
  pop.push_back(Typage::noeud(
      Elt::Si, 1, Typage::feuille(Elt::N), Typage::feuille(Elt::Est),
      Typage::noeud(Elt::Et, 1, Typage::feuille(Elt::Un), Typage::feuille(Elt::Vide))));
  pop.push_back(chaine_non(Experience::max_haut_prog));
  return pop;
}

TEST(NoeudsPopulation, CountsEveryNodeAndStopsPastTheCeiling) {
  const std::vector<prog> pop = trois_programmes();
  EXPECT_EQ(Experience::noeuds_population(pop, 1'000'000), 1 + 6 + 1000);
  // The count stops after the program that passes the ceiling.
  EXPECT_EQ(Experience::noeuds_population(pop, 5), 7);
  EXPECT_EQ(Experience::noeuds_population(pop, 7), 1007);
  EXPECT_EQ(Experience::noeuds_population({}, 0), 0);
}

TEST(ExigeLimites, RefusesAProgramTallerThanTheBound) {
  std::vector<prog> pop;
  pop.push_back(chaine_non(3));
  pop.push_back(chaine_non(Experience::max_haut_prog));
  std::vector<int> hauts;
  for (prog& p : pop) hauts.push_back(Typage::haut_prog(p));
  EXPECT_NO_THROW(Experience::exige_limites(pop, hauts, 0));

  pop.push_back(chaine_non(Experience::max_haut_prog + 1));
  hauts.push_back(Typage::haut_prog(pop.back()));
  EXPECT_THROW_MSG(
      Experience::exige_limites(pop, hauts, 7), Experience::ErreurLimite,
      "run limit reached in generation 7: program 2 is 1001 levels tall, above the "
      "1000 levels a run keeps (every operation on a program recurses once per level)");
}

TEST(ExigeLimites, NamesOneProgramInTheSingular) {
  std::vector<prog> pop;
  pop.push_back(chaine_non(3));
  const std::vector<int> hauts = {3};
  EXPECT_THROW_MSG(Experience::exige_limites(pop, hauts, 2, 1000, 2), Experience::ErreurLimite,
                   "run limit reached in generation 2: the 1 program holds more than 2 nodes, the "
                   "most a population may hold in memory");
}

TEST(ExigeLimites, RefusesAPopulationOverTheNodeBound) {
  const std::vector<prog> pop = trois_programmes();
  const std::vector<int> hauts = {1, 3, 1000};
  EXPECT_NO_THROW(Experience::exige_limites(pop, hauts, 0, 1000, 1007));
  EXPECT_THROW_MSG(Experience::exige_limites(pop, hauts, 12, 1000, 1006), Experience::ErreurLimite,
                   "run limit reached in generation 12: the 3 programs hold more than 1006 nodes, "
                   "the most a population may hold in memory");
}

TEST(OctetsCourse, BlocksAndProgramsAsTheAllocatorHandsThemOut) {
  struct Cas {
    long long demande, bloc;
  };
  // An 8-byte header, 16-byte granules, 32 bytes at least.
  for (const Cas c : {Cas{0, 0}, Cas{1, 32}, Cas{8, 32}, Cas{24, 32}, Cas{25, 48}, Cas{40, 48},
                      Cas{64, 80}, Cas{1000, 1008}})
    EXPECT_EQ(Experience::octets_bloc(c.demande), c.bloc) << c.demande << " bytes";
  // A program: its object (a vector) and its array of nodes.
  EXPECT_EQ(Experience::octets_programme(1), 24 + 32);
  EXPECT_EQ(Experience::octets_programme(Experience::capacite_min_elevage), 24 + 80);
  // The spare room of an array counts: capacity, not size.
  std::vector<prog> pop;
  pop.push_back(Typage::feuille(Elt::N));
  pop.push_back(chaine_non(3));
  pop.back().tampon().reserve(100);
  EXPECT_EQ(Experience::octets_population(pop),
            Experience::octets_programme(1) + Experience::octets_programme(100));
  EXPECT_EQ(Experience::octets_population({}), 0);
}

TEST(OctetsCourse, ARunPastItsBoundStopsNamingIt) {
  EXPECT_NO_THROW(Experience::exige_octets(Experience::max_octets_course, 4));
  EXPECT_THROW_MSG(Experience::exige_octets(Experience::max_octets_course + 1, 4),
                   Experience::ErreurLimite,
                   "run limit reached in generation 4: the run holds 3221225473 bytes (its "
                   "programs, their lists, its grid and its scoring cache), above the 3221225472 "
                   "bytes a run may hold");
  // The largest configurations the reader accepts stay under the bound of one run.
  EXPECT_LT(Experience::octets_course_minimum(Experience::max_noeuds_initiaux, 10'000'000, 1),
            Experience::max_octets_course);
}

// What a run holds, as the allocator sees it, against what it tells the
// batch's reserve at each generation: the count covers every byte, and is not
// so high that runs would wait for memory they do not take.
class HeapSuivi : public Experience::Suivi {
 public:
  HeapSuivi(const Experience::ReserveMemoire& r, std::size_t base) : reserve_(r), base_(base) {}
  void debut(std::uint64_t) override {}
  void generation(const Experience::BilanGeneration&) override {
    const auto tas = static_cast<long long>(mallinfo2().uordblks - base_);
    // The scoring cache is counted at its bound; on these grids it holds little.
    const long long compte = reserve_.part(1) - Experience::octets_par_course;
    EXPECT_LE(tas, compte + (1 << 20)) << "generation " << generations_;
    // Once bred (the breeding's lists count from the start).
    if (generations_ > 0) {
      EXPECT_LE(compte, 2 * tas) << "generation " << generations_;
    }
    ++generations_;
  }
  void optimal(const Typage::prog&, const Experience::VerdictOptimal&) override {}
  int generations_ = 0;

 private:
  const Experience::ReserveMemoire& reserve_;
  const std::size_t base_;
};

TEST(OctetsCourse, TheCountCoversWhatTheAllocatorHandsOut) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the sanitizer's allocator pads every block";
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
  GTEST_SKIP() << "the sanitizer's allocator pads every block";
#endif
#endif
  struct Cas {
    const char* nom;
    std::string texte;
  };
  SoutienProgrammes::Entetes grands;
  grands.nb_pgms = 3000;
  grands.haut_init_max = 6;
  grands.haut_max = 12;
  grands.max_gen = 6;
  grands.nb_adj = 100;  // unreachable: every generation is bred
  for (const Cas& c : {
           // Very many one-node programs: their fixed cost is nearly all a run holds.
           Cas{"many small programs",
               "nb de pgms: 200000\nnb d essais: 1\nnb d immortels: 1\nnb de participants: 2\n"
               "hauteur init max: 1\nhauteur max: 8\ntype pgm init: 1\nnb generations max: "
               "3\nlargeur(x): 3\nhauteur(y): 3\nnb cases adj: 1\n1 1 1 \n1 0 1 \n1 1 1 \n"},
           Cas{"larger programs",
               SoutienProgrammes::configuration(grands, SoutienProgrammes::salle5)},
       }) {
    Soutien::RepertoireTemporaire dir;
    const std::string chemin = dir.ecrit("configuration", c.texte).string();
    const Experience::parametres p = Experience::lire_configuration(chemin, nullptr);
    Experience::ReserveMemoire reserve(Experience::max_octets_course);
    reserve.entre(0);  // an older run: run 1's share is counted, never waits
    reserve.entre(1);
    Plateforme::Generateur gen;
    gen.graine(3);
    std::ostringstream out;
    const std::size_t base = mallinfo2().uordblks;
    HeapSuivi suivi(reserve, base);
    Experience::PartMemoire part(reserve, 1);
    try {
      Experience::evolution(gen, p, Experience::Schema::Mutation, out, Eval::scoreur_rapide, &suivi,
                            &part);
    } catch (const Typage::AucunPgmTrouve&) {
    }
    EXPECT_EQ(suivi.generations_, p.max_gen) << c.nom;
  }
}

// The reader refuses an initial population that would not fit in memory, and
// scores that could pass INT_MAX.
class LimitesConfiguration : public ::testing::Test {
 protected:
  // The message of the error, with the path cut off; empty when accepted.
  std::string erreur(const SoutienProgrammes::Entetes& e, bool dix_lignes = false) {
    std::string texte = SoutienProgrammes::configuration(e, SoutienProgrammes::salle5);
    if (dix_lignes) {
      texte.replace(texte.find("hauteur init max"), 16, "profondeur max");
      const auto debut = texte.find("hauteur max");
      texte.erase(debut, texte.find('\n', debut) + 1 - debut);
    }
    const std::string chemin = dossier.ecrit("configuration", texte).string();
    try {
      if (dix_lignes)
        Experience::lire_configuration_ancienne(chemin, {}, nullptr);
      else
        Experience::lire_configuration(chemin, nullptr);
    } catch (const Experience::ErreurConfiguration& x) {
      const std::string m = x.what();
      return m.rfind(chemin, 0) == 0 ? m.substr(chemin.size()) : "without the path: " + m;
    }
    return "";
  }
  static SoutienProgrammes::Entetes entetes(int nb_pgms, int haut_init_max, int type) {
    SoutienProgrammes::Entetes e;
    e.nb_immort = 1;
    e.nb_pgms = nb_pgms;
    e.haut_init_max = haut_init_max;
    e.type_pgm_init = type;
    return e;
  }
  Soutien::RepertoireTemporaire dossier;
};

TEST_F(LimitesConfiguration, RefusesAnInitialHeightAboveTheTallestProgram) {
  EXPECT_EQ(erreur(entetes(30, 1000, 1)), "");
  EXPECT_EQ(erreur(entetes(30, 1001, 1)),
            ":5: expected \"hauteur init max\" at most 1000, the tallest program a run keeps, "
            "found 1001");
  EXPECT_EQ(
      erreur(entetes(30, 1001, 1), true),
      ":5: expected \"profondeur max\" at most 1000, the tallest program a run keeps, found 1001");
}

TEST_F(LimitesConfiguration, RefusesMoreNodesThanTheBoundOnAverage) {
  // The largest population of variant-2 programs of height 40 that passes.
  const double par_prog = Experience::noeuds_moyens_initiaux(40, 2);
  const int nb =
      static_cast<int>(std::floor(static_cast<double>(Experience::max_noeuds_initiaux) / par_prog));
  EXPECT_EQ(erreur(entetes(nb, 40, 2)), "");
  const std::string m = erreur(entetes(nb + 1, 40, 2));
  EXPECT_EQ(
      m.rfind(
          ":5: expected \"nb de pgms\" and \"hauteur init max\" giving an initial population of at "
          "most 10000000 nodes on average, found " +
              std::to_string(nb + 1) + " programs of ",
          0),
      0u)
      << m;
  EXPECT_NE(m.find("nodes each with \"hauteur init max\" = 40 and \"type pgm init\" = 2"),
            std::string::npos)
      << m;
  // Too many programs, however small.
  EXPECT_NE(erreur(entetes(Experience::max_noeuds_initiaux + 1, 1, 1)), "");
  EXPECT_EQ(erreur(entetes(30, 100, 2), true)
                .rfind(":5: expected \"nb de pgms\" and \"profondeur max\" giving", 0),
            0u);
}

TEST_F(LimitesConfiguration, RefusesAFirstGenerationAboveItsWorkBound) {
  // 10^7 programs of 2^31 - 1 walks in a 3 x 3 room: 1.9e17 steps.
  SoutienProgrammes::Entetes e = entetes(10'000'000, 1, 1);
  e.nb_essais = 2147483647;
  e.nb_adj = 1;
  const SoutienProgrammes::Lignes salle3 = {"111", "101", "111"};
  dossier.ecrit("configuration", SoutienProgrammes::configuration(e, salle3));
  std::string message;
  try {
    Experience::lire_configuration((dossier.chemin() / "configuration").string(), nullptr);
  } catch (const Experience::ErreurConfiguration& x) {
    message = x.what();
  }
  EXPECT_TRUE(message.ends_with(
      ":2: expected \"nb de pgms\" x \"nb d essais\" x \"largeur(x)\" x \"hauteur(y)\" at most "
      "100000000000 walk steps in the first generation, found 10000000 x 2147483647 x 3 x 3 = "
      "1.93e+17"))
      << message;
  // Just below the bound: accepted.
  e.nb_pgms = 1000;
  e.nb_essais = 11'111'111;  // 1000 x 11111111 x 9 = 99999999000
  dossier.ecrit("configuration", SoutienProgrammes::configuration(e, salle3));
  EXPECT_NO_THROW(
      Experience::lire_configuration((dossier.chemin() / "configuration").string(), nullptr));
}

TEST_F(LimitesConfiguration, RefusesWalkCountsWhoseScoreCouldOverflow) {
  // The 5 x 5 room has 8 cells to visit: 8 x 268435455 is the last product
  // within 2147483647. Three programs keep the first generation within its
  // work bound (3 x 268435455 walks of at most 25 steps).
  SoutienProgrammes::Entetes e = entetes(3, 3, 1);
  e.nb_part = 3;
  e.nb_essais = 268435455;
  EXPECT_EQ(erreur(e), "");
  e.nb_essais = 268435456;
  EXPECT_EQ(
      erreur(e),
      ":2: expected \"nb d essais\" at most 268435455 with the 8 cells to visit of the grid (a "
      "score must stay within 2147483647), found 268435456");
  EXPECT_EQ(erreur(e, true).rfind(":2: expected \"nb d essais\" at most 268435455", 0), 0u);
}

}  // namespace
