// The batch with several runs at a time: the same bytes on both streams and the
// same exit status as the runs one after the other, in-process and through the
// executables, including a failure in a middle run; the --jobs option.
#include <gtest/gtest.h>
#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <exception>
#include <memory>
#include <nlohmann/json.hpp>
#include <span>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "commun/options.hpp"
#include "experiment/contexte.hpp"
#include "experiment/evolution.hpp"
#include "experiment/lot.hpp"
#include "experiment/options.hpp"
#include "platform/sortie.hpp"
#include "tests/support/exceptions.hpp"
#include "tests/support/fichiers.hpp"
#include "tests/support/processus.hpp"
#include "tests/support/programmes.hpp"

namespace {

// What a batch left on both streams, and its exit status.
struct Bilan {
  // The -1 is a placeholder: execute and lance fill in the three members together, in this order.
  int statut = -1;
  std::string sortie;
  std::string erreur;
  // Equality covers the status and both texts, so one EXPECT_EQ against the sequential result
  // checks everything a batch left behind.
  bool operator==(const Bilan&) const = default;
};

// Used by gtest when two results differ, and by the assertions that stream a whole result as their
// message.
std::ostream& operator<<(std::ostream& os, const Bilan& b) {
  return os << "status " << b.statut << "\n--- out:\n" << b.sortie << "\n--- err:\n" << b.erreur;
}

// Runs corps on a context reading chemin and seeded from graines, with jobs
// runs at a time, the way the program's entry runs it.
template <class Corps>
Bilan execute(int jobs, const std::string& chemin, Plateforme::SourceGraines graines, Corps corps) {
  // The context keeps plain pointers to these two streams, so they must outlive the run of corps.
  std::ostringstream out, err;
  Experience::Contexte ctx;
  // A seed source advances as it is called. Two executions to be compared therefore each need a
  // fresh source built from the same seed, never one that has already served.
  ctx.graines = std::move(graines);
  ctx.configuration = chemin;
  ctx.out = &out;
  ctx.err = &err;
  ctx.jobs = jobs;
  // An exception leaving corps ends here as a "Fatal error: exception ..." line on err and status
  // 2, which lets the failure tests compare whole results instead of catching.
  const int statut = Plateforme::execute([&] { corps(ctx); }, out, err);
  return {statut, out.str(), err.str()};
}

// Builds a new source from graine at each call, so calls that differ in jobs alone hand out the
// same seeds.
Bilan lot(void (*batch)(Experience::Contexte&), int jobs, const std::string& chemin,
          std::uint64_t graine) {
  return execute(jobs, chemin, Plateforme::source_suite(graine), batch);
}

// The number of successful runs in a batch's closing line.
int trouves(const std::string& sortie) {
  // The closing line has no newline after it, so the count is what follows the last one. Without
  // any newline, npos + 1 wraps to 0 and the whole text is parsed; stoi throws if no number is
  // found.
  const std::size_t p = sortie.rfind('\n');
  return std::stoi(sortie.substr(p + 1));
}

const std::string minuscule = std::string(LONGEMUR_TEST_DATA) + "/run_vecteurs.configuration";

// A configuration whose nb_adj is not its grid's: the batch warns once, in run 0.
std::string avec_avertissement(const Soutien::RepertoireTemporaire& dir) {
  SoutienProgrammes::Entetes e;
  e.nb_pgms = 20;
  e.max_gen = 4;
  e.nb_adj = 1;  // two cells to visit; the optimum 2 x 1 stays reachable
  return dir.ecrit("avertit", SoutienProgrammes::configuration(e, SoutienProgrammes::deux_cases))
      .string();
}

struct CasLot {
  const char* nom;
  void (*batch)(Experience::Contexte&);
  std::uint64_t graine;
};

// gtest finds this by overload and shows the batch's name in place of the raw bytes of the struct.
void PrintTo(const CasLot& c, std::ostream* os) {
  *os << c.nom;
}

class MemesOctets : public testing::TestWithParam<CasLot> {};

TEST_P(MemesOctets, ForEveryNumberOfRunsAtATime) {
  const CasLot& c = GetParam();
  // The sequential run is the reference; the other numbers of jobs are compared with it, not with
  // stored text.
  const Bilan un = lot(c.batch, 1, minuscule, c.graine);
  ASSERT_EQ(un.statut, 0);
  // The case must hold runs that succeed and runs that do not.
  EXPECT_GT(trouves(un.sortie), 0);
  // A batch makes 30 runs, so a count strictly between 0 and 30 proves that both outcomes occur in
  // the reference.
  EXPECT_LT(trouves(un.sortie), 30);
  // The values cover an uneven split (7 does not divide 30), one per core (0), one task per run
  // (30) and more tasks than runs (64).
  for (const int jobs : {2, 7, 0, 30, 64})
    EXPECT_EQ(lot(c.batch, jobs, minuscule, c.graine), un) << "--jobs " << jobs;
}

// The test53 seed lies 16 below 2^64: successive 64-bit seeds wrap round to 0 at run 16, inside
// the batch of 30. The lambda turns the case's name into the test's suffix.
INSTANTIATE_TEST_SUITE_P(LotParallele, MemesOctets,
                         testing::Values(CasLot{"test53", Experience::test53,
                                                0xFFFFFFFFFFFFFFF0ULL},
                                         CasLot{"test51", Experience::test51, 40}),
                         [](const auto& info) { return std::string(info.param.nom); });

TEST(LotParallele, TheConfigurationWarningComesOnceOnTheErrorStream) {
  Soutien::RepertoireTemporaire dir;
  const std::string chemin = avec_avertissement(dir);
  const Bilan un = lot(Experience::test53, 1, chemin, 9);
  ASSERT_EQ(un.statut, 0) << un;
  const auto l = SoutienProgrammes::lignes(un.erreur);
  // Each run reads the configuration, yet a single line is expected; the comparison below then
  // requires the same single line when several runs read it at a time.
  ASSERT_EQ(l.size(), 1u) << un.erreur;
  EXPECT_NE(l[0].find("warning: \"nb cases adj\" is 1 but the grid has 2 cells to visit"),
            std::string::npos)
      << l[0];
  for (const int jobs : {3, 7}) EXPECT_EQ(lot(Experience::test53, jobs, chemin, 9), un) << jobs;
}

// A seed source that fails on its fourth call: run 3 reads the configuration,
// then cannot take its seed.
Plateforme::SourceGraines casse_a_la_quatrieme(std::uint64_t graine) {
  // The counter is shared, so copies of the source go on with one count; a count captured by value
  // would start again in each copy. It is a plain int, so calls must not overlap.
  auto appels = std::make_shared<int>(0);
  return [graine, appels]() -> std::uint64_t {
    // The increment comes first: from 70 the first three calls give 71, 72 and 73, and the fourth
    // throws.
    if (++*appels == 4) throw std::runtime_error("no seed left");
    return graine + static_cast<std::uint64_t>(*appels);
  };
}

TEST(LotParallele, SeedSourceFailingInRun3GivesTheSequentialBytesAndStatus2) {
  Soutien::RepertoireTemporaire dir;
  const std::string chemin = avec_avertissement(dir);
  const Bilan un = execute(1, chemin, casse_a_la_quatrieme(70), Experience::test53);
  ASSERT_EQ(un.statut, 2);
  // The header of run 3 is written before its seed is asked for, so the failing run still leaves
  // its header and nothing after it.
  EXPECT_TRUE(un.sortie.ends_with("\n----------====test 3====---------\n")) << un.sortie;
  const auto l = SoutienProgrammes::lignes(un.erreur);
  ASSERT_EQ(l.size(), 2u) << un.erreur;  // run 0's warning, then the fatal line
  EXPECT_EQ(l[1], "Fatal error: exception no seed left");
  for (const int jobs : {2, 7, 0})
    EXPECT_EQ(execute(jobs, chemin, casse_a_la_quatrieme(70), Experience::test53), un) << jobs;
}

TEST(LotParallele, ConfigurationErrorInTheFirstRunGivesTheSequentialBytes) {
  const std::string absent = std::string(LONGEMUR_TEST_DATA) + "/there_is_no_such_file";
  const Bilan un = lot(Experience::test51, 1, absent, 5);
  ASSERT_EQ(un.statut, 2);
  // Run 0 has printed its header when the reading fails, and no later header may follow, even if
  // other runs had started.
  EXPECT_EQ(un.sortie, "----------====test 0====---------\n");
  EXPECT_TRUE(un.erreur.starts_with("Fatal error: exception ")) << un.erreur;
  for (const int jobs : {2, 7}) EXPECT_EQ(lot(Experience::test51, jobs, absent, 5), un) << jobs;
}

// A run that fails after its whole output when its seed is graine_fatale.
constexpr std::uint64_t graine_fatale = 103;  // run 3 of a batch seeded from 100
// Wraps a normal run so that it can fail once its output is complete. It notes the seed the run
// takes, lets test52 finish, then throws if that seed is the fatal one.
int casse_apres_sa_course(Experience::Contexte& ctx, const Experience::AtelierCourse& a) {
  std::uint64_t prise = 0;
  const Plateforme::SourceGraines source = ctx.graines;
  // Passes the seed on unchanged while keeping a copy in prise, since test52 does not hand back
  // the seed it used.
  ctx.graines = [&] { return prise = source(); };
  int r = 0;
  bool aucun = false;
  try {
    r = Experience::test52(ctx, a);
  } catch (const Typage::AucunPgmTrouve&) {
    // The exception is held back, not lost: the source must be put back and the fatal seed tested
    // before it goes on to the batch.
    aucun = true;
  }
  // The replacement lambda refers to local variables of this function, so the original source has
  // to return to the context before they disappear.
  ctx.graines = source;
  // Tested before aucun, so the fatal seed gives PgmVide whether or not run 3 found a program.
  if (prise == graine_fatale) throw Typage::PgmVide();
  if (aucun) throw Typage::AucunPgmTrouve();
  return r;
}

// The runs of a batch one after the other, as the program makes them.
void un_par_un(Experience::Contexte& ctx, Experience::Course course, std::span<int> resultats) {
  // An exception leaves the loop at once, so the failed run and those after it keep the value
  // their slots had before.
  for (std::size_t i = 0; i < resultats.size(); ++i)
    resultats[i] = Experience::course_du_lot(ctx, course, "[%d]\n", static_cast<int>(i));
}

TEST(LotParallele, RunFailingAfterItsOutputEndsTheBatchThere) {
  std::vector<int> attendus(30, -1);
  const Bilan un =
      execute(1, minuscule, Plateforme::source_suite(100),
              [&](Experience::Contexte& ctx) { un_par_un(ctx, casse_apres_sa_course, attendus); });
  ASSERT_EQ(un.statut, 2);
  EXPECT_EQ(un.erreur, "Fatal error: exception Typage.PgmVide\n");
  // The failed run's own output is kept: its header is followed by its first generation, although
  // it returned no result.
  EXPECT_NE(un.sortie.find("[3]\nGeneration  0"), std::string::npos) << un.sortie;
  EXPECT_EQ(un.sortie.find("[4]"), std::string::npos);
  // The number of tasks goes straight to courses_en_parallele; the 1 given to execute sets only
  // ctx.jobs. One task is included to check the parallel path without concurrency.
  for (const int taches : {1, 2, 7, 30}) {
    std::vector<int> resultats(30, -1);
    EXPECT_EQ(execute(1, minuscule, Plateforme::source_suite(100),
                      [&](Experience::Contexte& ctx) {
                        Experience::courses_en_parallele(ctx, casse_apres_sa_course, "[%d]\n",
                                                         taches, resultats);
                      }),
              un)
        << taches;
    // Only the runs written have their results.
    EXPECT_EQ(std::vector<int>(resultats.begin(), resultats.begin() + 3),
              std::vector<int>(attendus.begin(), attendus.begin() + 3));
    // Runs 0 to 2 have results. Run 3 was written but threw, so its slot stays at -1 with the 26
    // after it: 30 - 3 = 27.
    EXPECT_EQ(std::count(resultats.begin() + 3, resultats.end(), -1), 27);
  }
}

// Run 3 fails only once run 4 has started; run 4 writes and flushes without
// end, so only being stopped ends it.
std::atomic<bool> course4_commencee{false};
std::atomic<bool> course4_arretee{false};
int attend_puis_casse(Experience::Contexte& ctx, const Experience::AtelierCourse&) {
  // The source starts at 0, so the seed doubles as the run's number and tells each run which part
  // to play.
  const std::uint64_t g = ctx.graines();
  *ctx.out << "seed " << g << '\n';
  // The wait needs run 4 to be under way at the same time; with a single task it would never end.
  if (g == 3) {
    while (!course4_commencee) std::this_thread::yield();
    throw Typage::PgmVide();
  }
  if (g == 4) {
    // An exception in flight while the guard is destroyed means run 4 is being unwound, not
    // returning normally. That is how the test tells a stopped run from one that reached the end
    // of its loop.
    struct Garde {
      ~Garde() {
        if (std::uncaught_exceptions() > 0) course4_arretee = true;
      }
    } garde;
    // Set after the guard exists, so a stop that follows run 3's failure is sure to be recorded.
    course4_commencee = true;
    // Bounded, so that a batch that fails to stop it ends the test with a failure.
    for (int i = 0; i < 20'000'000; ++i) ctx.out->flush();
    return 44;
  }
  return 1;
}

TEST(LotParallele, RunsStartedAfterTheFailedOneAreStoppedAndNeverWritten) {
  // The flags are globals and would keep their values if the test were repeated in the same
  // process.
  course4_commencee = false;
  course4_arretee = false;
  std::vector<int> resultats(30, -1);
  const Bilan b =
      execute(1, minuscule, Plateforme::source_suite(0), [&](Experience::Contexte& ctx) {
        Experience::courses_en_parallele(ctx, attend_puis_casse, "[%d]\n", 7, resultats);
      });
  EXPECT_EQ(b.statut, 2);
  // Run 3's line, written before it threw, is kept. Runs 4 and later leave no trace, even those
  // that had time to finish.
  EXPECT_EQ(b.sortie, "[0]\nseed 0\n[1]\nseed 1\n[2]\nseed 2\n[3]\nseed 3\n");
  EXPECT_EQ(b.erreur, "Fatal error: exception Typage.PgmVide\n");
  // Read once the batch has returned, so run 4 must already have been unwound by then, not merely
  // told to stop.
  EXPECT_TRUE(course4_arretee);
  EXPECT_EQ(resultats[4], -1);
}

// An output stream that keeps what it holds at every flush, and says when run
// 0's output has reached it.
std::atomic<bool> course0_ecrite{false};
// Flushing an ostream calls sync on its buffer, so each flush adds one entry. An entry is the
// whole text so far, not just what is new.
class Journal : public std::stringbuf {
 public:
  std::vector<std::string> vidages;

