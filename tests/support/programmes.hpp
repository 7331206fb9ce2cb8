// Helpers of the programs' tests: configuration files written into a temporary
// directory, and whole runs executed in-process with a fixed first seed.
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "experiment/contexte.hpp"
#include "experiment/lot.hpp"
#include "tests/support/processus.hpp"
#include "trees/typage.hpp"

namespace SoutienProgrammes {

// The header values of an eleven-line configuration.
struct Entetes {
  int nb_pgms = 30;
  int nb_essais = 2;
  int nb_immort = 3;
  int nb_part = 3;
  int haut_init_max = 3;
  int haut_max = 9;
  int type_pgm_init = 1;
  int max_gen = 10;
  int nb_adj = -1;  // -1: the true count of the grid
};

// A grid written as rows of '1' and '0' characters, row y = 0 first.
using Lignes = std::vector<std::string>;

// The 5 x 5 room: a walled border around nine free cells, eight to visit.
inline const Lignes salle5 = {"11111", "10001", "10001", "10001", "11111"};
// Two free cells side by side, both to visit: small runs often find the optimum.
inline const Lignes deux_cases = {"1111", "1001", "1111"};

// The text of an eleven-line configuration for the grid (cells separated and
// followed by one blank).
inline std::string configuration(const Entetes& e, const Lignes& grille) {
  const int largeur = static_cast<int>(grille.front().size());
  const int hauteur = static_cast<int>(grille.size());
  int adj = 0;
  for (int y = 1; y < hauteur - 1; ++y)
    for (int x = 1; x < largeur - 1; ++x) {
      if (grille[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)] != '0') continue;
      bool mur = false;
      for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx)
          mur = mur ||
                grille[static_cast<std::size_t>(y + dy)][static_cast<std::size_t>(x + dx)] != '0';
      adj += mur ? 1 : 0;
    }
  std::ostringstream s;
  s << "nb de pgms: " << e.nb_pgms << "\nnb d essais: " << e.nb_essais
    << "\nnb d immortels: " << e.nb_immort << "\nnb de participants: " << e.nb_part
    << "\nhauteur init max: " << e.haut_init_max << "\nhauteur max: " << e.haut_max
    << "\ntype pgm init: " << e.type_pgm_init << "\nnb generations max: " << e.max_gen
    << "\nlargeur(x): " << largeur << "\nhauteur(y): " << hauteur
    << "\nnb cases adj: " << (e.nb_adj >= 0 ? e.nb_adj : adj) << '\n';
  for (const std::string& ligne : grille) {
    for (const char c : ligne) s << c << ' ';
    s << '\n';
  }
  return s.str();
}

// Small runs on the two-cell room (nb_pgms programs, max_gen generations)
// whose low height limit makes the reductions happen: some succeed, some do not.
inline std::string configuration_mixte(int max_gen, int nb_pgms = 40) {
  Entetes e;
  e.nb_pgms = nb_pgms;
  e.nb_essais = 2;
  e.nb_immort = 4;
  e.nb_part = 4;
  e.haut_init_max = 3;
  e.haut_max = 3;
  e.max_gen = max_gen;
  return configuration(e, deux_cases);
}

// What one in-process run printed and how it ended.
struct Deroulement {
  std::string sortie;
  int generation = -1;  // the value returned, -1 when AucunPgmTrouve was raised
};

// Runs course (test52 or test50) on the configuration at chemin, its seeding
// taking graine, its scores made by scoreur (the program's default unless given).
inline Deroulement lance_course(
    Experience::Course course, const std::string& chemin, std::uint64_t graine,
    Experience::FabriqueScoreur scoreur = Experience::Contexte{}.scoreur) {
  std::ostringstream out;
  Experience::Contexte ctx;
  ctx.scoreur = scoreur;
  ctx.graines = Plateforme::source_suite(graine);
  ctx.configuration = chemin;
  ctx.out = &out;
  Deroulement c;
  try {
    c.generation = course(ctx, Experience::AtelierCourse{});
  } catch (const Typage::AucunPgmTrouve&) {
  }
  c.sortie = out.str();
  return c;
}

// The lines of texte (the last one kept even without a line feed).
inline std::vector<std::string> lignes(const std::string& texte) {
  std::vector<std::string> v;
  std::istringstream s(texte);
  for (std::string l; std::getline(s, l);) v.push_back(l);
  return v;
}

}  // namespace SoutienProgrammes
