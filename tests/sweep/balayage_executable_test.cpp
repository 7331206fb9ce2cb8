// longemur-sweep end to end on a small study (2 x 2 settings, 2 batches each,
// small budgets): through GNU parallel with 1 and 4 slots, stopped by a kill
// and run again, and as a Slurm job array run by hand; every way gives the
// same logs and the same table.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <regex>
#include <sstream>
#include <thread>

#include "sweep/colonnes.hpp"
#include "sweep/journaux.hpp"
#include "tests/support/fichiers.hpp"
#include "tests/support/processus.hpp"
#include "tests/sweep/soutien_balayage.hpp"

namespace {

const std::string bin = LONGEMUR_BIN_DIR;
const std::string sweep = bin + "/longemur-sweep";

const std::string etude =
    "# success against population and tournament size\n"
    "config: configuration\n"
    "batches: 2\n"
    "seed: 3\n"
    "pgms: 20 80\n"
    "participants: 2 5\n";

// A log without the fields that hold times, nor the command line, which names
// the sweep's folder.
std::string sans_heures(const std::string& journal) {
  std::string s;
  std::istringstream in(journal);
  for (std::string l; std::getline(in, l);) {
    nlohmann::json j = nlohmann::json::parse(l);
    j.erase("elapsed");
    j.erase("started");
    j.erase("cpu");
    j.erase("command");
    s += j.dump() + "\n";
  }
  return s;
}

// Each job's output is the same in a and b byte for byte, and its log but for
// its times.
void memes_journaux(const std::map<std::string, std::string>& a,
                    const std::map<std::string, std::string>& b) {
  ASSERT_EQ(a.size(), b.size());
  for (const auto& [nom, texte] : a) {
    ASSERT_TRUE(b.count(nom)) << nom;
    if (nom.ends_with(".out"))
      EXPECT_TRUE(texte == b.at(nom)) << nom;
    else
      EXPECT_TRUE(sans_heures(texte) == sans_heures(b.at(nom))) << nom;
  }
}

// Every file of dossier/logs by name.
std::map<std::string, std::string> fichiers(const std::filesystem::path& dossier) {
  std::map<std::string, std::string> m;
  for (const auto& e : std::filesystem::directory_iterator(dossier / "logs"))
    m[e.path().filename().string()] = Soutien::lit_fichier(e.path());
  return m;
}

class BalayageExecutable : public testing::Test {
 protected:
  BalayageExecutable() {
    dir.ecrit("configuration", SoutienBalayage::configuration(10));
    fichier = dir.ecrit("etude.sweep", etude);
  }
  Soutien::Issue lance(const std::vector<std::string>& arguments) {
    return Soutien::lance(sweep, arguments, dir.chemin());
  }
  Balayage::Plan plan(const std::string& dossier) {
    return Balayage::planifie(Balayage::lire_balayage(fichier), bin + "/longemur",
                              dir.chemin() / dossier);
  }
  Soutien::RepertoireTemporaire dir;
  std::filesystem::path fichier;
};

TEST_F(BalayageExecutable, OneAndFourSlotsGiveTheSameLogsAndTable) {
  const Soutien::Issue un = lance({"run", "etude.sweep", "--slots", "1", "--dir", "un"});
  ASSERT_EQ(un.statut, 0) << un.erreur;
  const Soutien::Issue quatre = lance({"run", "etude.sweep", "--slots=4", "--dir=quatre"});
  ASSERT_EQ(quatre.statut, 0) << quatre.erreur;
  EXPECT_NE(un.erreur.find("longemur-sweep: 8 jobs, 0 already done, 8 to run\n"), std::string::npos)
      << un.erreur;
  // The last progress line: the counts and the time since the start.
  EXPECT_TRUE(std::regex_search(
      un.erreur, std::regex("\nlongemur-sweep: 8 done, 0 running, 0 left; [0-9]+:[0-9][0-9]\n$")))
      << un.erreur;
  // The table goes to standard output and to the folder.
  EXPECT_EQ(un.sortie, Soutien::lit_fichier(dir.chemin() / "un/table.txt"));
  const std::string csv = Soutien::lit_fichier(dir.chemin() / "un/table.csv");
  EXPECT_EQ(SoutienBalayage::sans_temps(csv),
            SoutienBalayage::sans_temps(Soutien::lit_fichier(dir.chemin() / "quatre/table.csv")));
  std::istringstream lignes(csv);
  std::string l;
  std::getline(lignes, l);
  // The varied fields, then the columns of the table's one list.
  std::vector<std::string> entete = {"pgms", "participants"};
  for (const Balayage::ColonneTable& c : Balayage::colonnes_table())
    if (!c.csv.empty()) entete.emplace_back(c.csv);
  std::string attendu;
  for (const std::string& e : entete) attendu += (attendu.empty() ? "" : ",") + e;
  EXPECT_EQ(l, attendu);
  const auto colonne = [&entete](std::string_view nom) {
    return static_cast<std::size_t>(std::find(entete.begin(), entete.end(), nom) - entete.begin());
  };
  int rangees = 0, succes = 0;
  for (; std::getline(lignes, l); ++rangees) {
    std::vector<std::string> c;
    std::istringstream champs(l);
    for (std::string x; std::getline(champs, x, ',');) c.push_back(x);
    ASSERT_EQ(c.size(), entete.size()) << l;
    EXPECT_EQ(c[colonne("batches")], "2") << l;
    EXPECT_EQ(c[colonne("runs")], "60") << l;
    succes += std::stoi(c[colonne("successes")]);
  }
  EXPECT_EQ(rangees, 4);
  EXPECT_GT(succes, 0) << csv;
  // The jobs' outputs and logs are the same, but for their times.
  const auto a = fichiers(dir.chemin() / "un");
  const auto b = fichiers(dir.chemin() / "quatre");
  ASSERT_EQ(a.size(), 16u);
  ASSERT_EQ(b.size(), 16u);
  for (const auto& [nom, texte] : a) {
    ASSERT_TRUE(b.count(nom)) << nom;
    if (nom.ends_with(".out"))
      EXPECT_TRUE(texte == b.at(nom)) << nom;
    else
      EXPECT_NE(texte.find("\"record\":\"summary\""), std::string::npos) << nom;
  }
  // Each output is what the job's own command prints.
  const Balayage::Plan p = plan("un");
  const Balayage::Tache& t = p.taches[5];
  const Soutien::Issue seul = Soutien::lance(
      t.arguments[0], std::vector<std::string>(t.arguments.begin() + 1, t.arguments.end() - 2),
      dir.chemin());
  EXPECT_TRUE(seul.sortie == Soutien::lit_fichier(t.sortie));
  // Run again, nothing is left to do.
  const Soutien::Issue encore = lance({"run", "etude.sweep", "--dir", "un"});
  EXPECT_EQ(encore.statut, 0);
  EXPECT_NE(encore.erreur.find("8 jobs, 8 already done, 0 to run"), std::string::npos);
  EXPECT_EQ(encore.sortie, un.sortie);
}

// The longemur-sweep process, started in the background.
pid_t demarre(const std::vector<std::string>& arguments, const std::filesystem::path& dossier) {
  std::vector<std::string> a = {sweep};
  a.insert(a.end(), arguments.begin(), arguments.end());
  return Soutien::demarre(a, dossier);
}

// Waits, at most a minute, until no process holds the lock of the sweep's folder.
bool attend_verrou(const std::filesystem::path& dossier) {
  const int fd = open((dossier / ".lock").c_str(), O_RDWR);
  if (fd < 0) return true;
  for (int i = 0; i < 6000; ++i) {
    if (flock(fd, LOCK_EX | LOCK_NB) == 0) {
      close(fd);
      return true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  close(fd);
  return false;
}

TEST_F(BalayageExecutable, KilledAndRunAgainItRunsOnlyTheMissingJobs) {
  // Longer batches, so that the kill comes with jobs done and jobs left.
  dir.ecrit("etude.sweep",
            "config: configuration\nbatches: 2\nseed: 3\ngenerations: 60\n"
            "pgms: 80 160\nparticipants: 2 5\n");
  const Balayage::Plan p = plan("coupe");
  const pid_t pid = demarre({"run", "etude.sweep", "--slots", "1", "--dir", "coupe"}, dir.chemin());
  ASSERT_GT(pid, 0);
  int finies = 0;
  for (int i = 0; i < 60000 && finies < 2; ++i) {
    finies = 0;
    for (const Balayage::Tache& t : p.taches)
      finies += Balayage::etat(t) == Balayage::EtatTache::Finie;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  kill(pid, SIGKILL);
  int statut = 0;
  waitpid(pid, &statut, 0);
  ASSERT_TRUE(attend_verrou(dir.chemin() / "coupe"));
  std::map<std::string, std::filesystem::file_time_type> faites;
  int incompletes = 0;
  for (const Balayage::Tache& t : p.taches) {
    const Balayage::EtatTache e = Balayage::etat(t);
    if (e == Balayage::EtatTache::Finie)
      faites[t.journal.string()] = std::filesystem::last_write_time(t.journal);
    incompletes += e == Balayage::EtatTache::Incomplete;
  }
  ASSERT_GE(faites.size(), 2u);
  ASSERT_LT(faites.size(), 8u) << "every job ended before the kill";
  // The job running at the kill was stopped with its log cut short; nothing
  // runs any more, so it is left to do.
  EXPECT_LE(incompletes, 1);
  const Soutien::Issue statut_coupe = lance({"status", "etude.sweep", "--dir", "coupe"});
  // With the time left estimated from the jobs done, run one at a time.
  EXPECT_TRUE(statut_coupe.sortie.starts_with(std::to_string(faites.size()) + " done, 0 running, " +
                                              std::to_string(8 - faites.size()) +
                                              " left (8 jobs); about "))
      << statut_coupe.sortie;
  EXPECT_TRUE(statut_coupe.sortie.ends_with(" a job, one at a time\n")) << statut_coupe.sortie;

  const Soutien::Issue reprise = lance({"run", "etude.sweep", "--slots", "4", "--dir", "coupe"});
  ASSERT_EQ(reprise.statut, 0) << reprise.erreur;
  EXPECT_NE(reprise.erreur.find("8 jobs, " + std::to_string(faites.size()) + " already done, " +
                                std::to_string(8 - faites.size()) + " to run"),
            std::string::npos)
      << reprise.erreur;
  // The jobs done before the kill were left as they were; GNU parallel ran the others.
  for (const auto& [journal, heure] : faites)
    EXPECT_EQ(std::filesystem::last_write_time(journal), heure) << journal;
  std::istringstream journal_parallel(Soutien::lit_fichier(dir.chemin() / "coupe/joblog.txt"));
  int lancees = -1;  // the header line
  for (std::string l; std::getline(journal_parallel, l);) ++lancees;
  EXPECT_EQ(lancees, static_cast<int>(8 - faites.size()));

  const Soutien::Issue entier = lance({"run", "etude.sweep", "--slots", "4", "--dir", "entier"});
  ASSERT_EQ(entier.statut, 0) << entier.erreur;
  EXPECT_EQ(SoutienBalayage::sans_temps(Soutien::lit_fichier(dir.chemin() / "coupe/table.csv")),
            SoutienBalayage::sans_temps(Soutien::lit_fichier(dir.chemin() / "entier/table.csv")));
  memes_journaux(fichiers(dir.chemin() / "coupe"), fichiers(dir.chemin() / "entier"));
}

TEST_F(BalayageExecutable, TheSlurmScriptRunByHandWritesTheSameLogs) {
  const Soutien::Issue course = lance({"run", "etude.sweep", "--slots", "4"});
  ASSERT_EQ(course.statut, 0) << course.erreur;
  const std::filesystem::path dossier = dir.chemin() / "etude.runs";
  const auto avant = fichiers(dossier);
  std::filesystem::remove_all(dossier / "logs");
  const Soutien::Issue slurm = lance({"slurm", "etude.sweep"});
  ASSERT_EQ(slurm.statut, 0) << slurm.erreur;
  const std::filesystem::path script = dossier / "sweep.sbatch";
  EXPECT_EQ(slurm.sortie, script.string() + "\n");
  const std::string texte = Soutien::lit_fichier(script);
  EXPECT_NE(texte.find("\n#SBATCH --array=0-7\n"), std::string::npos) << texte;
  // Each task runs the sweep's own command with its number: bash reads the script back.
  EXPECT_NE(texte.find("\n  " + sweep + " job " + dossier.string() + " \"$job\" --record "),
            std::string::npos)
      << texte;
  const Soutien::Issue syntaxe = Soutien::lance("/bin/bash", {"-n", script.string()}, dir.chemin());
  EXPECT_EQ(syntaxe.statut, 0) << syntaxe.erreur;
  for (int i = 0; i < 8; ++i) {
    const Soutien::Issue r = Soutien::lance(
        "/usr/bin/env", {"SLURM_ARRAY_TASK_ID=" + std::to_string(i), "bash", script.string()},
        dir.chemin());
    EXPECT_EQ(r.statut, 0) << i << "\n" << r.erreur;
  }
  const Soutien::Issue hors = Soutien::lance(
      "/usr/bin/env", {"SLURM_ARRAY_TASK_ID=8", "bash", script.string()}, dir.chemin());
  EXPECT_EQ(hors.statut, 2);
  EXPECT_NE(hors.erreur.find("no task 8 in this array (0 to 7)"), std::string::npos);
  ASSERT_EQ(avant.size(), 16u);
  memes_journaux(avant, fichiers(dossier));
  const Soutien::Issue table = lance({"table", "etude.sweep", "--csv", "t.csv"});
  EXPECT_EQ(table.statut, 0);
  EXPECT_EQ(SoutienBalayage::sans_temps(Soutien::lit_fichier(dir.chemin() / "t.csv")),
            SoutienBalayage::sans_temps(Soutien::lit_fichier(dossier / "table.csv")));
  // With every job done, the array would be empty: no script.
  const Soutien::Issue rien = lance({"slurm", "etude.sweep"});
  EXPECT_EQ(rien.statut, 0);
  EXPECT_NE(rien.erreur.find("all 8 jobs are done; no script written"), std::string::npos);
}

}  // namespace
