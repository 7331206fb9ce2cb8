// The two walks of the fast scoring on the decision tables of a run's
// population, from every start: cell by cell against straight run by run.
#include <benchmark/benchmark.h>

#include <cstddef>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "bench/outils_bench.hpp"
#include "world/rapide_marche.hpp"

namespace {

using Eval::Rapide::Directions;

// A terrain and the decision tables walked on it. Keeping one table per distinct behaviour stops
// programs that decide alike from weighting the timing.
struct Cas {
  Eval::Terrain t;
  std::vector<Directions> tables;  // one per distinct behaviour of the population
};

const Cas& cas_de(int n) {
  // Built on first use and kept for the process, so both walkers are timed on the same tables and
  // the evolution run stays outside the timed loops.
  static std::map<int, std::unique_ptr<Cas>> tous;
  auto& c = tous[n];
  if (!c) {
    c = std::make_unique<Cas>();
    const Experience::parametres p = Banc::parametres_de(Banc::grille_de(n));
    const Banc::Instantane inst =
        Banc::population_de_course(p, 10, Eval::scoreur_rapide(p.grille, p.nb_essais));
    c->t = Eval::fait_terrain(p.grille);
    std::set<std::string> vues;  // the tables seen, as bytes
    for (const auto& pgm : inst.pop) {
      const Eval::Decisions d = Eval::table_decisions(c->t, pgm);
      Directions dir{};
      // Turns one bit set per outcome into one byte per reading: outcome 2 + m gives m + 1, and 0
      // stays where none of the four is set. For i = 70 and m = 2, bit 6 of word 1 in
      // par_resultat[4] makes dir[70] = 3.
      for (std::size_t i = 0; i < c->t.motifs.size(); ++i)
        for (int m = 0; m < 4; ++m)
          if ((d.par_resultat[static_cast<std::size_t>(2 + m)][i / 64] >> (i % 64)) & 1u)
            dir[i] = static_cast<std::uint8_t>(m + 1);
      if (vues.emplace(dir.begin(), dir.end()).second) c->tables.push_back(dir);
    }
  }
  return *c;
}

template <typename Marcheur>
void marches(benchmark::State& state) {
  const Cas& c = cas_de(static_cast<int>(state.range(0)));
  // Made before the loop, so its construction is not timed.
  Marcheur m(c.t);
  long nb = 0;
  for (auto _ : state) {
    long somme = 0;
    for (const auto& dir : c.tables)
      for (const std::int32_t d : c.t.departs) somme += m.marche(dir, d);
    benchmark::DoNotOptimize(somme);
    // One item is one walk: 20 tables and 64 starts add 1280 per iteration.
    nb += static_cast<long>(c.tables.size() * c.t.departs.size());
  }
  state.SetItemsProcessed(nb);
  state.counters["comportements"] = static_cast<double>(c.tables.size());
}

void BM_MarchesCases(benchmark::State& state) {
  marches<Eval::Rapide::MarcheurCases>(state);
}
void BM_MarchesSegments(benchmark::State& state) {
  marches<Eval::Rapide::MarcheurSegments>(state);
}

// Argument 10 selects the example room, 40 and 200 empty walled rooms.
BENCHMARK(BM_MarchesCases)->Arg(10)->Arg(40)->Arg(200)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MarchesSegments)->Arg(10)->Arg(40)->Arg(200)->Unit(benchmark::kMillisecond);

}  // namespace
