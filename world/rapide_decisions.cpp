// The decisions of a program on every reading of a terrain, in one pass.
#include <cstddef>

#include "world/eval.hpp"
#include "world/rapide_passe.hpp"

namespace Eval {

namespace {

template <int W>
Decisions decisions_w(const Terrain& t, const Sommet& p) {
  const auto f = Rapide::feuilles_de<W>(t);
  Rapide::Passe<W> passe(f);
  // The pass hands back only the readings on which the whole tree ends as a boolean; the moves and
  // Rien are read from passe.arret below, so this call must come first.
  const Rapide::Booleens<W> b = passe.aux(p, Rapide::tous<W>(t));
  Decisions d;
  auto copie = [&](resultat r, const Rapide::Ens<W>& e) {
    // Only W words are copied; the rest stay zero from the initializer of Decisions.
    for (int i = 0; i < W; ++i) d.par_resultat[static_cast<std::size_t>(r)][i] = e.m[i];
  };
  copie(resultat::Vrai, b.vrai);
  copie(resultat::Faux, b.faux);
  copie(resultat::VersNord, passe.arret[0]);
  copie(resultat::VersOuest, passe.arret[1]);
  copie(resultat::VersEst, passe.arret[2]);
  copie(resultat::VersSud, passe.arret[3]);
  copie(resultat::Rien, passe.arret[4]);
  return d;
}

}  // namespace

// Reading 69 sits in word 69 / 64 = 1, so 70 readings need two words; 256 fill all four.
Decisions table_decisions(const Terrain& t, const Sommet& p) {
  switch (Rapide::nb_mots(t)) {
    case 1:
      return decisions_w<1>(t, p);
    case 2:
      return decisions_w<2>(t, p);
    case 3:
      return decisions_w<3>(t, p);
    default:
      return decisions_w<4>(t, p);
  }
}

}  // namespace Eval
