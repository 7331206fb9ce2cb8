// The sweep's progress line and status: the estimate of the time left from
// the finished jobs' wall times (a table of counts), status giving it from the
// logs as they are, and, on a terminal, the line ended before any other
// message (a job that fails says so on a line of its own).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "sweep/execution.hpp"
#include "sweep/taches.hpp"
#include "tests/support/fichiers.hpp"
#include "tests/support/processus.hpp"
#include "tests/sweep/soutien_balayage.hpp"

namespace {

const std::string sweep = std::string(LONGEMUR_BIN_DIR) + "/longemur-sweep";

TEST(Estimation, TheMeanJobTimesTheJobsLeftOverThoseRunningAtOnce) {
  struct Cas {
    Balayage::Compte c;
    std::string texte;
  };
  const auto compte = [](int finies, int en_cours, int restantes, int mesurees, double s) {
    Balayage::Compte c;
    c.finies = finies;
    c.en_cours = en_cours;
    c.restantes = restantes;
    c.mesurees = mesurees;
    c.secondes = s;
    return c;
  };
  for (const Cas& k : {
           Cas{compte(0, 2, 8, 0, 0), ""},   // nothing measured yet
           Cas{compte(4, 0, 0, 4, 40), ""},  // nothing left
           Cas{compte(3, 0, 1, 3, 600), "about 3:20 left at 3:20 a job, one at a time"},
           Cas{compte(4, 2, 6, 4, 260), "about 4:20 left at 1:05 a job, 2 at a time"},
           // Jobs whose logs do not record their time are left out of the mean.
           Cas{compte(5, 4, 4, 2, 7200), "about 2:00:00 left at 1:00:00 a job, 4 at a time"},
           Cas{compte(1, 1, 0, 1, 0.4), "about 0:00 left at 0:00 a job, one at a time"},
       }) {
    EXPECT_EQ(Balayage::texte_estimation(k.c), k.texte);
    EXPECT_EQ(Balayage::secondes_restantes(k.c).has_value(), !k.texte.empty());
  }
  EXPECT_DOUBLE_EQ(*Balayage::secondes_restantes(compte(4, 2, 6, 4, 260)), 65.0 * 8 / 2);
}

class ProgressionBalayage : public testing::Test {
 protected:
  ProgressionBalayage() { dir.ecrit("configuration", SoutienBalayage::configuration(4)); }
  Soutien::Issue lance(const std::vector<std::string>& arguments) {
    return Soutien::lance(sweep, arguments, dir.chemin());
  }
  Soutien::RepertoireTemporaire dir;
};

// status reads each finished job's wall time from its log's summary.
TEST_F(ProgressionBalayage, StatusGivesTheEstimateFromTheLogs) {
  dir.ecrit("etude.sweep", "config: configuration\nbatches: 2\npgms: 20 30\n");
  ASSERT_EQ(lance({"run", "etude.sweep", "--slots", "2"}).statut, 0);
  const Balayage::Plan p = Balayage::planifie(Balayage::lire_balayage(dir.chemin() / "etude.sweep"),
                                              "l", dir.chemin() / "etude.runs");
  ASSERT_EQ(p.taches.size(), 4u);
  EXPECT_EQ(lance({"status", "etude.sweep"}).sortie, "4 done, 0 running, 0 left (4 jobs)\n");
  // Three jobs of 100, 200 and 300 seconds, as their summaries say; the fourth to run again.
  const double secondes[] = {100, 200, 300};
  for (std::size_t k = 0; k < 3; ++k) {
    std::string log = Soutien::lit_fichier(p.taches[k].journal);
    const std::size_t e = log.rfind("\"elapsed\":");
    ASSERT_NE(e, std::string::npos);
    const std::size_t fin = log.find_first_of(",}", e);
    log.replace(e, fin - e, "\"elapsed\":" + std::to_string(secondes[k]));
    std::ofstream(p.taches[k].journal, std::ios::binary | std::ios::trunc) << log;
  }
  std::filesystem::remove(p.taches[3].journal);
  EXPECT_EQ(lance({"status", "etude.sweep"}).sortie,
            "3 done, 0 running, 1 left (4 jobs); about 3:20 left at 3:20 a job, one at a time\n");
}

// Python's pty: the command with standard error on a terminal, what it showed.
constexpr const char* sous_terminal = R"(
import os, pty, subprocess, sys
maitre, esclave = pty.openpty()
p = subprocess.Popen(sys.argv[1:], stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                     stderr=esclave)
os.close(esclave)
vu = b""
while True:
    try:
        morceau = os.read(maitre, 65536)
    except OSError:
        break
    if not morceau:
        break
    vu += morceau
sys.stdout.buffer.write(vu)
sys.exit(p.wait())
)";

TEST_F(ProgressionBalayage, OnATerminalTheLineEndsBeforeAnyOtherMessage) {
  if (!std::filesystem::exists("/usr/bin/python3")) GTEST_SKIP() << "no /usr/bin/python3";
  dir.ecrit("echec.sweep", "config: configuration\nbatches: 3\npgms: 20 25\n");
  const Balayage::Plan p = Balayage::planifie(Balayage::lire_balayage(dir.chemin() / "echec.sweep"),
                                              "l", dir.chemin() / "echec.runs");
  // What stands at the output of job 4 is a folder: that job fails.
  std::filesystem::create_directories(p.taches[4].sortie / "x");
  const Soutien::Issue r = Soutien::lance(
      "/usr/bin/python3", {"-I", "-c", sous_terminal, sweep, "run", "echec.sweep", "--slots", "1"},
      dir.chemin());
  EXPECT_EQ(r.statut, 1);
  const std::string& vu = r.sortie;
  // The line as it is drawn: the counts, the time since the start, an estimate once a job is done.
  EXPECT_TRUE(std::regex_search(
      vu,
      std::regex("\r\033\\[Klongemur-sweep: [1-5] done, [01] running, [0-4] left; 0:[0-9][0-9], "
                 "about [0-9:]+ left at [0-9:]+ a job, one at a time")))
      << vu;
  // Every message starts a line: after a line feed, or where the line was erased.
  int messages = 0;
  for (std::size_t k = vu.find("longemur-sweep: "); k != std::string::npos;
       k = vu.find("longemur-sweep: ", k + 1)) {
    const std::string avant = vu.substr(k >= 4 ? k - 4 : 0, std::min<std::size_t>(k, 4));
    EXPECT_TRUE(avant.ends_with("\n") || avant.ends_with("\r\033[K") || k == 0)
        << "at " << k << ": " << vu;
    messages += vu.compare(k, 21, "longemur-sweep: job 4") == 0;
  }
  EXPECT_EQ(messages, 2) << vu;  // the job's own, then the sweep's after the run
  EXPECT_NE(vu.find("\r\nlongemur-sweep: job 4 failed; its log: "), std::string::npos) << vu;
}

}  // namespace