 protected:
  int sync() override {
    vidages.push_back(str());
    // Raised at the flush, not at the write: run 1 is released only when run 0's text has been
    // pushed out.
    if (str().find("seed 0") != std::string::npos) course0_ecrite = true;
    return 0;
  }
};

// Run 1 goes on only once run 0 has been written out (or after a long wait).
int attend_la_course_0(Experience::Contexte& ctx, const Experience::AtelierCourse&) {
  const std::uint64_t g = ctx.graines();
  if (g == 1) {
    // The deadline turns a batch that holds run 0's output until the end into a failed comparison
    // instead of a test that hangs.
    const auto limite = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!course0_ecrite && std::chrono::steady_clock::now() < limite) std::this_thread::yield();
    *ctx.out << (course0_ecrite ? "seed 1 after run 0 was written\n" : "seed 1 waited in vain\n");
  } else {
    *ctx.out << "seed " << g << '\n';
  }
  return static_cast<int>(g);
}

TEST(LotParallele, EachRunIsWrittenAndFlushedOnceItAndTheEarlierOnesHaveEnded) {
  course0_ecrite = false;
  Journal journal;
  std::ostream out(&journal);
  std::ostringstream err;
  Experience::Contexte ctx;
  ctx.graines = Plateforme::source_suite(0);
  ctx.out = &out;
  ctx.err = &err;
  std::vector<int> resultats(3, -1);
  // With two tasks, run 2 can start and end while run 1 is still waiting for run 0; its output
  // must nevertheless come after run 1's.
  Experience::courses_en_parallele(ctx, attend_la_course_0, "[%d]\n", 2, resultats);
  const std::string r0 = "[0]\nseed 0\n";
  const std::string r1 = r0 + "[1]\nseed 1 after run 0 was written\n";
  // Three runs give exactly three flushes, each extending the one before, so neither a late
  // grouped write nor an extra flush passes.
  EXPECT_EQ(journal.vidages, (std::vector<std::string>{r0, r1, r1 + "[2]\nseed 2\n"}));
  EXPECT_EQ(resultats, (std::vector<int>{0, 1, 2}));
  EXPECT_EQ(err.str(), "");
}

