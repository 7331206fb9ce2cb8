#include "tests/support/disposition.hpp"

#include <gtest/gtest.h>

#include <span>

namespace Soutien {

namespace {

using Typage::Sommet;

// Checks the subtree at s, which must end by fin; returns where it ends.
const Sommet* verifie_sous_arbre(const Sommet* s, const Sommet* fin) {
  EXPECT_LT(s, fin) << "a subtree runs past the end of its program";
  if (s >= fin) return fin;
  const Sommet* suivant = s + 1;
  for (int i = s->nb_fils() - 1; i >= 0; --i) {
    // enfant walks by taille: only asked while every taille seen so far was right.
    if (!::testing::Test::HasFailure()) {
      EXPECT_EQ(&s->enfant(i), suivant) << "child " << i << " of " << Typage::nom(s->elt);
    }
    suivant = verifie_sous_arbre(suivant, fin);
  }
  EXPECT_EQ(s->taille, suivant - s) << "taille of " << Typage::nom(s->elt);
  return suivant;
}

}  // namespace

void verifie_disposition(const Typage::prog& p) {
  const std::span<const Sommet> n = p.noeuds();
  ASSERT_FALSE(n.empty());
  const Sommet* const fin = n.data() + n.size();
  EXPECT_EQ(verifie_sous_arbre(n.data(), fin), fin) << "nodes left after the tree";
}

}  // namespace Soutien
