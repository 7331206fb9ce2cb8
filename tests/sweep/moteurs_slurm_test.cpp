// The Slurm script of longemur-sweep submitted to a real Slurm cluster of one
// node (munged, slurmctld and slurmd started for the test): the whole sweep
// with sbatch --wait, and a sweep whose node is lost (one running array task
// cancelled) completed by a second script; both give the table of the same
// sweep run through GNU parallel. Skipped when not root or when Slurm is not
// installed.
#include <sys/stat.h>

#include <optional>
#include <set>

#include "sweep/balayage.hpp"
#include "tests/support/services.hpp"
#include "tests/sweep/essais_moteurs.hpp"

namespace {

using namespace std::chrono_literals;
using EssaisMoteurs::lit;
using EssaisMoteurs::sweep;

class MoteurSlurm : public testing::Test {
 protected:
  void SetUp() override {
    if (const auto r = Essais::raison_sans_slurm()) GTEST_SKIP() << *r;
    // munged wants every folder above its socket searchable by all.
    ::chmod(dir.chemin().c_str(), 0711);
    dir.ecrit("configuration", EssaisBalayage::configuration(10));
    dir.ecrit("etude.sweep", EssaisMoteurs::etude);
    std::filesystem::create_directory(dir.chemin() / "grappe");
    try {
      grappe.emplace(dir.chemin() / "grappe");
    } catch (const std::exception& e) {
      FAIL() << e.what();
    }
  }

  Essais::Issue longemur_sweep(const std::vector<std::string>& arguments) {
    return Essais::lance(sweep, arguments, dir.chemin());
  }
  // sbatch of the sweep's script in DIR dossier, with options before it; a
  // time limit keeps a job that hangs from outliving the test.
  Essais::Issue sbatch(const std::string& dossier, std::vector<std::string> options) {
    options.push_back("--time=5");
    options.push_back((dir.chemin() / dossier / "sweep.sbatch").string());
    return grappe->commande("sbatch", options, dir.chemin(), 150);
  }
  std::string bilan() const { return grappe ? grappe->bilan() : std::string(); }

