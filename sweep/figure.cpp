// The sweep's figure and CSV table: the rows as JSON, drawn in a private folder
// by the compiled-in Python script with matplotlib, run by the interpreter the
// build fixed; the figure and the table are written by the writer of every
// output.
#include "sweep/figure.hpp"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <nlohmann/json.hpp>

#include "platform/dossier_temporaire.hpp"
#include "platform/nom_affichable.hpp"
#include "sweep/resultats.hpp"

// The script is started with this process's environment unchanged.
extern char** environ;

namespace Balayage {

namespace {

using Json = nlohmann::json;

// The script's status when matplotlib cannot be imported.
constexpr int statut_sans_matplotlib = 3;
// The most bytes of a figure read back from the script.
constexpr std::size_t max_octets_figure = std::size_t{256} << 20;

}  // namespace

// Builds the JSON text that dessine sends to the script. Points follow the order of p.reglages,
// and lignes runs parallel to it, so it must hold an entry, possibly empty, for each setting.
std::string donnees_figure(const Plan& p, const BalayageLu& b,
                           std::span<const std::optional<LigneResultat>> lignes) {
  Json j;
  j["title"] = b.fichier.filename().string();
  // When nothing varies, a single dimension "setting" stands in, and each point gives its
  // setting's name as the value, so the points still have an axis.
  j["dimensions"] = p.varies.empty() ? std::vector<std::string>{"setting"} : p.varies;
  Json points = Json::array();
  for (std::size_t i = 0; i < p.reglages.size(); ++i) {
    const Reglage& r = p.reglages[i];
    Json valeurs = Json::object();
    if (p.varies.empty()) valeurs["setting"] = r.nom;
    for (const std::string& d : p.varies) {
      // The configuration is not looked for among the setting's own values: its name comes from
      // the grid that r.grille indexes.
      if (d == "config") valeurs[d] = b.grilles[r.grille].nom;
      for (const auto& [cle, v] : r.valeurs)
        if (cle == d) valeurs[d] = v;
    }
    Json point = {{"values", valeurs}};
    // A setting without a result keeps its point, with "values" alone and no "runs" or "rate".
    if (const auto& l = lignes[i]) {
      point["runs"] = l->courses;
      point["rate"] = l->taux;
      point["low"] = l->ic.bas;
      point["high"] = l->ic.haut;
      // An absent effort becomes an explicit null, so "effort" is present whenever "rate" is.
      point["effort"] = l->effort_min ? Json(*l->effort_min) : Json(nullptr);
    }
    points.push_back(std::move(point));
  }
  j["points"] = std::move(points);
  return j.dump();
}

// Gathers the files the sweep depends on, each with the words that describe it, in the form
// ecrit_table and dessine hand to ecrit_fichier along with the output's path.
Plateforme::Entrees entrees_table(const Plan& p, const BalayageLu& b) {
  Plateforme::Entrees e;
  e.ajoute(b.fichier, "the sweep file " + Plateforme::nom_affichable(b.fichier.string()));
  for (const GrilleBalayee& g : b.grilles)
    e.ajoute(g.absolu, "the configuration " + Plateforme::nom_affichable(g.absolu.string()));
  e.ajoute_sortie(1, "standard output");  // where the table is printed
  for (const Tache& t : p.taches) {
    e.ajoute(t.journal, "the log " + Plateforme::nom_affichable(t.journal.string()));
    e.ajoute(t.sortie, "the output " + Plateforme::nom_affichable(t.sortie.string()));
  }
  return e;
}

// A failed write is turned into ErreurBalayage and so reaches the caller as an exception, whereas
// dessine reports its failures on err and returns false.
void ecrit_table(const std::string& fichier, const std::string& csv,
                 const Plateforme::Entrees& entrees) {
  try {
    Plateforme::ecrit_fichier(fichier, csv, entrees);
  } catch (const Plateforme::ErreurSortie& e) {
    throw ErreurBalayage(std::string("no table written: ") + e.what());
  }
}

namespace {

// Runs the figure script on donnees (its standard input), writing the figure
// to chemin; its wait status, or nothing (said on err after non) if it could not start.
std::optional<int> execute_script(const Environnement& env, const std::string& donnees,
                                  const std::filesystem::path& chemin, const std::string& non,
                                  std::ostream& err) {
  int tube[2];
  if (::pipe(tube) != 0) {
    err << non << "cannot make a pipe: " << std::strerror(errno) << '\n';
    return std::nullopt;
  }
  std::vector<std::string> a = {env.python, "-I", "-c", env.script, chemin.string()};
  std::vector<char*> argv;
  for (std::string& x : a) argv.push_back(x.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, tube[0], 0);
  posix_spawn_file_actions_addclose(&actions, tube[1]);
  posix_spawn_file_actions_adddup2(&actions, 2, 1);
  pid_t pid = 0;
  err.flush();
  const int e = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(tube[0]);
  if (e != 0) {
    ::close(tube[1]);
    err << non << "cannot start " << env.python << ": " << std::strerror(e) << '\n';
    return std::nullopt;
  }
  // A script that stops reading must not kill the sweep with SIGPIPE.
  struct sigaction ignore {
  }, ancien{};
  ignore.sa_handler = SIG_IGN;
  ::sigaction(SIGPIPE, &ignore, &ancien);
  for (std::size_t ecrit = 0; ecrit < donnees.size();) {
    const ssize_t n = ::write(tube[1], donnees.data() + ecrit, donnees.size() - ecrit);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    ecrit += static_cast<std::size_t>(n);
  }
  ::close(tube[1]);
  ::sigaction(SIGPIPE, &ancien, nullptr);
  int statut = 0;
  while (::waitpid(pid, &statut, 0) < 0 && errno == EINTR) {
  }
  return statut;
}

}  // namespace

bool trace_figure(const Environnement& env, const std::string& donnees,
                  const std::string& extension, std::string& figure, const std::string& non,
                  std::ostream& err) {
  if (::access(env.python.c_str(), X_OK) != 0) {
    err << non << env.python
        << " cannot be run; install the packages python3 and python3-matplotlib\n";
    return false;
  }
  // The script writes to a folder of this process's own.
  std::optional<Plateforme::DossierTemporaire> prive;
  try {
    prive.emplace("longemur-sweep");
  } catch (const Plateforme::ErreurSortie& e) {
    err << non << e.what() << '\n';
    return false;
  }
  const std::string nom_figure = "figure" + extension;  // the extension gives the format
  const std::optional<int> statut =
      execute_script(env, donnees, prive->chemin() / nom_figure, non, err);
  if (!statut) return false;
  if (WIFEXITED(*statut) && WEXITSTATUS(*statut) == 0) {
    const std::optional<std::string> lue = prive->lit(nom_figure, max_octets_figure);
    if (!lue || lue->empty()) {
      err << non << env.python << " -I -c <the figure script> ended without writing it\n";
      return false;
    }
    figure = *lue;
    return true;
  }
  if (WIFEXITED(*statut) && WEXITSTATUS(*statut) == statut_sans_matplotlib) {
    err << non << "matplotlib cannot be imported by " << env.python
        << "; install the package python3-matplotlib\n";
  } else {
    err << non << env.python << " -I -c <the figure script> failed\n";
  }
  return false;
}

bool dessine(const Environnement& env, const std::string& donnees, const std::string& fichier,
             const Plateforme::Entrees& entrees, std::ostream& err) {
  const std::string non = std::string(nom_balayage) + ": no figure drawn to " +
                          Plateforme::nom_affichable(fichier) + ": ";
  std::string figure;
  if (!trace_figure(env, donnees, std::filesystem::path(fichier).extension().string(), figure, non,
                    err))
    return false;
  // Drawn in a private folder, then installed where it was asked.
  try {
    Plateforme::ecrit_fichier(fichier, figure, entrees);
  } catch (const Plateforme::ErreurSortie& e) {
    err << non << e.what() << '\n';
    return false;
  }
  return true;
}

}  // namespace Balayage
