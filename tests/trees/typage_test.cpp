/*
 * Checks the height pass, the tree copy and the error types. Trees are read from prefix text or
 * built node by node, and some stored heights are then falsified, so that a recomputed height can
 * be told from one carried over.
 */
#include "trees/typage.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/meme_arbre.hpp"
#include "tests/support/prefixe.hpp"

namespace {

using Soutien::Hauteurs;
using Soutien::lire_prefixe;
using Typage::Elt;
using Typage::prog;

// The stored heights of a tree in prefix order.
std::vector<int> hauteurs(const Typage::Sommet& p) {
  // Braces give a one-element list holding p.haut; parentheses would give p.haut zeros.
  std::vector<int> h{p.haut};
  for (int i = 0; i < p.nb_fils(); ++i)
    for (int x : hauteurs(p.enfant(i))) h.push_back(x);
  return h;
}

TEST(HautProg, LeavesAndEmptyOperand) {
  prog vide = Typage::feuille(Elt::Vide);
  // A wrong height is planted so the pass must overwrite the node, not just return 0.
  vide.racine().haut = 5;
  EXPECT_EQ(Typage::haut_prog(vide), 0);
  EXPECT_EQ(vide.haut(), 0);
  prog un = Typage::feuille(Elt::Un);
  un.racine().haut = 0;
  EXPECT_EQ(Typage::haut_prog(un), 1);
  EXPECT_EQ(un.haut(), 1);
  prog non_vide = lire_prefixe("Non Vide");
  // Vide counts 0, so Non above it gets 1 + 0 = 1, like a lone leaf.
  EXPECT_EQ(Typage::haut_prog(non_vide), 1);
  EXPECT_EQ(hauteurs(non_vide), (std::vector<int>{1, 0}));
}

TEST(HautProg, StoresExactHeightInEveryNode) {
  prog p = lire_prefixe("Si N Nord Ou E Non Zero");
  // Zero 1, Non 2, Ou 3, so Si gets 1 + max(1, 1, 3) = 4.
  EXPECT_EQ(Typage::haut_prog(p), 4);
  // Si, N, Nord, Ou, E, Non, Zero.
  EXPECT_EQ(hauteurs(p), (std::vector<int>{4, 1, 1, 3, 1, 2, 1}));
}

TEST(CopieProg, InnerNodesKeepStoredHeightLeavesAreReset) {
  // The real height is 2; storing 7 shows whether the copy keeps or recomputes it.
  prog source = Typage::noeud(Elt::Non, 7, Typage::feuille(Elt::Un));
  source.enfant(0).haut = 5;
  const prog copie = Typage::copie_prog(source);
  EXPECT_EQ(copie.elt(), Elt::Non);
  EXPECT_EQ(hauteurs(copie), (std::vector<int>{7, 1}));
  EXPECT_EQ(hauteurs(source), (std::vector<int>{7, 5}));
  EXPECT_NE(&copie.enfant(0), &source.enfant(0));
}

TEST(CopieProg, HeightPassOnCopyLeavesSourceUntouched) {
  prog source = lire_prefixe("Si Et NO Non Ou S E Si O Ouest Sud Est");
  // This inner Si really has height 2. The copy inherits the 9, and relying on it would make the
  // root 10; the true 5 comes through Ou 2, Non 3, Et 4.
  source.enfant(1).haut = 9;
  const std::vector<int> avant = hauteurs(source);
  prog copie = Typage::copie_prog(source);
  EXPECT_TRUE(Soutien::meme_arbre(copie, source));
  EXPECT_EQ(Typage::haut_prog(copie), 5);
  EXPECT_EQ(hauteurs(source), avant);
}

TEST(Erreurs, TextIsQualifiedNameWithValues) {
  EXPECT_STREQ(Typage::ValeurHorsTab(1000, 1000).what(), "Typage.ValeurHorsTab(1000, 1000)");
  EXPECT_STREQ(Typage::ValeurHorsTab(-3, 17).what(), "Typage.ValeurHorsTab(-3, 17)");
  EXPECT_STREQ(Typage::EltProgInconnu(19).what(), "Typage.EltProgInconnu(19)");
  EXPECT_STREQ(Typage::EltProgInconnu(0).what(), "Typage.EltProgInconnu(0)");
  // Errors that carry no value print the bare name, without parentheses.
  EXPECT_STREQ(Typage::ExisteDejaDansListe().what(), "Typage.ExisteDejaDansListe");
  EXPECT_STREQ(Typage::PgmVide().what(), "Typage.PgmVide");
  EXPECT_STREQ(Typage::AucunPgmTrouve().what(), "Typage.AucunPgmTrouve");
}

TEST(Erreurs, CarryTheirValues) {
  const Typage::ValeurHorsTab e(12, 10);
  EXPECT_EQ(e.valeur, 12);
  EXPECT_EQ(e.dernier, 10);
  EXPECT_EQ(Typage::EltProgInconnu(19).indice, 19);
}

}  // namespace
