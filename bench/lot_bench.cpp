// A whole seeded batch (30 runs and the summary) of the largest shipped example,
// one run at a time against one run per core, side by side. A batch with the
// example's own generation budget takes minutes on one core, so the batch runs
// on the example's configuration with a smaller budget (the argument); the
// runs that end early do so as with the full budget.
#include <benchmark/benchmark.h>
#include <time.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>

#include "bench/outils_bench.hpp"
#include "experiment/lot.hpp"
#include "platform/dossier_temporaire.hpp"

namespace {

namespace fs = std::filesystem;

// The shipped example with the most grid cells.
fs::path plus_grand_exemple() {
  fs::path choisi;
  long long cellules = -1;
  for (const auto& d : fs::directory_iterator(LONGEMUR_EXAMPLES)) {
    const fs::path c = d.path() / "configuration";
    if (!fs::exists(c)) continue;
    const Experience::parametres p = Experience::lire_configuration(c.string(), nullptr);
    if (static_cast<long long>(p.largeur) * p.hauteur > cellules) {
      cellules = static_cast<long long>(p.largeur) * p.hauteur;
      choisi = c;
    }
  }
  if (choisi.empty()) throw std::runtime_error("no example under " LONGEMUR_EXAMPLES);
  return choisi;
}

// The example's configuration with the generation budget max_gen, written to
// a file of the process's own temporary folder; returns its path.
std::string avec_budget(int max_gen) {
  std::ifstream f(plus_grand_exemple());
  std::stringstream s;
  s << f.rdbuf();
  std::string texte = s.str();
  // Every "nb generations max:" line's value, spaces, sign and digits, becomes max_gen.
  const std::string champ = "nb generations max:";
  for (std::size_t i = texte.find(champ); i != std::string::npos; i = texte.find(champ, i)) {
    std::size_t fin = i + champ.size();
    while (fin < texte.size() && texte[fin] == ' ') ++fin;
    if (fin < texte.size() && texte[fin] == '-') ++fin;
    const std::size_t chiffres = fin;
    while (fin < texte.size() && texte[fin] >= '0' && texte[fin] <= '9') ++fin;
    if (fin == chiffres) {
      i = fin;
      continue;
    }
    const std::string valeur = champ + " " + std::to_string(max_gen);
    texte.replace(i, fin - i, valeur);
    i += valeur.size();
  }
  // A folder of the process's own (mode 0700), so that no file another user
  // plants in the shared temporary folder is followed.
  static const Plateforme::DossierTemporaire dossier("longemur-lot-bench");
  const fs::path chemin = dossier.chemin() / ("budget_" + std::to_string(max_gen));
  std::ofstream(chemin) << texte;
  return chemin.string();
}

// Seconds and processor seconds of the last one-run-at-a-time batch of each
// budget, for the speed-up and the processor time the threads cost on top.
double secondes_un_par_un[1024] = {};
double processeur_un_par_un[1024] = {};

// The processor time of the whole process, every thread included.
double secondes_processeur() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

void lot(benchmark::State& state, int jobs) {
  const int budget = static_cast<int>(state.range(0));
  const std::string chemin = avec_budget(budget);
  const int taches = Experience::nb_taches(jobs);
  Banc::FluxNul nul;
  double secondes = 0, processeur = 0;
  for (auto _ : state) {
    Experience::Contexte ctx;
    ctx.graines = Plateforme::source_suite(1);
    ctx.configuration = chemin;
    ctx.out = &nul;
    ctx.err = &nul;
    ctx.jobs = taches;
    const auto debut = std::chrono::steady_clock::now();
    const double debut_processeur = secondes_processeur();
    Experience::test53(ctx);
    secondes = std::chrono::duration<double>(std::chrono::steady_clock::now() - debut).count();
    processeur = secondes_processeur() - debut_processeur;
  }
  fs::remove(chemin);
  state.counters["jobs"] = taches;
  state.counters["cores"] = static_cast<double>(std::thread::hardware_concurrency());
  // The processor seconds of every thread, and the cores they kept busy on
  // average: below jobs when other processes share the machine.
  state.counters["cpu_s"] = processeur;
  state.counters["busy_cores"] = processeur / secondes;
  if (taches == 1) {
    secondes_un_par_un[budget] = secondes;
    processeur_un_par_un[budget] = processeur;
  } else if (secondes_un_par_un[budget] > 0) {
    state.counters["speedup"] = secondes_un_par_un[budget] / secondes;
    // 1 when the runs made side by side cost no more processor time than one
    // after the other (what the threads' memory pools cost shows here).
    state.counters["cpu_ratio"] = processeur / processeur_un_par_un[budget];
  }
  state.SetLabel(plus_grand_exemple().parent_path().filename().string() + ", budget " +
                 std::to_string(budget) + " generations");
}

void BM_LotUnParUn(benchmark::State& state) {
  lot(state, 1);
}
void BM_LotUnParCoeur(benchmark::State& state) {
  lot(state, 0);
}

// One batch per measurement: each takes seconds.
BENCHMARK(BM_LotUnParUn)->Arg(10)->Arg(40)->Iterations(1)->UseRealTime()->Unit(benchmark::kSecond);
BENCHMARK(BM_LotUnParCoeur)
    ->Arg(10)
    ->Arg(40)
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kSecond);

}  // namespace
