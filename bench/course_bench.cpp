// One whole seeded evolution run of examples/salle10, literal against fast
// scoring (the two print the same bytes).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstddef>
#include <cstdint>

#include "bench/outils_bench.hpp"

namespace {

// The run's generations; gen seeded.
int une_course(Plateforme::Generateur& gen, const Experience::parametres& p,
               Experience::FabriqueScoreur scoreur) {
  Banc::FluxNul nul;
  try {
    return Experience::evolution(gen, p, Experience::Schema::Mutation, nul, scoreur);
  } catch (const Typage::AucunPgmTrouve&) {
    return p.max_gen;
  }
}

// Besides the time, the run's draws and its draw-floor ratio: its time over
// the generator's alone for as many draws.
void course(benchmark::State& state, Experience::FabriqueScoreur scoreur) {
  const Experience::parametres p =
      Experience::lire_configuration(LONGEMUR_EXAMPLES "/salle10/configuration", nullptr);
  const auto graine = static_cast<std::uint64_t>(state.range(0));
  int generation = 0;
  double secondes = 0;
  for (auto _ : state) {
    Plateforme::Generateur gen(graine);
    const auto debut = std::chrono::steady_clock::now();
    generation = une_course(gen, p, scoreur);
    secondes += std::chrono::duration<double>(std::chrono::steady_clock::now() - debut).count();
  }
  const std::size_t n =
      Banc::tirages(graine, [&](Plateforme::Generateur& gen) { une_course(gen, p, scoreur); });
  state.counters["generations"] = generation;
  state.counters["tirages"] = static_cast<double>(n);
  state.counters["ratio_plancher"] =
      secondes / static_cast<double>(state.iterations()) / Banc::secondes_plancher(n);
}

void BM_CourseLitterale(benchmark::State& state) {
  course(state, Eval::scoreur_litteral);
}
void BM_CourseRapide(benchmark::State& state) {
  course(state, Eval::scoreur_rapide);
}

BENCHMARK(BM_CourseLitterale)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_CourseRapide)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace
