#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/arbres_aleatoires.hpp"
#include "tests/support/disposition.hpp"
#include "tests/support/prefixe.hpp"
#include "trees/util.hpp"

namespace {

using Plateforme::Generateur;
using Plateforme::TiragesScriptes;
using Soutien::ecrire_prefixe;
using Soutien::Hauteurs;
using Soutien::lire_prefixe;
using Typage::Elt;
using Typage::prog;

constexpr int M = 1000;  // bound of a rate draw
constexpr int F = 14;    // bound of the leaf draw of new_var_act_cst

void noeuds(const Typage::Sommet& p, std::set<const Typage::Sommet*>& s) {
  s.insert(&p);
  for (int i = 0; i < p.nb_fils(); ++i) noeuds(p.enfant(i), s);
}

// Runs cp_mut_prog on scripted draws; checks that exactly the script was used.
prog mute_scripte(const Typage::Sommet& source, int m, TiragesScriptes& script) {
  Generateur gen;
  gen.scripter(&script);
  prog r = Util::cp_mut_prog(gen, source, m);
  EXPECT_TRUE(script.tout_consomme())
      << "used " << script.position << " of " << script.valeurs.size() << " draws";
  return r;
}

struct Cas {
  const char* quoi;
  const char* source;  // exact stored heights
  int m;
  std::vector<int> tirages;
  std::vector<int> bornes;
  const char* resultat;  // as affiche2 prints it, stored heights included
};

const std::vector<Cas> cas = {
    {"Vide draws nothing", "Vide", M, {}, {}, "(()\n)\n"},
    {"Vide draws nothing at rate 0", "Vide", 0, {}, {}, "(()\n)\n"},
    {"Si nodes cost no draw",
     "Si Vide Vide Vide",
     M,
     {},
     {},
     "(SI(1) (()\n)\n       (()\n)\n       (()\n))\n"},
    {"rate 0 copies, one draw per Non and per leaf",
     "Non Non Un",
     0,
     {999, 0, 0},
     {M, M, M},
     "(NON(3) (NON(2) (1(1))))\n"},
    {"rate 1000 drops both Non and redraws the leaf",
     "Non Non Un",
     M,
     {999, 0, 500, 150, 7},
     {M, M, M, M, F},
     "(s(1))\n"},
    {"a redrawn leaf under a new Non",
     "Non Non Un",
     M,
     {0, 0, 999, 149, 13},
     {M, M, M, M, F},
     "(NON(1) (1(1)))\n"},
    {"rate 0 on Ou(N, Et(E, S))",
     "Ou N Et E S",
     0,
     {0, 1, 2, 3, 4},
     {M, M, M, M, M},
     "(OU(1) (n(1))\n       (ET(1) (e(1))\n              (s(1))))\n"},
    // Draws: the Ou, the Et, then S, E and N (children last first).
    {"rate 1000 on Ou(N, Et(E, S))",
     "Ou N Et E S",
     M,
     {0, 0, 0, 500, 13, 0, 100, 0, 999, 999, 8},
     {M, M, M, M, F, M, M, F, M, M, F},
     "(ET(1) (nord(1))\n       (OU(1) (NON(1) (n(1)))\n              (1(1))))\n"},
    // A draw equal to the rate changes nothing, one below it does.
    {"threshold at rate 55",
     "Ou N Et E S",
     55,
     {55, 54, 54, 150, 4, 55, 54, 149, 8},
     {M, M, M, M, F, M, M, M, F},
     "(OU(1) (NON(1) (nord(1)))\n       (OU(1) (e(1))\n              (e(1))))\n"},
    {"negative rate never changes",
     "Et Nord Non Zero",
     -5,
     {0, 0, 0, 999},
     {M, M, M, M},
     "(ET(1) (nord(1))\n       (NON(2) (0(1))))\n"},
};

TEST(CpMutProg, ScriptedDraws) {
  for (const Cas& c : cas) {
    SCOPED_TRACE(c.quoi);
    const prog source = lire_prefixe(c.source, Hauteurs::Exactes);
    const std::string texte_source = Util::texte2(source);
    TiragesScriptes script(c.tirages);
    const prog r = mute_scripte(source, c.m, script);
    EXPECT_EQ(Util::texte2(r), c.resultat);
    EXPECT_EQ(script.bornes, c.bornes);
    EXPECT_EQ(Util::texte2(source), texte_source);
    std::set<const Typage::Sommet*> a, b;
    noeuds(source, a);
    noeuds(r, b);
    for (const Typage::Sommet* n : b) EXPECT_EQ(a.count(n), 0u);
  }
}

TEST(CpMutProg, KeptNonKeepsItsStoredHeightRebuiltSiGets1) {
  prog source = lire_prefixe("Non Si N Nord Sud");
  source.racine().haut = 9;
  source.enfant(0).haut = 7;
  // The Non is kept (500 is not below 500); then Sud, Nord and N, last child first.
  TiragesScriptes script({500, 499, 150, 9, 500, 499, 0, 12});
  const prog r = mute_scripte(source, 500, script);
  EXPECT_EQ(Util::texte2(r),
            "(NON(9) (SI(1) (NON(1) (0(1)))\n"
            "               (nord(1))\n"
            "               (ouest(1))))\n");
  EXPECT_EQ(script.bornes, (std::vector<int>{M, M, M, F, M, M, M, F}));
  EXPECT_EQ(source.haut(), 9);
  EXPECT_EQ(source.enfant(0).haut, 7);
}

TEST(CpMutProg, RunsOutOfScriptWhenADrawIsMissing) {
  // One draw short: the Ou's own draw and S's come first, N's is missing.
  TiragesScriptes script({0, 0});
  Generateur gen;
  gen.scripter(&script);
  EXPECT_THROW(Util::cp_mut_prog(gen, lire_prefixe("Ou N S"), 0), std::logic_error);
  EXPECT_EQ(script.bornes, (std::vector<int>{M, M, M}));
}

TEST(NewVarActCst, EachDrawGivesItsLeaf) {
  const Elt attendus[F] = {Elt::N, Elt::NO,   Elt::NE,    Elt::O,   Elt::E,   Elt::SO,   Elt::SE,
                           Elt::S, Elt::Nord, Elt::Ouest, Elt::Est, Elt::Sud, Elt::Zero, Elt::Un};
  for (int r = 0; r < F; ++r) {
    TiragesScriptes script({r});
    Generateur gen;
    gen.scripter(&script);
    const prog f = Util::new_var_act_cst(gen);
    EXPECT_EQ(f.elt(), attendus[r]) << r;
    EXPECT_EQ(f.haut(), 1);
    EXPECT_EQ(script.bornes, std::vector<int>{F});
    EXPECT_TRUE(script.tout_consomme());
  }
}

// Reference records: from a seeded generator, the result (with its stored
// heights) and the next draw after the operation, which shows its draw count.
TEST(CpMutProg, MatchesReferenceRecords) {
  const std::string chemin = std::string(LONGEMUR_TEST_DATA) + "/cp_mut_prog.tsv";
  std::ifstream in(chemin);
  ASSERT_TRUE(in) << "cannot open " << chemin;
  std::string ligne;
  int lus = 0;
  for (int numero = 1; std::getline(in, ligne); ++numero) {
    if (ligne.empty() || ligne[0] == '#') continue;
    std::vector<std::string> champs;
    std::istringstream s(ligne);
    for (std::string champ; std::getline(s, champ, '\t');) champs.push_back(champ);
    ASSERT_EQ(champs.size(), 5u) << chemin << ":" << numero << ": expected 5 tab-separated fields";
    std::string attendu;
    for (std::size_t i = 0; i < champs[4].size(); ++i) {
      if (champs[4][i] == '\\' && i + 1 < champs[4].size() && champs[4][i + 1] == 'n') {
        attendu += '\n';
        ++i;
      } else {
        attendu += champs[4][i];
      }
    }
    Generateur gen(std::stoull(champs[0]));
    const prog source = lire_prefixe(champs[3], Hauteurs::Exactes);
    const prog r = Util::cp_mut_prog(gen, source, std::stoi(champs[1]));
    EXPECT_EQ(Util::texte2(r), attendu) << chemin << ":" << numero;
    EXPECT_EQ(gen.uniform(1000), std::stoi(champs[2])) << chemin << ":" << numero;
    ++lus;
  }
  EXPECT_EQ(lus, 24);
}

// The copy with exact heights makes the draws and the tree of cp_mut_prog,
// every node with the height haut_prog then stores and an exact taille: on
// random trees, and on deep chains where a removed or added Non lies more
// than a hundred levels down or where most nodes change.
TEST(EcritCpMut, ExactHeightsAreTheMeasuredOnesFromTheSameDraws) {
  std::vector<prog> sources;
  Generateur arbres(11);
  for (int i = 0; i < 300; ++i) sources.push_back(Soutien::arbre_aleatoire(arbres, 1 + i % 9));
  for (const char* tete : {"Non ", "Si N Nord ", "Ou Zero ", "Et Un Non "}) {
    std::string texte;
    for (int k = 0; k < 160; ++k) texte += tete;
    sources.push_back(lire_prefixe(texte + "E", Hauteurs::Exactes));
  }
  int cas = 0;
  for (const prog& source : sources) {
    for (const int m : {0, 15, 55, 300, 1000}) {
      Generateur a(static_cast<std::uint64_t>(++cas));
      Generateur b = a;
      prog attendu = Util::cp_mut_prog(a, source, m);
      Typage::haut_prog(attendu);
      prog obtenu;
      std::vector<Typage::Sommet>& n = obtenu.tampon();
      n.resize(2 * static_cast<std::size_t>(source.racine().taille));
      n.resize(
          static_cast<std::size_t>(Util::ecrit_cp_mut(b, source, m, true, n.data()) - n.data()));
      ASSERT_EQ(b.next(), a.next()) << "draws differ, case " << cas;
      ASSERT_EQ(Util::texte2(obtenu), Util::texte2(attendu)) << "case " << cas;
      Soutien::verifie_disposition(obtenu);
      if (HasFailure()) return;
    }
  }
}

}  // namespace
