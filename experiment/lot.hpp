// The batch of runs, one after another or several at a time, and its summary.
#pragma once

#include <ostream>
#include <span>

#include "experiment/contexte.hpp"

namespace Main {

// The batch of 30 runs and its summary.
void test53(Contexte& ctx);

// The run a batch repeats (test52 or test50).
using Course = int (*)(Contexte&);
// The number of runs of a batch.
inline constexpr int nb_runs_lot = 30;
// Run i of a batch, written to *ctx.out: the header (entete, a format taking i),
// then the run itself. Returns its result, 0 when it raises AucunPgmTrouve; every
// other error passes. Draws only from ctx.gen and takes one seed from ctx.graines,
// so runs given their own context are independent of each other.
int run_du_lot(Contexte& ctx, Course course, const char* entete, int i);
// The summary of a batch: one "%2d | %2d" line per run, the mean generation of
// the successful runs (result > 0) and their count, with no line feed at the end.
void resume_lot(std::span<const int> resultats, std::ostream& out);
// The batch of test50 runs, each header without the leading line feed.
void test51(Contexte& ctx);

// The most runs a batch makes at a time.
inline constexpr int max_jobs = 1024;
// The runs a batch makes at a time for ctx.jobs = jobs: jobs itself, and for 0
// one per core (at least 1). Requires 0 <= jobs <= max_jobs, else throws
// std::invalid_argument.
int nb_taches(int jobs);
// Runs 0 to resultats.size() - 1 of a batch, up to nb_taches at a time (at
// least 1), and their results into resultats. Writes to *ctx.out and *ctx.err
// the same bytes as run_du_lot on ctx for i = 0, 1, ... one after the other,
// each run's output in one piece, flushed as soon as that run and every
// earlier one have ended. Every run takes one seed from ctx.graines, in run
// order, and gets its own copy of ctx. An error of run k other than
// AucunPgmTrouve is rethrown once runs 0 to k are written; no later run is
// written, and those still running are stopped. ctx.gen must not be scripted:
// the runs would share the script. The runs take the memory they hold from
// *ctx.reserve when it is given, else from a reserve of max_octets_partages.
// Runs before premier are not made (a batch continued from its log): their
// results stay as they are and the first seed taken is run premier's.
void runs_en_parallele(Contexte& ctx, Course course, const char* entete, int nb_taches,
                       std::span<int> resultats, int premier = 0);

}  // namespace Main