TEST(LotParallele, TheBatchLeavesTheGeneratorOfItsLastRun) {
  // As one after the other: the context's generator ends in the state the last run left.
  std::ostringstream nul;
  Experience::Contexte a, b;
  for (Experience::Contexte* c : {&a, &b}) {
    c->graines = Plateforme::source_suite(12);
    c->configuration = minuscule;
    c->out = &nul;
  }
  // The two contexts get the same seeds and configuration; b differs by its number of jobs.
  b.jobs = 5;
  Experience::test53(a);
  Experience::test53(b);
  // An equal next draw stands for an equal state. With several jobs, the last run to end need not
  // be the last in order, and it is the latter that counts.
  EXPECT_EQ(a.gen.next(), b.gen.next());
}

TEST(NbTaches, ZeroMeansOnePerUsableCpuAndOutOfRangeIsRefused) {
  // The process's CPUs: its affinity, fewer under a cgroup quota, at most max_jobs.
  EXPECT_EQ(Experience::nb_taches(0, {64, 3, std::nullopt}), 3);
  EXPECT_EQ(Experience::nb_taches(0, {64, 64, 4.5}), 5);
  EXPECT_EQ(Experience::nb_taches(0, {4096, 4096, std::nullopt}), Experience::max_jobs);
  EXPECT_EQ(Experience::nb_taches(7, {64, 3, 1.0}), 7);  // as asked
  EXPECT_EQ(Experience::nb_taches(1), 1);
  EXPECT_EQ(Experience::nb_taches(Experience::max_jobs), Experience::max_jobs);
  EXPECT_THROW(Experience::nb_taches(-1), std::invalid_argument);
  EXPECT_THROW(Experience::nb_taches(Experience::max_jobs + 1), std::invalid_argument);
}

