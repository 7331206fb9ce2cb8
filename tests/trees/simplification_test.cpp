/*
 * Checks the simplification of program trees by rewrite rules. Worked examples give the expected
 * result in prefix form; random trees are then judged by behaviour, the simplified program having
 * to decide as the original does on all 256 sensor readings. In both cases the input must keep its
 * shape and stored heights and share no node with the result, which is why heights and node
 * addresses are collected by small recursive helpers.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "tests/support/arbres_aleatoires.hpp"
#include "tests/support/meme_arbre.hpp"
#include "tests/support/prefixe.hpp"
#include "trees/util.hpp"
#include "world/eval.hpp"

namespace {

using Soutien::ecrire_prefixe;
using Soutien::Hauteurs;
using Soutien::lire_prefixe;
using Typage::Elt;
using Typage::prog;

// Collects addresses, not contents, so two equal leaves at different places count as two nodes.
void noeuds(const Typage::Sommet& p, std::set<const Typage::Sommet*>& s) {
  s.insert(&p);
  for (int i = 0; i < p.nb_fils(); ++i) noeuds(p.enfant(i), s);
}

// Both trees must still be alive, because an address says nothing once its node is freed.
bool partage_un_noeud(const Typage::Sommet& a, const Typage::Sommet& b) {
  std::set<const Typage::Sommet*> sa, sb;
  noeuds(a, sa);
  noeuds(b, sb);
  for (const Typage::Sommet* n : sb)
    if (sa.count(n) != 0) return true;
  return false;
}

// Built leaves store 0 (Vide) or 1, built inner nodes 1.
void verifie_hauteurs_construites(const Typage::Sommet& p, const std::string& ou) {
  EXPECT_EQ(p.haut, p.elt == Elt::Vide ? 0 : 1) << ou << " at " << ecrire_prefixe(p);
  for (int i = 0; i < p.nb_fils(); ++i) verifie_hauteurs_construites(p.enfant(i), ou);
}

// Stored heights in preorder, first child first: Non N with exact heights gives 2, 1.
std::vector<int> hauteurs(const Typage::Sommet& p) {
  std::vector<int> h{p.haut};
  for (int i = 0; i < p.nb_fils(); ++i)
    for (int x : hauteurs(p.enfant(i))) h.push_back(x);
  return h;
}

struct Cas {
  const char* entree;
  const char* resultat;
};

// Rewrites build on simplified children: in Si N Nord Ou E Non Zero, Non Zero becomes Un, then Ou
// E Un becomes Un, leaving Si N Nord Un. Rows whose two sides are equal pin down where a rule must
// not apply, as in Si Un N Est, whose chosen branch is a sensor.
const Cas exemples[] = {
    {"Non Non N", "N"},
    {"Non Et Est N", "Est"},
    {"Non Non Si N Est Ouest", "Si N Est Ouest"},
    {"Si Un Nord Est", "Nord"},
    {"Si Zero Nord Est", "Est"},
    {"Si Un N Est", "Si Un N Est"},
    {"Si Un Ou Zero Nord Sud", "Nord"},
    {"Si Non Un Nord Si O Est Sud", "Si O Est Sud"},
    {"Si Si N Est Ouest Nord Sud", "Si N Est Ouest"},
    {"Si Est Nord Sud", "Est"},
    {"Si N Nord Ou E Non Zero", "Si N Nord Un"},
    {"Ou N Un", "Un"},
    {"Ou N Zero", "N"},
    {"Ou N Ou E Un", "Un"},
    {"Ou Zero Et Un Sud", "Sud"},
    {"Ou N Sud", "Ou N Sud"},
    {"Et N Zero", "Zero"},
    {"Et N Un", "N"},
    {"Et Ou N E Zero", "Et Ou N E Zero"},
    {"Et Un Non Non Non Zero", "Un"},
    {"Et Zero Vide", "Zero"},
    {"Si Vide Nord Sud", "Si Vide Nord Sud"},
    {"Non Vide", "Non Vide"},
    // A Vide branch is neither an action nor a Si: the node stays.
    {"Si Un Vide Nord", "Si Un Vide Nord"},
    {"Si Zero Nord Vide", "Si Zero Nord Vide"},
    {"Ou Vide Un", "Ou Vide Un"},
    // The pass does not return to a node it has built.
    {"Ou Non N Zero", "Ou Non N Zero"},
    {"Non Si N Est Ouest", "Non Si N Est Ouest"},
    // The other rows of the rule tables.
    {"Si Zero Nord Si N Est Sud", "Si N Est Sud"},
    {"Si Ou N E Non Zero Nord", "Si Ou N E Un Nord"},
    {"Ou Sud N", "Sud"},
    {"Ou Un Sud", "Un"},
    {"Ou Si N Est Sud Un", "Si N Est Sud"},
    {"Ou Et N E Non Un", "Ou Et N E Zero"},
    {"Et Ouest N", "Ouest"},
    {"Et Zero Sud", "Zero"},
    {"Et S Un", "S"},
    {"Et S Ou NE Zero", "Et S NE"},
    {"Et Si N Est Sud Zero", "Si N Est Sud"},
    {"Et Non S Non Non E", "Et Non S E"},
    {"Non Nord", "Nord"},
    {"Non Zero", "Un"},
    {"Non Un", "Zero"},
    {"Non Ou N E", "Non Ou N E"},
};

TEST(SimplProg, WorkedExamples) {
  for (const Cas& c : exemples) {
    SCOPED_TRACE(c.entree);
    prog entree = lire_prefixe(c.entree, Hauteurs::Exactes);
    const std::vector<int> avant = hauteurs(entree);
    const prog r = Util::simpl_prog(entree);
    EXPECT_EQ(ecrire_prefixe(r), c.resultat) << c.entree;
    // Kept subtrees must be rebuilt too: in Non Non Si N Est Ouest the Si enters with height 2 and
    // must come out with 1.
    verifie_hauteurs_construites(r, c.entree);
    EXPECT_FALSE(partage_un_noeud(entree, r)) << c.entree;
    EXPECT_EQ(ecrire_prefixe(entree), c.entree);
    EXPECT_EQ(hauteurs(entree), avant) << c.entree;
  }
}

TEST(SimplProg, LoneLeafIsANewLeafWithHeight0Or1) {
  // Relies on the leaf elements being numbered without a gap from Vide, at 0, up to Un.
  for (int e = 0; e <= Typage::rang(Elt::Un); ++e) {
    prog f = Typage::feuille(static_cast<Elt>(e));
    // No built leaf stores 7, so a height copied from the input would show.
    f.racine().haut = 7;
    const prog r = Util::simpl_prog(f);
    EXPECT_EQ(r.elt(), f.elt());
    EXPECT_EQ(r.haut(), e == 0 ? 0 : 1);
    EXPECT_NE(&r, &f);
  }
}

TEST(SimplProg, BuiltNodesStoreHeight1) {
  const prog r = Util::simpl_prog(lire_prefixe("Si N Nord Ou E Non Zero", Hauteurs::Exactes));
  EXPECT_EQ(hauteurs(r), (std::vector<int>{1, 1, 1, 1}));
  // The true height of Si N Nord Un is 2, which the root stores only once haut_prog has measured
  // it.
  prog exact = Util::simpl_prog(r);
  EXPECT_EQ(Typage::haut_prog(exact), 2);
}

// Every sensor reading: bit k of the index is entry k.
std::vector<Eval::capteurs> toutes_lectures() {
  std::vector<Eval::capteurs> v;
  for (int bits = 0; bits < 256; ++bits) {
    Eval::capteurs c{};
    // Index 5, binary 101, sets entries 0 and 2 and clears the others.
    for (int k = 0; k < 8; ++k) c[static_cast<std::size_t>(k)] = (bits >> k) & 1;
    v.push_back(c);
  }
  return v;
}

TEST(SimplProg, RandomTreesKeepTheirDecisionShapeAndInput) {
  const std::vector<Eval::capteurs> lectures = toutes_lectures();
  Plateforme::Generateur gen(20240611);
  long reduits = 0;
  for (int k = 0; k < 3000; ++k) {
    const prog p = Soutien::arbre_aleatoire(gen, 1 + k % 7);
    const std::string texte_avant = ecrire_prefixe(p);
    const std::vector<int> hauteurs_avant = hauteurs(p);
    const prog r = Util::simpl_prog(p);
    for (const Eval::capteurs& c : lectures) {
      const Eval::resultat attendu = Eval::exec_prog(p, c);
      if (Eval::exec_prog(r, c) != attendu) {
        ADD_FAILURE() << texte_avant << " -> " << ecrire_prefixe(r);
        // Leaves only the loop over readings: one differing decision is enough to report this
        // tree.
        break;
      }
    }
    EXPECT_LE(Typage::taille(r), Typage::taille(p)) << texte_avant;
    reduits += Typage::taille(p) - Typage::taille(r);
    // A second pass must change nothing, so one call already reaches the final form.
    const prog rr = Util::simpl_prog(r);
    EXPECT_TRUE(Soutien::meme_arbre(rr, r))
        << texte_avant << " -> " << ecrire_prefixe(r) << " -> " << ecrire_prefixe(rr);
    EXPECT_FALSE(partage_un_noeud(p, r)) << texte_avant;
    EXPECT_EQ(ecrire_prefixe(p), texte_avant);
    EXPECT_EQ(hauteurs(p), hauteurs_avant) << texte_avant;
    // Stops at the first failing tree, which keeps the output to one case out of 3000.
    if (HasFailure()) break;
  }
  EXPECT_GT(reduits, 0);  // the sample does exercise the rewrite rules
}

}  // namespace
