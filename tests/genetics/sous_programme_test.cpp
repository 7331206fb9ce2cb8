#include <gtest/gtest.h>

#include <map>
#include <stdexcept>
#include <vector>

#include "genetics/genetique.hpp"
#include "tests/genetics/outils.hpp"

namespace {

using Genetique::Generateur;
using SoutienGenetique::exact;
using SoutienGenetique::Scripte;
using Typage::Elt;
using Typage::prog;

TEST(SousProg, DepthTables) {
  const std::map<int, std::vector<int>> attendu = {
      {1, {0, 1000}},
      {2, {0, 500, 1000}},
      {3, {0, 500, 750, 1000}},
      {4, {0, 270, 600, 800, 1000}},
      {5, {0, 270, 600, 733, 866, 1000}},
      {6, {0, 270, 435, 600, 733, 866, 1000}},
      {7, {0, 270, 435, 600, 700, 800, 900, 1000}},
      {8, {0, 135, 270, 435, 600, 700, 800, 900, 1000}},
      {9, {0, 135, 270, 435, 600, 680, 760, 840, 920, 1000}},
      {10, {0, 135, 270, 380, 490, 600, 680, 760, 840, 920, 1000}},
      {11, {0, 135, 270, 380, 490, 600, 666, 732, 798, 864, 930, 1000}},
  };
  for (const auto& [h, t] : attendu) EXPECT_EQ(Genetique::table_profondeurs(h), t) << "h = " << h;
  EXPECT_THROW(Genetique::table_profondeurs(0), std::invalid_argument);
}

// Si(N, Nord, Ou(E, Sud)) with exact heights: root 3, Ou 2, leaves 1.
TEST(SousProg, WeightsOfTheExampleByEnumeratingTheDraws) {
  const prog p = exact("Si N Nord Ou E Sud");
  ASSERT_EQ(p.haut(), 3);
  // Every (depth draw, node draw) pair has probability 1 / (1000 s), where s
  // is the height sum at that depth (3, 4 or 2); in units of 1 / 12000 it is 12 / s.
  std::map<std::vector<int>, int> unites;
  long total = 0;
  for (int r = 0; r < 1000; ++r) {
    // The bound of the node draw is the height sum at the depth r picks.
    int s = 0;
    {
      Generateur gen;
      Scripte script(gen, {r, 0});
      Genetique::sous_prog(gen, p);
      s = script.bornes().at(1);
    }
    ASSERT_EQ(12 % s, 0) << "height sum " << s;
    for (int x = 0; x < s; ++x) {
      Generateur gen;
      Scripte script(gen, {r, x});
      const Typage::Sommet& choisi = Genetique::sous_prog(gen, p);
      ASSERT_TRUE(script.tout_consomme());
      ASSERT_EQ(script.bornes(), (std::vector<int>{1000, s}));
      std::vector<int> chemin;
      ASSERT_TRUE(SoutienGenetique::chemin(p, &choisi, chemin));
      unites[chemin] += 12 / s;
      total += 12 / s;
    }
  }
  EXPECT_EQ(total, 12000);
  // Per mille: root 500, N and Nord 62.5 each, Ou 125, E and Sud 125 each.
  EXPECT_EQ(unites[{}], 6000);
  EXPECT_EQ((unites[{0}]), 750);
  EXPECT_EQ((unites[{1}]), 750);
  EXPECT_EQ((unites[{2}]), 1500);
  EXPECT_EQ((unites[{2, 0}]), 1500);
  EXPECT_EQ((unites[{2, 1}]), 1500);
  EXPECT_EQ(unites.size(), 6u);
}

TEST(SousProg, TwoDrawsDepthThenNode) {
  const prog p = exact("Si N Nord Ou E Sud");
  Generateur gen;
  // Depth 2 (500..749), then the third slot of N 1, Nord 1, Ou 2 (values 2 and 3).
  Scripte s(gen, {600, 3});
  const Typage::Sommet& q = Genetique::sous_prog(gen, p);
  EXPECT_EQ(&q, &p.enfant(2));
  EXPECT_TRUE(s.tout_consomme());
  EXPECT_EQ(s.bornes(), (std::vector<int>{1000, 4}));
}

TEST(SousProg, ALeafGivesItself) {
  const prog p = exact("Est");
  Generateur gen;
  Scripte s(gen, {999, 0});
  EXPECT_EQ(&Genetique::sous_prog(gen, p), &p.racine());
  EXPECT_EQ(s.bornes(), (std::vector<int>{1000, 1}));
  EXPECT_TRUE(s.tout_consomme());
}

TEST(SousProg, StoredHeightsOfOneGiveTheRoot) {
  // Fresh random programs store 1 everywhere: the root is the only candidate.
  const prog p = Soutien::lire_prefixe("Si Ou N S Non Et E E Si Nord Sud Un");
  ASSERT_EQ(p.haut(), 1);
  for (int r : {0, 500, 999}) {
    Generateur gen;
    Scripte s(gen, {r, 0});
    EXPECT_EQ(&Genetique::sous_prog(gen, p), &p.racine());
    EXPECT_EQ(s.bornes(), (std::vector<int>{1000, 1}));
  }
}

TEST(SousProg, TheEmptyProgramIsRefusedWithoutADraw) {
  const prog p = Typage::feuille(Elt::Vide);
  Generateur gen;
  Scripte s(gen, {});
  EXPECT_THROW(Genetique::sous_prog(gen, p), Typage::PgmVide);
  EXPECT_TRUE(s.bornes().empty());
}

TEST(SousProg, InexactHeightsWithoutANodeAtTheDepth) {
  // The root claims height 3 but its children claim 1: depth 3 holds no node.
  prog p = Soutien::lire_prefixe("Si N Nord Sud");
  p.racine().haut = 3;
  Generateur gen;
  Scripte s(gen, {800});
  EXPECT_THROW(Genetique::sous_prog(gen, p), std::logic_error);
  EXPECT_TRUE(s.tout_consomme());
}

TEST(SousProg, ABranchWhoseStoredHeightIsTooShortIsSkipped) {
  // The second Ou stores 1 although it has children: depth 3 is sought only
  // under the first Ou, so the node draw is in [0, 2), not [0, 4).
  prog p = exact("Si Ou N S Nord Ou E Sud");
  p.enfant(2).haut = 1;
  Generateur gen;
  Scripte s(gen, {800, 1});
  EXPECT_EQ(&Genetique::sous_prog(gen, p), &p.enfant(0).enfant(1));
  EXPECT_EQ(s.bornes(), (std::vector<int>{1000, 2}));
  EXPECT_TRUE(s.tout_consomme());
}

TEST(Select, RefusesAnEmptyListOrOneSummingToZero) {
  Generateur gen;
  Scripte s(gen, {});
  EXPECT_THROW(Genetique::select(gen, {}), std::logic_error);
  const prog vide = Typage::feuille(Elt::Vide);
  const std::vector<const Typage::Sommet*> nodes = {&vide.racine(), &vide.racine()};
  EXPECT_THROW(Genetique::select(gen, nodes), std::logic_error);
  EXPECT_TRUE(s.bornes().empty());
}

TEST(Select, WeightsOfTheStoredHeights) {
  const prog a = exact("Ou N Non S");  // 3
  const prog b = exact("E");           // 1
  const prog c = exact("Non E");       // 2
  const std::vector<const Typage::Sommet*> nodes = {&a.racine(), &b.racine(), &c.racine()};
  EXPECT_EQ(Genetique::somme(nodes), 6);
  std::vector<int> t(4, 0);
  Genetique::calcul_proba(t, 1, nodes);
  EXPECT_EQ(t, (std::vector<int>{0, 3, 4, 6}));
  const std::vector<std::pair<int, const Typage::Sommet*>> cas = {
      {0, &a.racine()}, {2, &a.racine()}, {3, &b.racine()}, {4, &c.racine()}, {5, &c.racine()}};
  for (const auto& [x, attendu] : cas) {
    SCOPED_TRACE(testing::Message() << "draw " << x);
    Generateur gen;
    Scripte s(gen, {x});
    EXPECT_EQ(&Genetique::select(gen, nodes), attendu) << "draw " << x;
    EXPECT_EQ(s.bornes(), std::vector<int>{6});
  }
}

TEST(Extract, NodesFromLeftToRightSkippingBranchesTooShort) {
  const prog p = exact("Si Ou N S Nord Et Non E Sud");
  auto elements = [](const std::vector<const Typage::Sommet*>& v) {
    std::vector<Elt> e;
    for (const Typage::Sommet* q : v) e.push_back(q->elt);
    return e;
  };
  EXPECT_EQ(elements(Genetique::extract(p, 1, 1)), std::vector<Elt>{Elt::Si});
  EXPECT_EQ(elements(Genetique::extract(p, 2, 1)), (std::vector<Elt>{Elt::Ou, Elt::Nord, Elt::Et}));
  EXPECT_EQ(elements(Genetique::extract(p, 3, 1)),
            (std::vector<Elt>{Elt::N, Elt::S, Elt::Non, Elt::Sud}));
  EXPECT_EQ(elements(Genetique::extract(p, 4, 1)), std::vector<Elt>{Elt::E});
  EXPECT_TRUE(Genetique::extract(p, 5, 1).empty());
}

}  // namespace
