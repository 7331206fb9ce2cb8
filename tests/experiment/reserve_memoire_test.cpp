// One memory bound for the whole batch: under --jobs N the runs other than the
// oldest running one hold at most a ceiling of bytes together; a run that
// would pass it waits, the oldest always goes on, and what is printed is the
// same for every N.
#include "experiment/reserve_memoire.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "experiment/contexte.hpp"
#include "experiment/limites.hpp"
#include "experiment/lot.hpp"
#include "platform/generateur.hpp"
#include "tests/support/fichiers.hpp"
#include "tests/support/processus.hpp"
#include "tests/support/programmes.hpp"

namespace {

TEST(ReserveMemoire, TheOldestNeverWaitsAndAWaitingRunGoesOnOnceItIsTheOldest) {
  Experience::ReserveMemoire r(10);
  r.entre(0);
  r.entre(1);
  r.entre(2);
  r.tient(1, 6);
  r.tient(0, 1'000'000);  // the oldest: no wait whatever it holds
  std::atomic<bool> passe{false};
  std::thread deux([&] {
    r.tient(2, 5);  // 6 + 5 > 10: waits for run 1 to shrink or for run 0 to end
    passe = true;
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_FALSE(passe);
  r.sort(0);  // run 1 becomes the oldest: its 6 leave the shared count
  deux.join();
  EXPECT_TRUE(passe);
  EXPECT_EQ(r.attentes(), 1);
  EXPECT_LE(r.pic(), 10);

  // A stopped batch wakes its waiting runs.
  r.sort(1);
  r.sort(2);
  r.entre(3);
  r.entre(4);
  r.entre(5);
  r.tient(4, 10);
  std::atomic<bool> arretee{false};
  std::thread quatre([&] {
    try {
      r.tient(5, 1);
    } catch (const Experience::ArretReserve&) {
      arretee = true;
    }
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  r.arrete();
  quatre.join();
  EXPECT_TRUE(arretee);
}

// Runs whose trees grow without end (an unreachable optimum, a low height
// threshold): with a small ceiling most runs must wait, and the batch prints
// the same bytes for every number of runs at a time.
TEST(ReserveMemoire, BatchUnderASmallCeilingPrintsTheSameBytesForEveryJobs) {
  Soutien::RepertoireTemporaire dir;
  SoutienProgrammes::Entetes e;
  e.nb_pgms = 60;
  e.nb_immort = 6;
  e.haut_max = 6;
  e.max_gen = 30;
  e.nb_adj = 100;
  const std::string chemin =
      dir.ecrit("configuration", SoutienProgrammes::configuration(e, SoutienProgrammes::salle5))
          .string();
  const auto lot = [&](int jobs, Experience::ReserveMemoire* reserve) {
    std::ostringstream out, err;
    Experience::Contexte ctx;
    ctx.graines = Plateforme::source_suite(4);
    ctx.configuration = chemin;
    ctx.out = &out;
    ctx.err = &err;
    ctx.jobs = jobs;
    if (reserve != nullptr)
      Experience::test53_avec_reserve(ctx, *reserve);
    else
      Experience::test53(ctx);
    return out.str() + "\n--- standard error ---\n" + err.str();
  };
  const std::string un = lot(1, nullptr);
  // Room for the fixed part of two runs besides the oldest, and some of their programs.
  const long long plafond = 5 * Experience::octets_par_course / 2;
  for (const int jobs : {2, 8, 30}) {
    Experience::ReserveMemoire reserve(plafond);
    EXPECT_EQ(lot(jobs, &reserve), un) << "--jobs " << jobs;
    EXPECT_LE(reserve.pic(), plafond) << "--jobs " << jobs;
    if (jobs > 2) {
      EXPECT_GT(reserve.pic(), Experience::octets_par_course) << "--jobs " << jobs;
      EXPECT_GT(reserve.attentes(), 0) << "--jobs " << jobs << ": the ceiling never bound";
    }
  }
}

// What a stream's buffer was asked to write out, and how many times.
class Compteur : public std::stringbuf {
 public:
  int vidages = 0;

 protected:
  int sync() override {
    ++vidages;
    return std::stringbuf::sync();
  }
};

// Long runs of few programs print far more text than they hold programs: the
// runs that wait to be written count their text in their share and wait for
// room, while the first one not written hands its text over as it flushes,
// and the batch prints the same bytes as one run at a time.
TEST(ReserveMemoire, TheTextOfTheRunsNotYetWrittenIsCountedAndTheFirstOneIsWrittenAsItComes) {
  Soutien::RepertoireTemporaire dir;
  SoutienProgrammes::Entetes e;
  e.nb_pgms = 3;
  e.nb_immort = 1;
  e.nb_part = 2;
  e.haut_init_max = 2;
  e.haut_max = 4;
  e.max_gen = 10000;
  e.nb_adj = 100;  // unreachable: every run prints every generation
  const std::string chemin =
      dir.ecrit("configuration", SoutienProgrammes::configuration(e, SoutienProgrammes::salle5))
          .string();
  const auto lot = [&](int jobs, Experience::ReserveMemoire* reserve, int* vidages) {
    Compteur tampon;
    std::ostream out(&tampon);
    std::ostringstream err;
    Experience::Contexte ctx;
    ctx.graines = Plateforme::source_suite(9);
    ctx.configuration = chemin;
    ctx.out = &out;
    ctx.err = &err;
    ctx.jobs = jobs;
    if (reserve != nullptr)
      Experience::test53_avec_reserve(ctx, *reserve);
    else
      Experience::test53(ctx);
    if (vidages != nullptr) *vidages = tampon.vidages;
    return tampon.str() + "\n--- standard error ---\n" + err.str();
  };
  const std::string un = lot(1, nullptr, nullptr);
  ASSERT_GT(un.size(), 30u * 10000 * 50);
  // Room for the fixed part of the four runs at a time (the oldest not written
  // may be one that has ended), not for their text.
  const long long plafond = 4 * Experience::octets_fixes_course(3, 25) + 256 * 1024;
  Experience::ReserveMemoire reserve(plafond);
  int vidages = 0;
  EXPECT_EQ(lot(4, &reserve, &vidages), un);
  EXPECT_LE(reserve.pic(), plafond);
  EXPECT_GT(reserve.attentes(), 0) << "the text never bound";
  // Written in more pieces than one a run: the first run not written comes as it flushes.
  EXPECT_GT(vidages, 30);
}

// The batch of the closing note, through the executable: salle10 grown with a
// height threshold of 8 and an unreachable optimum. Some runs reach the node
// bound of one run and end there as failed runs, and the batch goes on to its
// summary with status 0; at --jobs 0 the other runs wait for the oldest
// instead of each growing as large, and the batch prints what --jobs 1
// prints. Minutes at each setting: run it with --gtest_also_run_disabled_tests.
TEST(ReserveMemoire, DISABLED_Salle10HeightEightAtJobsZeroStaysUnderTheProcessBound) {
  Soutien::RepertoireTemporaire dir;
  std::string c = Soutien::donnee("../../examples/salle10/configuration");
  c.replace(c.find("hauteur max: 16"), 15, "hauteur max: 8");
  c.replace(c.find("nb cases adj: 32"), 16, "nb cases adj: 99");
  dir.ecrit("configuration", c);
  Soutien::SortieEnfant s;
  s.delai_secondes = 900;
  const Soutien::Issue un = Soutien::lance_avec(std::string(LONGEMUR_BIN_DIR) + "/longemur",
                                                {"--seed", "2", "--jobs", "1"}, dir.chemin(), s);
  const Soutien::Issue tous = Soutien::lance_avec(std::string(LONGEMUR_BIN_DIR) + "/longemur",
                                                  {"--seed", "2", "--jobs", "0"}, dir.chemin(), s);
  EXPECT_FALSE(un.expire || tous.expire);
  EXPECT_EQ(un.statut, 0) << un.erreur;
  EXPECT_NE(un.sortie.find("Run ended by the node bound"), std::string::npos);
  EXPECT_EQ(tous.statut, un.statut);
  EXPECT_EQ(tous.sortie, un.sortie);
  EXPECT_EQ(tous.erreur, un.erreur);
  // One run alone, plus the ceiling of the others (1 GiB, their programs,
  // lists, grids and scoring caches counted in bytes) and what the allocator
  // keeps beyond its count.
  EXPECT_LT(
      tous.memoire_max_ko - tous.memoire_parent_ko,
      un.memoire_max_ko - un.memoire_parent_ko + Experience::max_octets_partages / 1024 * 5 / 4)
      << "--jobs 1: " << un.memoire_max_ko << " KiB, --jobs 0: " << tous.memoire_max_ko << " KiB";
  std::printf("peak memory: --jobs 1 %ld KiB, --jobs 0 %ld KiB\n", un.memoire_max_ko,
              tous.memoire_max_ko);
}

// The configuration of very many one-node programs that the node count let
// through (2.5 GB at --jobs 1, 7.8 GB at --jobs 0): every run now counts each
// program's object, block and lists, so at --jobs 0 the others wait for the
// oldest, and the batch stays within one run's bound plus the others'. Half
// an hour at each setting: run it with --gtest_also_run_disabled_tests.
TEST(ReserveMemoire, DISABLED_TenMillionOneNodeProgramsStayUnderTheProcessBound) {
  Soutien::RepertoireTemporaire dir;
  dir.ecrit("configuration",
            "nb de pgms: 10000000\nnb d essais: 1\nnb d immortels: 1\nnb de participants: 2\n"
            "hauteur init max: 1\nhauteur max: 8\ntype pgm init: 1\nnb generations max: 3\n"
            "largeur(x): 3\nhauteur(y): 3\nnb cases adj: 1\n1 1 1 \n1 0 1 \n1 1 1 \n");
  Soutien::SortieEnfant s;
  s.delai_secondes = 7200;
  const Soutien::Issue un = Soutien::lance_avec(std::string(LONGEMUR_BIN_DIR) + "/longemur",
                                                {"--seed", "1", "--jobs", "1"}, dir.chemin(), s);
  const Soutien::Issue tous = Soutien::lance_avec(std::string(LONGEMUR_BIN_DIR) + "/longemur",
                                                  {"--seed", "1", "--jobs", "0"}, dir.chemin(), s);
  EXPECT_FALSE(un.expire || tous.expire);
  EXPECT_EQ(un.statut, 0) << un.erreur;
  EXPECT_NE(un.sortie.find("Run ended by the node bound"), std::string::npos);
  EXPECT_EQ(tous.statut, un.statut);
  EXPECT_EQ(tous.sortie, un.sortie);
  for (const Soutien::Issue* i : {&un, &tous})
    EXPECT_LT(i->memoire_max_ko - i->memoire_parent_ko,
              (Experience::max_octets_course + Experience::max_octets_partages) / 1024);
  std::printf("peak memory: --jobs 1 %ld KiB, --jobs 0 %ld KiB\n", un.memoire_max_ko,
              tous.memoire_max_ko);
}

}  // namespace
