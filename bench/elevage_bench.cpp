// Breeding, a whole run and a whole batch of the shipped 10 x 10 example, from
// fixed seeds. Breeding is timed on populations taken from a real run at a
// given generation, and reported per node bred.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <map>
#include <vector>

#include "bench/outils_bench.hpp"
#include "experiment/contexte.hpp"
#include "experiment/lot.hpp"
#include "genetics/atelier.hpp"

namespace {

// The run of examples/salle10 from seed 2 goes through all its 200 generations.
constexpr std::uint64_t graine_longue = 2;

// The parents of one breeding: the run's population at a generation, and
// their scores (a scorer that draws nothing gives them back, so each timed
// breeding is the breeding proper).
struct Parents {
  Banc::Instantane inst;
  Experience::parametres p;
  long noeuds = 0;
};

const Parents& parents_de(int generation) {
  static std::map<int, Parents> deja;
  auto it = deja.find(generation);
  if (it != deja.end()) return it->second;
  Parents& r = deja[generation];
  r.p = Experience::lire_configuration(LONGEMUR_EXAMPLES "/salle10/configuration", nullptr);
  r.inst = Banc::population_de_course(
      r.p, generation, Eval::scoreur_rapide(r.p.grille, r.p.nb_essais), graine_longue);
  r.noeuds = Banc::noeuds(r.inst.pop);
  return r;
}

// A scorer that gives each program of pop its score in scores, with no draw.
Eval::Scoreur scores_donnes(const Genetique::Population& pop, const std::vector<int>& scores) {
  return [&pop, &scores](Plateforme::Generateur&, const Typage::prog& q) {
    return scores[static_cast<std::size_t>(&q - pop.data())];
  };
}

void compte(benchmark::State& state, const Parents& r, long bred) {
  state.counters["noeuds_par_pgm"] =
      static_cast<double>(r.noeuds) / static_cast<double>(r.inst.pop.size());
  state.counters["generation"] = r.inst.generation;
  // Seconds per node bred, shown in ns.
  state.counters["par_noeud"] = benchmark::Counter(
      static_cast<double>(bred), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// One generation bred by mutation at the run's rate, into a new population
// each time (the old one freed as the run frees it).
void BM_ElevageMutation(benchmark::State& state) {
  const Parents& r = parents_de(static_cast<int>(state.range(0)));
  const Eval::Scoreur score = scores_donnes(r.inst.pop, r.inst.scores);
  long bred = 0;
  for (auto _ : state) {
    Plateforme::Generateur gen = r.inst.gen;
    const Genetique::Population nouvelle = Genetique::pop_mut_suivante(
        gen, r.inst.pop, r.p.nb_immort, score, r.p.nb_part, r.inst.taux);
    bred += Banc::noeuds(nouvelle);
  }
  compte(state, r, bred);
}
BENCHMARK(BM_ElevageMutation)->Arg(60)->Arg(120)->Arg(199)->Unit(benchmark::kMillisecond);

// The same into a population kept from one breeding to the next, as the run
// breeds back and forth between two populations.
void BM_ElevageMutationDansTampons(benchmark::State& state) {
  const Parents& r = parents_de(static_cast<int>(state.range(0)));
  const Eval::Scoreur score = scores_donnes(r.inst.pop, r.inst.scores);
  Genetique::Population nouvelle;
  long bred = 0;
  for (auto _ : state) {
    Plateforme::Generateur gen = r.inst.gen;
    Genetique::pop_mut_suivante(gen, r.inst.pop, nouvelle, r.p.nb_immort, score, r.p.nb_part,
                                r.inst.taux);
    bred += Banc::noeuds(nouvelle);
  }
  compte(state, r, bred);
}
BENCHMARK(BM_ElevageMutationDansTampons)
    ->Arg(60)
    ->Arg(120)
    ->Arg(199)
    ->Unit(benchmark::kMillisecond);

// One generation bred by mutation as the run breeds it: into a kept
// population, with exact heights taken from the parents' (the run measures
// the parents' heights, exact).
void BM_ElevageMutationExactes(benchmark::State& state) {
  const Parents& r = parents_de(static_cast<int>(state.range(0)));
  const Eval::Scoreur score = scores_donnes(r.inst.pop, r.inst.scores);
  Genetique::Population nouvelle;
  long bred = 0;
  for (auto _ : state) {
    Plateforme::Generateur gen = r.inst.gen;
    Genetique::pop_mut_suivante(gen, r.inst.pop, nouvelle, r.p.nb_immort, score, r.p.nb_part,
                                r.inst.taux, Genetique::Hauteurs::exactes_des_parents);
    bred += Banc::noeuds(nouvelle);
  }
  compte(state, r, bred);
}
BENCHMARK(BM_ElevageMutationExactes)->Arg(60)->Arg(120)->Arg(199)->Unit(benchmark::kMillisecond);

// One generation bred by crossover, the same way.
void BM_ElevageCroisementExactes(benchmark::State& state) {
  const Parents& r = parents_de(static_cast<int>(state.range(0)));
  const Eval::Scoreur score = scores_donnes(r.inst.pop, r.inst.scores);
  Genetique::Population nouvelle;
  long bred = 0;
  for (auto _ : state) {
    Plateforme::Generateur gen = r.inst.gen;
    Genetique::pop_suivante(gen, r.inst.pop, nouvelle, r.p.nb_immort, score, r.p.nb_part,
                            Genetique::Hauteurs::exactes_des_parents);
    bred += Banc::noeuds(nouvelle);
  }
  compte(state, r, bred);
}
BENCHMARK(BM_ElevageCroisementExactes)->Arg(60)->Arg(120)->Arg(199)->Unit(benchmark::kMillisecond);

// One scoring of every program of the population with the run's scorer (the
// fast one, its cache warmed by the run that bred the population), reported
// per program scored.
void BM_Notation(benchmark::State& state) {
  const Parents& r = parents_de(static_cast<int>(state.range(0)));
  const Eval::Scoreur score = Eval::scoreur_rapide(r.p.grille, r.p.nb_essais);
  Plateforme::Generateur gen = r.inst.gen;
  for (const Typage::prog& q : r.inst.pop) benchmark::DoNotOptimize(score(gen, q));
  long scores = 0;
  for (auto _ : state) {
    long somme = 0;
    for (const Typage::prog& q : r.inst.pop) somme += score(gen, q);
    benchmark::DoNotOptimize(somme);
    scores += static_cast<long>(r.inst.pop.size());
  }
  state.counters["par_score"] = benchmark::Counter(
      static_cast<double>(scores), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_Notation)->Arg(0)->Arg(60)->Arg(120)->Arg(199)->Unit(benchmark::kMicrosecond);

// One generation bred by crossover.
void BM_ElevageCroisement(benchmark::State& state) {
  const Parents& r = parents_de(static_cast<int>(state.range(0)));
  const Eval::Scoreur score = scores_donnes(r.inst.pop, r.inst.scores);
  long bred = 0;
  for (auto _ : state) {
    Plateforme::Generateur gen = r.inst.gen;
    const Genetique::Population nouvelle =
        Genetique::pop_suivante(gen, r.inst.pop, r.p.nb_immort, score, r.p.nb_part);
    bred += Banc::noeuds(nouvelle);
  }
  compte(state, r, bred);
}
BENCHMARK(BM_ElevageCroisement)->Arg(120)->Unit(benchmark::kMillisecond);

// The mutating copy with exact heights (what mutation copies most of its
// nodes with) of every program of the population at generation 120, at the
// rate of the argument per mille, with its draw-floor ratio: its time over
// the generator's alone for as many draws.
void BM_CopieMutante(benchmark::State& state) {
  const Parents& r = parents_de(120);
  const int taux = static_cast<int>(state.range(0));
  std::size_t plus_grand = 0;
  for (const auto& q : r.inst.pop) plus_grand = std::max(plus_grand, q.noeuds().size());
  std::vector<Typage::Sommet> sortie(2 * plus_grand);
  const auto copie_tout = [&](Plateforme::Generateur& gen) {
    long ecrits = 0;
    for (const auto& q : r.inst.pop)
      ecrits += Util::ecrit_cp_mut(gen, q, taux, true, sortie.data()) - sortie.data();
    return ecrits;
  };
  Plateforme::Generateur gen(3);
  double secondes = 0;
  for (auto _ : state) {
    const auto debut = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(copie_tout(gen));
    secondes += std::chrono::duration<double>(std::chrono::steady_clock::now() - debut).count();
  }
  const std::size_t n = Banc::tirages(3, copie_tout);
  state.counters["tirages"] = static_cast<double>(n);
  state.counters["ratio_plancher"] =
      secondes / static_cast<double>(state.iterations()) / Banc::secondes_plancher(n);
  compte(state, r, static_cast<long>(state.iterations()) * r.noeuds);
}
BENCHMARK(BM_CopieMutante)->Arg(15)->Arg(55)->Unit(benchmark::kMicrosecond);

// The sub-program choice (a depth, the nodes at that depth, one of them by
// stored height) in every program of the population at the generation of the
// argument, exact heights as the run stores them; reported per choice and per
// node of the programs chosen in.
void BM_SousProgramme(benchmark::State& state) {
  const Parents& r = parents_de(static_cast<int>(state.range(0)));
  Genetique::Population pop;
  for (const Typage::prog& q : r.inst.pop) {
    pop.push_back(Typage::copie_prog(q));
    Typage::haut_prog(pop.back());
  }
  Genetique::Atelier::Tampons t;
  Plateforme::Generateur gen(5);
  long choix = 0;
  for (auto _ : state) {
    long somme = 0;
    for (const Typage::prog& q : pop) somme += Genetique::Atelier::sous_prog(gen, q, t).taille;
    benchmark::DoNotOptimize(somme);
    choix += static_cast<long>(pop.size());
  }
  state.counters["par_choix"] = benchmark::Counter(
      static_cast<double>(choix), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  compte(state, r, static_cast<long>(state.iterations()) * r.noeuds);
}
BENCHMARK(BM_SousProgramme)->Arg(60)->Arg(199)->Unit(benchmark::kMicrosecond);

// The whole run of seed 2: 200 generations, scoring, heights, limits and all.
void BM_CourseEntiere(benchmark::State& state) {
  const Experience::parametres p =
      Experience::lire_configuration(LONGEMUR_EXAMPLES "/salle10/configuration", nullptr);
  Banc::FluxNul nul;
  for (auto _ : state) {
    Plateforme::Generateur gen;
    gen.graine(graine_longue);
    try {
      Experience::evolution(gen, p, Experience::Schema::Mutation, nul);
    } catch (const Typage::AucunPgmTrouve&) {
      // The end of a run without an optimal program.
    }
  }
}
BENCHMARK(BM_CourseEntiere)->Unit(benchmark::kSecond)->Iterations(3);

// The full loop of genetic programming on the example room: 500 programs, 5
// walks a score, 50 generations, every generation scored twice (the run's
// scoring, then the breeding's), from seed 1. Reported in scorings a second.
void BM_BoucleGP(benchmark::State& state) {
  Experience::parametres p =
      Experience::lire_configuration(LONGEMUR_EXAMPLES "/salle10/configuration", nullptr);
  p.nb_pgms = 500;
  p.nb_essais = 5;
  p.nb_immort = 50;
  p.max_gen = 50;
  Banc::FluxNul nul;
  long scorings = 0;
  int generations = 0;
  for (auto _ : state) {
    Plateforme::Generateur gen;
    gen.graine(static_cast<std::uint64_t>(state.range(0)));
    try {
      generations = Experience::evolution(gen, p, Experience::Schema::Mutation, nul);
    } catch (const Typage::AucunPgmTrouve&) {
      generations = p.max_gen;
    }
    // The initial population, then two scorings a generation.
    scorings += static_cast<long>(p.nb_pgms) * (1 + 2 * generations);
  }
  state.counters["generations"] = generations;
  state.counters["scores_par_s"] =
      benchmark::Counter(static_cast<double>(scorings), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_BoucleGP)->Arg(1)->Arg(3)->Unit(benchmark::kMillisecond);

// The whole seeded batch (30 runs and the summary) of examples/salle10, one
// run at a time and one run per core.
void lot(benchmark::State& state, int jobs) {
  Banc::FluxNul nul;
  const int taches = Experience::nb_taches(jobs);
  for (auto _ : state) {
    Experience::Contexte ctx;
    ctx.graines = Plateforme::source_suite(1);
    ctx.configuration = LONGEMUR_EXAMPLES "/salle10/configuration";
    ctx.out = &nul;
    ctx.err = &nul;
    ctx.jobs = taches;
    Experience::test53(ctx);
  }
  state.counters["jobs"] = taches;
}
void BM_LotSalle10UnParUn(benchmark::State& state) {
  lot(state, 1);
}
void BM_LotSalle10UnParCoeur(benchmark::State& state) {
  lot(state, 0);
}
BENCHMARK(BM_LotSalle10UnParUn)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(BM_LotSalle10UnParCoeur)->Iterations(1)->UseRealTime()->Unit(benchmark::kSecond);

}  // namespace

// The passes over every node that breeding and the run make after it: the
// subtree sizes of a bred program, and the heights the run measures.
void BM_PasseTailles(benchmark::State& state) {
  const Parents& r = parents_de(static_cast<int>(state.range(0)));
  Genetique::Population pop;
  for (const Typage::prog& q : r.inst.pop) pop.push_back(Typage::copie_prog(q));
  for (auto _ : state)
    for (Typage::prog& q : pop) Typage::refait_tailles(q.noeuds());
  state.counters["par_noeud"] =
      benchmark::Counter(static_cast<double>(r.noeuds) * static_cast<double>(state.iterations()),
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_PasseTailles)->Arg(120);

void BM_PasseHauteurs(benchmark::State& state) {
  const Parents& r = parents_de(static_cast<int>(state.range(0)));
  Genetique::Population pop;
  for (const Typage::prog& q : r.inst.pop) pop.push_back(Typage::copie_prog(q));
  for (auto _ : state)
    for (Typage::prog& q : pop) benchmark::DoNotOptimize(Typage::haut_prog(q));
  state.counters["par_noeud"] =
      benchmark::Counter(static_cast<double>(r.noeuds) * static_cast<double>(state.iterations()),
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_PasseHauteurs)->Arg(120);
