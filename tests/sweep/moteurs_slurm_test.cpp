// The Slurm script of longemur-sweep submitted to a real Slurm cluster of one
// node (munged, slurmctld and slurmd started for the test): the whole sweep
// with sbatch --wait, and a sweep whose node is lost (one running array task
// cancelled) completed by a second script; both give the table of the same
// sweep run through GNU parallel. Skipped when not root or when Slurm is not
// installed.
#include <sys/stat.h>

#include <map>
#include <optional>
#include <set>

#include "sweep/grappe.hpp"
#include "sweep/journaux.hpp"
#include "tests/support/fichiers.hpp"
#include "tests/support/services.hpp"
#include "tests/sweep/soutien_moteurs.hpp"

namespace {

using namespace std::chrono_literals;
using SoutienMoteurs::sweep;

class MoteurSlurm : public testing::Test {
 protected:
  void SetUp() override {
    if (const auto r = Soutien::raison_sans_slurm()) GTEST_SKIP() << *r;
    // munged wants every folder above its socket searchable by all.
    ::chmod(dir.chemin().c_str(), 0711);
    dir.ecrit("configuration", SoutienBalayage::configuration(10));
    dir.ecrit("etude.sweep", SoutienMoteurs::etude);
    std::filesystem::create_directory(dir.chemin() / "grappe");
    try {
      grappe.emplace(dir.chemin() / "grappe");
    } catch (const std::exception& e) {
      FAIL() << e.what();
    }
  }

  Soutien::Issue longemur_sweep(const std::vector<std::string>& arguments) {
    return Soutien::lance(sweep, arguments, dir.chemin());
  }
  // sbatch of the sweep's script in DIR dossier, with options before it; a
  // time limit keeps a job that hangs from outliving the test.
  Soutien::Issue sbatch(const std::string& dossier, std::vector<std::string> options) {
    options.push_back("--time=5");
    options.push_back((dir.chemin() / dossier / "sweep.sbatch").string());
    return grappe->commande("sbatch", options, dir.chemin(), 150);
  }
  std::string bilan() const { return grappe ? grappe->bilan() : std::string(); }

