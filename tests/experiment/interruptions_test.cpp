// Whole lines and the same outcome for every --jobs: a batch stopped by SIGTERM
// or SIGINT writes a prefix of its uninterrupted output that ends on a whole
// line, then dies by that signal; a standard error that cannot be written
// changes nothing; a reader that has gone stops longemur-check quietly.
#include <gtest/gtest.h>

#include <csignal>
#include <string>
#include <vector>

#include "tests/support/processus.hpp"
#include "tests/support/programmes.hpp"

namespace {

const std::string bin = LONGEMUR_BIN_DIR;

// Thirty runs of 40 generations each (nb_adj cannot be reached), about a
// second in all: long enough for a signal to arrive in the middle.
std::string configuration_longue() {
  SoutienProgrammes::Entetes e;
  e.nb_pgms = 200;
  e.nb_immort = 10;
  e.max_gen = 40;
  e.nb_adj = 100;
  return SoutienProgrammes::configuration(e, SoutienProgrammes::salle5);
}

TEST(Interruptions, BatchWritesWholeLinesThenDiesByTheSignal) {
  Soutien::RepertoireTemporaire dir;
  dir.ecrit("configuration", configuration_longue());
  const std::vector<std::string> base = {"--seed", "3"};
  std::vector<std::string> entier = base;
  entier.insert(entier.end(), {"--jobs", "0"});
  const Soutien::Issue reference = Soutien::lance(bin + "/longemur", entier, dir.chemin());
  ASSERT_EQ(reference.statut, 0) << reference.erreur;

  for (const int signal : {SIGTERM, SIGINT}) {
    for (const char* jobs : {"1", "4"}) {
      std::vector<std::string> arguments = base;
      arguments.insert(arguments.end(), {"--jobs", jobs});
      Soutien::SortieEnfant s;
      s.signal_apres_lignes = 3;
      s.signal_envoye = signal;
      s.delai_secondes = 60;
      const Soutien::Issue r = Soutien::lance_avec(bin + "/longemur", arguments, dir.chemin(), s);
      const std::string cas = std::string(strsignal(signal)) + ", --jobs " + jobs;
      EXPECT_FALSE(r.expire) << cas;
      EXPECT_EQ(r.signal, signal) << cas << ", status " << r.statut;
      ASSERT_FALSE(r.sortie.empty()) << cas;
      EXPECT_EQ(r.sortie.back(), '\n') << cas << ": a torn last line";
      EXPECT_LT(r.sortie.size(), reference.sortie.size()) << cas;
      EXPECT_EQ(reference.sortie.substr(0, r.sortie.size()), r.sortie)
          << cas << ": not what the batch prints";
      // The warning of run 0, then the line that says the batch, without a
      // log, cannot be continued: no fatal line.
      EXPECT_EQ(r.erreur, reference.erreur + "longemur: stopped by " +
                              (signal == SIGINT ? "SIGINT" : "SIGTERM") +
                              "; without a log this batch cannot be continued: run it again "
                              "with --log FILE to be able to continue it after a stop\n")
          << cas;
    }
  }
}

TEST(Interruptions, StandardErrorThatCannotBeWrittenChangesNothing) {
  if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  Soutien::RepertoireTemporaire dir;
  SoutienProgrammes::Entetes e;
  e.nb_adj = 7;  // not the grid's count: a warning on standard error
  dir.ecrit("configuration", SoutienProgrammes::configuration(e, SoutienProgrammes::salle5));
  const Soutien::Issue ecrit = Soutien::lance(bin + "/longemur", {"--seed", "1"}, dir.chemin());
  ASSERT_EQ(ecrit.statut, 0);
  ASSERT_NE(ecrit.erreur.find("warning"), std::string::npos);
  for (const char* jobs : {"1", "4", "0"}) {
    Soutien::SortieEnfant s;
    s.fichier_erreur = "/dev/full";
    s.delai_secondes = 60;
    const Soutien::Issue r =
        Soutien::lance_avec(bin + "/longemur", {"--seed", "1", "--jobs", jobs}, dir.chemin(), s);
    EXPECT_EQ(r.statut, 0) << "--jobs " << jobs;
    EXPECT_EQ(r.sortie, ecrit.sortie) << "--jobs " << jobs;
  }
}

TEST(Interruptions, CheckStopsQuietlyWhenItsReaderHasGone) {
  Soutien::RepertoireTemporaire dir;
  dir.ecrit("configuration", SoutienProgrammes::configuration({}, SoutienProgrammes::salle5));
  std::string programmes;
  for (int i = 0; i < 20000; ++i)
    programmes += "Si(Et(Ou(N, NE), Non(E)), Est, Si(S, Ouest, Nord))\n";
  dir.ecrit("p.txt", programmes);
  for (const bool ignore : {false, true}) {
    Soutien::SortieEnfant s;
    s.lignes = 1;
    s.sigpipe_ignore = ignore;
    s.delai_secondes = 60;
    const Soutien::Issue r =
        Soutien::lance_avec(bin + "/longemur-check", {"p.txt"}, dir.chemin(), s);
    EXPECT_EQ(r.signal, SIGPIPE) << "SIGPIPE ignored: " << ignore << ", status " << r.statut;
    EXPECT_EQ(r.erreur, "") << "SIGPIPE ignored: " << ignore;
  }
}

}  // namespace
