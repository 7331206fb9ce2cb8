// The product as a user installs it: `cmake --install` of this build into a
// temporary prefix, run from there (an example, the man pages, the bash
// completion), and the Debian package CPack makes of the same files.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/fichiers.hpp"
#include "tests/support/processus.hpp"

namespace {

namespace fs = std::filesystem;

// Both tests loop over this list. A name added here must have a binary that answers --version with
// its own name first, a man page that formats cleanly, and a completion file in the Debian
// package.
const std::vector<std::string> executables = {"longemur", "longemur-check", "longemur-diag",
                                              "longemur-report", "longemur-sweep"};

// getline drops the separator, so "a\nb\n" gives {"a", "b"} with no empty last element, and an
// empty text gives an empty vector. Blank lines in the middle are kept as "".
std::vector<std::string> lignes(const std::string& texte) {
  std::vector<std::string> r;
  std::istringstream in(texte);
  for (std::string l; std::getline(in, l);) r.push_back(l);
  return r;
}

// The words a completion function offers for the words of a command line,
// the last one being completed: bash runs the installed file as
// bash-completion would source it, with COMP_WORDS and COMP_CWORD set.
std::vector<std::string> complete(const fs::path& fichier, const std::string& fonction,
                                  const std::vector<std::string>& mots, const fs::path& ici) {
  // After -c and the script, "bash" becomes $0, fichier $1 and fonction $2. The script shifts the
  // last two away, so "$@" holds just the words to complete. For {"longemur", "--set", "haut"}, $#
  // is 3 and COMP_CWORD is 2, the index of "haut". Status 9 marks a file that could not be
  // sourced.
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
  // The status is that of the final printf, not of the completion function, so an error inside the
  // function shows only as text on stderr. That is why stderr must be empty too.
  EXPECT_EQ(r.statut, 0) << r.erreur;
  EXPECT_EQ(r.erreur, "");
  std::vector<std::string> v = lignes(r.sortie);
  // With an empty COMPREPLY, printf still runs its format once and prints a blank line. Erasing
  // the empty strings turns "nothing offered" into an empty vector.
  v.erase(std::remove(v.begin(), v.end(), ""), v.end());
  return v;
}

TEST(Installation, InstallsIntoAPrefixAndRunsFromThere) {
  Soutien::RepertoireTemporaire dir;
  const fs::path p = dir.chemin() / "prefixe";
  const Soutien::Issue installe = Soutien::lance(
      LONGEMUR_CMAKE, {"--install", LONGEMUR_BUILD_DIR, "--prefix", p.string()}, dir.chemin());
  ASSERT_EQ(installe.statut, 0) << installe.sortie << installe.erreur;

  for (const std::string& e : executables) {
    SCOPED_TRACE(e);
    EXPECT_TRUE(fs::is_regular_file(p / "bin" / e));
    const Soutien::Issue v = Soutien::lance((p / "bin" / e).string(), {"--version"}, dir.chemin());
    EXPECT_EQ(v.statut, 0);
    EXPECT_TRUE(v.sortie.starts_with(e)) << v.sortie;
  }
  for (const char* exemple : {"salle10", "grande_salle", "couloir"})
    EXPECT_TRUE(fs::is_regular_file(p / "share/longemur/examples" / exemple / "configuration"));
  EXPECT_TRUE(fs::is_regular_file(p / "share/doc/longemur/docs/log.schema.json"));

  // A batch from the prefix alone, run from a folder that holds nothing of ours.
  const fs::path ailleurs = dir.chemin() / "ailleurs";
  fs::create_directories(ailleurs);
  const Soutien::Issue lot =
      Soutien::lance((p / "bin/longemur").string(),
                     {"--config", (p / "share/longemur/examples/salle10/configuration").string(),
                      "--seed", "1", "--set", "generations=5"},
                     ailleurs);
  EXPECT_EQ(lot.statut, 0) << lot.erreur;
  EXPECT_EQ(lot.erreur, "");
  EXPECT_TRUE(lot.sortie.starts_with("\n----------====test 0====---------\nGeneration  0 : "));
  EXPECT_TRUE(lot.sortie.ends_with("\n0 pgm trouves sur 30 essais")) << lot.sortie.substr(0, 200);
  // The same batch as the build's own executable prints it.
  const Soutien::Issue reference =
      Soutien::lance(LONGEMUR_EXE,
                     {"--config", (p / "share/longemur/examples/salle10/configuration").string(),
                      "--seed", "1", "--set", "generations=5"},
                     ailleurs);
  EXPECT_EQ(lot.sortie, reference.sortie);

  // Without a configuration, the installed longemur names its shipped example,
  // not scripts/run, which an installed user does not have.
  const Soutien::Issue sans = Soutien::lance((p / "bin/longemur").string(), {}, ailleurs);
  EXPECT_EQ(sans.statut, 2);
  EXPECT_NE(
      sans.erreur.find("(no file \"configuration\" in the working folder: give one with "
                       "--config FILE, for instance a shipped example: --config " +
                       (p / "share/longemur/examples/salle10/configuration").string() + ")\n"),
      std::string::npos)
      << sans.erreur;
  EXPECT_EQ(sans.erreur.find("scripts/run"), std::string::npos) << sans.erreur;

  // The installed sweep runs the installed experiment.
  const Soutien::Issue jobs =
      Soutien::lance((p / "bin/longemur-sweep").string(),
                     {"jobs", (p / "share/longemur/examples/salle10/pgms.sweep").string(), "--dir",
                      (ailleurs / "etude").string()},
                     ailleurs);
  EXPECT_EQ(jobs.statut, 0) << jobs.erreur;
  EXPECT_NE(jobs.sortie.find(" to-run " + (p / "bin/longemur").string() + " --config "),
            std::string::npos)
      << jobs.sortie.substr(0, 300);

  // A man page per executable, which man formats without a warning, with its
  // synopsis, files and exit statuses.
  if (!fs::exists("/usr/bin/man")) GTEST_SKIP() << "man (Debian: man-db) is not installed";
  for (const std::string& e : executables) {
    SCOPED_TRACE(e);
    const fs::path page = p / "share/man/man1" / (e + ".1.gz");
    ASSERT_TRUE(fs::is_regular_file(page));
    const Soutien::Issue man = Soutien::lance(
        "/usr/bin/env", {"LC_ALL=C.UTF-8", "MANWIDTH=80", "/usr/bin/man", "-l", page.string()},
        dir.chemin());
    EXPECT_EQ(man.statut, 0) << man.erreur;
    EXPECT_EQ(man.erreur, "");
    for (const char* section :
         {"NAME", "SYNOPSIS", "DESCRIPTION", "EXIT STATUS", "FILES", "EXAMPLES"})
      EXPECT_NE(man.sortie.find(std::string("\n") + section + "\n"), std::string::npos)
          << section << "\n"
          << man.sortie.substr(0, 300);
    EXPECT_NE(man.sortie.find("       " + e + " "), std::string::npos) << "no synopsis line";
    // The exit statuses once, in their section: the help's paragraph is left out.
    EXPECT_EQ(man.sortie.find("Exit status:"), std::string::npos);
    // Its examples are commands of the program itself.
    EXPECT_NE(man.sortie.find("\n              " + e + " ", man.sortie.find("\nEXAMPLES\n")),
              std::string::npos);
    if (e == "longemur-sweep") {
      // Both usage lines in the synopsis, the sweep file's syntax, the files it writes.
      const std::size_t synopsis = man.sortie.find("\nSYNOPSIS\n");
      const std::size_t description = man.sortie.find("\nDESCRIPTION\n");
      EXPECT_LT(man.sortie.find("       longemur-sweep job DIR N [--record ID]"), description);
      EXPECT_GT(man.sortie.find("       longemur-sweep job DIR N [--record ID]"), synopsis);
      EXPECT_NE(man.sortie.find("\nSWEEP FILE\n"), std::string::npos);
      EXPECT_NE(man.sortie.find("DIR/jobs.txt"), std::string::npos);
      EXPECT_EQ(man.sortie.find("commands.txt"), std::string::npos);
      // compare is a paragraph of its own, not the end of table's.
      EXPECT_NE(man.sortie.find("\n       compare\n              each setting against"),
                std::string::npos);
    }
  }

  // The bash completion: the routines of longemur-diag, as its help lists them.
  const fs::path completions = p / "share/bash-completion/completions";
  std::vector<std::string> routines;
  const Soutien::Issue aide =
      Soutien::lance((p / "bin/longemur-diag").string(), {"--help"}, ailleurs);
  for (const std::string& l : lignes(aide.sortie))
    if (l.starts_with("  test")) routines.push_back(l.substr(2, l.find(' ', 2) - 2));
  ASSERT_GE(routines.size(), 13u);
  EXPECT_EQ(
      complete(completions / "longemur-diag", "_longemur_diag", {"longemur-diag", "t"}, ailleurs),
      routines);
  EXPECT_EQ(complete(completions / "longemur-diag", "_longemur_diag", {"longemur-diag", "test5"},
                     ailleurs),
            (std::vector<std::string>{"test5", "test50", "test51", "test52", "test53"}));
  // Options, --set keys, subcommands, and the shipped examples for --config.
  const auto options = complete(completions / "longemur", "_longemur", {"longemur", "-"}, ailleurs);
  for (const char* o : {"--config", "--help", "--jobs", "--log", "--no-progress", "--progress",
                        "--seed", "--set", "--version"})
    EXPECT_NE(std::find(options.begin(), options.end(), o), options.end()) << o;
  EXPECT_EQ(
      complete(completions / "longemur", "_longemur", {"longemur", "--set", "haut"}, ailleurs),
      (std::vector<std::string>{"haut-init=", "haut-max=", "hauteur="}));
  EXPECT_EQ(complete(completions / "longemur-sweep", "_longemur_sweep", {"longemur-sweep", "s"},
                     ailleurs),
            (std::vector<std::string>{"slurm", "status"}));
  EXPECT_EQ(complete(completions / "longemur-check", "_longemur_check",
                     {"longemur-check", "--config", "grande"}, ailleurs),
            (std::vector<std::string>{
                fs::canonical(p / "share/longemur/examples/grande_salle/configuration").string()}));
  EXPECT_EQ(complete(completions / "longemur-report", "_longemur_report",
                     {"longemur-report", "--h"}, ailleurs),
            (std::vector<std::string>{"--help", "--html"}));

  // bash-completion finds the file on its own, by the command's name.
  const fs::path chargeur = "/usr/share/bash-completion/bash_completion";
  if (!fs::exists(chargeur)) GTEST_SKIP() << "bash-completion is not installed";
  const Soutien::Issue charge = Soutien::lance(
      "/usr/bin/env",
      {"XDG_DATA_DIRS=" + (p / "share").string(), "/bin/bash", "--norc", "--noprofile", "-c",
       "source " + chargeur.string() +
           " && __load_completion longemur-sweep && complete -p longemur-sweep"},
      ailleurs);
  EXPECT_EQ(charge.statut, 0) << charge.erreur;
  EXPECT_EQ(charge.sortie, "complete -F _longemur_sweep longemur-sweep\n");
}

// The Debian package of this build: CPack makes longemur_VERSION_ARCH.deb,
// which declares its libraries and recommends what the optional tools run,
// and whose longemur runs once unpacked. CPack run by a user first builds
// what the package holds (longemur_produit, from the build's
// CPackProduit.cmake); here that step is left out, and the build packaged as
// it is, because after a source changed it would rebuild, on one job, the
// executables other tests are running. That the step is there is checked in
// the file CPack reads.
TEST(Installation, DebianPackageDeclaresItsDependenciesAndRuns) {
  for (const char* outil : {"/usr/bin/dpkg-deb", "/usr/bin/dpkg-shlibdeps"})
    if (!fs::exists(outil)) GTEST_SKIP() << outil << " (Debian: dpkg-dev) is not installed";
  Soutien::RepertoireTemporaire dir;
  const std::string produit =
      Soutien::lit_fichier(fs::path(LONGEMUR_BUILD_DIR) / "CPackProduit.cmake");
  EXPECT_NE(produit.find("--target longemur_produit"), std::string::npos) << produit;
  EXPECT_NE(produit.find("CPack: building what the package holds (target longemur_produit"),
            std::string::npos)
      << produit;
  const Soutien::Issue cpack = Soutien::lance(
      LONGEMUR_CPACK,
      {"-G", "DEB", "--config", std::string(LONGEMUR_BUILD_DIR) + "/CPackConfig.cmake", "-B",
       dir.chemin().string(), "-D", "CPACK_PROJECT_CONFIG_FILE="},
      dir.chemin());
  ASSERT_EQ(cpack.statut, 0) << cpack.sortie << cpack.erreur;
  // Nothing was built.
  EXPECT_EQ(cpack.sortie.find("building"), std::string::npos) << cpack.sortie;
  const Soutien::Issue arch =
      Soutien::lance("/usr/bin/dpkg", {"--print-architecture"}, dir.chemin());
  std::string architecture = arch.sortie;
  while (!architecture.empty() && architecture.back() == '\n') architecture.pop_back();
  const fs::path deb = dir.chemin() / ("longemur_" LONGEMUR_VERSION "_" + architecture + ".deb");
  ASSERT_TRUE(fs::is_regular_file(deb)) << cpack.sortie;

  const Soutien::Issue info =
      Soutien::lance("/usr/bin/dpkg-deb", {"-I", deb.string()}, dir.chemin());
  ASSERT_EQ(info.statut, 0) << info.erreur;
  std::string depends, recommends;
  for (const std::string& l : lignes(info.sortie)) {
    if (l.starts_with(" Depends: ")) depends = l;
    if (l.starts_with(" Recommends: ")) recommends = l;
  }
  for (const char* paquet : {"libc6", "libssl", "libstdc++6", "libgcc-s1"})
    EXPECT_NE(depends.find(paquet), std::string::npos) << paquet << " in " << info.sortie;
  for (const char* paquet : {"python3-matplotlib", "parallel"})
    EXPECT_NE(recommends.find(paquet), std::string::npos) << paquet << " in " << info.sortie;
  EXPECT_NE(info.sortie.find(" Package: longemur\n"), std::string::npos);

  const fs::path racine = dir.chemin() / "racine";
  const Soutien::Issue x =
      Soutien::lance("/usr/bin/dpkg-deb", {"-x", deb.string(), racine.string()}, dir.chemin());
  ASSERT_EQ(x.statut, 0) << x.erreur;
  const Soutien::Issue version =
      Soutien::lance((racine / "usr/bin/longemur").string(), {"--version"}, dir.chemin());
  EXPECT_EQ(version.statut, 0);
  EXPECT_EQ(version.sortie, "longemur " LONGEMUR_VERSION "\n");
  for (const std::string& e : executables) {
    EXPECT_TRUE(fs::is_regular_file(racine / "usr/bin" / e)) << e;
    EXPECT_TRUE(fs::is_regular_file(racine / "usr/share/bash-completion/completions" / e)) << e;
  }
  EXPECT_TRUE(fs::is_regular_file(racine / "usr/share/longemur/examples/salle10/configuration"));
  const Soutien::Issue contenu =
      Soutien::lance("/usr/bin/dpkg-deb", {"-c", deb.string()}, dir.chemin());
  EXPECT_NE(contenu.sortie.find("./usr/share/man/man1/longemur-sweep.1.gz"), std::string::npos);
  EXPECT_NE(contenu.sortie.find("./usr/share/doc/longemur/copyright"), std::string::npos);
  // Debian's lintian finds no error in the package (warnings are allowed).
  if (fs::exists("/usr/bin/lintian")) {
    const Soutien::Issue lintian = Soutien::lance(
        "/usr/bin/lintian", {"--tag-display-limit", "0", deb.string()}, dir.chemin());
    EXPECT_EQ(lintian.statut, 0) << lintian.sortie << lintian.erreur;
    for (const std::string& l : lignes(lintian.sortie)) EXPECT_FALSE(l.starts_with("E: ")) << l;
  }
}

}  // namespace
