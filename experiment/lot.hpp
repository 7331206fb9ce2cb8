// The batch of runs, one after another or several at a time, and its summary.
#pragma once

#include <optional>
#include <ostream>
#include <span>

#include "experiment/atelier.hpp"
#include "experiment/configuration.hpp"
#include "experiment/contexte.hpp"
#include "experiment/evolution.hpp"
#include "experiment/reglages_lot.hpp"
#include "experiment/reserve_memoire.hpp"
#include "experiment/texte_lot.hpp"
#include "platform/processeurs.hpp"

namespace Experience {

// The batch of 30 runs (or --set runs=N) and its summary. Its text goes to *ctx.out, or to the
// file ctx.sortie; ctx.gen is left as the last run made left it.
void test53(Contexte& ctx);
// test53 with the nodes its runs made side by side hold taken from reserve.
void test53_avec_reserve(Contexte& ctx, ReserveMemoire& reserve);

// The run a batch repeats (test52 or test50), given what the batch holds for it.
using Course = int (*)(Contexte&, const AtelierCourse&);

// Run i of a batch, written to *ctx.out: the header (entete, a format taking i),
// then the run itself. Returns its result, 0 when it raises AucunPgmTrouve or
// passes a bound of the run (ErreurLimite: the run then prints ligne_borne as
// its last line, its record names the bound); every other error passes. Draws only from ctx.gen and
// takes one seed from ctx.graines, so runs given their own context are independent of each other.
// The batch lot (empty for runs made without one) gives the run its record keeper, whose records
// for it go to journal, the configuration read once or its fingerprint, and the first run made, the
// only one to show the configuration's warnings; reserve, when given, is where the run takes its
// nodes (runs side by side).
int course_du_lot(Contexte& ctx, Course course, const char* entete, int i,
                  const AtelierLot& lot = {}, std::ostream* journal = nullptr,
                  ReserveMemoire* reserve = nullptr);
// The batch of test50 runs, each header without the leading line feed.
void test51(Contexte& ctx);

// The most runs a batch makes at a time.
inline constexpr int max_jobs = 1024;
// The runs a batch makes at a time for ctx.jobs = jobs: jobs itself, and for 0
// one per CPU the process may use (Plateforme::processeurs: its affinity and
// its cgroup's quota; at least 1, at most max_jobs). Requires 0 <= jobs <=
// max_jobs, else throws std::invalid_argument.
int nb_taches(int jobs);
// Likewise, with p for the process's CPUs.
int nb_taches(int jobs, const Plateforme::Processeurs& p);
// Runs 0 to resultats.size() - 1 of a batch, up to nb_taches at a time (at
// least 1), and their results into resultats. Writes to *ctx.out and *ctx.err
// the same bytes as course_du_lot on ctx for i = 0, 1, ... one after the other,
// each run's output in one piece, flushed as soon as that run and every
// earlier one have ended. Every run takes one seed from ctx.graines, in run
// order, and gets its own context: the values of ctx with its own generator,
// seed and streams. An error of run k other than
// AucunPgmTrouve is rethrown once runs 0 to k are written; no later run is
// written, and those still running are stopped. ctx.gen must not be scripted:
// the runs would share the script. The runs take the memory they hold from
// *lot.reserve when it is given, else from a reserve of max_octets_partages;
// their log records go to the log of lot.registre, in run order.
// Runs before lot.premier are not made (a batch continued from its log): their
// results stay as they are and the first seed taken is run lot.premier's.
void courses_en_parallele(Contexte& ctx, Course course, const char* entete, int nb_taches,
                          std::span<int> resultats, const AtelierLot& lot = {});

}  // namespace Experience
