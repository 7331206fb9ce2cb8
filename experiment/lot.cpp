// The batch of runs: each run under its header, then the table of results, the
// mean generation of the successful runs and their count.
#include "experiment/lot.hpp"

#include <array>

#include "experiment/contexte.hpp"
#include "experiment/evolution.hpp"
#include "platform/sortie.hpp"

namespace Main {

namespace {

// The runs one after the other, then the summary. Each run reads the
// configuration and takes the next seed of the source itself. Several runs at
// a time print the same bytes.
void lot(Contexte& ctx, Course course, const char* entete) {
  std::array<int, nb_runs_lot> resultats{};
  if (const int taches = nb_taches(ctx.jobs); taches > 1) {
    runs_en_parallele(ctx, course, entete, taches, resultats);
  } else {
    for (int i = 0; i < nb_runs_lot; ++i)
      resultats[static_cast<std::size_t>(i)] = run_du_lot(ctx, course, entete, i);
  }
  resume_lot(resultats, *ctx.out);
}

}  // namespace

int run_du_lot(Contexte& ctx, Course course, const char* entete, int i) {
  Plateforme::imprime(*ctx.out, entete, i);
  // Every run reads the same file: its warnings are shown once, by run 0.
  struct Silence {
    Contexte& ctx;
    std::ostream* const err;
    ~Silence() { ctx.err = err; }
  } silence{ctx, ctx.err};
  if (i > 0) ctx.err = nullptr;
  try {
    return course(ctx);
  } catch (const Typage::AucunPgmTrouve&) {
    return 0;
  }
}

void resume_lot(std::span<const int> resultats, std::ostream& out) {
  int trouves = 0;
  long long somme = 0;
  for (std::size_t i = 0; i < resultats.size(); ++i) {
    const int r = resultats[i];
    Plateforme::imprime(out, "%2d | %2d\n", static_cast<int>(i), r);
    // A success in generation 0 has the result 0 and cannot be told from a failure.
    if (r > 0) {
      ++trouves;
      somme += r;
    }
  }
  Plateforme::imprime(out, "Generation moy : %f\n",
                      quotient(static_cast<double>(somme), static_cast<double>(trouves)));
  Plateforme::imprime(out, "%d pgm trouves sur %d essais", trouves,
                      static_cast<int>(resultats.size()));
}

void test53(Contexte& ctx) {
  lot(ctx, test52, "\n----------====test %d====---------\n");
}

void test51(Contexte& ctx) {
  lot(ctx, test50, "----------====test %d====---------\n");
}

}  // namespace Main
