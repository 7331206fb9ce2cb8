// What the benchmarks share: the rooms, the run parameters of the shipped
// 10 x 10 example, and populations taken from a run of the evolution loop.
#pragma once

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <ostream>
#include <streambuf>
#include <utility>
#include <vector>

#include "experiment/configuration.hpp"
#include "experiment/evolution.hpp"
#include "genetics/genetique.hpp"
#include "platform/generateur.hpp"
#include "trees/typage.hpp"
#include "trees/util.hpp"
#include "world/eval.hpp"
#include "world/exemples.hpp"

namespace Banc {

using Genetique::Population;

// A walled room of n x n cells, free inside.
inline Eval::grille salle(int n) {
  Eval::grille g(static_cast<std::size_t>(n), std::vector<int>(static_cast<std::size_t>(n), 0));
  for (int x = 0; x < n; ++x)
    for (int y = 0; y < n; ++y)
      if (x == 0 || y == 0 || x == n - 1 || y == n - 1)
        g[static_cast<std::size_t>(x)][static_cast<std::size_t>(y)] = 1;
  return g;
}

// The grid of a benchmark argument: 10 the example room, otherwise a room of n x n.
inline Eval::grille grille_de(int n) {
  return n == 10 ? Exemples::grille_exemple() : salle(n);
}

// The parameters of examples/salle10, with grid g in place of its own.
inline Experience::parametres parametres_de(Eval::grille g) {
  Experience::parametres p =
      Experience::lire_configuration(LONGEMUR_EXAMPLES "/salle10/configuration", nullptr);
  p.largeur = static_cast<int>(g.size());
  p.hauteur = static_cast<int>(g[0].size());
  p.nb_adj = Eval::nb_cases_a_visiter(g);
  p.grille = std::move(g);
  return p;
}

// A population after `generations` generations of the run's loop (statistics,
// reduction of tall programs, adaptive rate, breeding, scoring, heights), with
// the scorer that bred it (its cache holds the run's history). Stops early at
// an optimal program, as the run does.
struct Instantane {
  Population pop;
  std::vector<int> scores;
  int taux = 55;
  int generation = 0;
  Plateforme::Generateur gen;
};

inline Instantane population_de_course(const Experience::parametres& p, int generations,
                                       const Eval::Scoreur& score, std::uint64_t graine = 1) {
  Instantane r;
  r.gen.graine(graine);
  r.pop = Genetique::init_gen(r.gen, p.nb_pgms, p.haut_init_max, p.type_pgm_init);
  r.scores.resize(r.pop.size());
  std::vector<int> hauts(r.pop.size());
  auto mesure = [&] {
    for (std::size_t i = 0; i < r.pop.size(); ++i) r.scores[i] = score(r.gen, r.pop[i]);
    for (std::size_t i = 0; i < r.pop.size(); ++i) hauts[i] = Typage::haut_prog(r.pop[i]);
  };
  mesure();
  const long long optimum = static_cast<long long>(p.nb_essais) * p.nb_adj;
  int precedente = 0, marge = 0;
  for (; r.generation < generations; ++r.generation) {
    const Experience::stat s = Experience::stat_tab(r.scores);
    const Experience::stat h = Experience::stat_tab(hauts);
    if (s.max == optimum) break;
    if (h.max >= p.haut_max + marge) {
      for (auto& pgm : r.pop) pgm = Util::simpl_prog(pgm);
      marge += p.haut_max / 4;
    }
    const int courante = static_cast<int>(s.moy);
    r.taux = Experience::proba_mutation(precedente, courante);
    r.pop = Genetique::pop_mut_suivante(r.gen, r.pop, p.nb_immort, score, p.nb_part, r.taux);
    precedente = courante;
    mesure();
  }
  return r;
}

// The draws f(gen) makes from a generator seeded with graine, counted: every
// draw of gen is taken from a relay seeded alike, so f runs as it would alone.
template <typename F>
std::size_t tirages(std::uint64_t graine, F&& f) {
  Plateforme::Generateur relais(graine);
  Plateforme::TiragesScriptes compte;
  compte.relais = &relais;
  Plateforme::Generateur gen(graine);
  gen.scripter(&compte);
  f(gen);
  return compte.position;
}

// The seconds the generator alone takes for n draws below 1000 (the bound of
// most of a run's draws): the floor of whatever makes n draws. A time over it
// is the draw-floor ratio.
inline double secondes_plancher(std::size_t n) {
  Plateforme::Generateur g(1);
  const auto debut = std::chrono::steady_clock::now();
  unsigned somme = 0;
  for (std::size_t i = 0; i < n; ++i) somme += static_cast<unsigned>(g.uniform(1000));
  benchmark::DoNotOptimize(somme);
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - debut).count();
}

// Number of nodes of a population.
inline long noeuds(const Population& pop) {
  long n = 0;
  for (const auto& p : pop) n += Typage::taille(p);
  return n;
}

// An output stream that drops everything.
class FluxNul : public std::ostream {
  struct Tampon : std::streambuf {
    int overflow(int c) override { return c; }
    std::streamsize xsputn(const char*, std::streamsize n) override { return n; }
  } t_;

 public:
  FluxNul() : std::ostream(&t_) {}
};

}  // namespace Banc
