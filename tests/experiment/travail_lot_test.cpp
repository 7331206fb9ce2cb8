// The work a batch states (runs x programs x walks x cells x generations) is
// bounded before the batch starts: past the bound, status 2, the product named
// and nothing written; --max-steps raises the bound, --set runs counts.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "commun/options.hpp"
#include "experiment/options.hpp"
#include "tests/support/fichiers.hpp"
#include "tests/support/processus.hpp"

namespace {

// Runs the built executables as child processes in a temporary directory and checks status,
// streams and leftover files when the stated work passes the step bound. The fixture supplies the
// configuration and common arguments, and each case adds its own bound. A last test calls the
// option parser directly, without a process, to pin which spellings of the bound are accepted.
const std::string longemur = LONGEMUR_EXE;
const std::string diag = std::string(LONGEMUR_BIN_DIR) + "/longemur-diag";

class TravailLot : public testing::Test {
 protected:
  TravailLot() { dir.ecrit("c", Soutien::donnee("run_vecteurs.configuration")); }
  Soutien::Issue lance(const std::string& exe, std::vector<std::string> a) {
    // Appended after the caller's arguments, so a longemur-diag test name such as test51 stays
    // first on the command line.
    a.insert(a.end(), {"--config", "c", "--seed", "1", "--no-progress"});
    return Soutien::lance(exe, a, dir.chemin());
  }
  Soutien::RepertoireTemporaire dir;
};

// 30 x 50 x 2 x 4 x 3 x 15 = 540000 steps stated.
TEST_F(TravailLot, PastTheBoundTheBatchIsRefusedBeforeItWritesAnything) {
  // The run count is left out because --set runs=31 changes it; each expectation puts 30 or 31 in
  // front.
  const std::string produit = " x 50 x 2 x 4 x 3 x 15 = ";
  struct Cas {
    std::vector<std::string> arguments;
    std::string refus;  // empty: the batch runs
  };
  // The cases sit on both sides of the limit: 540000 passes a bound of 540000, so the bound is
  // inclusive, while 31 runs give 558000 and are refused. The bound 539999 is printed rounded, as
  // 5.4e+05, just like the product.
  const Cas cas[] = {
      {{"--max-steps", "539999"},
       "at most 5.4e+05 walk steps for the batch (--max-steps N raises "
       "the bound), found 30" +
           produit + "5.4e+05"},
      {{"--max-steps", "540000"}, ""},
      {{"--max-steps", "540000", "--set", "runs=31"}, "found 31" + produit + "5.58e+05"},
  };
  for (const Cas& c : cas) {
    // Reads two elements, so every case needs at least two arguments.
    SCOPED_TRACE(c.arguments.front() + " " + c.arguments[1]);
    // The directory is shared by all cases: files left by the accepted run would make the absence
    // checks of the next refused case fail.
    std::filesystem::remove(dir.chemin() / "l.jsonl");
    std::filesystem::remove(dir.chemin() / "b.out");
    std::vector<std::string> a = c.arguments;
    a.insert(a.end(), {"--log", "l.jsonl", "--output", "b.out"});
    const Soutien::Issue r = lance(longemur, a);
    if (c.refus.empty()) {
      EXPECT_EQ(r.statut, 0) << r.erreur;
      continue;
    }
    EXPECT_EQ(r.statut, 2);
    EXPECT_EQ(r.sortie, "");
    EXPECT_TRUE(
        r.erreur.starts_with("Fatal error: exception c: expected runs x nb de pgms x nb "
                             "d essais x largeur(x) x hauteur(y) x nb generations max"))
        << r.erreur;
    EXPECT_NE(r.erreur.find(c.refus), std::string::npos) << r.erreur;
    EXPECT_FALSE(std::filesystem::exists(dir.chemin() / "l.jsonl"));
    EXPECT_FALSE(std::filesystem::exists(dir.chemin() / "b.out"));
  }
  // The default bound: 1e12 steps, which salle10 passes with 100000 programs
  // over 1000 generations (1.5e12).
  const Soutien::Issue grand = Soutien::lance(
      longemur,
      {"--config", std::string(LONGEMUR_EXAMPLES) + "/salle10/configuration", "--set",
       "pgms=100000", "--set", "immortels=10", "--set", "generations=1000", "--log", "l.jsonl"},
      dir.chemin());
  EXPECT_EQ(grand.statut, 2);
  EXPECT_NE(grand.erreur.find("at most 1e+12 walk steps for the batch (--max-steps N raises the "
                              "bound), found 30 x 100000 x 5 x 10 x 10 x 1000 = 1.5e+12"),
            std::string::npos)
      << grand.erreur;
  // The last case of the loop removed this log and was refused, so a file here could only come
  // from this run.
  EXPECT_FALSE(std::filesystem::exists(dir.chemin() / "l.jsonl"));
  // longemur-diag's batches are bounded alike; its single runs take no --max-steps.
  const Soutien::Issue d = lance(diag, {"test51", "--max-steps", "1000"});
  EXPECT_EQ(d.statut, 2);
  EXPECT_NE(d.erreur.find("found 30" + produit), std::string::npos) << d.erreur;
  const Soutien::Issue seule = lance(diag, {"test52", "--max-steps", "1000"});
  EXPECT_EQ(seule.statut, 2);
  EXPECT_NE(seule.erreur.find("--max-steps applies to the batches test53 and test51 only"),
            std::string::npos)
      << seule.erreur;
}

TEST(OptionMaxSteps, ReadsACountOfStepsFrom1To1e18) {
  const auto lit = [](const char* v) {
    return Experience::lire_options(std::vector<std::string>{"--max-steps", v}).max_pas;
  };
  EXPECT_EQ(lit("5000"), 5000.0);
  EXPECT_EQ(lit("1e13"), 1e13);
  // The digits before the exponent may be several: 25 x 10^2 = 2500.
  EXPECT_EQ(lit("25e2"), 2500.0);
  EXPECT_EQ(lit("1e18"), 1e18);
  // Values outside the range fail, and so do spellings other than digits with an optional unsigned
  // exponent: 1.5e3 and 1e+3 are refused although both are whole numbers within range.
  for (const char* v : {"0", "1e19", "-5", "1.5e3", "x", "", "1e", "e5", "1e+3"}) {
    SCOPED_TRACE(v);
    EXPECT_THROW(lit(v), Commun::ErreurOptions);
  }
}

}  // namespace
