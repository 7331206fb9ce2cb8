// The score maps of longemur-check (a walk from every free interior start) of
// 2000 random programs on the example room: through the checker's fast path,
// with a new checker per pass as one invocation of longemur-check makes, and
// through the literal walk for comparison. Items are programs.
#include <benchmark/benchmark.h>

#include <vector>

#include "commun/verification.hpp"
#include "genetics/genetique.hpp"
#include "platform/generateur.hpp"
#include "world/eval.hpp"
#include "world/exemples.hpp"

namespace {

constexpr int nb_programmes = 2000;

// 1000 programs of each initial variant, up to height 5 as in examples/salle10.
const Genetique::Population& programmes() {
  static const Genetique::Population pop = [] {
    Plateforme::Generateur gen(7);
    Genetique::Population p = Genetique::init_gen(gen, nb_programmes / 2, 5, 1);
    for (auto& q : Genetique::init_gen(gen, nb_programmes / 2, 5, 2)) p.push_back(std::move(q));
    return p;
  }();
  return pop;
}

void compte(benchmark::State& state) {
  long noeuds = 0;
  for (const auto& p : programmes()) noeuds += Typage::taille(p);
  state.counters["programmes"] = static_cast<double>(programmes().size());
  state.counters["noeuds"] = static_cast<double>(noeuds);
  state.SetItemsProcessed(state.iterations() * static_cast<long>(programmes().size()));
}

// One checker for every pass: its cache already holds every behaviour after the
// first pass.
void BM_CartesRapidesChaudes(benchmark::State& state) {
  const Eval::grille g = Exemples::grille_exemple();
  const auto& pop = programmes();
  Commun::Verificateur v(g, 32);
  for (auto _ : state) {
    int complets = 0;
    for (const auto& p : pop) complets += v.carte(p).nb_complets;
    benchmark::DoNotOptimize(complets);
  }
  compte(state);
}

// A new checker per pass: the cache starts empty and fills over the 2000 programs.
void BM_CartesRapides(benchmark::State& state) {
  const Eval::grille g = Exemples::grille_exemple();
  const auto& pop = programmes();
  for (auto _ : state) {
    Commun::Verificateur v(g, 32);
    int complets = 0;
    for (const auto& p : pop) complets += v.carte(p).nb_complets;
    benchmark::DoNotOptimize(complets);
  }
  compte(state);
}

// The literal walk from every free interior start.
void BM_CartesLitterales(benchmark::State& state) {
  const Eval::grille g = Exemples::grille_exemple();
  const auto& pop = programmes();
  for (auto _ : state) {
    int complets = 0;
    for (const auto& p : pop)
      for (int x = 1; x <= 8; ++x)
        for (int y = 1; y <= 8; ++y)
          if (g[static_cast<std::size_t>(x)][static_cast<std::size_t>(y)] == 0)
            complets += Eval::eval_prog(g, x, y, p) == 32;
    benchmark::DoNotOptimize(complets);
  }
  compte(state);
}

BENCHMARK(BM_CartesRapides)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CartesRapidesChaudes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CartesLitterales)->Unit(benchmark::kMillisecond);

}  // namespace
