// Scoring, breeding and a whole generation, literal against fast, on a
// population taken from a run: the example room (10 x 10) and rooms of 40 x 40
// and 200 x 200, with the parameters of examples/salle10.
#include <benchmark/benchmark.h>

#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "bench/outils_bench.hpp"
#include "world/rapide_passe.hpp"

namespace {

using Banc::Instantane;

constexpr int generations_avant = 10;

// Per grid: the run's parameters, the population after 10 generations, and the
// fast scorer that bred it (its cache holds that run's history). Fast and
// literal scoring give the same numbers, so this is the literal run's population too.
struct Cas {
  Experience::parametres p;
  std::shared_ptr<Eval::ScoreurRapide> rapide;
  Instantane inst;
};

const Cas& cas_de(int n, int generations = generations_avant) {
  static std::map<std::pair<int, int>, std::unique_ptr<Cas>> tous;
  auto& c = tous[{n, generations}];
  if (!c) {
    c = std::make_unique<Cas>();
    c->p = Banc::parametres_de(Banc::grille_de(n));
    c->rapide = std::make_shared<Eval::ScoreurRapide>(c->p.grille, c->p.nb_essais);
    auto r = c->rapide;
    const Eval::Scoreur score = [r](Plateforme::Generateur& g, const Typage::Sommet& pgm) {
      return (*r)(g, pgm);
    };
    c->inst = Banc::population_de_course(c->p, generations, score);
  }
  return *c;
}

void compte(benchmark::State& state, const Cas& c) {
  state.counters["programmes"] = static_cast<double>(c.inst.pop.size());
  state.counters["noeuds"] = static_cast<double>(Banc::noeuds(c.inst.pop));
  state.SetItemsProcessed(state.iterations() * static_cast<long>(c.inst.pop.size()));
}

template <typename Score>
void score_population(benchmark::State& state, const Cas& c, Score&& score) {
  Plateforme::Generateur gen = c.inst.gen;
  for (auto _ : state) {
    long somme = 0;
    for (const auto& pgm : c.inst.pop) somme += score(gen, pgm);
    benchmark::DoNotOptimize(somme);
  }
  compte(state, c);
}

// One scoring of the population with score_prog.
void BM_ScoreLitteral(benchmark::State& state) {
  const Cas& c = cas_de(static_cast<int>(state.range(0)));
  const Eval::Scoreur score = Eval::scoreur_litteral(c.p.grille, c.p.nb_essais);
  score_population(state, c, score);
}

// The same with the fast scorer of the run (warm cache, as in generation 11).
void BM_ScoreRapide(benchmark::State& state) {
  const Cas& c = cas_de(static_cast<int>(state.range(0)));
  Eval::ScoreurRapide& r = *c.rapide;
  score_population(
      state, c, [&r](Plateforme::Generateur& g, const Typage::Sommet& pgm) { return r(g, pgm); });
  const auto b = r.etat();
  state.counters["comportements"] = static_cast<double>(b.comportements);
  state.counters["Mo_cache"] = static_cast<double>(b.octets) / (1 << 20);
  state.counters["trouvees"] =
      static_cast<double>(b.trouvees) / static_cast<double>(b.trouvees + b.calculees);
}

// The breeding's scoring of the same population: each program replayed from
// the behaviour the run's scoring noted (no pass over the tree, no lookup).
// Beside BM_ScoreRapide, what scoring once a generation saves.
void BM_ScoreRapideRejoue(benchmark::State& state) {
  const Cas& c = cas_de(static_cast<int>(state.range(0)));
  Eval::ScoreurRapide& r = *c.rapide;
  Plateforme::Generateur gen = c.inst.gen;
  std::vector<Eval::ScoreurRapide::Trace> traces(c.inst.pop.size());
  for (std::size_t i = 0; i < c.inst.pop.size(); ++i) r(gen, c.inst.pop[i], traces[i]);
  for (auto _ : state) {
    long somme = 0;
    for (std::size_t i = 0; i < c.inst.pop.size(); ++i)
      somme += r.rejoue(gen, c.inst.pop[i], traces[i]);
    benchmark::DoNotOptimize(somme);
  }
  compte(state, c);
}

// The run's scoring of the same population from the behaviours found as it was
// bred (the lookup and the walks, no pass over the tree). Beside
// BM_ScoreRapide, what finding them at the breeding saves the scoring; what it
// costs the breeding is BM_Empreintes.
void BM_ScoreRapideEmpreinte(benchmark::State& state) {
  const Cas& c = cas_de(static_cast<int>(state.range(0)));
  Eval::ScoreurRapide& r = *c.rapide;
  Plateforme::Generateur gen = c.inst.gen;
  std::vector<Eval::ScoreurRapide::Empreinte> empreintes(c.inst.pop.size());
  for (std::size_t i = 0; i < c.inst.pop.size(); ++i) r.empreinte(c.inst.pop[i], empreintes[i]);
  for (auto _ : state) {
    long somme = 0;
    Eval::ScoreurRapide::Trace t;
    for (std::size_t i = 0; i < c.inst.pop.size(); ++i)
      somme += r(gen, c.inst.pop[i], empreintes[i], t);
    benchmark::DoNotOptimize(somme);
  }
  compte(state, c);
}

// The behaviours of the population found as the breeding finds them, each
// program one after the other.
void BM_Empreintes(benchmark::State& state) {
  const Cas& c = cas_de(static_cast<int>(state.range(0)));
  Eval::ScoreurRapide& r = *c.rapide;
  Eval::ScoreurRapide::Empreinte e;
  for (auto _ : state)
    for (const auto& pgm : c.inst.pop) {
      r.empreinte(pgm, e);
      benchmark::DoNotOptimize(e.cle[0]);
    }
  compte(state, c);
}

// The same with a new fast scorer at every iteration: its making, and a cache
// that starts empty.
void BM_ScoreRapideNeuf(benchmark::State& state) {
  const Cas& c = cas_de(static_cast<int>(state.range(0)));
  Plateforme::Generateur gen = c.inst.gen;
  for (auto _ : state) {
    Eval::ScoreurRapide r(c.p.grille, c.p.nb_essais);
    long somme = 0;
    for (const auto& pgm : c.inst.pop) somme += r(gen, pgm);
    benchmark::DoNotOptimize(somme);
  }
  compte(state, c);
}

// The one pass over each tree alone, as the scorer runs it (no walk, no draw,
// no cache).
void BM_PasseSeule(benchmark::State& state) {
  const Cas& c = cas_de(static_cast<int>(state.range(0)));
  const Eval::Terrain t = Eval::fait_terrain(c.p.grille);
  if (Eval::Rapide::nb_mots(t) != 1) {
    state.SkipWithError("more than 64 readings");
    return;
  }
  const auto feuilles = Eval::Rapide::feuilles_de<1>(t);
  const auto tous = Eval::Rapide::tous<1>(t);
  for (auto _ : state)
    for (const auto& pgm : c.inst.pop) {
      Eval::Rapide::Passe<1> passe(feuilles);
      benchmark::DoNotOptimize(passe.aux(pgm, tous));
      benchmark::DoNotOptimize(passe.arret);
    }
  compte(state, c);
}

// A bare walk over every node of every tree: the floor of any pass over the trees.
void BM_ParcoursArbres(benchmark::State& state) {
  const Cas& c = cas_de(static_cast<int>(state.range(0)));
  for (auto _ : state)
    for (const auto& pgm : c.inst.pop) benchmark::DoNotOptimize(Typage::taille(pgm));
  compte(state, c);
}

// The start draws of one scoring alone (x then y, redrawn on a wall, nb_essais
// per program): what any scorer must spend, as it must consume the same draws.
void BM_TiragesSeuls(benchmark::State& state) {
  const Cas& c = cas_de(static_cast<int>(state.range(0)));
  const auto& g = c.p.grille;
  Plateforme::Generateur gen = c.inst.gen;
  const int cx = c.p.largeur - 2, cy = c.p.hauteur - 2;
  for (auto _ : state) {
    long somme = 0;
    for (std::size_t i = 0; i < c.inst.pop.size(); ++i)
      for (int k = 0; k < c.p.nb_essais; ++k) {
        int x, y;
        do {
          x = 1 + gen.uniform(cx);
          y = 1 + gen.uniform(cy);
        } while (g[static_cast<std::size_t>(x)][static_cast<std::size_t>(y)] != 0);
        somme += x + y;
      }
    benchmark::DoNotOptimize(somme);
  }
  compte(state, c);
}

// The breeding of one next population from fixed scores (what pop_mut_suivante
// does after its scoring).
void BM_Elevage(benchmark::State& state) {
  const Cas& c = cas_de(static_cast<int>(state.range(0)));
  Plateforme::Generateur gen = c.inst.gen;
  const int n = static_cast<int>(c.inst.pop.size());
  for (auto _ : state) {
    Genetique::Population nouvelle;
    nouvelle.reserve(c.inst.pop.size());
    for (int i = 0; i < n; ++i)
      nouvelle.push_back(Genetique::new_pgm(gen, c.inst.pop, c.p.nb_immort, c.p.nb_part,
                                            c.inst.scores, c.inst.taux, i));
    benchmark::DoNotOptimize(nouvelle.data());
  }
  compte(state, c);
}

// Deep copies of every program and their release: the node allocation part of breeding.
void BM_CopiesPopulation(benchmark::State& state) {
  const Cas& c = cas_de(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    Genetique::Population copies;
    copies.reserve(c.inst.pop.size());
    for (const auto& pgm : c.inst.pop) copies.push_back(Typage::copie_prog(pgm));
    benchmark::DoNotOptimize(copies.data());
  }
  compte(state, c);
}

// One whole generation of the run from the population: the breeding (which
// scores first), then the scoring and the heights of the new population.
template <typename Score>
void generation(benchmark::State& state, const Cas& c, const Score& score) {
  Plateforme::Generateur gen = c.inst.gen;
  for (auto _ : state) {
    Genetique::Population nouvelle = Genetique::pop_mut_suivante(gen, c.inst.pop, c.p.nb_immort,
                                                                 score, c.p.nb_part, c.inst.taux);
    long somme = 0;
    for (const auto& pgm : nouvelle) somme += score(gen, pgm);
    for (auto& pgm : nouvelle) somme += Typage::haut_prog(pgm);
    benchmark::DoNotOptimize(somme);
  }
  compte(state, c);
}

void BM_GenerationLitterale(benchmark::State& state) {
  const Cas& c = cas_de(static_cast<int>(state.range(0)));
  generation(state, c, Eval::scoreur_litteral(c.p.grille, c.p.nb_essais));
}

void BM_GenerationRapide(benchmark::State& state) {
  const Cas& c = cas_de(static_cast<int>(state.range(0)));
  auto r = c.rapide;
  const Eval::Scoreur score = [r](Plateforme::Generateur& g, const Typage::Sommet& pgm) {
    return (*r)(g, pgm);
  };
  generation(state, c, score);
}

// Scoring of the example room along a run: literal, then fast, per generation.
void BM_ScoreLitteralSelonGeneration(benchmark::State& state) {
  const Cas& c = cas_de(10, static_cast<int>(state.range(0)));
  const Eval::Scoreur score = Eval::scoreur_litteral(c.p.grille, c.p.nb_essais);
  score_population(state, c, score);
  state.counters["generation"] = c.inst.generation;
}
void BM_ScoreRapideSelonGeneration(benchmark::State& state) {
  const Cas& c = cas_de(10, static_cast<int>(state.range(0)));
  Eval::ScoreurRapide& r = *c.rapide;
  score_population(
      state, c, [&r](Plateforme::Generateur& g, const Typage::Sommet& pgm) { return r(g, pgm); });
  state.counters["generation"] = c.inst.generation;
}
BENCHMARK(BM_ScoreLitteralSelonGeneration)
    ->Arg(0)
    ->Arg(5)
    ->Arg(20)
    ->Arg(40)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ScoreRapideSelonGeneration)
    ->Arg(0)
    ->Arg(5)
    ->Arg(20)
    ->Arg(40)
    ->Unit(benchmark::kMicrosecond);

#define GRILLES ->Arg(10)->Arg(40)->Arg(200)->Unit(benchmark::kMicrosecond)
BENCHMARK(BM_ScoreLitteral) GRILLES;
BENCHMARK(BM_ScoreRapide) GRILLES;
BENCHMARK(BM_ScoreRapideRejoue) GRILLES;
BENCHMARK(BM_ScoreRapideEmpreinte) GRILLES;
BENCHMARK(BM_Empreintes) GRILLES;
BENCHMARK(BM_ScoreRapideNeuf) GRILLES;
BENCHMARK(BM_PasseSeule) GRILLES;
BENCHMARK(BM_ParcoursArbres) GRILLES;
BENCHMARK(BM_TiragesSeuls) GRILLES;
BENCHMARK(BM_Elevage) GRILLES;
BENCHMARK(BM_CopiesPopulation) GRILLES;
BENCHMARK(BM_GenerationLitterale) GRILLES;
BENCHMARK(BM_GenerationRapide) GRILLES;

}  // namespace
