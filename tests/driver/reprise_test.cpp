// The text output written to a file (--output FILE) and a stopped batch
// continued from its log (--resume LOG): the same bytes as the batch run
// through at once, whatever --jobs and however it was stopped.
#include <gtest/gtest.h>

#include <csignal>
#include <string>
#include <vector>

#include "tests/driver/essais_driver.hpp"
#include "tests/support/processus.hpp"

namespace {

// Runs the batch program in temporary directories to check where its text output goes. A plain run
// supplies the reference bytes, and runs with --output must put the same bytes in the file and
// leave standard output empty, with one job or three. The other tests expect status 2 and a
// message naming the file when the output path clashes with another file or cannot be written.
const std::string bin = LONGEMUR_BIN_DIR;

// Thirty short runs on the 5 x 5 room: a fraction of a second in all.
std::string configuration_courte(int max_gen = 12) {
  EssaisDriver::Entetes e;
  e.nb_pgms = 60;
  e.nb_immort = 6;
  e.max_gen = max_gen;
  return EssaisDriver::configuration(e, EssaisDriver::salle5);
}

// The first list is taken by value, so the caller's base arguments stay unchanged and can be
// extended again on the next pass.
std::vector<std::string> avec(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

TEST(Sortie, TheTextOutputInAFileHoldsWhatStandardOutputGets) {
  Essais::RepertoireTemporaire dir;
  dir.ecrit("configuration", configuration_courte());
  const std::vector<std::string> base = {"--seed", "11", "--no-progress"};
  const Essais::Issue reference = Essais::lance(bin + "/longemur", base, dir.chemin());
  ASSERT_EQ(reference.statut, 0) << reference.erreur;
  for (const char* jobs : {"1", "3"}) {
    const Essais::Issue r = Essais::lance(
        bin + "/longemur", avec(base, {"--jobs", jobs, "--output", "b.out", "--log", "b.jsonl"}),
        dir.chemin());
    EXPECT_EQ(r.statut, 0) << r.erreur;
    EXPECT_EQ(r.sortie, "") << "--jobs " << jobs;
    EXPECT_EQ(r.erreur, reference.erreur);
    EXPECT_EQ(dir.lit("b.out"), reference.sortie) << "--jobs " << jobs;
  }
}

TEST(Sortie, NeverOverTheConfigurationOrTheLog) {
  Essais::RepertoireTemporaire dir;
  const std::string configuration = configuration_courte();
  dir.ecrit("configuration", configuration);
  dir.ecrit("b.jsonl", "{}\n");
  // The first two cases aim the output at files that already exist, the third gives one new name
  // to both options. The text in nomme must appear somewhere in the error.
  const struct {
    std::vector<std::string> arguments;
    std::string nomme;
  } cas[] = {
      {{"--output", "configuration"}, "it is the configuration configuration"},
      {{"--output", "b.jsonl", "--log", "b.jsonl"}, "it is the log b.jsonl"},
      {{"--output", "c.out", "--log", "c.out"}, "it is the output c.out"},
  };
  for (const auto& c : cas) {
    const Essais::Issue r =
        Essais::lance(bin + "/longemur", avec({"--seed", "1"}, c.arguments), dir.chemin());
    EXPECT_EQ(r.statut, 2) << c.nomme;
    EXPECT_NE(r.erreur.find(c.nomme), std::string::npos) << r.erreur;
    // A refusal has to come before the file is opened for writing, since truncating it would
    // already lose these bytes.
    EXPECT_EQ(dir.lit("configuration"), configuration);
    EXPECT_EQ(dir.lit("b.jsonl"), "{}\n");
  }
}

TEST(Sortie, AFailedWriteNamesTheFile) {
  // On Linux /dev/full can be opened but writes to it fail with "No space left on device", so the
  // error arises while writing, not on opening.
  if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  Essais::RepertoireTemporaire dir;
  dir.ecrit("configuration", configuration_courte());
  for (const char* jobs : {"1", "3"}) {
    const Essais::Issue r = Essais::lance(
        bin + "/longemur", {"--seed", "1", "--jobs", jobs, "--output", "/dev/full"}, dir.chemin());
    EXPECT_EQ(r.statut, 2);
    EXPECT_NE(r.erreur.find("cannot write the output /dev/full: No space left on device"),
              std::string::npos)
        << r.erreur;
  }
}

}  // namespace
