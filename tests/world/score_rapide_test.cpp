#include <gtest/gtest.h>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "platform/generateur.hpp"
#include "tests/support/exceptions.hpp"
#include "tests/support/prefixe.hpp"
#include "tests/world/outils.hpp"
#include "tests/world/rapide_outils.hpp"
#include "world/eval.hpp"
#include "world/exemples.hpp"

namespace {

using Eval::ScoreurRapide;
using Plateforme::Generateur;
using Plateforme::TiragesScriptes;

int largeur(const Eval::grille& g) {
  return static_cast<int>(g.size());
}
int hauteur(const Eval::grille& g) {
  return static_cast<int>(g[0].size());
}

// The fast walk from every free interior cell against eval_prog; each walk is
// asked for twice, the second time from the cache when there is one.
void compare_marches(const Eval::grille& g, const Genetique::Population& programmes,
                     std::size_t octets = ScoreurRapide::octets_cache_defaut) {
  ScoreurRapide rapide(g, 1, octets);
  for (const auto& p : programmes)
    for (int x = 1; x < largeur(g) - 1; ++x)
      for (int y = 1; y < hauteur(g) - 1; ++y) {
        const int attendu = Eval::eval_prog(g, x, y, p);
        ASSERT_EQ(rapide.marche(p, x, y), attendu)
            << Soutien::ecrire_prefixe(p) << " from (" << x << ", " << y << ")";
        ASSERT_EQ(rapide.marche(p, x, y), attendu)
            << Soutien::ecrire_prefixe(p) << " from (" << x << ", " << y << "), again";
      }
}

ScoreurRapide::Rangement mode_de(const Eval::grille& g) {
  return ScoreurRapide(g, 1).etat().mode;
}

TEST(ScoreRapide, WalksOfTheExamples) {
  const auto g = Exemples::grille_exemple();
  ScoreurRapide rapide(g, 5);
  const auto p1 = Exemples::prog_exemple_1();
  for (int x = 1; x <= 8; ++x)
    for (int y = 1; y <= 8; ++y)
      EXPECT_EQ(rapide.marche(p1, x, y), (x == 4 || x == 5) && y >= 7 ? 0 : 32) << x << "," << y;
  const auto p2 = Exemples::prog_exemple_2();
  EXPECT_EQ(rapide.marche(p2, 1, 1), 7);
  EXPECT_EQ(rapide.marche(p2, 8, 1), 0);
  EXPECT_EQ(rapide.marche(Soutien::lire_prefixe("Nord"), 2, 5), 1);
  EXPECT_EQ(rapide.marche(Soutien::lire_prefixe("Est"), 1, 1), 7);
  EXPECT_EQ(rapide.marche(Soutien::lire_prefixe("Si E Ouest Est"), 7, 3), 1);
  EXPECT_EQ(rapide.marche(p1, 0, 0), 0);  // not an interior cell
  EXPECT_EQ(rapide.marche(p1, 4, 7), 0);  // a wall
}

TEST(ScoreRapide, SameWalksOnTheExampleRoom) {
  const auto g = Exemples::grille_exemple();
  compare_marches(g, SoutienRapide::programmes_varies(21, g, 300));
}

// Rooms and cluttered grids, with each way of keeping walk scores.
TEST(ScoreRapide, SameWalksOnLargerGrids) {
  using R = ScoreurRapide::Rangement;
  const auto exemple = Exemples::grille_exemple();
  const auto programmes = SoutienRapide::programmes_varies(22, exemple, 8);
  // One program in three, of every origin: the literal walk copies these grids
  // of 2500 cells and more at every walk.
  Genetique::Population quelques, tous = SoutienRapide::programmes_varies(23, exemple, 4);
  for (std::size_t i = 0; i < tous.size(); i += 3) quelques.push_back(std::move(tous[i]));
  const std::vector<std::tuple<Eval::grille, R, const Genetique::Population*>> cas = {
      {SoutienRapide::salle_meublee(40, 40), R::lignes, &programmes},
      {SoutienRapide::grille_encombree(9, 30, 30, 350), R::lignes, &programmes},
      {SoutienRapide::salle(52, 50), R::aucun, &quelques},
      {SoutienRapide::grille_encombree(13, 62, 62, 250), R::table, &quelques},
  };
  for (const auto& [g, mode, pgms] : cas) {
    SCOPED_TRACE(testing::Message() << "grid of " << largeur(g) << " x " << hauteur(g));
    EXPECT_EQ(mode_de(g), mode);
    compare_marches(g, *pgms);
  }
}

// A free border cell reads as free to the sensors but refuses every move, as in
// the literal walk: no walk reaches the border, no read leaves the grid.
TEST(ScoreRapide, FreeBorderCellsRefuseMoves) {
  const auto g = SoutienMonde::grille_de({"#.#.#.#", "..#...#", "#.....#", "#...#..", "#.#.#.#"});
  compare_marches(g, SoutienRapide::programmes_varies(23, Exemples::grille_exemple(), 40));
  ScoreurRapide rapide(g, 1);
  EXPECT_EQ(rapide.marche(Soutien::lire_prefixe("Nord"), 1, 2), 1);  // stops below (1, 0)
}

// A tiny cache is emptied again and again; the walks stay the same.
TEST(ScoreRapide, EmptiedCacheGivesTheSameWalks) {
  const std::vector<std::pair<Eval::grille, std::size_t>> cas = {
      {SoutienRapide::salle_meublee(40, 40), 1},              // dense rows
      {SoutienRapide::grille_encombree(13, 62, 62, 250), 3},  // hash table
  };
  const auto programmes = SoutienRapide::programmes_varies(24, Exemples::grille_exemple(), 20);
  for (const auto& [g, pas] : cas) {
    SCOPED_TRACE(testing::Message() << "grid of " << largeur(g) << " x " << hauteur(g));
    ScoreurRapide rapide(g, 1, 64 << 10);
    for (std::size_t i = 0; i < programmes.size(); i += pas) {
      const auto& p = programmes[i];
      for (int x = 1; x < largeur(g) - 1; ++x)
        for (int y = 1; y < hauteur(g) - 1; ++y)
          ASSERT_EQ(rapide.marche(p, x, y), Eval::eval_prog(g, x, y, p));
    }
    const auto b = rapide.etat();
    EXPECT_GT(b.vidages, 0) << b.comportements << " behaviours held";
    EXPECT_LE(b.octets, std::size_t{64} << 10);
  }
}

// Scores and generator states after scoring a whole collection in order, fast
// and literal, from the same seed.
void compare_scores(const Eval::grille& g, int nb_essais, const Genetique::Population& programmes,
                    std::uint64_t graine) {
  Generateur a(graine), b(graine);
  ScoreurRapide rapide(g, nb_essais);
  for (const auto& p : programmes)
    ASSERT_EQ(rapide(a, p), Eval::score_prog(b, g, largeur(g), hauteur(g), nb_essais, p))
        << Soutien::ecrire_prefixe(p);
  EXPECT_EQ(a.next(), b.next());
}

TEST(ScoreRapide, SameScoresFromTheSameDraws) {
  const auto exemple = Exemples::grille_exemple();
  const auto programmes = SoutienRapide::programmes_varies(25, exemple, 200);
  compare_scores(exemple, 5, programmes, 1);
  compare_scores(exemple, 1, programmes, 2);
  compare_scores(SoutienRapide::salle_meublee(40, 40), 5, programmes, 3);
  compare_scores(SoutienRapide::salle(52, 50), 5, programmes, 6);
  compare_scores(SoutienRapide::grille_encombree(13, 62, 62, 250), 5, programmes, 7);
  compare_scores(SoutienRapide::grille_encombree(9, 30, 30, 350), 3, programmes, 4);
  // Most of the interior is wall: most pairs are drawn again.
  compare_scores(SoutienRapide::grille_encombree(10, 12, 12, 900), 4, programmes, 5);
}

// The scorer through Eval::Scoreur, as breeding and the run hold it.
TEST(ScoreRapide, ScoreurGivesTheLiteralNumbers) {
  const auto g = Exemples::grille_exemple();
  const Eval::Scoreur rapide = Eval::scoreur_rapide(g, 5);
  const Eval::Scoreur litteral = Eval::scoreur_litteral(g, 5);
  Generateur a(77), b(77);
  for (const auto& p : SoutienRapide::programmes_varies(26, g, 50))
    ASSERT_EQ(rapide(a, p), litteral(b, p));
  EXPECT_EQ(a.next(), b.next());
  Generateur c(5);
  EXPECT_EQ(rapide(c, Exemples::prog_exemple_1()), 160);
}

// x then y with bounds largeur - 2 and hauteur - 2, a redraw on a wall.
TEST(ScoreRapide, DrawsXThenYAndRedrawsOnWalls) {
  TiragesScriptes script({3, 6, 0, 0, 4, 7, 7, 0, 1, 4});
  Generateur gen;
  gen.scripter(&script);
  ScoreurRapide rapide(Exemples::grille_exemple(), 3);
  EXPECT_EQ(rapide(gen, Exemples::prog_exemple_2()), 14);
  EXPECT_TRUE(script.tout_consomme());
  EXPECT_EQ(script.bornes, std::vector<int>(10, 8));

  TiragesScriptes script2({4, 1, 3, 0});
  gen.scripter(&script2);
  ScoreurRapide couloir(SoutienMonde::grille_de({"#######", "#.....#", "#.....#", "#######"}), 2);
  EXPECT_EQ(couloir(gen, Soutien::lire_prefixe("Ouest")), 4 + 3);
  EXPECT_TRUE(script2.tout_consomme());
  EXPECT_EQ(script2.bornes, (std::vector<int>{5, 2, 5, 2}));
}

TEST(ScoreRapide, NoWalkNoDraw) {
  TiragesScriptes script;
  Generateur gen;
  gen.scripter(&script);
  for (const int n : {0, -3}) {
    ScoreurRapide rapide(Exemples::grille_exemple(), n);
    EXPECT_EQ(rapide(gen, Exemples::prog_exemple_1()), 0);
    ScoreurRapide sans_grille(Eval::grille{}, n);  // accepted, as by the literal scorer
    EXPECT_EQ(sans_grille(gen, Exemples::prog_exemple_1()), 0);
  }
  EXPECT_TRUE(script.bornes.empty());
}

// The errors of the literal scorer, with its messages.
TEST(ScoreRapide, RejectsTheGridsTheLiteralScorerRejects) {
  for (const auto& g : {SoutienMonde::grille_de({"##", "##", "##"}),
                        SoutienMonde::grille_de({"####", "####", "####"})}) {
    std::string attendu;
    try {
      (void)Eval::scoreur_litteral(g, 5);
    } catch (const std::invalid_argument& e) {
      attendu = e.what();
    }
    ASSERT_FALSE(attendu.empty());
    EXPECT_THROW_MSG(ScoreurRapide rapide(g, 5), std::invalid_argument, attendu);
  }
}

// Copies, simplified programs and programs that differ only in unused branches
// share one behaviour, so their walks are run once.
TEST(ScoreRapide, EqualBehavioursShareTheirWalks) {
  const auto g = Exemples::grille_exemple();
  ScoreurRapide rapide(g, 5);
  const auto p = Exemples::prog_exemple_1();
  for (int x = 1; x <= 8; ++x)
    for (int y = 1; y <= 8; ++y) (void)rapide.marche(p, x, y);
  const auto avant = rapide.etat();
  EXPECT_EQ(avant.comportements, 1u);
  EXPECT_EQ(avant.calculees, 60);
  // The same decisions with an unused branch changed and a redundant Non Non.
  const auto q = Soutien::lire_prefixe("Si Non Non Zero Vide " + Soutien::ecrire_prefixe(p));
  for (const auto& autre : {Typage::copie_prog(p), Util::simpl_prog(p), Typage::copie_prog(q)})
    for (int x = 1; x <= 8; ++x)
      for (int y = 1; y <= 8; ++y)
        EXPECT_EQ(rapide.marche(autre, x, y), Eval::eval_prog(g, x, y, p));
  const auto apres = rapide.etat();
  EXPECT_EQ(apres.comportements, 1u);
  EXPECT_EQ(apres.calculees, 60);
  EXPECT_GT(apres.trouvees, avant.trouvees);
}

}  // namespace

