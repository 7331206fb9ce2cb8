// Grids and program collections for the fast-scoring tests: rooms of several
// sizes, a cluttered grid with many distinct readings, and programs of every
// origin (both initial variants, random trees of all 19 elements, simplified
// programs, and offspring of mutation and crossover from bred populations).
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "genetics/genetique.hpp"
#include "platform/generateur.hpp"
#include "tests/support/arbres_aleatoires.hpp"
#include "trees/typage.hpp"
#include "trees/util.hpp"
#include "world/eval.hpp"

namespace SoutienRapide {

using Genetique::Population;

// A walled room of largeur x hauteur cells, free inside.
inline Eval::grille salle(int largeur, int hauteur) {
  Eval::grille g(static_cast<std::size_t>(largeur),
                 std::vector<int>(static_cast<std::size_t>(hauteur), 0));
  for (int x = 0; x < largeur; ++x)
    for (int y = 0; y < hauteur; ++y)
      if (x == 0 || y == 0 || x == largeur - 1 || y == hauteur - 1)
        g[static_cast<std::size_t>(x)][static_cast<std::size_t>(y)] = 1;
  return g;
}

// A room with a few blocks and pillars inside (some of them touching the walls).
inline Eval::grille salle_meublee(int largeur, int hauteur) {
  Eval::grille g = salle(largeur, hauteur);
  auto mur = [&](int x, int y) {
    if (x > 0 && y > 0 && x < largeur - 1 && y < hauteur - 1)
      g[static_cast<std::size_t>(x)][static_cast<std::size_t>(y)] = 1;
  };
  for (int x = largeur / 4; x < largeur / 4 + 3; ++x)
    for (int y = hauteur / 3; y < hauteur / 3 + 2; ++y) mur(x, y);
  for (int x = 2; x < largeur - 2; x += 7) mur(x, hauteur - 3);
  for (int y = 1; y < hauteur / 2; ++y) mur(largeur / 2, y);
  mur(largeur - 3, 2);
  return g;
}

// A room whose interior cells are walls with probability pour_mille / 1000:
// nearly every reading occurs, so the sets of readings take several words.
inline Eval::grille grille_encombree(std::uint64_t graine, int largeur, int hauteur,
                                     int pour_mille) {
  Plateforme::Generateur gen(graine);
  Eval::grille g = salle(largeur, hauteur);
  for (int x = 1; x < largeur - 1; ++x)
    for (int y = 1; y < hauteur - 1; ++y)
      if (gen.uniform(1000) < pour_mille)
        g[static_cast<std::size_t>(x)][static_cast<std::size_t>(y)] = 1;
  return g;
}

inline void ajoute(Population& dest, Population&& src) {
  for (auto& p : src) dest.push_back(std::move(p));
}

// Programs of every origin, all drawn from graine: initial populations of both
// variants, random trees over all 19 elements, simplified copies, the
// populations bred a few generations on g with the literal scorer, and direct
// offspring of mutation and crossover of the last one. About 9 * n programs.
inline Population programmes_varies(std::uint64_t graine, const Eval::grille& g, int n) {
  Plateforme::Generateur gen(graine);
  Population tout;
  ajoute(tout, Genetique::init_gen(gen, n, 5, 1));
  ajoute(tout, Genetique::init_gen(gen, n, 6, 2));
  for (int i = 0; i < n; ++i) tout.push_back(Soutien::arbre_aleatoire(gen, 1 + i % 8));
  for (int i = 0; i < n; ++i)
    tout.push_back(Util::simpl_prog(tout[static_cast<std::size_t>(i * 3)]));

  const Eval::Scoreur score = Eval::scoreur_litteral(g, 3);
  Population pop = Genetique::init_gen(gen, n, 5, 2);
  for (int generation = 0; generation < 4; ++generation) {
    for (auto& p : pop) Typage::haut_prog(p);
    pop = Genetique::pop_mut_suivante(gen, pop, std::max(1, n / 10), score, 4, 55);
    for (const auto& p : pop) tout.push_back(Typage::copie_prog(p));
  }
  for (auto& p : pop) Typage::haut_prog(p);
  std::vector<int> scores;
  for (const auto& p : pop) scores.push_back(score(gen, p));
  for (int i = 0; i < n; ++i) {
    tout.push_back(Genetique::mutation(gen, 4, pop, scores, 30 + i % 40));
    tout.push_back(Genetique::croisement(gen, 4, pop, scores));
  }
  return tout;
}

}  // namespace SoutienRapide