// --jobs on the command line.
std::vector<std::string> args(std::initializer_list<const char*> l) {
  return {l.begin(), l.end()};
}

TEST(OptionJobs, ReadsANumberOfRunsAtATime) {
  EXPECT_EQ(Experience::lire_options(args({"--jobs", "7"})).jobs, 7);
  EXPECT_EQ(Experience::lire_options(args({"--jobs=0"})).jobs, 0);
  EXPECT_EQ(Experience::lire_options(args({"--jobs", "1024"})).jobs, 1024);
  // An absent option stays distinct from 0, which is a request for one run per core.
  EXPECT_FALSE(Experience::lire_options(args({})).jobs.has_value());
  Experience::Contexte ctx;
  Experience::applique(Experience::lire_options(args({"--jobs", "3"})), ctx);
  EXPECT_EQ(ctx.jobs, 3);
}

TEST(OptionJobs, RefusesWhatIsNotACountFrom0To1024) {
  // Besides the values just out of range, the list has a number too large for 64 bits and forms
  // that the usual C conversions accept in whole or in part: "3x", "+3", " 3" and "0x10".
  for (const char* v : {"-1", "x", "", "1025", "99999999999999999999", "3x", "+3", " 3", "0x10"}) {
    SCOPED_TRACE(v);
    EXPECT_THROW_MSG(Experience::lire_options(args({"--jobs", v})), Commun::ErreurOptions,
                     std::string("--jobs expects a number of runs at a time from 0 (one per core) "
                                 "to 1024, got '") +
                         v + "'");
  }
  EXPECT_THROW(Experience::lire_options(args({"--jobs"})), Commun::ErreurOptions);
}

