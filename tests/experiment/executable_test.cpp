// The real executables run in a temporary directory: what they print on both
// streams and their exit status.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "genetics/genetique.hpp"
#include "platform/sortie.hpp"
#include "tests/support/fichiers.hpp"
#include "tests/support/processus.hpp"
#include "tests/support/programmes.hpp"
#include "trees/util.hpp"

namespace {

using SoutienProgrammes::lignes;

// The diagnostic tool is found by name in the build folder, whereas the main program is launched
// through LONGEMUR_EXE.
const std::string diag = std::string(LONGEMUR_BIN_DIR) + "/longemur-diag";

// A working directory holding the tiny reference configuration as "configuration".
class Executable : public testing::Test {
 protected:
  // GoogleTest builds a new fixture for each test, so one that overwrites "configuration" leaves
  // the others untouched.
  Executable() { dir.ecrit("configuration", Soutien::donnee("run_vecteurs.configuration")); }
  // Runs with the temporary directory as working directory, so a relative path such as
  // "sous/autre" is resolved there.
  Soutien::Issue longemur(const std::vector<std::string>& arguments) {
    return Soutien::lance(LONGEMUR_EXE, arguments, dir.chemin());
  }
  Soutien::RepertoireTemporaire dir;
};

// Checks the layout of a whole batch: the empty first line, 30 headers in
// order, then the 30 table lines, the mean and the closing text without line feed.
void verifie_lot(const std::string& sortie) {
  // ASSERT_* returns from this helper alone, which must therefore return void; the calling test
  // goes on after the failure.
  ASSERT_TRUE(sortie.starts_with("\n----------====test 0====---------\n"));
  int entetes = 0;
  std::size_t k = 0;
  for (int i = 0; i < 30; ++i) {
    const std::string e = Plateforme::formate("\n----------====test %d====---------\n", i);
    const std::size_t p = sortie.find(e, k);
    ASSERT_NE(p, std::string::npos) << "header " << i;
    // The next search starts past this header, so headers that are all present but out of order
    // fail too.
    k = p + e.size();
    ++entetes;
  }
  EXPECT_EQ(entetes, 30);
  // Searching from the end of the last header keeps the table apart from the runs before it; the +
  // 1 below drops the line feed that the pattern starts with.
  const std::size_t debut_table = sortie.find("\n 0 | ", k);
  ASSERT_NE(debut_table, std::string::npos);
  const auto l = lignes(sortie.substr(debut_table + 1));
  // 30 table lines, the mean and the closing text make 32; stopping here on another count protects
  // the accesses to l[30] and l[31].
  ASSERT_EQ(l.size(), 32u);
  for (int i = 0; i < 30; ++i)
    EXPECT_TRUE(l[i].starts_with(Plateforme::formate("%2d | ", i))) << l[i];
  EXPECT_TRUE(l[30].starts_with("Generation moy : ")) << l[30];
  EXPECT_TRUE(l[31].ends_with(" pgm trouves sur 30 essais")) << l[31];
  EXPECT_TRUE(sortie.ends_with(" essais"));
}

TEST_F(Executable, WithoutArgumentsRunsTheBatchOnTheLocalConfiguration) {
  const auto r = longemur({});
  EXPECT_EQ(r.statut, 0);
  EXPECT_EQ(r.erreur, "");
  verifie_lot(r.sortie);
}

TEST_F(Executable, WithoutSeedEveryExecutionDrawsAnew) {
  const auto a = longemur({});
  const auto b = longemur({});
  EXPECT_EQ(b.statut, 0);
  EXPECT_NE(a.sortie, b.sortie);
}

TEST_F(Executable, SameSeedGivesSameBytesAndOtherSeedsOtherRuns) {
  // 0x2a is 2 * 16 + 10 = 42, so the first two executions also show that both notations give the
  // same seed.
  const auto a = longemur({"--seed", "0x2a"});
  const auto b = longemur({"--seed", "42"});
  const auto c = longemur({"--seed", "43"});
  EXPECT_EQ(a.statut, 0);
  verifie_lot(a.sortie);
  EXPECT_EQ(a.sortie, b.sortie);
  EXPECT_NE(a.sortie, c.sortie);
  // Run k of the batch seeded with S is the run seeded with S + k: the second
  // run of --seed 42 is the first run of --seed 43.
  const auto section = [](const std::string& s, int i) {
    // Four dashes are enough, since find matches inside the ten of the real header.
    const std::string e = Plateforme::formate("----====test %d====---------\n", i);
    const std::size_t d = s.find(e) + e.size();
    // The text stops before the next header, so the differing run numbers stay out of the
    // comparison. For run 29 no header follows and the section would extend to the end, table
    // included; runs 1 and 0 both have a successor.
    return s.substr(d, s.find("\n----------====test", d) - d);
  };
  // Both sections come from seed 43: 42 + 1 on the left, 43 + 0 on the right.
  EXPECT_EQ(section(a.sortie, 1), section(c.sortie, 0));
}

TEST_F(Executable, OneRunOfTheDiagnosticToolMatchesTheReference) {
  const auto r = Soutien::lance(diag, {"test52", "--seed", "107"}, dir.chemin());
  EXPECT_EQ(r.statut, 0);
  EXPECT_EQ(r.sortie, Soutien::donnee("golden_test52_seed107.txt"));
  // A run that spends its budget ends as an uncaught error when called alone.
  const auto echec = Soutien::lance(diag, {"--seed=101", "test52"}, dir.chemin());
  EXPECT_EQ(echec.statut, 2);
  // What the run printed before failing must still reach standard output, apart from the error
  // line.
  EXPECT_EQ(echec.sortie, Soutien::donnee("golden_test52_seed101.txt"));
  EXPECT_EQ(echec.erreur, "Fatal error: exception Typage.AucunPgmTrouve\n");
}

TEST_F(Executable, ConfigOptionReadsTheNamedFile) {
  // The named file asks for negative budgets: every run returns 0 at once.
  std::string c = Soutien::donnee("run_vecteurs.configuration");
  // 22 is the length of "nb generations max: 15". If the reference file loses that text, find
  // gives npos and replace throws, so the test cannot pass on an unchanged budget.
  c.replace(c.find("nb generations max: 15"), 22, "nb generations max: -1");
  dir.ecrit("sous/autre", c);
  // The fixture's "configuration" is still present with its budget of 15, so ignoring --config
  // would show in the output.
  const auto r = longemur({"--config", "sous/autre", "--seed", "1"});
  EXPECT_EQ(r.statut, 0);
  std::string attendu;
  for (int i = 0; i < 30; ++i)
    attendu += Plateforme::formate("\n----------====test %d====---------\n", i);
  for (int i = 0; i < 30; ++i) attendu += Plateforme::formate("%2d |  0\n", i);
  // A table entry of 0 does not count as a program found: the total stays 0 and the mean over no
  // values prints as nan, yet the batch succeeds.
  EXPECT_EQ(r.sortie, attendu + "Generation moy : nan\n0 pgm trouves sur 30 essais");
}

TEST_F(Executable, BadConfigurationEndsAfterTheFirstHeaderWithStatusTwo) {
  dir.ecrit("configuration", "nb de pgms: 50\nnb d essais: 2\nnb d immortel: 5\n");
  const auto r = longemur({});
  EXPECT_EQ(r.statut, 2);
  // The header is there because the configuration is read only once run 0 has been announced.
  EXPECT_EQ(r.sortie, "\n----------====test 0====---------\n");
  EXPECT_TRUE(r.erreur.starts_with("Fatal error: exception ")) << r.erreur;
  EXPECT_NE(r.erreur.find("configuration"), std::string::npos) << r.erreur;
  EXPECT_TRUE(r.erreur.ends_with("\n"));
  EXPECT_EQ(lignes(r.erreur).size(), 1u) << r.erreur;
  const auto absent = longemur({"--config", "absent"});
  EXPECT_EQ(absent.statut, 2);
  EXPECT_NE(absent.erreur.find("absent"), std::string::npos) << absent.erreur;
}

TEST_F(Executable, BadOptionsAreRefusedWithAUsageLine) {
  // In turn: an unknown option, a missing value, a negative seed, 2^64 (one more than 64 unsigned
  // bits can hold) and a stray argument.
  for (const auto& a : std::vector<std::vector<std::string>>{
           {"--bad"}, {"--seed"}, {"--seed", "-1"}, {"--seed", "18446744073709551616"}, {"x"}}) {
    const auto r = longemur(a);
    EXPECT_EQ(r.statut, 2) << a.front();
    // No header either: options are checked before the batch starts.
    EXPECT_EQ(r.sortie, "");
    EXPECT_TRUE(r.erreur.ends_with(
        "usage: longemur [--seed S] [--config PATH] [--jobs N] [--set KEY=VALUE]... [--log FILE] "
        "[--output FILE] [--replace] [--max-steps N] [--resume LOG] [--[no-]progress] [--help]\n"))
        << r.erreur;
  }
  // Help that was asked for goes to standard output with status 0, unlike the same usage text
  // after an error.
  const auto aide = longemur({"--help"});
  EXPECT_EQ(aide.statut, 0);
  EXPECT_TRUE(aide.sortie.starts_with("usage: longemur")) << aide.sortie;
  EXPECT_EQ(aide.erreur, "");
}

TEST_F(Executable, DiagnosticToolRefusesUnknownNamesListingTheKnownOnes) {
  // An unknown name, no name and two names: exactly one known name is accepted.
  for (const auto& a : std::vector<std::vector<std::string>>{{"test9"}, {}, {"test1", "test2"}}) {
    const auto r = Soutien::lance(diag, a, dir.chemin());
    EXPECT_EQ(r.statut, 2);
    EXPECT_EQ(r.sortie, "");
    EXPECT_NE(r.erreur.find("usage: longemur-diag NAME"), std::string::npos) << r.erreur;
    EXPECT_NE(r.erreur.find("test1 test2 test3 test4 test5 test6 test7 test8 test10 test50 test51 "
                            "test52 test53"),
              std::string::npos)
        << r.erreur;
  }
}

TEST_F(Executable, DiagnosticToolRunsTheBatchesWithTheSameOptions) {
  const auto d = Soutien::lance(diag, {"test53", "--seed", "9"}, dir.chemin());
  const auto l = longemur({"--seed", "9"});
  EXPECT_EQ(d.statut, 0);
  // test53 must print byte for byte what the main program prints for the same seed.
  EXPECT_EQ(d.sortie, l.sortie);
  const auto t51 = Soutien::lance(diag, {"test51", "--seed", "9"}, dir.chemin());
  EXPECT_EQ(t51.statut, 0);
  // Unlike the main batch, test51 prints no empty line before its first header.
  EXPECT_TRUE(t51.sortie.starts_with("----------====test 0====---------\n"));
  EXPECT_TRUE(t51.sortie.ends_with(" pgm trouves sur 30 essais"));
  // test4 ends on its lookup of 1000, as an uncaught error.
  const auto t4 = Soutien::lance(diag, {"test4"}, dir.chemin());
  EXPECT_EQ(t4.statut, 2);
  // The expected value is recomputed here from the same table, while test4 ran without a seed: the
  // table has to come out equal in both processes. The line for 900 must be the last one printed
  // before the failure.
  const Genetique::Tables t = Genetique::make_proba_2(5);
  EXPECT_TRUE(
      t4.sortie.ends_with(Plateforme::formate("val=900 -> %d\n", Util::quick_find(900, t[1]))))
      << t4.sortie;
  EXPECT_EQ(t4.erreur, "Fatal error: exception Typage.ValeurHorsTab(1000, 1000)\n");
}

}  // namespace