namespace {

// A population scored twice in a row, as a run and then its breeding score it:
// the second scoring replayed from the first one's traces gives the numbers,
// the draws and the cache history (held, found, run, emptied) of a second
// scoring made in full, whether or not the cache is emptied meanwhile.
TEST(ScoreRapide, ReplayedScoringIsASecondScoringInFull) {
  const auto programmes = SoutienRapide::programmes_varies(31, Exemples::grille_exemple(), 120);
  const struct {
    const char* nom;
    Eval::grille g;
    std::size_t octets;
  } cas[] = {
      {"dense rows", SoutienRapide::salle_meublee(40, 40), ScoreurRapide::octets_cache_defaut},
      {"dense rows, emptied", SoutienRapide::salle_meublee(40, 40), 64 << 10},
      {"hash table, emptied", SoutienRapide::grille_encombree(13, 62, 62, 250), 64 << 10},
      {"no cache", SoutienRapide::salle(52, 50), ScoreurRapide::octets_cache_defaut},
  };
  for (const auto& c : cas) {
    SCOPED_TRACE(c.nom);
    ScoreurRapide plein(c.g, 4, c.octets), rejoue(c.g, 4, c.octets);
    Generateur a(9), b(9);
    std::vector<ScoreurRapide::Trace> traces(programmes.size());
    for (std::size_t i = 0; i < programmes.size(); ++i) {
      ScoreurRapide::Trace inutile;
      ASSERT_EQ(plein(a, programmes[i], inutile), rejoue(b, programmes[i], traces[i]));
    }
    for (std::size_t i = 0; i < programmes.size(); ++i)
      ASSERT_EQ(plein(a, programmes[i]), rejoue.rejoue(b, programmes[i], traces[i])) << i;
    EXPECT_EQ(a.next(), b.next());
    const auto p = plein.etat(), r = rejoue.etat();
    EXPECT_EQ(std::tie(p.comportements, p.marches, p.trouvees, p.calculees, p.vidages),
              std::tie(r.comportements, r.marches, r.trouvees, r.calculees, r.vidages));
    if (c.octets != ScoreurRapide::octets_cache_defaut) {
      EXPECT_GT(r.vidages, 1);
    }
    // A trace made by no scoring is good for nothing: the score is found in full.
    Generateur d(4), e(4);
    EXPECT_EQ(rejoue.rejoue(d, programmes[3], ScoreurRapide::Trace{}), rejoue(e, programmes[3]));
  }
}

// A population whose behaviours were found ahead, as a run finds them while it
// breeds: scoring each program from its empreinte gives the numbers, the
// traces, the draws and the cache history of a scoring made in full, whether
// or not the cache is emptied meanwhile; without a cache, or from an empreinte
// that holds nothing, the scoring is made in full.
TEST(ScoreRapide, ScoringFromAnEmpreinteIsAScoringInFull) {
  const auto programmes = SoutienRapide::programmes_varies(37, Exemples::grille_exemple(), 120);
  const struct {
    const char* nom;
    Eval::grille g;
    std::size_t octets;
  } cas[] = {
      {"dense rows", SoutienRapide::salle_meublee(40, 40), ScoreurRapide::octets_cache_defaut},
      {"dense rows, emptied", SoutienRapide::salle_meublee(40, 40), 64 << 10},
      {"hash table, emptied", SoutienRapide::grille_encombree(13, 62, 62, 250), 64 << 10},
      {"no cache", SoutienRapide::salle(52, 50), ScoreurRapide::octets_cache_defaut},
  };
  for (const auto& c : cas) {
    SCOPED_TRACE(c.nom);
    ScoreurRapide plein(c.g, 4, c.octets), devance(c.g, 4, c.octets);
    std::vector<ScoreurRapide::Empreinte> empreintes(programmes.size());
    for (std::size_t i = 0; i < programmes.size(); ++i)
      devance.empreinte(programmes[i], empreintes[i]);
    EXPECT_EQ(empreintes[0].mots == 0, devance.etat().mode == ScoreurRapide::Rangement::aucun);
    Generateur a(9), b(9);
    for (int tour = 0; tour < 2; ++tour)
      for (std::size_t i = 0; i < programmes.size(); ++i) {
        ScoreurRapide::Trace t1, t2;
        ASSERT_EQ(plein(a, programmes[i], t1), devance(b, programmes[i], empreintes[i], t2)) << i;
        ASSERT_EQ(std::tie(t1.numero, t1.vidages), std::tie(t2.numero, t2.vidages)) << i;
      }
    EXPECT_EQ(a.next(), b.next());
    const auto p = plein.etat(), r = devance.etat();
    EXPECT_EQ(std::tie(p.comportements, p.marches, p.trouvees, p.calculees, p.vidages),
              std::tie(r.comportements, r.marches, r.trouvees, r.calculees, r.vidages));
    if (c.octets != ScoreurRapide::octets_cache_defaut) {
      EXPECT_GT(r.vidages, 1);
    }
    Generateur d(4), e(4);
    ScoreurRapide::Trace t1, t2;
    EXPECT_EQ(devance(d, programmes[3], ScoreurRapide::Empreinte{}, t1),
              devance(e, programmes[3], t2));
    EXPECT_EQ(d.next(), e.next());
  }
}

TEST(ScoreRapide, TheFastScorerIsFoundBehindItsScoreur) {
  const auto g = Exemples::grille_exemple();
  EXPECT_NE(Eval::rapide_de(Eval::scoreur_rapide(g, 2)), nullptr);
  EXPECT_EQ(Eval::rapide_de(Eval::scoreur_litteral(g, 2)), nullptr);
  EXPECT_EQ(Eval::rapide_de(Eval::Scoreur{}), nullptr);
}

}  // namespace