// The executables themselves.
class ExecutableJobs : public testing::Test {
 protected:
  // The executables run inside dir, so this is the file they read when no --config is given.
  ExecutableJobs() { dir.ecrit("configuration", Soutien::donnee("run_vecteurs.configuration")); }
  Bilan lance(const std::string& exe, const std::vector<std::string>& arguments) {
    const Soutien::Issue i = Soutien::lance(exe, arguments, dir.chemin());
    // Bilan has no field for a signal, so a crash is reported here and not left to the comparison.
    EXPECT_EQ(i.signal, 0);
    return {i.statut, i.sortie, i.erreur};
  }
  Bilan longemur(const std::vector<std::string>& arguments) {
    return lance(LONGEMUR_EXE, arguments);
  }
  Bilan diag(const std::vector<std::string>& arguments) {
    return lance(std::string(LONGEMUR_BIN_DIR) + "/longemur-diag", arguments);
  }
  Soutien::RepertoireTemporaire dir;
};

TEST_F(ExecutableJobs, LongemurPrintsTheSameBytesForEveryJobs) {
  const Bilan un = longemur({"--seed", "11"});
  ASSERT_EQ(un.statut, 0) << un;
  EXPECT_EQ(longemur({"--seed", "11", "--jobs", "1"}), un);
  EXPECT_EQ(longemur({"--jobs", "7", "--seed", "11"}), un);
  EXPECT_EQ(longemur({"--seed", "11", "--jobs=0"}), un);
}

