// The bash completion the build generates, driven in bash as bash-completion
// runs it: for every executable, routine of longemur-diag and subcommand of
// longemur-sweep, every option it offers is one that program accepts there;
// nothing after "--set KEY="; the sweep's settings after --baseline.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/processus.hpp"

namespace {

namespace fs = std::filesystem;

const std::string bin = LONGEMUR_BIN_DIR;
const fs::path fichier = fs::path(LONGEMUR_BUILD_DIR) / "completion/longemur";

std::vector<std::string> lignes(const std::string& texte) {
  std::vector<std::string> r;
  std::istringstream in(texte);
  for (std::string l; std::getline(in, l);)
    if (!l.empty()) r.push_back(l);
  return r;
}

// What the completion function offers for mots, the last one being completed.
std::vector<std::string> complete(const std::string& fonction, const std::vector<std::string>& mots,
                                  const fs::path& ici) {
  std::vector<std::string> a = {"--norc",
                                "--noprofile",
                                "-c",
                                "source \"$1\" || exit 9; shift; fonction=$1; shift; "
                                "COMP_WORDS=(\"$@\"); COMP_CWORD=$(($# - 1)); \"$fonction\"; "
                                "printf '%s\\n' \"${COMPREPLY[@]}\"",
                                "bash",
                                fichier.string(),
                                fonction};
  a.insert(a.end(), mots.begin(), mots.end());
  const Soutien::Issue r = Soutien::lance("/bin/bash", a, ici);
  EXPECT_EQ(r.statut, 0) << r.erreur;
  EXPECT_EQ(r.erreur, "");
  return lignes(r.sortie);
}

// A value each option that takes one accepts; the flags take none.
const std::map<std::string, std::string> valeurs = {
    {"--seed", "1"},
    {"--config", "/nonexistent/configuration"},
    {"--jobs", "1"},
    {"--set", "pgms=10"},
    {"--log", "x.jsonl"},
    {"--output", "x.out"},
    {"--max-steps", "1e13"},
    {"--resume", "/nonexistent/r.jsonl"},
    {"--walk", "1,1"},
    {"--svg", "x.svg"},
    {"--z", "0.5"},
    {"--csv", "x.csv"},
    {"--curves", "k.csv"},
    {"--plot", "x.svg"},
    {"--html", "x.html"},
    {"--dir", "d"},
    {"--slots", "1"},
    {"--sshlogin", ":"},
    {"--tasks", "1"},
    {"--throttle", "1"},
    {"--sbatch", "--partition=x"},
    {"--baseline", "pgms=1"},
    {"--record", "0123456789abcdef"},
    {"--jsonl", "x.jsonl"},
    {"--count-adj", "/nonexistent/configuration"},
    {"--runs", "all"},
    {"--grids", "/nonexistent/configuration"},
    {"--analysis", "/nonexistent/a.jsonl"},
};
const std::vector<std::string> drapeaux = {"-h",         "--help",        "--version",
                                           "--progress", "--no-progress", "--from-batch",
                                           "--compare",  "--lineage",     "--replace"};

// A program, a routine or subcommand (empty for none), the function that
// completes it and what the command line needs besides the option tried so
// that the program stops at once after reading its options.
struct Cible {
  std::string executable, sous, fonction;
  std::vector<std::string> fin;
};

std::vector<Cible> cibles() {
  std::vector<Cible> v = {
      {"longemur", "", "_longemur", {"--config", "/nonexistent/configuration"}},
      {"longemur-check", "", "_longemur_check", {"/nonexistent/p.txt"}},
      {"longemur-report", "", "_longemur_report", {"/nonexistent/a.jsonl", "/nonexistent/b.jsonl"}},
      {"longemur-analyse", "", "_longemur_analyse", {"/nonexistent/a.jsonl"}},
  };
  // The routines as longemur-diag --help lists them.
  const Soutien::Issue aide = Soutien::lance(bin + "/longemur-diag", {"--help"}, ".");
  for (const std::string& l : lignes(aide.sortie))
    if (l.starts_with("  test"))
      v.push_back({"longemur-diag", l.substr(2, l.find(' ', 2) - 2), "_longemur_diag", {}});
  for (const char* s : {"jobs", "run", "slurm", "status", "table", "compare"})
    v.push_back({"longemur-sweep", s, "_longemur_sweep", {"/nonexistent/s.sweep"}});
  v.push_back({"longemur-sweep", "job", "_longemur_sweep", {"/nonexistent", "0"}});
  return v;
}

// What a program says when it refuses an option where it was given.
bool refuse_l_option(const std::string& erreur) {
  for (const char* motif : {"unknown option", "applies to", "takes no option", "takes no value",
                            "needs a value", "longemur's own", "usage:"})
    if (erreur.find(motif) != std::string::npos) return true;
  return false;
}

TEST(Completion, EveryOptionOfferedIsAcceptedByItsProgramAndSubcommand) {
  Soutien::RepertoireTemporaire dir;
  std::map<std::string, std::vector<std::string>> offertes_sweep;
  for (const Cible& c : cibles()) {
    std::vector<std::string> mots = {c.executable};
    if (!c.sous.empty()) mots.push_back(c.sous);
    mots.push_back("-");
    const std::vector<std::string> offertes = complete(c.fonction, mots, dir.chemin());
    SCOPED_TRACE(c.executable + " " + c.sous);
    ASSERT_GE(offertes.size(), 3u);
    if (c.executable == "longemur-sweep") offertes_sweep[c.sous] = offertes;
    for (const std::string& o : offertes) {
      SCOPED_TRACE(o);
      std::vector<std::string> arguments;
      if (!c.sous.empty()) arguments.push_back(c.sous);
      // An option of a usage line of its own is given alone.
      if (o != "--count-adj") arguments.insert(arguments.end(), c.fin.begin(), c.fin.end());
      arguments.push_back(o);
      if (const auto v = valeurs.find(o); v != valeurs.end()) {
        arguments.push_back(v->second);
      } else {
        ASSERT_NE(std::find(drapeaux.begin(), drapeaux.end(), o), drapeaux.end())
            << "no value known for " << o << ": add one to the table";
      }
      // A routine that reads the configuration stops on one that is absent.
      if (c.executable == "longemur-diag" && o != "--config" &&
          std::find(offertes.begin(), offertes.end(), "--config") != offertes.end())
        arguments.insert(arguments.end(), {"--config", "/nonexistent/configuration"});
      const Soutien::Issue r = Soutien::lance(bin + "/" + c.executable, arguments, dir.chemin());
      EXPECT_FALSE(refuse_l_option(r.erreur)) << r.erreur;
    }
  }
  // Each subcommand of the sweep is offered its own options.
  EXPECT_NE(offertes_sweep["run"], offertes_sweep["table"]);
  EXPECT_EQ(offertes_sweep["job"],
            (std::vector<std::string>{"--help", "--record", "--version", "-h"}));
}

TEST(Completion, SetValuesAndBaselineSettings) {
  Soutien::RepertoireTemporaire dir;
  // After "--set KEY=" comes a number: nothing is offered (no "-" inserted).
  EXPECT_EQ(complete("_longemur", {"longemur", "--set", "pgms", "=", ""}, dir.chemin()),
            std::vector<std::string>{});
  EXPECT_EQ(complete("_longemur", {"longemur", "--set", "pgms", "=", "2"}, dir.chemin()),
            std::vector<std::string>{});
  EXPECT_EQ(complete("_longemur", {"longemur", "--set", "pg"}, dir.chemin()),
            std::vector<std::string>{"pgms="});
  EXPECT_EQ(complete("_longemur_diag", {"longemur-diag", "test52", "--set", "gen"}, dir.chemin()),
            std::vector<std::string>{"generations="});
  // The settings of the sweep file, by their names in the jobs' files.
  const std::string sweep = std::string(LONGEMUR_EXAMPLES) + "/salle10/pgms.sweep";
  const std::string programme = bin + "/longemur-sweep";
  EXPECT_EQ(
      complete("_longemur_sweep", {programme, "compare", sweep, "--baseline", ""}, dir.chemin()),
      (std::vector<std::string>{"pgms=1000", "pgms=2000", "pgms=250", "pgms=500"}));
  // bash splits pgms=2 at "=": what follows it is completed.
  EXPECT_EQ(complete("_longemur_sweep",
                     {programme, "compare", sweep, "--baseline", "pgms", "=", "2"}, dir.chemin()),
            (std::vector<std::string>{"2000", "250"}));
  EXPECT_EQ(
      complete("_longemur_sweep",
               {programme, "compare", sweep, "--baseline", "=", "pgms", "=", "5"}, dir.chemin()),
      std::vector<std::string>{"500"});
  // --config=PATH completes PATH.
  EXPECT_EQ(complete("_longemur", {"longemur", "--config", "=", "/nonexistent/x"}, dir.chemin()),
            std::vector<std::string>{});
}

}  // namespace
