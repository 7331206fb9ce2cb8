// The job list "longemur-sweep job DIR N" reads: a damaged line is refused
// naming the list, its line and what was expected, a name or a path with a
// control character included (a list the sweep writes never holds one).
#include "sweep/liste_taches.hpp"

#include <gtest/gtest.h>

#include <string>

#include "sweep/dossier.hpp"
#include "tests/support/processus.hpp"

namespace {

TEST(ListeTaches, ADamagedJobLineIsRefusedWithTheListAndItsLine) {
  const std::string entete = "longemur-sweep-jobs 1 1 0123456789abcdef /s/e.sweep\n";
  struct Cas {
    const char* ligne;
    const char* message;
  };
  const Cas cas[] = {
      {"0 7 n%0Aom /c/configuration\n", "the job's name n\\x0aom holds a control character"},
      {"0 7 nom /c%09f/configuration\n", "the configuration path /c\\x09f/configuration holds"},
      {"0 7 nom\n", "expected N SEED NAME CONFIG [KEY=VALUE]..."},
      {"0 x nom /c/configuration\n", "expected the job's seed"},
      {"0 7 a%2Fb /c/configuration\n", "expected the name of the job's files"},
  };
  for (const Cas& c : cas) {
    SCOPED_TRACE(c.ligne);
    Soutien::RepertoireTemporaire d;
    d.ecrit("jobs.txt", entete + c.ligne);
    try {
      Balayage::lit_tache(d.chemin(), 0, "/bin/longemur", std::nullopt);
      ADD_FAILURE() << "not refused";
    } catch (const Balayage::ErreurBalayage& e) {
      const std::string attendu = Balayage::montre((d.chemin() / "jobs.txt").string()) + ":2: ";
      EXPECT_EQ(std::string(e.what()).rfind(attendu, 0), 0u) << e.what();
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
    }
  }
}

}  // namespace
