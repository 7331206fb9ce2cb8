// longemur-sweep run over ssh: an OpenSSH server started for the test on
// 127.0.0.1 with a key made for it, and GNU parallel given an ssh command that
// uses that key and known hosts only. Jobs run both there and here, and the
// table is that of the sweep run here alone. Skipped when not root or when
// openssh-server is not installed.
#include <optional>

#include "tests/support/fichiers.hpp"
#include "tests/support/services.hpp"
#include "tests/sweep/soutien_moteurs.hpp"

namespace {

using SoutienMoteurs::sweep;

TEST(MoteurSsh, ASweepRunOverSshAndHereGivesTheLocalTable) {
  if (const auto r = Soutien::raison_sans_ssh()) GTEST_SKIP() << *r;
  Soutien::RepertoireTemporaire dir;
  Soutien::Orphelins orphelins;  // outlives the server, whose sessions it stops
  std::optional<Soutien::ServeurSsh> serveur;
  try {
    std::filesystem::create_directory(dir.chemin() / "ssh");
    serveur.emplace(dir.chemin() / "ssh");
  } catch (const std::exception& e) {
    FAIL() << e.what();
  }
  EXPECT_EQ(Soutien::adresses_ecoutees(serveur->pid()),
            std::vector<std::string>{"127.0.0.1:" + std::to_string(serveur->port())});
  dir.ecrit("configuration", SoutienBalayage::configuration(10));
  dir.ecrit("etude.sweep", SoutienMoteurs::etude);
  const std::string locale = SoutienMoteurs::table_locale(dir.chemin(), "etude.sweep");

  Soutien::SortieEnfant s;
  s.delai_secondes = 120;
  const Soutien::Issue r = Soutien::lance_avec(
      "/usr/bin/env",
      {"PARALLEL_SSH=" + serveur->commande_ssh(), sweep, "run", "etude.sweep", "--dir", "distant",
       "--sshlogin", "2/" + serveur->login(), "--sshlogin", ":"},
      dir.chemin(), s);
  ASSERT_EQ(r.statut, 0) << r.erreur << serveur->bilan();
  EXPECT_TRUE(SoutienMoteurs::memes_tables(dir.chemin(), locale, r.sortie));
  // Some jobs ran over ssh: GNU parallel's job log names the login as their host.
  const std::string journal = Soutien::lit_fichier(dir.chemin() / "distant/joblog.txt");
  std::string hote = "\t";
  hote.append(serveur->login()).append("\t");
  EXPECT_NE(journal.find(hote), std::string::npos) << journal;
}

}  // namespace
