// Every command-line option of every executable, refused or accepted, through
// the real executables: the exit status, and the gist of what each stream says.
// A refusal names the executable and the fault and writes nothing to standard
// output; an accepted option does its work.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/fichiers.hpp"
#include "tests/support/processus.hpp"
#include "tests/support/programmes.hpp"

namespace {

// The macro must expand to a string literal naming the directory of the built executables. Each
// test adds "/" and an executable's name to it.
const std::string bin = LONGEMUR_BIN_DIR;

// One command line and what it must give. The two text fields are fragments looked for anywhere in
// a stream, so a row pins only the words that matter to it. They treat an empty string
// differently: an empty `erreur` demands a silent standard error, while an empty `sortie` asks
// nothing by itself. A refusal row gets its check for an empty standard output only when its
// `erreur` starts with the executable's name and a colon; a fragment taken from the middle of the
// message leaves that check out.
struct Cas {
  std::string exe;
  std::vector<std::string> arguments;
  int statut;
  std::string erreur;  // what standard error holds ("" : nothing at all)
  std::string sortie;  // what standard output holds; refusals (status 2 with a
                       // "exe:" message) must leave it empty
};

// Rebuilds the command line for failure messages, with quotes around each argument so that an
// empty one or one holding spaces stays visible: {"longemur", {"--seed", "abc"}} gives longemur
// '--seed' 'abc'. Quotes inside an argument are not escaped, so the text is for reading only.
std::string ligne(const Cas& c) {
  std::string s = c.exe;
  for (const std::string& a : c.arguments) s += " '" + a + "'";
  return s;
}

// These fragments must stay above `cas`: objects of one source file are initialised in the order
// of their definitions, and the table copies these strings while it is being built. This one is
// the end of a batch's summary, so finding it shows that the batch ran through all its 30 runs.
const std::string lot30 = "pgm trouves sur 30 essais";
// Rows that also want the refused value quoted back add it themselves, as in seed_nombre + ", got
// 'abc'".
const std::string seed_nombre = "--seed expects an unsigned 64-bit integer (decimal or 0x-hex)";
// Stops just before the upper bound, so that a row can either ignore the bound or pin it by adding
// " 1024, got '1025'".
const std::string jobs_hors = "--jobs expects a number of runs at a time from 0 (one per core) to";
// The fixture creates no file named absent, and the rows rely on that. The end of the text is the
// system's own wording for a missing file.
const std::string absent = "absent: cannot open the file: No such file or directory";
// Here dossier is the directory the fixture makes by writing a file inside it; opening it must be
// refused with a message of its own, distinct from that of a missing file.
const std::string dossier = "dossier: cannot open the file: it is a directory";
// Starts the message when a batch fails on its configuration after it has begun. Such rows exit
// with status 2 but also expect the header of test 0 on standard output, so their fragment must
// not start with the executable's name.
const std::string fatal = "Fatal error: exception ";

// Rows are grouped by executable and run independently, so their order carries no meaning. Numeric
// options are tried on both sides of their limits: 18446744073709551615 is 2^64 - 1 and accepted,
// while 18446744073709551616 and 0x10000000000000000 are both 2^64 and refused; 1025 is the first
// value past the 1024 allowed for --jobs; --walk 4,1 is just outside a grid of width 4, whose
// columns run from 0 to 3. Options with a value appear both as two arguments and joined by an
// equals sign. File names are relative to the fixture's directory, so a new name needs a file
// there.
const std::vector<Cas> cas = {
    // longemur
    {"longemur", {}, 0, "", lot30},
    {"longemur", {"--help"}, 0, "", "usage: longemur [--seed S] [--config PATH]"},
    {"longemur", {"--bogus"}, 2, "longemur: unknown option '--bogus'\nusage: longemur", ""},
    {"longemur", {"-s"}, 2, "longemur: unknown option '-s'", ""},
    {"longemur", {"batch"}, 2, "longemur: unexpected argument 'batch'", ""},
    {"longemur", {"--seed"}, 2, "longemur: option --seed needs a value", ""},
    {"longemur", {"--config"}, 2, "longemur: option --config needs a value", ""},
    {"longemur", {"--jobs"}, 2, "longemur: option --jobs needs a value", ""},
    {"longemur", {"--seed", "abc"}, 2, seed_nombre + ", got 'abc'", ""},
    {"longemur", {"--seed", "-1"}, 2, seed_nombre + ", got '-1'", ""},
    {"longemur", {"--seed", "1.5"}, 2, seed_nombre, ""},
    {"longemur", {"--seed", "0x"}, 2, seed_nombre, ""},
    {"longemur", {"--seed=18446744073709551616"}, 2, seed_nombre, ""},
    {"longemur", {"--seed", "0x10000000000000000"}, 2, seed_nombre, ""},
    {"longemur", {"--seed", "18446744073709551615"}, 0, "", lot30},
    {"longemur", {"--seed=0xFFFFFFFFFFFFFFFF"}, 0, "", lot30},
    {"longemur", {"--seed", "7"}, 0, "", lot30},
    {"longemur", {"--config="}, 2, "--config expects a file path, got an empty one", ""},
    {"longemur", {"--config", "absent"}, 2, fatal + absent, "----------====test 0====---------"},
    {"longemur", {"--config", "dossier"}, 2, fatal + dossier, "----------====test 0====---------"},
    {"longemur", {"--config", "configuration", "--seed", "1"}, 0, "", lot30},
    {"longemur", {"--config=configuration"}, 0, "", lot30},
    {"longemur", {"--jobs", "1025"}, 2, jobs_hors + " 1024, got '1025'", ""},
    {"longemur", {"--jobs", "-1"}, 2, jobs_hors, ""},
    {"longemur", {"--jobs", "x"}, 2, jobs_hors, ""},
    {"longemur", {"--jobs="}, 2, jobs_hors, ""},
    {"longemur", {"--jobs", "0", "--seed", "1"}, 0, "", lot30},
    {"longemur", {"--jobs=3", "--seed", "1"}, 0, "", lot30},
    // longemur-diag
    {"longemur-diag", {}, 2, "longemur-diag: a routine name is needed (one of: test1 ", ""},
    {"longemur-diag", {"--help"}, 0, "", "usage: longemur-diag"},
    {"longemur-diag", {"nope"}, 2, "longemur-diag: unknown routine 'nope'", ""},
    {"longemur-diag", {"test1", "test5"}, 2, "longemur-diag: one routine name expected, got 2", ""},
    {"longemur-diag", {"test52", "--bogus"}, 2, "longemur-diag: unknown option '--bogus'", ""},
    {"longemur-diag", {"test53", "--seed"}, 2, "longemur-diag: option --seed needs a value", ""},
    {"longemur-diag",
     {"test53", "--config"},
     2,
     "longemur-diag: option --config needs a value",
     ""},
    {"longemur-diag", {"test53", "--jobs"}, 2, "longemur-diag: option --jobs needs a value", ""},
    {"longemur-diag", {"test53", "--seed", "x"}, 2, seed_nombre + ", got 'x'", ""},
    {"longemur-diag", {"test53", "--seed", "99999999999999999999"}, 2, seed_nombre, ""},
    {"longemur-diag", {"test53", "--jobs", "100000"}, 2, jobs_hors, ""},
    {"longemur-diag",
     {"test52", "--jobs", "2"},
     2,
     "--jobs applies to the batches test53 and test51 only",
     ""},
    {"longemur-diag", {"test53", "--config", "absent"}, 2, fatal + absent, "test 0"},
    {"longemur-diag", {"test53", "--config", "dossier"}, 2, fatal + dossier, "test 0"},
    {"longemur-diag", {"test53", "--seed", "1", "--config", "configuration"}, 0, "", lot30},
    {"longemur-diag", {"test51", "--seed=1", "--jobs=2"}, 0, "", lot30},
    {"longemur-diag", {"test53", "--jobs", "0"}, 0, "", lot30},
    // A routine that reads no configuration takes neither --config nor --set.
    {"longemur-diag",
     {"test1", "--config", "configuration"},
     2,
     "longemur-diag: --config applies to the routines that read the configuration only (test1 "
     "reads none)\nusage: longemur-diag",
     ""},
    {"longemur-diag", {"test4", "--config=absent"}, 2, "(test4 reads none)", ""},
    {"longemur-diag",
     {"test10", "--set", "pgms=3"},
     2,
     "--set applies to the routines that read",
     ""},
    {"longemur-diag", {"test2", "--config", "configuration"}, 2, "configuration:5: expected", ""},
    // longemur-check
    {"longemur-check", {"--help"}, 0, "", "usage: longemur-check"},
    {"longemur-check",
     {"--bogus"},
     2,
     "longemur-check: unknown option '--bogus'\nusage: longemur-check",
     ""},
    {"longemur-check", {"--config"}, 2, "longemur-check: option --config needs a value", ""},
    {"longemur-check", {"--walk"}, 2, "longemur-check: option --walk needs a value", ""},
    {"longemur-check",
     {"--config=", "p.txt"},
     2,
     "--config expects a file path, got an empty one",
     ""},
    {"longemur-check",
     {"--walk", "1", "p.txt"},
     2,
     "--walk expects a cell X,Y (two integers from 0), got '1'",
     ""},
    {"longemur-check", {"--walk", "-1,1", "p.txt"}, 2, "--walk expects a cell X,Y", ""},
    {"longemur-check", {"--walk=a,b", "p.txt"}, 2, "--walk expects a cell X,Y", ""},
    {"longemur-check", {"--walk", "9999999999,1", "p.txt"}, 2, "--walk expects a cell X,Y", ""},
    {"longemur-check",
     {"--walk", "4,1", "p.txt"},
     2,
     "--walk 4,1: outside the 4 x 3 grid of configuration",
     ""},
    {"longemur-check",
     {"p.txt", "q.txt"},
     2,
     "longemur-check: more than one FILE: 'p.txt' and 'q.txt'",
     ""},
    {"longemur-check", {"--config", "absent", "p.txt"}, 2, "longemur-check: " + absent, ""},
    {"longemur-check", {"--config", "dossier", "p.txt"}, 2, "longemur-check: " + dossier, ""},
    {"longemur-check", {"absent.txt"}, 2, "longemur-check: absent.txt: cannot open the file", ""},
    {"longemur-check",
     {"dossier"},
     2,
     "longemur-check: dossier: cannot read the file: it is a directory",
     ""},
    {"longemur-check", {"p.txt"}, 0, "", "summary: 1 program, 1 optimal, 0 not optimal"},
    {"longemur-check",
     {"--config=configuration", "--walk", "1,1", "--walk=2,1", "p.txt"},
     0,
     "",
     "verdict: optimal"},
    {"longemur-check", {"--from-batch", "lot.txt"}, 0, "", " optimal, 0 not optimal"},
    {"longemur-check", {"--from-batch", "p.txt"}, 2, "longemur-check: ", ""},
    // longemur-report
    {"longemur-report", {"--help"}, 0, "", "usage: longemur-report"},
    {"longemur-report", {"-h"}, 0, "", "usage: longemur-report"},
    {"longemur-report",
     {"--bogus"},
     2,
     "longemur-report: unknown option '--bogus'\nusage: longemur-report",
     ""},
    {"longemur-report", {"lot.txt", "--z"}, 2, "longemur-report: option --z needs a value", ""},
    {"longemur-report",
     {"lot.txt", "--config"},
     2,
     "longemur-report: option --config needs a value",
     ""},
    {"longemur-report",
     {"lot.txt", "--plot"},
     2,
     "longemur-report: option --plot needs a value",
     ""},
    {"longemur-report",
     {"lot.txt", "--z", "1.5"},
     2,
     "--z expects a probability strictly between 0 and 1, found \"1.5\"",
     ""},
    {"longemur-report",
     {"lot.txt", "--z=0"},
     2,
     "--z expects a probability strictly between 0 and 1",
     ""},
    {"longemur-report",
     {"lot.txt", "--z", "1"},
     2,
     "--z expects a probability strictly between 0 and 1",
     ""},
    {"longemur-report",
     {"lot.txt", "--z", "nan"},
     2,
     "--z expects a probability strictly between 0 and 1",
     ""},
    {"longemur-report",
     {"lot.txt", "--z", "0.5x"},
     2,
     "--z expects a probability strictly between 0 and 1",
     ""},
    {"longemur-report",
     {"lot.txt", "--plot", "f.txt"},
     2,
     "--plot expects a file name ending in .svg or .png",
     ""},
    {"longemur-report", {"-", "-"}, 2, "standard input (\"-\") given twice", ""},
    {"longemur-report",
     {"lot.txt", "lot.txt"},
     0,
     "longemur-report: warning: lot.txt and lot.txt hold the same 30 runs",
     "lot.txt + lot.txt: 60 runs"},
    {"longemur-report", {"lot.txt", "--csv"}, 2, "longemur-report: option --csv needs a value", ""},
    {"longemur-report",
     {"lot.txt", "--config", "absent"},
     2,
     "longemur-report: cannot read the configuration of the batch: " + absent,
     ""},
    {"longemur-report",
     {"lot.txt", "--config", "dossier"},
     2,
     "longemur-report: cannot read the configuration of the batch: " + dossier,
     ""},
    {"longemur-report",
     {"absent.txt"},
     2,
     "longemur-report: cannot open absent.txt: No such file or directory",
     ""},
    {"longemur-report",
     {"dossier"},
     2,
     "longemur-report: the folder dossier holds no log (*.jsonl)",
     ""},
    {"longemur-report", {"p.txt"}, 2, "longemur-report: p.txt:1: not the output of a batch", ""},
    {"longemur-report", {"lot.txt"}, 0, "", "# longemur-report: lot.txt: 30 runs"},
    {"longemur-report", {"--z=0.5", "--config=configuration", "lot.txt"}, 0, "", "z = 0.5"},
};

// Builds the directory that the command lines refer to. GoogleTest constructs a new fixture for
// each test, so every test here gets fresh files and pays for one whole batch before its body
// starts.
class TableOptions : public testing::Test {
 protected:
  // The order matters: the batch launched below is given no --config and reads the file named
  // configuration, which must therefore exist first, and lot.txt can only be written once that
  // batch has ended.
  TableOptions() {
    dir.ecrit("configuration", Soutien::donnee("run_vecteurs.configuration"));
    // The file serves only to make dossier a directory. Its name must not end in .jsonl, because
    // one row expects longemur-report to find no log in that folder.
    dir.ecrit("dossier/f", "");
    // Plays two parts: a valid program that longemur-check finds optimal, and a file that
    // longemur-report and --from-batch must refuse because it is not the output of a batch.
    dir.ecrit("p.txt", "Si(E, Ouest, Est)\n");
    // A fixed seed keeps lot.txt the same from one test to the next, so the rows that read it do
    // not depend on chance.
    const Soutien::Issue lot = Soutien::lance(bin + "/longemur", {"--seed", "1"}, dir.chemin());
    // A constructor cannot use the ASSERT macros, since they return from the function they stand
    // in. A failed batch is therefore recorded and the test goes on, so look at this failure first
    // when rows using lot.txt fail with it.
    EXPECT_EQ(lot.statut, 0) << lot.erreur;
    dir.ecrit("lot.txt", lot.sortie);
  }
  // Although declared after the constructor, the directory already exists when the constructor's
  // body runs, as members are initialised before it.
  Soutien::RepertoireTemporaire dir;
};

// Launches one process per row and uses only EXPECT checks, so a wrong row does not hide the
// results of those after it.
TEST_F(TableOptions, EveryOptionOfEveryExecutable) {
  for (const Cas& c : cas) {
    SCOPED_TRACE(ligne(c));
    const Soutien::Issue r = Soutien::lance(bin + "/" + c.exe, c.arguments, dir.chemin());
    EXPECT_EQ(r.statut, c.statut) << ligne(c) << "\n" << r.erreur;
    // An empty expectation is compared exactly: a stray warning on a successful command makes its
    // row fail.
    if (c.erreur.empty()) {
      EXPECT_EQ(r.erreur, "") << ligne(c);
    } else {
      EXPECT_NE(r.erreur.find(c.erreur), std::string::npos) << ligne(c) << "\n" << r.erreur;
    }
    // The colon belongs to the test. For {"longemur", {"--bogus"}} the expected text starts with
    // "longemur:" and standard output must be empty; for --config absent it starts with "Fatal
    // error", and the header already printed is allowed.
    if (c.statut == 2 && c.erreur.starts_with(c.exe + ":")) {
      EXPECT_EQ(r.sortie, "") << ligne(c);
    }
    if (!c.sortie.empty()) {
      EXPECT_NE(r.sortie.find(c.sortie), std::string::npos) << ligne(c) << "\n" << r.sortie;
    }
  }
}

// Every routine name is taken (what a routine then does is its own matter):
// nothing is said about the command line.
TEST_F(TableOptions, EveryRoutineNameIsAccepted) {
  // The same names are listed again in the test of the help below; a routine added or removed must
  // be changed in both places.
  for (const char* nom : {"test1", "test2", "test3", "test4", "test5", "test6", "test7", "test8",
                          "test10", "test50", "test51", "test52", "test53"}) {
    const Soutien::Issue r =
        Soutien::lance(bin + "/longemur-diag", {nom, "--seed", "1"}, dir.chemin());
    // Status 2 is allowed because a routine may fail on its own input after its name was accepted:
    // the table above expects test2 to stop with "configuration:5: expected" on this very
    // configuration.
    EXPECT_TRUE(r.statut == 0 || r.statut == 2) << nom;
    // A refusal of the command line starts with the executable's name, and a routine's own failure
    // does not, so this search tells apart the two meanings of status 2.
    EXPECT_EQ(r.erreur.find("longemur-diag:"), std::string::npos) << nom << "\n" << r.erreur;
    EXPECT_EQ(r.erreur.find("usage:"), std::string::npos) << nom;
  }
}

// What every executable's command line knows alike: -h as --help, the help
// ending with the exit statuses, --version, and a refusal in exactly two
// lines on standard error (what is wrong, then the usage line), status 2.
TEST_F(TableOptions, SameConventionsInEveryExecutable) {
  // The arguments in `avant` make the command line complete, so that a refusal can only come from
  // the option under test. Without test1, for instance, longemur-diag would complain of the
  // missing routine name.
  const struct {
    std::string exe;
    std::vector<std::string> avant;  // what the executable needs before an option
    std::string version;
  } executables[] = {
      {"longemur", {}, "longemur 0.1.0\n"},
      {"longemur-diag", {"test1"}, "longemur-diag (longemur) 0.1.0\n"},
      {"longemur-check", {"p.txt"}, "longemur-check (longemur) 0.1.0\n"},
      {"longemur-report", {"lot.txt"}, "longemur-report (longemur) 0.1.0\n"},
  };
  for (const auto& e : executables) {
    SCOPED_TRACE(e.exe);
    // Takes the arguments by value because it puts those of `avant` in front of them: {"-h"} for
    // longemur-diag is launched as test1 -h, which also shows that help is given after an ordinary
    // argument.
    const auto lance = [&](std::vector<std::string> arguments) {
      arguments.insert(arguments.begin(), e.avant.begin(), e.avant.end());
      return Soutien::lance(bin + "/" + e.exe, arguments, dir.chemin());
    };
    const Soutien::Issue h = lance({"-h"});
    const Soutien::Issue aide = lance({"--help"});
    EXPECT_EQ(h.statut, 0);
    EXPECT_EQ(h.erreur, "");
    EXPECT_EQ(h.sortie, aide.sortie);
    // The space after the name matters: without it, "usage: longemur" would also match the help of
    // longemur-diag.
    EXPECT_TRUE(h.sortie.starts_with("usage: " + e.exe + " ")) << h.sortie;
    EXPECT_NE(h.sortie.find("\nExit status: 0 "), std::string::npos) << h.sortie;
    EXPECT_NE(h.sortie.find("  -h, --help "), std::string::npos) << h.sortie;
    EXPECT_NE(h.sortie.find("  --version "), std::string::npos) << h.sortie;

    const Soutien::Issue v = lance({"--version"});
    EXPECT_EQ(v.statut, 0);
    EXPECT_EQ(v.erreur, "");
    // Compared whole, line feed included, so a change of version number must be carried into the
    // table above.
    EXPECT_EQ(v.sortie, e.version);

    // Four kinds of mistake: an unknown option, a missing value, an unknown option followed by
    // --help, which must not turn the refusal into a help page, and a value given to a flag. The
    // first element spells out its type so that the compiler can deduce the type of the list.
    for (const std::vector<std::string>& mauvais :
         {std::vector<std::string>{"--bogus"}, {"--config"}, {"-x", "--help"}, {"--version=2"}}) {
      SCOPED_TRACE(mauvais.front());
      const Soutien::Issue r = lance(mauvais);
      EXPECT_EQ(r.statut, 2);
      EXPECT_EQ(r.sortie, "");
      const auto l = SoutienProgrammes::lignes(r.erreur);
      // Must be an ASSERT, because the next lines index both elements. It ends the whole test, so
      // the executables after this one are then not tried.
      ASSERT_EQ(l.size(), 2u) << r.erreur;
      EXPECT_TRUE(l[0].starts_with(e.exe + ": ")) << l[0];
      EXPECT_TRUE(l[1].starts_with("usage: " + e.exe + " ")) << l[1];
      // Ties the refusal to the help: its usage line must be the first line of --help, character
      // for character.
      EXPECT_EQ(l[1], SoutienProgrammes::lignes(h.sortie).front());
    }
  }
}

// A flag takes no value, in every executable that has one.
TEST_F(TableOptions, AFlagGivenAValueIsRefused) {
  const Soutien::Issue r =
      Soutien::lance(bin + "/longemur-check", {"--from-batch=yes", "lot.txt"}, dir.chemin());
  EXPECT_EQ(r.statut, 2);
  // The line feed at the end of the expected text pins the whole first line, so nothing may follow
  // the quoted argument.
  EXPECT_TRUE(r.erreur.starts_with(
      "longemur-check: option --from-batch takes no value, got '--from-batch=yes'\n"))
      << r.erreur;
}

// longemur-diag --help gives one line to each routine, starting with its name.
TEST_F(TableOptions, DiagnosticHelpSaysWhatEachRoutineDoes) {
  const Soutien::Issue r = Soutien::lance(bin + "/longemur-diag", {"--help"}, dir.chemin());
  const auto l = SoutienProgrammes::lignes(r.sortie);
  for (const char* nom : {"test1", "test2", "test3", "test4", "test5", "test6", "test7", "test8",
                          "test10", "test50", "test51", "test52", "test53"}) {
    // Counts matching lines instead of stopping at the first, so that a routine described twice
    // fails as well as one left out. The space after the name keeps test1 from matching test10,
    // and since "  test1 " takes 8 characters, the length above 20 demands some description after
    // it.
    int vues = 0;
    for (const std::string& x : l)
      if (x.starts_with(std::string("  ") + nom + " ") && x.size() > 20) ++vues;
    EXPECT_EQ(vues, 1) << nom;
  }
}

}  // namespace
