// The test helpers the other test folders build their trees with.
#include "tests/support/prefixe.hpp"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "tests/support/arbres_aleatoires.hpp"
#include "tests/support/exceptions.hpp"

namespace {

using Soutien::ecrire_prefixe;
using Soutien::Hauteurs;
using Soutien::lire_prefixe;
using Typage::Elt;
using Typage::prog;

// With no second argument the reader stores 1 in inner nodes whatever their depth: the root reads
// 1 here, although Non over Vide measures 1 and the Si above it would measure 2.
TEST(LirePrefixe, ChildrenInStoredOrderWithCopyHeights) {
  const prog p = lire_prefixe("Si O Ouest Non Vide");
  ASSERT_EQ(p.elt(), Elt::Si);
  EXPECT_EQ(p.haut(), 1);
  EXPECT_EQ(p.enfant(0).elt, Elt::O);
  EXPECT_EQ(p.enfant(1).elt, Elt::Ouest);
  ASSERT_EQ(p.enfant(2).elt, Elt::Non);
  EXPECT_EQ(p.enfant(2).haut, 1);
  EXPECT_EQ(p.enfant(2).enfant(0).elt, Elt::Vide);
  EXPECT_EQ(p.enfant(2).enfant(0).haut, 0);
}

TEST(LirePrefixe, ExactHeightsOnRequest) {
  // Exact heights build up from the deepest leaf: Zero 1, Non 2, Ou 3, Si 4.
  const prog p = lire_prefixe("Si N Nord Ou E Non Zero", Hauteurs::Exactes);
  EXPECT_EQ(p.haut(), 4);
  EXPECT_EQ(p.enfant(2).haut, 3);
  EXPECT_EQ(p.enfant(2).enfant(1).haut, 2);
}

TEST(LirePrefixe, RoundTripsAndToleratesBlankRuns) {
  for (const char* t : {"Vide", "Ou Nord E", "Si Si Ouest S Zero Si Sud E Un Ou Nord Ouest",
                        "Et Un Non Non Non Zero", "Si NO NE Si SO SE S"}) {
    // These texts already have single spaces and no padding, the form the writer produces, so
    // plain string equality is a fair round-trip check.
    EXPECT_EQ(ecrire_prefixe(lire_prefixe(t)), t);
  }
  EXPECT_EQ(ecrire_prefixe(lire_prefixe("  Ou\tNord \n E ")), "Ou Nord E");
}

TEST(LirePrefixe, RejectsMalformedTextWithItsReason) {
  struct Cas {
    const char* texte;
    const char* motif;
  };
  // Missing subtrees are counted against the arity: Si takes three, so "Si N" lacks 2. Tokens are
  // numbered from 1, and in "N E" the tree is complete after N, which makes token 2 the surplus
  // one. The "si" row shows that element names are case-sensitive.
  for (const Cas& c : {Cas{"", "no element"}, Cas{"Ou N", "1 subtree(s) missing"},
                       Cas{"Si N", "2 subtree(s) missing"}, Cas{"N E", "token 2 (\"E\")"},
                       Cas{"Ou N Nrd", "token 3 is \"Nrd\""}, Cas{"si N E S", "\"si\""}}) {
    SCOPED_TRACE(c.texte);
    EXPECT_THROW_MSG_HAS(lire_prefixe(c.texte), std::invalid_argument, c.motif);
  }
}

TEST(ArbreAleatoire, RespectsHeightBoundAndReachesEveryElement) {
  Plateforme::Generateur gen(42);
  bool vu[Typage::nb_elts] = {};
  int plus_haut = 0;
  // A lambda cannot name itself inside its own initializer, so it receives itself as soi; callers
  // must pass marque twice.
  auto marque = [&vu](const Typage::Sommet& p, auto&& soi) -> void {
    vu[Typage::rang(p.elt)] = true;
    for (int i = 0; i < p.nb_fils(); ++i) soi(p.enfant(i), soi);
  };
  for (int k = 0; k < 300; ++k) {
    prog p = Soutien::arbre_aleatoire(gen, 4);
    // Read this before haut_prog runs, because that call overwrites the stored heights and would
    // hide a wrong one.
    const int h = p.haut();
    EXPECT_EQ(Typage::haut_prog(p), h);  // stored heights are exact
    EXPECT_LE(h, 4);
    plus_haut = std::max(plus_haut, h);
    marque(p, marque);
  }
  // The bound must be reached as well as respected; otherwise a generator of shallow trees would
  // pass.
  EXPECT_EQ(plus_haut, 4);
  for (int e = 0; e < Typage::nb_elts; ++e) EXPECT_TRUE(vu[e]) << Typage::nom(static_cast<Elt>(e));
  // Bound 0 leaves only Vide, the one leaf whose height is 0.
  EXPECT_EQ(Soutien::arbre_aleatoire(gen, 0).elt(), Elt::Vide);
  EXPECT_THROW(Soutien::arbre_aleatoire(gen, -1), std::invalid_argument);
}

}  // namespace
