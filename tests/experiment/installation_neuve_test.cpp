// The product on a machine with only a compiler and CMake: a copy of the
// repository's files, configured with the test and benchmark packages hidden
// from CMake, builds longemur through scripts/run (with the suite's
// LONGEMUR_JOBS), which then runs a shipped example exactly as the tested
// build does.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/depot.hpp"
#include "tests/support/fichiers.hpp"
#include "tests/support/processus.hpp"

namespace {

namespace fs = std::filesystem;

// The first lignes lines longemur prints with these arguments, as `| head`
// would keep them.
std::string debut(const std::string& executable, const std::vector<std::string>& arguments,
                  const fs::path& dossier, std::size_t lignes) {
  Soutien::SortieEnfant s;
  s.lignes = lignes;
  // The first scripts/run builds the five executables: minutes on two cores.
  s.delai_secondes = 900;
  const Soutien::Issue r = Soutien::lance_avec(executable, arguments, dossier, s);
  EXPECT_EQ(r.erreur, "") << executable;
  // It ends by itself or on the closed pipe, never otherwise.
  EXPECT_TRUE(r.statut == 0 || r.signal == SIGPIPE) << r.statut << ' ' << r.signal;
  return r.sortie;
}

// What scripts/run built, installed into a prefix: every file the install
// names is there, and the man page formats; a build folder only configured
// is refused before anything is installed, saying what to build.
void installe_apres_scripts_run(const fs::path& depot, const fs::path& dir) {
  const fs::path p = dir / "prefixe";
  const Soutien::Issue installe = Soutien::lance(
      LONGEMUR_CMAKE, {"--install", (depot / "build").string(), "--prefix", p.string()}, depot);
  ASSERT_EQ(installe.statut, 0) << installe.sortie << installe.erreur;
  const std::string manifeste = Soutien::lit_fichier(depot / "build/install_manifest.txt");
  std::size_t n = 0;
  for (std::size_t debut = 0, fin; (fin = manifeste.find('\n', debut)) != std::string::npos;
       debut = fin + 1, ++n)
    EXPECT_TRUE(fs::is_regular_file(manifeste.substr(debut, fin - debut)))
        << manifeste.substr(debut, fin - debut);
  EXPECT_GT(n, 30u);
  for (const char* e :
       {"longemur", "longemur-check", "longemur-diag", "longemur-report", "longemur-sweep"}) {
    SCOPED_TRACE(e);
    EXPECT_TRUE(fs::is_regular_file(p / "bin" / e));
    EXPECT_TRUE(fs::is_regular_file(p / "share/man/man1" / (std::string(e) + ".1.gz")));
    EXPECT_TRUE(fs::is_regular_file(p / "share/bash-completion/completions" / e));
  }
  for (const char* f : {"copyright", "LICENSE", "CHANGELOG.md", "CITATION.cff", "README.md"})
    EXPECT_TRUE(fs::is_regular_file(p / "share/doc/longemur" / f)) << f;
  if (fs::exists("/usr/bin/man")) {
    const Soutien::Issue man = Soutien::lance("/usr/bin/env",
                                              {"LC_ALL=C.UTF-8", "MANWIDTH=80", "/usr/bin/man",
                                               "-l", (p / "share/man/man1/longemur.1.gz").string()},
                                              dir);
    EXPECT_EQ(man.statut, 0) << man.erreur;
    EXPECT_EQ(man.erreur, "");
    EXPECT_NE(man.sortie.find("\nEXIT STATUS\n"), std::string::npos) << man.sortie.substr(0, 300);
  }

  const fs::path seul = dir / "configure-seulement";
  const Soutien::Issue configure =
      Soutien::lance(LONGEMUR_CMAKE,
                     {"-S", depot.string(), "-B", seul.string(), "-DLONGEMUR_TESTS=OFF",
                      "-DCMAKE_CXX_COMPILER=" LONGEMUR_CXX},
                     depot);
  ASSERT_EQ(configure.statut, 0) << configure.erreur;
  const fs::path vide = dir / "prefixe-vide";
  const Soutien::Issue refuse = Soutien::lance(
      LONGEMUR_CMAKE, {"--install", seul.string(), "--prefix", vide.string()}, depot);
  EXPECT_NE(refuse.statut, 0);
  // CMake wraps the message: its words, whatever the line breaks.
  std::string mots;
  for (const char c : refuse.erreur)
    if (c != ' ' && c != '\n') mots += c;
  EXPECT_NE(mots.find("isnotbuilt:buildwhattheinstalltakesfirst,withcmake--build" + seul.string() +
                      "--targetlongemur_produit"),
            std::string::npos)
      << refuse.erreur;
  EXPECT_FALSE(fs::exists(vide / "bin"));
}

// The jobs the second build runs: LONGEMUR_JOBS as the suite was given it
// (scripts/test passes its own on), else 4, so that the build shares the
// machine with the tests running beside it.
std::string travaux() {
  const char* v = std::getenv("LONGEMUR_JOBS");
  const std::string s = v == nullptr ? "" : v;
  const bool entier = !s.empty() && s.size() <= 4 &&
                      s.find_first_not_of("0123456789") == std::string::npos && std::stoi(s) > 0;
  return entier ? s : "4";
}

// One test, so that the second copy of the product is built once: each test
// of the suite runs in a process of its own.
TEST(InstallationNeuve, ScriptsRunBuildsWithoutTheTestPackagesAndRunsAnExample) {
  Soutien::RepertoireTemporaire dir;
  const fs::path depot = dir.chemin() / "longemur";
  Soutien::copie_depot(LONGEMUR_SOURCE_DIR, depot);

  // The packages are hidden from CMake as if they were not installed; the
  // build type and compiler are those scripts/run and this build use.
  const Soutien::Issue configure = Soutien::lance(
      LONGEMUR_CMAKE,
      {"-S", depot.string(), "-B", (depot / "build").string(), "-DCMAKE_BUILD_TYPE=Release",
       "-DCMAKE_CXX_COMPILER=" LONGEMUR_CXX, "-DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON",
       "-DCMAKE_DISABLE_FIND_PACKAGE_benchmark=ON", "-DCMAKE_DISABLE_FIND_PACKAGE_LibXml2=ON",
       "-DCMAKE_DISABLE_FIND_PACKAGE_Python3=ON"},
      depot);
  ASSERT_EQ(configure.statut, 0) << configure.sortie << configure.erreur;
  EXPECT_NE(
      configure.sortie.find("Test packages not found (Debian: libgtest-dev libxml2-dev python3): "
                            "the tests are not built"),
      std::string::npos)
      << configure.sortie;

  // Asking for the tests without GoogleTest is refused, naming the package.
  const Soutien::Issue exige =
      Soutien::lance(LONGEMUR_CMAKE,
                     {"-S", depot.string(), "-B", (dir.chemin() / "exige").string(),
                      "-DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON", "-DLONGEMUR_TESTS=ON"},
                     depot);
  EXPECT_NE(exige.statut, 0);
  EXPECT_NE(exige.erreur.find("libgtest-dev"), std::string::npos) << exige.erreur;

  // The README's run command, cut after the first generations like `| head`.
  constexpr std::size_t lignes = 12;
  const std::string env = "/usr/bin/env";
  const std::string jobs = "LONGEMUR_JOBS=" + travaux();
  const std::vector<std::string> course = {jobs, "bash", "scripts/run"};
  auto avec = [&](std::vector<std::string> v, const std::vector<std::string>& plus) {
    v.insert(v.end(), plus.begin(), plus.end());
    return v;
  };
  const std::string attendu =
      debut(LONGEMUR_EXE,
            {"--config", std::string(LONGEMUR_EXAMPLES) + "/salle10/configuration", "--seed", "1"},
            dir.chemin(), lignes);
  ASSERT_TRUE(attendu.starts_with("\n----------====test 0====---------\nGeneration  0 : "))
      << attendu;
  EXPECT_EQ(debut(env, avec(course, {"salle10", "--seed", "1"}), depot, lignes), attendu);
  EXPECT_EQ(debut(env, avec(course, {"--seed", "1"}), depot, lignes), attendu);
  ASSERT_TRUE(fs::exists(depot / "build" / "longemur"));
  EXPECT_FALSE(fs::exists(depot / "build" / "tests"));
  installe_apres_scripts_run(depot, dir.chemin());

  // From another folder, a path given to scripts/run means what it meant there.
  fs::create_directories(depot / "ailleurs");
  const std::string couloir =
      debut(LONGEMUR_EXE,
            {"--config", std::string(LONGEMUR_EXAMPLES) + "/couloir/configuration", "--seed", "1"},
            dir.chemin(), lignes);
  EXPECT_EQ(debut(env,
                  {jobs, "bash", "../scripts/run", "--config", "../examples/couloir/configuration",
                   "--seed", "1"},
                  depot / "ailleurs", lignes),
            couloir);
}

}  // namespace
