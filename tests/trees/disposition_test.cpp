// The layout of a program: one array, each node followed by its children's
// subtrees, last child first, every node knowing the size of its subtree. Every
// operation that builds a program must leave that layout behind.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/generateur.hpp"
#include "tests/support/arbres_aleatoires.hpp"
#include "tests/support/disposition.hpp"
#include "tests/support/prefixe.hpp"
#include "trees/typage.hpp"
#include "trees/util.hpp"

namespace {

using Soutien::lire_prefixe;
using Soutien::verifie_disposition;
using Typage::Elt;
using Typage::prog;
using Typage::Sommet;

// The elements of p in array order.
std::string elements(const prog& p) {
  std::string s;
  for (const Sommet& n : p.noeuds()) {
    if (!s.empty()) s += ' ';
    s += Typage::nom(n.elt);
  }
  return s;
}

TEST(Disposition, ANodeThenItsChildrenLastFirst) {
  const prog p = Typage::noeud(Elt::Si, 4, lire_prefixe("Non N"), lire_prefixe("Est"),
                               lire_prefixe("Ou S Nord"));
  EXPECT_EQ(elements(p), "Si Ou Nord S Est Non N");
  EXPECT_EQ(p.noeuds()[0].taille, 7);
  EXPECT_EQ(p.enfant(0).elt, Elt::Non);
  EXPECT_EQ(p.enfant(1).elt, Elt::Est);
  EXPECT_EQ(p.enfant(2).elt, Elt::Ou);
  EXPECT_EQ(p.enfant(2).enfant(0).elt, Elt::S);
  EXPECT_EQ(Typage::taille(p.enfant(2)), 3);
  EXPECT_EQ(p.haut(), 4);
  verifie_disposition(p);
}

TEST(Disposition, DefaultProgramIsVide) {
  const prog p;
  EXPECT_EQ(p.elt(), Elt::Vide);
  EXPECT_EQ(p.haut(), 0);
  EXPECT_EQ(Typage::taille(p), 1);
}

TEST(Disposition, RefaitTaillesFromTheElementsAlone) {
  prog p = lire_prefixe("Si Et N Non O Ou E Vide Sud");
  const std::vector<Sommet> avant(p.noeuds().begin(), p.noeuds().end());
  for (Sommet& n : p.noeuds()) n.taille = 0;
  Typage::refait_tailles(p.noeuds());
  ASSERT_EQ(p.noeuds().size(), avant.size());
  for (std::size_t i = 0; i < avant.size(); ++i) EXPECT_EQ(p.noeuds()[i].taille, avant[i].taille);
}

// Every operation that builds a program, on random trees and at several rates.
TEST(Disposition, EveryOperationLeavesWholeTreesWithExactSizes) {
  Plateforme::Generateur gen;
  gen.graine(12);
  for (int k = 0; k < 300; ++k) {
    prog p = Soutien::arbre_aleatoire(gen, 1 + k % 8);
    SCOPED_TRACE(Soutien::ecrire_prefixe(p));
    verifie_disposition(p);
    verifie_disposition(Typage::copie_prog(p));
    if (p.nb_fils() > 0) verifie_disposition(Typage::copie_prog(p.enfant(0)));
    verifie_disposition(Util::simpl_prog(p));
    verifie_disposition(Util::lire_prog(Util::texte(p)));
    verifie_disposition(Util::lire_prog(Util::compact(p)));
    for (const int m : {0, 300, 1000}) verifie_disposition(Util::cp_mut_prog(gen, p, m));
    Typage::haut_prog(p);
    verifie_disposition(p);
  }
}

}  // namespace