  Essais::RepertoireTemporaire dir;
  Essais::Orphelins orphelins;  // outlives the cluster, whose leftovers it stops
  std::optional<Essais::GrappeSlurm> grappe;
};

TEST_F(MoteurSlurm, ASweepSubmittedWithSbatchGivesTheTableOfGnuParallel) {
  const std::string locale = EssaisMoteurs::table_locale(dir.chemin(), "etude.sweep");
  const Essais::Issue script = longemur_sweep({"slurm", "etude.sweep", "--dir", "grappe_runs"});
  ASSERT_EQ(script.statut, 0) << script.erreur;
  const Essais::Issue soumis = sbatch("grappe_runs", {"--wait"});
  ASSERT_EQ(soumis.statut, 0) << soumis.sortie << soumis.erreur << bilan();
  ASSERT_FALSE(soumis.expire) << bilan();
  // Every array task ran under Slurm: each left Slurm's own output file.
  int sorties = 0;
  for (const auto& e : std::filesystem::directory_iterator(dir.chemin() / "grappe_runs/slurm"))
    sorties += e.path().extension() == ".txt";
  EXPECT_EQ(sorties, 4);
  const Essais::Issue etat = longemur_sweep({"status", "etude.sweep", "--dir", "grappe_runs"});
  EXPECT_EQ(etat.sortie, "4 done, 0 running, 0 left (4 jobs)\n");
  const Essais::Issue table = longemur_sweep({"table", "etude.sweep", "--dir", "grappe_runs"});
  ASSERT_EQ(table.statut, 0) << table.erreur;
  EXPECT_TRUE(EssaisMoteurs::memes_tables(dir.chemin(), locale, table.sortie));
}

// The array of a script: the indices its --array directive lists.
std::set<int> indices_du_tableau(const std::string& script) {
  const std::string directive = "\n#SBATCH --array=";
  const std::size_t debut = script.find(directive);
  std::set<int> v;
  if (debut == std::string::npos) return v;
  const std::size_t a = debut + directive.size();
  std::istringstream in(script.substr(a, script.find('\n', a) - a));
  for (std::string p; std::getline(in, p, ',');) {
    const std::size_t tiret = p.find('-');
    const int premier = std::stoi(p.substr(0, tiret));
    const int dernier = tiret == std::string::npos ? premier : std::stoi(p.substr(tiret + 1));
    for (int i = premier; i <= dernier; ++i) v.insert(i);
  }
  return v;
}

TEST_F(MoteurSlurm, ALostTaskIsAllThatTheNextScriptRunsAndTheTableIsUnchanged) {
  // Two settings: batches of 60 programs take a fraction of a second, those of
  // 2000 programs in the larger room a second or two, long enough to be caught
  // running.
  EssaisDriver::Entetes e;
  e.nb_essais = 1;
  e.nb_immort = 2;
  e.max_gen = 30;
  dir.ecrit("salle", EssaisDriver::configuration(e, EssaisDriver::salle5));
  dir.ecrit("perte.sweep", "config: salle\nbatches: 2\nseed: 5\npgms: 60 2000\n");
  const std::string locale = EssaisMoteurs::table_locale(dir.chemin(), "perte.sweep");
  const Main::plan p = Main::planifie(Main::lire_balayage(dir.chemin() / "perte.sweep"),
                                      EssaisMoteurs::bin + "/longemur", dir.chemin() / "perdu");
  ASSERT_EQ(p.taches.size(), 4u);

  ASSERT_EQ(longemur_sweep({"slurm", "perte.sweep", "--dir", "perdu"}).statut, 0);
  const Essais::Issue soumis = sbatch("perdu", {"--parsable"});
  ASSERT_EQ(soumis.statut, 0) << soumis.erreur << bilan();
  const std::string travail = soumis.sortie.substr(0, soumis.sortie.find_first_of(";\n"));
  ASSERT_FALSE(travail.empty());
  // A job of 2000 programs whose batch has begun (its log is there) while its
  // array task runs.
  std::optional<int> perdue;
  const bool vue = Essais::attend(
      [&] {
        const Essais::Issue r =
            grappe->commande("squeue", {"-h", "-j", travail, "-t", "R", "-o", "%K"}, dir.chemin());
        std::istringstream in(r.sortie);
        for (int k; in >> k;)
          if (k >= 2 && k < 4 &&
              Main::etat(p.taches[static_cast<std::size_t>(k)]) == Main::etat_tache::Incomplete) {
            perdue = k;
            return true;
          }
        return false;
      },
      90s);
  ASSERT_TRUE(vue) << "no long job seen running\n" << bilan();
  const Essais::Issue annule =
      grappe->commande("scancel", {travail + "_" + std::to_string(*perdue)}, dir.chemin());
  ASSERT_EQ(annule.statut, 0) << annule.erreur;
  ASSERT_TRUE(Essais::attend(
      [&] {
        const Essais::Issue r = grappe->commande("squeue", {"-h", "-j", travail}, dir.chemin());
        return r.statut == 0 && r.sortie.empty();
      },
      90s))
      << bilan();
  std::set<int> restantes;
  for (const Main::tache& t : p.taches)
    if (Main::etat(t) != Main::etat_tache::Finie) restantes.insert(t.numero);
  ASSERT_EQ(restantes, std::set<int>{*perdue}) << "the cancelled task finished, or another failed";

  // The next script holds only what is left, and completes the sweep.
  const Essais::Issue etat = longemur_sweep({"status", "perte.sweep", "--dir", "perdu"});
  EXPECT_EQ(etat.sortie, "3 done, 0 running, 1 left (4 jobs)\n");
  const Essais::Issue script = longemur_sweep({"slurm", "perte.sweep", "--dir", "perdu"});
  ASSERT_EQ(script.statut, 0) << script.erreur;
  EXPECT_EQ(indices_du_tableau(lit(dir.chemin() / "perdu/sweep.sbatch")), restantes);
  const Essais::Issue reprise = sbatch("perdu", {"--wait"});
  ASSERT_EQ(reprise.statut, 0) << reprise.sortie << reprise.erreur << bilan();
  const Essais::Issue table = longemur_sweep({"table", "perte.sweep", "--dir", "perdu"});
  ASSERT_EQ(table.statut, 0) << table.erreur;
  EXPECT_TRUE(EssaisMoteurs::memes_tables(dir.chemin(), locale, table.sortie));
}

}  // namespace
