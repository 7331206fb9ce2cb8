// The score of a program: the sum of nb_essais walks from random free
// interior cells.
#include <algorithm>
#include <cstddef>
#include <stdexcept>
#include <string>

#include "world/eval.hpp"

namespace Eval {

namespace {

std::string dimensions(int largeur, int hauteur) {
  return std::to_string(largeur) + " x " + std::to_string(hauteur) + " cells";
}

bool case_libre(const grille& g, int x, int y) {
  return g[static_cast<std::size_t>(x)][static_cast<std::size_t>(y)] == 0;
}

bool a_case_libre_interieure(const grille& g, int largeur, int hauteur) {
  for (int x = 1; x <= largeur - 2; ++x)
    for (int y = 1; y <= hauteur - 2; ++y)
      if (case_libre(g, x, y)) return true;
  return false;
}

[[noreturn]] void sans_case_libre(int largeur, int hauteur) {
  throw std::invalid_argument("score_prog: the grid of " + dimensions(largeur, hauteur) +
                              " has no free interior cell to start a walk from");
}

// The draws need an interior (draw bounds largeur - 2 and hauteur - 2 positive)
// and every drawn cell must lie inside g.
void verifie_dimensions(const grille& g, int largeur, int hauteur) {
  if (largeur < 3 || hauteur < 3)
    throw std::invalid_argument("score_prog: a grid of " + dimensions(largeur, hauteur) +
                                " has no interior cell (largeur and hauteur must be at least 3)");
  const int colonnes = static_cast<int>(g.size());
  const int lignes = g.empty() ? 0 : static_cast<int>(g[0].size());
  if (largeur > colonnes || hauteur > lignes)
    throw std::invalid_argument("score_prog: largeur and hauteur give " +
                                dimensions(largeur, hauteur) + " but the grid has " +
                                dimensions(colonnes, lignes));
}

// The draw loop: x then y, redrawn until the cell is free; a redraw is not a walk.
int score_aux(Plateforme::Generateur& gen, const grille& g, int largeur, int hauteur, int restants,
              const Sommet& p, int somme) {
  // Redraws in a row only pile up without end on a grid with no free interior
  // cell. Scanning for one after as many redraws as there are interior cells
  // keeps that check within the cost of the redraws themselves.
  const long long seuil = std::max(64LL, static_cast<long long>(largeur - 2) * (hauteur - 2));
  long long echecs = 0;
  while (restants > 0) {
    const int x = 1 + gen.uniform(largeur - 2);
    const int y = 1 + gen.uniform(hauteur - 2);
    if (!case_libre(g, x, y)) {
      if (++echecs >= seuil) {
        if (!a_case_libre_interieure(g, largeur, hauteur)) sans_case_libre(largeur, hauteur);
        echecs = 0;
      }
      continue;
    }
    echecs = 0;
    somme += eval_prog(g, x, y, p);
    --restants;
  }
  return somme;
}

}  // namespace

int score_prog(Plateforme::Generateur& gen, const grille& g, int largeur, int hauteur,
               int nb_essais, const Sommet& p) {
  if (nb_essais <= 0) return 0;  // no walk, no draw
  verifie_dimensions(g, largeur, hauteur);
  return score_aux(gen, g, largeur, hauteur, nb_essais, p, 0);
}

Scoreur scoreur_litteral(const grille& g, int nb_essais) {
  const int largeur = static_cast<int>(g.size());
  const int hauteur = g.empty() ? 0 : static_cast<int>(g[0].size());
  if (nb_essais > 0) {
    // Checked once here, so a scorer that cannot draw a start fails before its first use.
    verifie_dimensions(g, largeur, hauteur);
    if (!a_case_libre_interieure(g, largeur, hauteur)) sans_case_libre(largeur, hauteur);
  }
  // The scorer holds its own copy of the grid, so it outlives the caller's.
  return [g, largeur, hauteur, nb_essais](Plateforme::Generateur& gen, const Sommet& p) {
    return score_prog(gen, g, largeur, hauteur, nb_essais, p);
  };
}

}  // namespace Eval