  Soutien::RepertoireTemporaire dir;
  Soutien::Orphelins orphelins;  // outlives the cluster, whose leftovers it stops
  std::optional<Soutien::GrappeSlurm> grappe;
};

TEST_F(MoteurSlurm, ASweepSubmittedWithSbatchGivesTheTableOfGnuParallel) {
  // The cluster is reached on 127.0.0.1 only.
  int ecoutes = 0;
  for (const pid_t pid : grappe->pids())
    for (const std::string& a : Soutien::adresses_ecoutees(pid)) {
      EXPECT_TRUE(a.starts_with("127.0.0.1:")) << a;
      ++ecoutes;
    }
  EXPECT_EQ(ecoutes, 2);  // slurmctld and slurmd; munged has its socket
  const std::string locale = SoutienMoteurs::table_locale(dir.chemin(), "etude.sweep");
  const Soutien::Issue script = longemur_sweep({"slurm", "etude.sweep", "--dir", "grappe_runs"});
  ASSERT_EQ(script.statut, 0) << script.erreur;
  const Soutien::Issue soumis = sbatch("grappe_runs", {"--wait"});
  ASSERT_EQ(soumis.statut, 0) << soumis.sortie << soumis.erreur << bilan();
  ASSERT_FALSE(soumis.expire) << bilan();
  // Every array task ran under Slurm: each left Slurm's own output file.
  int sorties = 0;
  for (const auto& e : std::filesystem::directory_iterator(dir.chemin() / "grappe_runs/slurm"))
    sorties += e.path().extension() == ".txt";
  EXPECT_EQ(sorties, 4);
  const Soutien::Issue etat = longemur_sweep({"status", "etude.sweep", "--dir", "grappe_runs"});
  EXPECT_EQ(etat.sortie, "4 done, 0 running, 0 left (4 jobs)\n");
  const Soutien::Issue table = longemur_sweep({"table", "etude.sweep", "--dir", "grappe_runs"});
  ASSERT_EQ(table.statut, 0) << table.erreur;
  EXPECT_TRUE(SoutienMoteurs::memes_tables(dir.chemin(), locale, table.sortie));
}

TEST_F(MoteurSlurm, ALostTaskIsAllThatTheNextScriptRunsAndTheTableIsUnchanged) {
  // Two settings: batches of 60 programs take a fraction of a second, those of
  // 2000 programs in the larger room a second or two, long enough to be caught
  // running. Two array tasks: task t runs job t (60 programs), then job t + 2
  // (2000).
  SoutienProgrammes::Entetes e;
  e.nb_essais = 1;
  e.nb_immort = 2;
  e.max_gen = 30;
  dir.ecrit("salle", SoutienProgrammes::configuration(e, SoutienProgrammes::salle5));
  dir.ecrit("perte.sweep", "config: salle\nbatches: 2\nseed: 5\npgms: 60 2000\n");
  const std::string locale = SoutienMoteurs::table_locale(dir.chemin(), "perte.sweep");
  const Balayage::Plan p =
      Balayage::planifie(Balayage::lire_balayage(dir.chemin() / "perte.sweep"),
                         SoutienMoteurs::bin + "/longemur", dir.chemin() / "perdu");
  ASSERT_EQ(p.taches.size(), 4u);

  ASSERT_EQ(longemur_sweep({"slurm", "perte.sweep", "--dir", "perdu", "--tasks", "2"}).statut, 0);
  const SoutienBalayage::TableauSlurm deux =
      SoutienBalayage::lit_tableau(Soutien::lit_fichier(dir.chemin() / "perdu/sweep.sbatch"));
  ASSERT_EQ(deux.taches, (std::map<int, std::vector<int>>{{0, {0, 2}}, {1, {1, 3}}}));
  const Soutien::Issue soumis = sbatch("perdu", {"--parsable"});
  ASSERT_EQ(soumis.statut, 0) << soumis.erreur << bilan();
  const std::string travail = soumis.sortie.substr(0, soumis.sortie.find_first_of(";\n"));
  ASSERT_FALSE(travail.empty());
  // A task running its second job, whose batch has begun (its log is there).
  std::optional<int> perdue;
  const bool vue = Soutien::attend(
      [&] {
        const Soutien::Issue r =
            grappe->commande("squeue", {"-h", "-j", travail, "-t", "R", "-o", "%K"}, dir.chemin());
        std::istringstream in(r.sortie);
        for (int k; in >> k;)
          if (k >= 0 && k < 2 &&
              Balayage::etat(p.taches[static_cast<std::size_t>(k) + 2]) ==
                  Balayage::EtatTache::Incomplete) {
            perdue = k;
            return true;
          }
        return false;
      },
      90s);
  ASSERT_TRUE(vue) << "no long job seen running\n" << bilan();
  const Soutien::Issue annule =
      grappe->commande("scancel", {travail + "_" + std::to_string(*perdue)}, dir.chemin());
  ASSERT_EQ(annule.statut, 0) << annule.erreur;
  ASSERT_TRUE(Soutien::attend(
      [&] {
        const Soutien::Issue r = grappe->commande("squeue", {"-h", "-j", travail}, dir.chemin());
        return r.statut == 0 && r.sortie.empty();
      },
      90s))
      << bilan();
  // The cancelled task's first job stays done; its second is all that is left.
  std::set<int> restantes;
  for (const Balayage::Tache& t : p.taches)
    if (Balayage::etat(t) != Balayage::EtatTache::Finie) restantes.insert(t.numero);
  ASSERT_EQ(restantes, std::set<int>{*perdue + 2})
      << "the cancelled task finished, or another failed";

  // The next script holds only what is left, and completes the sweep.
  const Soutien::Issue etat = longemur_sweep({"status", "perte.sweep", "--dir", "perdu"});
  EXPECT_TRUE(etat.sortie.starts_with("3 done, 0 running, 1 left (4 jobs); about ")) << etat.sortie;
  const Soutien::Issue script = longemur_sweep({"slurm", "perte.sweep", "--dir", "perdu"});
  ASSERT_EQ(script.statut, 0) << script.erreur;
  const SoutienBalayage::TableauSlurm reste =
      SoutienBalayage::lit_tableau(Soutien::lit_fichier(dir.chemin() / "perdu/sweep.sbatch"));
  EXPECT_EQ(reste.indices, std::set<int>{0});
  EXPECT_EQ(reste.taches, (std::map<int, std::vector<int>>{{0, {*perdue + 2}}}));
  const Soutien::Issue reprise = sbatch("perdu", {"--wait"});
  ASSERT_EQ(reprise.statut, 0) << reprise.sortie << reprise.erreur << bilan();
  const Soutien::Issue table = longemur_sweep({"table", "perte.sweep", "--dir", "perdu"});
  ASSERT_EQ(table.statut, 0) << table.erreur;
  EXPECT_TRUE(SoutienMoteurs::memes_tables(dir.chemin(), locale, table.sortie));
}

TEST_F(MoteurSlurm, SbatchOptionsReachSlurmUnchanged) {
  const std::string commentaire = "a b \"c\" 'd' $HOME ${X} `id` back\\slash #e";
  const std::string nom = "long name $USER";
  const Soutien::Issue script = longemur_sweep({"slurm", "etude.sweep", "--dir", "options",
                                                "--sbatch", "--comment=" + commentaire, "--sbatch",
                                                "--job-name=" + nom, "--throttle", "2"});
  ASSERT_EQ(script.statut, 0) << script.erreur;
  // Held, the array is only recorded: Slurm shows what it read.
  const Soutien::Issue soumis = sbatch("options", {"--hold", "--parsable"});
  ASSERT_EQ(soumis.statut, 0) << soumis.erreur << bilan();
  const std::string travail = soumis.sortie.substr(0, soumis.sortie.find_first_of(";\n"));
  const Soutien::Issue vu = grappe->commande("scontrol", {"show", "job", travail}, dir.chemin());
  ASSERT_EQ(vu.statut, 0) << vu.erreur;
  EXPECT_NE(vu.sortie.find(" JobName=" + nom + "\n"), std::string::npos) << vu.sortie;
  EXPECT_NE(vu.sortie.find(" Comment=" + commentaire + " \n"), std::string::npos) << vu.sortie;
  EXPECT_NE(vu.sortie.find(" ArrayTaskId=0-3%2 "), std::string::npos) << vu.sortie;
  EXPECT_NE(vu.sortie.find(" ArrayTaskThrottle=2 "), std::string::npos) << vu.sortie;
  // The memory of one batch is asked for unless an option sets it.
  EXPECT_NE(
      vu.sortie.find(" MinMemoryNode=" + std::to_string(Balayage::memoire_tache_mio()) + "M "),
      std::string::npos)
      << vu.sortie;
  EXPECT_EQ(grappe->commande("scancel", {travail}, dir.chemin()).statut, 0);
}

}  // namespace
