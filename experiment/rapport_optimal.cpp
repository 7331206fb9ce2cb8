// The report of an optimal program: the program, its check by a walk from every
// free interior cell, and the same check of its simplified form.
#include "experiment/rapport_optimal.hpp"

#include <algorithm>
#include <cstddef>
#include <optional>
#include <utility>

#include "experiment/configuration.hpp"
#include "platform/sortie.hpp"
#include "trees/util.hpp"

namespace Experience {

namespace {

// Walks pgm from every free interior cell, by increasing x then y; true when
// every walk earns exactly nb_adj. With detail, names each failing start.
bool verifie(const parametres& p, Eval::Marcheur& marcheur, const Typage::prog& pgm, bool detail,
             std::ostream& out) {
  // The bounds never leave the grid, even for a parametres whose dimensions
  // disagree with its grid.
  const int largeur = std::min(p.largeur, static_cast<int>(p.grille.size()));
  bool complet = true;
  for (int x = 1; x <= largeur - 2; ++x) {
    const auto& colonne = p.grille[static_cast<std::size_t>(x)];
    const int hauteur = std::min(p.hauteur, static_cast<int>(colonne.size()));
    for (int y = 1; y <= hauteur - 2; ++y) {
      if (colonne[static_cast<std::size_t>(y)] != 0) continue;
      if (marcheur.marche(pgm, x, y) != p.nb_adj) {
        if (detail) Plateforme::imprime(out, "Parcours non complet a la position (%d,%d)\n", x, y);
        complet = false;
      }
    }
  }
  return complet;
}

}  // namespace

std::optional<VerdictOptimal> aff_optimal(const parametres& p, std::span<const int> scores, int i,
                                          const Typage::prog& pgm, std::ostream& out) {
  const long long optimum = static_cast<long long>(p.nb_essais) * p.nb_adj;
  if (scores[static_cast<std::size_t>(i)] != optimum) return std::nullopt;
  Plateforme::imprime(out, "-------------------\n");
  Util::affiche(pgm, out);
  Plateforme::imprime(out, "Verification du programme optimal\n");
  // One marcheur for both checks: no copy of the grid for each start.
  Eval::Marcheur marcheur(p.grille);
  const bool complet = verifie(p, marcheur, pgm, true, out);
  out << (complet ? "OK\n" : "Programme non optimal\n");
  Typage::prog s = Util::simpl_prog(pgm);
  const bool simple_complet = verifie(p, marcheur, s, false, out);
  out << (simple_complet ? "Version simplifiee\n" : "Version simplifiee incorrecte...\n");
  Util::affiche(s, out);
  return VerdictOptimal{complet, std::move(s), simple_complet};
}

}  // namespace Experience
