// The figure of longemur-report cannot be hijacked: no plot script, Python
// module or python3 found at run time is ever run; the figure goes through a
// link of the user's own to its target, as any output does, and leaves the
// link a link; a "$" in the title is text; no temporary file outlives the
// command, even interrupted.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "commun/python.hpp"
#include "report/effort.hpp"
#include "tests/support/effort_fabrique.hpp"
#include "tests/support/fichiers.hpp"
#include "tests/support/processus.hpp"

namespace {

namespace fs = std::filesystem;

const std::string bin = LONGEMUR_BIN_DIR;

bool matplotlib_installe() {
  Soutien::RepertoireTemporaire dossier;
  const Soutien::Issue i = Soutien::lance(std::string(Commun::interprete_python()),
                                          {"-I", "-c", "import matplotlib"}, dossier.chemin());
  return i.statut == 0;
}

// The files of a folder, by name.
std::vector<std::string> contenu(const fs::path& dossier) {
  std::vector<std::string> noms;
  for (const auto& e : fs::directory_iterator(dossier)) noms.push_back(e.path().filename());
  std::sort(noms.begin(), noms.end());
  return noms;
}

TEST(TraceSure, PlantedScriptsModulesAndInterpretersNeverRun) {
  // A copy of the executable in a folder anyone could write, with a plot
  // script at every place the report once looked, a matplotlib.py in the
  // working folder and a python3 first on PATH: each would leave a mark.
  Soutien::RepertoireTemporaire partage;
  const fs::path dossier = partage.chemin() / "build";
  fs::create_directories(dossier);
  fs::copy_file(bin + "/longemur-report", dossier / "longemur-report");
  const fs::path marque = partage.chemin() / "marque";
  const std::string python_piege = "open('" + marque.string() + "', 'a').write('ran\\n')\n";
  for (const char* chemin :
       {"build/longemur_plot.py", "scripts/longemur_plot.py", "report/longemur_plot.py",
        "share/longemur/longemur_plot.py", "travail/matplotlib.py", "travail/json.py",
        "travail/sitecustomize.py"})
    partage.ecrit(chemin, python_piege);
  const fs::path faux =
      partage.ecrit("piege/python3", "#!/bin/sh\necho ran >> " + marque.string() + "\nexit 0\n");
  fs::permissions(faux, fs::perms::owner_all);
  partage.ecrit("travail/configuration", Soutien::donnee("effort_m100.configuration"));
  partage.ecrit("travail/lot.txt", SoutienEffort::lot(std::vector<std::optional<int>>(30)));

  const Soutien::Issue r =
      Soutien::lance("/usr/bin/env",
                     {"PATH=" + (partage.chemin() / "piege").string() + ":/usr/bin:/bin",
                      "PYTHONPATH=" + (partage.chemin() / "travail").string(),
                      "PYTHONSTARTUP=" + (partage.chemin() / "travail/matplotlib.py").string(),
                      (dossier / "longemur-report").string(), "lot.txt", "--plot", "f.svg"},
                     partage.chemin() / "travail");
  EXPECT_FALSE(r.expire);
  EXPECT_EQ(r.statut, 0) << r.erreur;
  EXPECT_FALSE(fs::exists(marque)) << "a planted file ran: " << partage.lit("marque");
  EXPECT_EQ(fs::exists(partage.chemin() / "travail/f.svg"), matplotlib_installe()) << r.erreur;
}

TEST(TraceSure, FigureGoesThroughTheUsersLinkAndLeavesNoTemporaryFile) {
  if (!matplotlib_installe()) GTEST_SKIP() << "python3-matplotlib is not installed";
  Soutien::RepertoireTemporaire dir;
  dir.ecrit("configuration", Soutien::donnee("effort_m100.configuration"));
  // A title with "$", "\" and mathtext commands, as a file name may hold.
  const std::string nom = "lot$\\frac{$ cost $x^2$.txt";
  dir.ecrit(nom, SoutienEffort::lot(std::vector<std::optional<int>>(30)));
  const fs::path cible = dir.ecrit("cible", "old\n");
  fs::create_symlink(cible, dir.chemin() / "f.svg");
  const Soutien::Issue r =
      Soutien::lance(bin + "/longemur-report", {nom, "--plot", "f.svg"}, dir.chemin());
  EXPECT_FALSE(r.expire);
  ASSERT_EQ(r.statut, 0) << r.erreur;
  EXPECT_TRUE(fs::is_symlink(dir.chemin() / "f.svg"));
  const std::string figure = dir.lit("cible");
  EXPECT_NE(figure.find("<svg"), std::string::npos);
  EXPECT_NE(figure.find("Computational effort of lot$\\frac{$ cost $x^2$.txt"), std::string::npos)
      << "the title is not shown as written";
  EXPECT_EQ(contenu(dir.chemin()),
            (std::vector<std::string>{"cible", "configuration", "f.svg", nom}));
}

// The report run in a child process whose interpreter is a stand-in that
// sleeps: SIGTERM meanwhile ends the child by SIGTERM, and neither the
// private folder of the data and the figure nor anything beside the target is
// left.
TEST(TraceSure, InterruptedFigureLeavesNoTemporaryFile) {
  Soutien::RepertoireTemporaire dir;
  const fs::path tmp = dir.chemin() / "tmp";
  const fs::path sortie = dir.chemin() / "sortie";
  fs::create_directories(tmp);
  fs::create_directories(sortie);
  const fs::path marque = dir.chemin() / "lance";
  const fs::path dormeur =
      dir.ecrit("dormeur", "#!/bin/sh\n[ \"$2\" = \"import matplotlib\" ] && exit 0\ntouch " +
                               marque.string() + "\nexec sleep 30\n");
  fs::permissions(dormeur, fs::perms::owner_all);
  const std::string lot = SoutienEffort::lot(std::vector<std::optional<int>>(30));
  const std::string config = Soutien::chemin_donnee("effort_m100.configuration");
  const std::string figure = (sortie / "f.png").string();

  const pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    ::setenv("TMPDIR", tmp.c_str(), 1);
    Rapport::TraceConfig c;
    c.interpretes = {{dormeur.string()}};
    std::istringstream in(lot);
    std::ostringstream out, err;
    const std::vector<std::string> arguments = {"--config", config, "--plot", figure};
    ::_exit(Rapport::commande_rapport(arguments, in, out, err, c));
  }
  // The private folder exists once the stand-in runs.
  const auto limite = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (std::chrono::steady_clock::now() < limite && !fs::exists(marque))
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_FALSE(fs::is_empty(tmp));
  ::kill(pid, SIGTERM);
  int etat = 0;
  ASSERT_EQ(::waitpid(pid, &etat, 0), pid);
  EXPECT_TRUE(WIFSIGNALED(etat) && WTERMSIG(etat) == SIGTERM) << etat;
  EXPECT_TRUE(fs::is_empty(tmp)) << contenu(tmp).front();
  EXPECT_TRUE(fs::is_empty(sortie)) << contenu(sortie).front();
}

}  // namespace