// --jobs 0 under taskset: one run per CPU of the mask, and the log says what it
// counted; a count asked for records no CPUs.
TEST_F(ExecutableJobs, UnderTasksetJobsZeroMakesOneRunPerCpuOfTheMaskAndLogsIt) {
  const std::string taskset = "/usr/bin/taskset";
  cpu_set_t masque;
  ASSERT_EQ(::sched_getaffinity(0, sizeof masque, &masque), 0);
  if (::access(taskset.c_str(), X_OK) != 0 || CPU_COUNT(&masque) < 3)
    GTEST_SKIP() << "needs " << taskset << " and 3 CPUs in this process's mask";
  std::string trois;
  for (int i = 0, pris = 0; i < CPU_SETSIZE && pris < 3; ++i)
    if (CPU_ISSET(i, &masque)) trois += (pris++ > 0 ? "," : "") + std::to_string(i);
  const Bilan un = longemur({"--seed", "11"});
  const Soutien::Issue r = Soutien::lance(
      taskset, {"-c", trois, LONGEMUR_EXE, "--seed", "11", "--jobs", "0", "--log", "l.jsonl"},
      dir.chemin());
  ASSERT_EQ(r.statut, 0) << r.erreur;
  EXPECT_EQ(r.sortie, un.sortie);
  const auto premiere = [this] {
    const std::string l = dir.lit("l.jsonl");
    return l.substr(0, l.find('\n'));
  };
  const std::string entete = premiere();
  const nlohmann::json e = nlohmann::json::parse(entete);
  EXPECT_EQ(e["jobs"], 0);
  EXPECT_EQ(e["runs_at_a_time"], 3) << entete;
  EXPECT_EQ(e["cpus"]["affinity"], 3) << entete;
  EXPECT_GE(e["cpus"]["online"].get<int>(), 3) << entete;
  EXPECT_TRUE(e["cpus"].contains("quota")) << entete;
  ASSERT_EQ(longemur({"--seed", "11", "--jobs", "2", "--log", "l.jsonl", "--replace"}).statut, 0);
  const nlohmann::json deux = nlohmann::json::parse(premiere());
  EXPECT_EQ(deux["runs_at_a_time"], 2);
  EXPECT_FALSE(deux.contains("cpus"));
}

TEST_F(ExecutableJobs, DiagBatchesPrintTheSameBytesForEveryJobs) {
  for (const char* batch : {"test53", "test51"}) {
    const Bilan un = diag({batch, "--seed", "3"});
    ASSERT_EQ(un.statut, 0) << un;
    EXPECT_EQ(diag({batch, "--seed", "3", "--jobs", "4"}), un) << batch;
  }
}

TEST_F(ExecutableJobs, WarningsAndAConfigurationErrorGiveTheSameBytesAndStatus) {
  const std::string avertit = avec_avertissement(dir);
  const Bilan un = longemur({"--seed", "2", "--config", avertit});
  ASSERT_EQ(un.statut, 0) << un;
  ASSERT_EQ(SoutienProgrammes::lignes(un.erreur).size(), 1u) << un.erreur;
  EXPECT_EQ(longemur({"--seed", "2", "--config", avertit, "--jobs", "6"}), un);

  // The second line lacks its colon, hence the "mauvaise:2:" expected at the start of the message.
  dir.ecrit("mauvaise", "nb de pgms: 50\nnb d essais 2\n");
  const Bilan faux = longemur({"--seed", "2", "--config", "mauvaise"});
  ASSERT_EQ(faux.statut, 2) << faux;
  EXPECT_TRUE(faux.erreur.starts_with("Fatal error: exception mauvaise:2: ")) << faux.erreur;
  EXPECT_EQ(longemur({"--seed", "2", "--config", "mauvaise", "--jobs", "0"}), faux);
}

TEST_F(ExecutableJobs, BadJobsValueGivesTheUsageAndStatus2) {
  for (const char* v : {"-2", "many", "2000"}) {
    const Bilan b = longemur({"--jobs", v});
    EXPECT_EQ(b.statut, 2) << v;
    EXPECT_EQ(b.sortie, "");
    EXPECT_TRUE(b.erreur.starts_with("longemur: --jobs expects")) << b.erreur;
    EXPECT_NE(b.erreur.find("\nusage: longemur "), std::string::npos) << b.erreur;
  }
  // test52 is not one of the batches, so even a valid number is refused, before anything is
  // printed on the output.
  const Bilan d = diag({"test52", "--jobs", "2"});
  EXPECT_EQ(d.statut, 2);
  EXPECT_EQ(d.sortie, "");
  EXPECT_TRUE(
      d.erreur.starts_with("longemur-diag: --jobs applies to the batches test53 and "
                           "test51 only\nusage: longemur-diag "))
      << d.erreur;
}

}  // namespace
