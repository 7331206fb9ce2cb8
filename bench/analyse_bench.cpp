// The cost of the exact analysis: one seeded salle10 run alone, with a
// null observer's hooks only (the seam), and with the analysis's observer
// measuring every generation (what longemur-analyse adds to the replay).
// The bound is the analysis at most 3 times the run.
#include <benchmark/benchmark.h>

#include "analysis/observation.hpp"
#include "bench/outils_bench.hpp"

namespace {

enum class Mode { Seule, Seam, Analyse };

void course(benchmark::State& state, Mode mode) {
  const Experience::parametres p =
      Experience::lire_configuration(LONGEMUR_EXAMPLES "/salle10/configuration", nullptr);
  Banc::FluxNul nul;
  Genetique::Observateur vide;
  for (auto _ : state) {
    Plateforme::Generateur gen(static_cast<std::uint64_t>(state.range(0)));
    Analyse::Observation obs(p, {});
    Genetique::Observateur* o = mode == Mode::Seule  ? nullptr
                                : mode == Mode::Seam ? &vide
                                                     : static_cast<Genetique::Observateur*>(&obs);
    try {
      Experience::evolution(gen, p, Experience::Schema::Mutation, nul, Eval::scoreur_rapide,
                            mode == Mode::Analyse ? &obs : nullptr, nullptr, o);
    } catch (const Typage::AucunPgmTrouve&) {
    }
    obs.termine();
    benchmark::DoNotOptimize(obs.mesures().generations.size());
  }
}

void BM_CourseSeule(benchmark::State& state) {
  course(state, Mode::Seule);
}
void BM_CourseObservateurVide(benchmark::State& state) {
  course(state, Mode::Seam);
}
void BM_CourseAnalysee(benchmark::State& state) {
  course(state, Mode::Analyse);
}

BENCHMARK(BM_CourseSeule)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_CourseObservateurVide)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_CourseAnalysee)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
