// One whole seeded evolution run of examples/salle10, literal against fast
// scoring (the two print the same bytes).
#include <benchmark/benchmark.h>

#include "bench/outils_bench.hpp"

namespace {

// Every iteration reseeds from the benchmark argument, so all iterations of one benchmark replay
// the same run. The scorer comes as a factory handed to evolution, and the configuration is read
// once, before the timed loop.
void course(benchmark::State& state, Experience::FabriqueScoreur scoreur) {
  const Experience::parametres p =
      Experience::lire_configuration(LONGEMUR_EXAMPLES "/salle10/configuration", nullptr);
  Banc::FluxNul nul;
  int generation = 0;
  for (auto _ : state) {
    Plateforme::Generateur gen(static_cast<std::uint64_t>(state.range(0)));
    try {
      generation = Experience::evolution(gen, p, Experience::Schema::Mutation, nul, scoreur);
    } catch (const Typage::AucunPgmTrouve&) {
      // A run that finds no program throws instead of returning a count, so it is reported as
      // having used the full budget.
      generation = p.max_gen;
    }
  }
  state.counters["generations"] = generation;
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
