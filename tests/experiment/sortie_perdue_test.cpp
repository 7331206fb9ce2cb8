// Lost output. A standard output that cannot be written (/dev/full) ends every
// executable with a message saying so and status 2 (longemur and longemur-diag
// with their fatal line, the tools with their name), and a batch notices it at
// its first flush rather than at its end; a reader that stops early
// (`| head -n 1`) ends the program quietly, killed by SIGPIPE as by default.
#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "experiment/contexte.hpp"
#include "experiment/evolution.hpp"
#include "experiment/lot.hpp"
#include "platform/sortie.hpp"
#include "tests/support/fichiers.hpp"
#include "tests/support/processus.hpp"
#include "tests/support/programmes.hpp"

namespace {

const std::string bin = LONGEMUR_BIN_DIR;
const std::string plein = "/dev/full";
const std::string message = "cannot write standard output: No space left on device";

// Keeps what is written; every flush fails as on a full disk.
class FluxPlein : public std::stringbuf {
 protected:
  int sync() override {
    errno = ENOSPC;
    return -1;
  }
};

TEST(SortiePerdue, BatchStopsAtItsFirstFlush) {
  Soutien::RepertoireTemporaire dir;
  FluxPlein tampon;
  std::ostream out(&tampon);
  Experience::Contexte ctx;
  ctx.graines = Plateforme::source_suite(1);
  ctx.configuration = dir.ecrit("c", Soutien::donnee("run_vecteurs.configuration")).string();
  ctx.out = &out;
  EXPECT_THROW(Experience::test53(ctx), Plateforme::ErreurSortie);
  // Nothing after the statistics line of generation 0 of run 0 was computed.
  const std::vector<std::string> l = SoutienProgrammes::lignes(tampon.str());
  ASSERT_EQ(l.size(), 3u) << tampon.str();
  EXPECT_EQ(l[1], "----------====test 0====---------");
  EXPECT_TRUE(l[2].starts_with("Generation  0 : ")) << l[2];
}

// Each executable in a directory holding a configuration, a batch's output,
// a program and a sweep file.
class Executables : public testing::Test {
 protected:
  Executables() {
    dir.ecrit("configuration", Soutien::donnee("run_vecteurs.configuration"));
    const Soutien::Issue lot = Soutien::lance(bin + "/longemur", {"--seed", "1"}, dir.chemin());
    EXPECT_EQ(lot.statut, 0) << lot.erreur;
    dir.ecrit("lot.txt", lot.sortie);
    dir.ecrit("p.txt", "Si(E, Ouest, Est)\n");
    dir.ecrit("e.sweep", "config: configuration\nbatches: 2\nseed: 3\npgms: 20 80\n");
  }
  Soutien::Issue vers(const std::string& exe, const std::vector<std::string>& arguments,
                      const Soutien::SortieEnfant& sortie) {
    return Soutien::lance_avec(bin + "/" + exe, arguments, dir.chemin(), sortie);
  }
  Soutien::RepertoireTemporaire dir;
};

Soutien::SortieEnfant sortie_vers(const std::string& fichier) {
  Soutien::SortieEnfant s;
  s.fichier = fichier;
  return s;
}

Soutien::SortieEnfant coupee_apres(std::size_t lignes, bool sigpipe_ignore) {
  Soutien::SortieEnfant s;
  s.lignes = lignes;
  s.sigpipe_ignore = sigpipe_ignore;
  return s;
}

struct Commande {
  std::string exe;
  std::vector<std::string> arguments;
  std::string prefixe;  // how the executable opens its error line
  bool raison = true;   // the line ends with the system's reason
};

const std::vector<Commande> commandes = {
    {"longemur", {"--seed", "1"}, "Fatal error: exception "},
    {"longemur", {"--seed", "1", "--jobs", "2"}, "Fatal error: exception "},
    // The write failure comes first, not the error the routine ends with on purpose.
    {"longemur-diag", {"test4"}, "Fatal error: exception "},
    {"longemur-diag", {"test52", "--seed", "1"}, "Fatal error: exception "},
    {"longemur-diag", {"test53", "--seed", "1"}, "Fatal error: exception "},
    {"longemur", {"--help"}, "Fatal error: exception "},
    {"longemur-diag", {"--help"}, "Fatal error: exception "},
    // The tools say it as they say every refusal: their name first.
    {"longemur-report", {"lot.txt"}, "longemur-report: "},
    {"longemur-report", {"--help"}, "longemur-report: "},
    {"longemur-check", {"p.txt"}, "longemur-check: "},
    {"longemur-check", {"--help"}, "longemur-check: "},
    {"longemur-sweep", {"jobs", "e.sweep"}, "longemur-sweep: "},
    {"longemur-sweep", {"table", "e.sweep"}, "longemur-sweep: "},
    {"longemur-sweep", {"--help"}, "longemur-sweep: "},
};

TEST_F(Executables, FullOutputEndsWithTheMessageAndStatusTwo) {
  if (!std::filesystem::exists(plein)) GTEST_SKIP() << "no " << plein;
  for (const Commande& c : commandes) {
    SCOPED_TRACE(c.exe);
    const Soutien::Issue r = vers(c.exe, c.arguments, sortie_vers(plein));
    std::string ligne = c.exe;
    for (const std::string& a : c.arguments) ligne += " " + a;
    EXPECT_EQ(r.statut, 2) << ligne;
    if (c.raison)
      EXPECT_EQ(r.erreur, c.prefixe + message + "\n") << ligne;
    else
      EXPECT_TRUE(r.erreur.starts_with(c.prefixe + "cannot write standard output")) << r.erreur;
  }
}

TEST_F(Executables, ReaderThatStopsEarlyEndsThemQuietly) {
  // Enough generations that the output outgrows the pipe before the batch ends.
  SoutienProgrammes::Entetes e;
  e.nb_pgms = 10;
  e.max_gen = 400;
  dir.ecrit("grand", SoutienProgrammes::configuration(e, SoutienProgrammes::salle5));
  for (const bool ignore : {false, true}) {
    for (const Commande& c : std::vector<Commande>{
             {"longemur", {"--seed", "1", "--config", "grand"}, ""},
             {"longemur-diag", {"test53", "--seed", "1", "--config", "grand"}, ""}}) {
      const Soutien::Issue r = vers(c.exe, c.arguments, coupee_apres(2, ignore));
      EXPECT_EQ(r.sortie, "\n----------====test 0====---------\n") << c.exe;
      EXPECT_EQ(r.signal, SIGPIPE) << c.exe << " SIGPIPE ignored: " << ignore;
      EXPECT_EQ(r.erreur, "") << c.exe << " SIGPIPE ignored: " << ignore;
    }
  }
}

}  // namespace
