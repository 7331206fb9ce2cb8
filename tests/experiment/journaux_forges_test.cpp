// Forged logs through the real executables: each one refused with status 2
// by longemur-report (with its page), longemur-check --from-batch and the
// sweep's table alike, with a message naming the file and the line, and within
// 300 MB of memory. Also: a sweep whose configuration was edited after a job
// ran, and the check tool giving the same verdicts on a log as on its text.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <sstream>

#include "platform/sortie.hpp"
#include "sweep/taches.hpp"
#include "tests/support/processus.hpp"
#include "tests/support/programmes.hpp"

namespace {

using Json = nlohmann::ordered_json;

const std::string bin = LONGEMUR_BIN_DIR;
// What a refusal may take, above the test process's own pages at the fork.
constexpr long max_ko = 300 * 1024;

// Drops the line feeds that joint puts back. For a text that ends with a line feed the two undo
// each other, so the lines a forgery leaves alone keep their exact bytes.
std::vector<std::string> lignes_de(const std::string& texte) {
  std::vector<std::string> v;
  std::istringstream in(texte);
  for (std::string l; std::getline(in, l);) v.push_back(l);
  return v;
}

std::string joint(const std::vector<std::string>& v) {
  std::string s;
  for (const std::string& l : v) s += l + "\n";
  return s;
}

// A sweep of one batch on a quick configuration whose runs often succeed, its
// job run once for the whole suite.
class JournauxForges : public testing::Test {
 protected:
  // Plans the sweep through the library, then runs the job's own command by hand. The log thus
  // lies where longemur-sweep looks for it, made with the arguments the sweep would use, and its
  // text is kept so that tests can damage the file and put it back.
  static void SetUpTestSuite() {
    dir = new Soutien::RepertoireTemporaire;
    dir->ecrit("configuration", SoutienProgrammes::configuration_mixte(8));
    dir->ecrit("etude.sweep", "config: configuration\nbatches: 1\nseed: 5\n");
    const Balayage::BalayageLu b = Balayage::lire_balayage(dir->chemin() / "etude.sweep");
    const Balayage::Plan p = Balayage::planifie(b, LONGEMUR_EXE, dir->chemin() / "etude.runs");
    // The directory must exist before the job starts, since a batch does not create the directory
    // of its log and stops if it cannot open the file.
    std::filesystem::create_directories(dir->chemin() / "etude.runs" / "logs");
    journal = new std::filesystem::path(p.taches[0].journal);
    const std::vector<std::string>& a = p.taches[0].arguments;
    const Soutien::Issue r = Soutien::lance(a[0], {a.begin() + 1, a.end()}, dir->chemin());
    ASSERT_EQ(r.statut, 0) << r.erreur;
    dir->ecrit("lot.out", r.sortie);
    // Some forgeries edit the record of a successful run, and the check tool needs a program to
    // judge, so a batch without success would make these tests meaningless.
    ASSERT_NE(r.sortie.find("Programme(s) optimal(s) trouve(s)"), std::string::npos)
        << "no run succeeded";
    // dir->lit takes a name relative to the directory, whereas the plan gives the log's own path.
    original = new std::string(dir->lit(journal->lexically_relative(dir->chemin()).string()));
  }
  static void TearDownTestSuite() {
    delete original;
    delete journal;
    delete dir;
  }
  // Runs after a failed test too, so a forged log is not passed on to the next one. It restores
  // the log alone: a test that edits the configuration must put it back itself.
  void TearDown() override { remet(); }
  // The job's log as it was made.
  static void remet() { ecrit_journal(*original); }
  static void ecrit_journal(const std::string& texte) {
    // Truncation matters when a short forgery follows a long one, and binary mode keeps the bytes
    // as given. The stream closes on return, so the text is on file before a program is started to
    // read it.
    std::ofstream f(*journal, std::ios::binary | std::ios::trunc);
    f << texte;
  }
  static Soutien::Issue lance(const std::string& exe, const std::vector<std::string>& args) {
    return Soutien::lance(bin + "/" + exe, args, dir->chemin());
  }

  // Shared by the tests of the suite: set in SetUpTestSuite, freed in TearDownTestSuite, and null
  // outside that span.
  static Soutien::RepertoireTemporaire* dir;
  static std::filesystem::path* journal;
  static std::string* original;
};

Soutien::RepertoireTemporaire* JournauxForges::dir = nullptr;
std::filesystem::path* JournauxForges::journal = nullptr;
std::string* JournauxForges::original = nullptr;

// The log's lines, each record parsed in its order.
struct Lignes {
  std::vector<std::string> texte;
  Json record(std::size_t i) const { return Json::parse(texte[i]); }
  // Json is the ordered variant here, so a record written back keeps its fields in their order and
  // differs just where it was edited.
  void remplace(std::size_t i, const Json& j) { texte[i] = j.dump(); }
  // The index of the run record of the first run that succeeded.
  std::size_t course_reussie() const {
    for (std::size_t i = 0; i < texte.size(); ++i) {
      const Json j = record(i);
      if (j["record"] == "run" && j["success"] == true) return i;
    }
    // Index 0 is the opening record, not a run. The setup's check that a program was found keeps
    // this return from being reached on the original log.
    return 0;
  }
  // A negative course means that the run does not matter, as for the summary; the test on it comes
  // first, so "run" is not looked up then. Returns an index from 0, one less than the line number.
  std::size_t premiere(const std::string& sorte, int course) const {
    for (std::size_t i = 0; i < texte.size(); ++i) {
      const Json j = record(i);
      if (j["record"] == sorte && (course < 0 || j["run"] == course)) return i;
    }
    return 0;
  }
};

// One way to damage the log, with the refusal it must cause. forge normally edits the lines; if it
// fills brut, those bytes are used instead, which allows a text that does not end on a whole line.
struct Forge {
  const char* nom;
  // Changes the log; returns the line (from 1) that must be named.
  std::function<std::size_t(Lignes&, std::string& brut)> forge;
  std::string message;  // what the refusal says after "FILE:LINE: "
  // The sweep takes the job for one not finished (to be run again), not for a
  // finished one to refuse.
  bool inacheve = false;
};

// Sets the parameters and the grid of the opening record.
std::size_t grille(Lignes& l, int largeur, int hauteur, const Json& rangees) {
  // Changes the sizes in both places, so that parameters and grid still agree. The refusal must
  // then come from the rows or from the configuration reader, not from the comparison of the two.
  Json j = l.record(0);
  j["parameters"]["largeur"] = largeur;
  j["parameters"]["hauteur"] = hauteur;
  j["grid"]["width"] = largeur;
  j["grid"]["height"] = hauteur;
  j["grid"]["rows"] = rangees;
  l.remplace(0, j);
  return 1;
}

std::size_t champ(Lignes& l, std::size_t i, const std::string& cle, const Json& v) {
  Json j = l.record(i);
  j[cle] = v;
  l.remplace(i, j);
  return i + 1;
}

// Shared by the forgeries whose record is consistent in itself but describes a configuration that
// cannot be used. Must stay above forges, which copies it when it is initialized.
const std::string par_le_lecteur =
    "expected a recorded configuration that the configuration reader";

const std::vector<Forge> forges = {
    // Parameters that disagree with their grid.
    {"wider than its grid",
     [](Lignes& l, std::string&) {
       // The grid keeps its width of 4, so the two halves of the record contradict each other.
       Json j = l.record(0);
       j["parameters"]["largeur"] = 12;
       l.remplace(0, j);
       return std::size_t{1};
     },
     "expected a grid of the parameters' 12 x 3 cells"},
    {"taller than its grid",
     [](Lignes& l, std::string&) {
       // Here both heights say 9 while the 3 original rows remain, so the sizes agree and the
       // count of rows is what fails.
       Json j = l.record(0);
       j["parameters"]["hauteur"] = 9;
       j["grid"]["height"] = 9;
       l.remplace(0, j);
       return std::size_t{1};
     },
     "expected 9 \"rows\" of 4 cells"},
    {"empty grid", [](Lignes& l, std::string&) { return grille(l, 4, 3, Json::array()); },
     "expected 3 \"rows\" of 4 cells, the grid's height and width, found 0 rows"},
    {"one cell", [](Lignes& l, std::string&) { return grille(l, 1, 1, {"0"}); }, par_le_lecteur},
    {"one column",
     [](Lignes& l, std::string&) {
       return grille(l, 1, 3, {"1", "0", "1"});
     },
     par_le_lecteur},
    {"free border",
     [](Lignes& l, std::string&) {
       return grille(l, 4, 3, {"1101", "1001", "1111"});
     },
     par_le_lecteur},
    {"no free cell",
     [](Lignes& l, std::string&) {
       return grille(l, 4, 3, {"1111", "1111", "1111"});
     },
     par_le_lecteur},
    {"cells to visit",
     [](Lignes& l, std::string&) {
       Json j = l.record(0);
       j["grid"]["cells_to_visit"] = 7;
       l.remplace(0, j);
       return std::size_t{1};
     },
     "expected \"cells_to_visit\": 2, the grid's"},
    {"nb_pgms 0",
     [](Lignes& l, std::string&) {
       Json j = l.record(0);
       j["parameters"]["nb_pgms"] = 0;
       l.remplace(0, j);
       return std::size_t{1};
     },
     par_le_lecteur},
    // Runs that are not 30 runs of seeds first_seed + k, each once.
    {"0 runs", [](Lignes& l, std::string&) { return champ(l, 0, "runs", 0); },
     "expected a batch of 30 runs, found 0"},
    {"1030 runs", [](Lignes& l, std::string&) { return champ(l, 0, "runs", 1030); },
     "expected a batch of 30 runs, found 1030"},
    {"one run then the summary",
     [](Lignes& l, std::string&) {
       const std::size_t fin0 = l.premiere("run", 0), resume = l.premiere("summary", -1);
       l.texte.erase(l.texte.begin() + static_cast<long>(fin0) + 1,
                     l.texte.begin() + static_cast<long>(resume));
       return fin0 + 2;
     },
     "expected the generation record 0 of run 1 or its run record, found a \"summary\" record"},
    {"a run twice",
     [](Lignes& l, std::string&) {
       const std::size_t fin0 = l.premiere("run", 0);
       const std::vector<std::string> copie(l.texte.begin() + 1,
                                            l.texte.begin() + static_cast<long>(fin0) + 1);
       l.texte.insert(l.texte.begin() + static_cast<long>(fin0) + 1, copie.begin(), copie.end());
       return fin0 + 2;
     },
     "expected the generation record 0 of run 1 or its run record, found a record of run 0"},
    {"runs after the summary",
     [](Lignes& l, std::string&) {
       // The summary again at the end, so that the log looks finished.
       const std::vector<std::string> courses(l.texte.begin() + 1, l.texte.end());
       const std::size_t n = l.texte.size();
       for (int k = 0; k < 30; ++k) l.texte.insert(l.texte.end(), courses.begin(), courses.end());
       return n + 1;
     },
     "expected the end of the log after the summary record"},
    {"another seed",
     [](Lignes& l, std::string&) {
       const std::size_t i = l.premiere("generation", 2);
       return champ(l, i, "seed", 999);
     },
     "expected the seed "},
    // Generations outside [0, generations] and the budget; numbers outside their types.
    {"generation -100",
     [](Lignes& l, std::string&) { return champ(l, l.course_reussie(), "generation", -100); },
     "expected the generation "},
    {"generation 1e10",
     [](Lignes& l, std::string&) { return champ(l, l.course_reussie(), "generation", 1e10); },
     "expected an integer \"generation\" field in this record, found 10000000000.0"},
    {"generation 100000000",
     [](Lignes& l, std::string&) { return champ(l, l.course_reussie(), "generation", 100000000); },
     "expected the generation "},
    {"generations -1",
     [](Lignes& l, std::string&) { return champ(l, l.course_reussie(), "generations", -1); },
     "\"generations\": "},
    {"generations 100000000",
     [](Lignes& l, std::string&) {
       return champ(l, l.premiere("run", 0), "generations", 100000000);
     },
     "\"generations\": "},
    {"best 1e10", [](Lignes& l, std::string&) { return champ(l, 1, "best", 1e10); },
     "expected an integer \"best\" field in this record"},
    {"cpu -1e300",
     [](Lignes& l, std::string&) { return champ(l, l.premiere("summary", -1), "cpu", -1e300); },
     "expected a finite number of at least 0 in \"cpu\""},
    {"elapsed -1", [](Lignes& l, std::string&) { return champ(l, 2, "elapsed", -1); },
     "expected a finite number of at least 0 in \"elapsed\""},
    {"summary that disagrees",
     [](Lignes& l, std::string&) {
       return champ(l, l.premiere("summary", -1), "successful_runs", 1000);
     },
     "expected \"successful_runs\": "},
    // Records built to take memory.
    {"nested arrays",
     [](Lignes& l, std::string&) {
       l.texte[1] = std::string(8 << 20, '[');
       return std::size_t{2};
     },
     "found a record nesting more than 4 objects or arrays"},
    // The bound itself: the record's object and four arrays are one level too many.
    {"five levels of nesting",
     [](Lignes& l, std::string&) {
       l.texte[1] = "{\"record\":\"generation\",\"x\":[[[[0]]]]}";
       return std::size_t{2};
     },
     "found a record nesting more than 4 objects or arrays"},
    {"a line past the cap",
     [](Lignes& l, std::string&) {
       l.texte[1] = "{\"record\":\"generation\",\"x\":\"" + std::string(33 << 20, 'a') + "\"}";
       return std::size_t{2};
     },
     "expected a record line of at most 33554432 bytes"},
    {"a long flat array",
     [](Lignes& l, std::string&) {
       std::string t = "{\"record\":\"generation\",\"x\":[0";
       for (int k = 0; k < 4'000'000; ++k) t += ",0";
       l.texte[1] = t + "]}";
       return std::size_t{2};
     },
     "found a record whose values take more than 33554432 bytes once read"},
    // A log cut by a full disk or a kill.
    {"cut last line",
     [](Lignes& l, std::string& brut) {
       brut = joint(l.texte);
       brut.resize(brut.size() - 10);
       return l.texte.size();
     },
     "expected a whole record line, ended by a line feed, found a last line cut short", true},
};

TEST_F(JournauxForges, EveryForgedLogIsRefusedByEveryReaderNamingTheLine) {
  const std::string nom_sweep = journal->string();
  for (const Forge& f : forges) {
    SCOPED_TRACE(f.nom);
    // Starts again from the original for each forgery, so that damages do not add up and the line
    // named has one cause.
    Lignes l{lignes_de(*original)};
    std::string brut;
    const std::size_t ligne = f.forge(l, brut);
    if (brut.empty()) brut = joint(l.texte);
    dir->ecrit("f.jsonl", brut);
    // The same bytes go to two places: f.jsonl for the report and check tools, and the job's own
    // log for the sweep, which finds it through its plan.
    ecrit_journal(brut);
    const std::string ou = Plateforme::formate(":%zu: ", ligne);
    struct Lecteur {
      std::string exe;
      std::vector<std::string> args;
      std::string fichier;
    };
    const std::vector<Lecteur> lecteurs = {
        {"longemur-report", {"f.jsonl", "--html", "p.html"}, "f.jsonl"},
        {"longemur-check", {"--from-batch", "--config", "configuration", "f.jsonl"}, "f.jsonl"},
        {"longemur-sweep", {"table", "etude.sweep"}, nom_sweep},
    };
    for (const Lecteur& x : lecteurs) {
      SCOPED_TRACE(x.exe);
      const Soutien::Issue r = lance(x.exe, x.args);
      // A cut log is no error for the table: it succeeds and reports one job without a finished
      // batch, so the checks of a refusal are skipped.
      if (f.inacheve && x.exe == "longemur-sweep") {
        EXPECT_EQ(r.statut, 0) << f.nom << "\n" << r.erreur;
        EXPECT_NE(r.sortie.find("(1 without a finished batch)"), std::string::npos) << r.sortie;
        continue;
      }
      // The error text is shortened in failure messages, since some forged lines are millions of
      // bytes long.
      EXPECT_EQ(r.statut, 2) << f.nom << ": " << x.exe << "\n" << r.erreur.substr(0, 500);
      EXPECT_EQ(r.sortie, "") << f.nom << ": " << x.exe;
      EXPECT_NE(r.erreur.find(x.fichier + ou), std::string::npos) << f.nom << ": " << x.exe << "\n"
                                                                  << r.erreur.substr(0, 500);
      EXPECT_NE(r.erreur.find(f.message), std::string::npos) << f.nom << ": " << x.exe << "\n"
                                                             << r.erreur.substr(0, 500);
      // This process holds the forged text itself, up to 33 MiB in more than one copy, so its own
      // share is taken off before the limit is applied.
      EXPECT_LT(r.memoire_max_ko - r.memoire_parent_ko, max_ko) << f.nom << ": " << x.exe;
    }
    // A refused log must not leave a page behind. Nothing deletes p.html inside the loop, so a
    // page written for one forgery would also fail those after it.
    EXPECT_FALSE(std::filesystem::exists(dir->chemin() / "p.html")) << f.nom;
  }
}

// The counterpart of the forgeries: without it, tools that refused any log at all would pass the
// test above.
TEST_F(JournauxForges, TheRealLogIsReadByEveryReader) {
  dir->ecrit("f.jsonl", *original);
  const Soutien::Issue r = lance("longemur-report", {"f.jsonl", "--html", "p.html"});
  EXPECT_EQ(r.statut, 0) << r.erreur;
  // The directory is shared by the suite, and the test of the forged logs requires that no p.html
  // exists, whichever test runs first.
  std::filesystem::remove(dir->chemin() / "p.html");
  EXPECT_EQ(lance("longemur-sweep", {"table", "etude.sweep"}).statut, 0);
}

// The check tool gives the same verdicts on a log as on its text output; only
// where each program was read (the line) differs.
TEST_F(JournauxForges, CheckFromBatchGivesTheSameOnTheLogAsOnTheText) {
  dir->ecrit("f.jsonl", *original);
  // Without a successful run the two outputs could agree while judging no program.
  ASSERT_NE(original->find("\"success\":true"), std::string::npos) << "no run succeeded";
  const Soutien::Issue texte =
      lance("longemur-check", {"--from-batch", "--config", "configuration", "lot.out"});
  const Soutien::Issue log =
      lance("longemur-check", {"--from-batch", "--config", "configuration", "f.jsonl"});
  EXPECT_EQ(texte.statut, log.statut);
  EXPECT_EQ(log.erreur, "");
  // "program N: FILE:LINE, test K, ..." loses its "FILE:LINE,".
  const auto sans_origine = [](const std::string& sortie) {
    std::string r;
    for (std::string l : lignes_de(sortie)) {
      if (l.starts_with("program ")) {
        // In "program 1: lot.out:120, test 3, ..." the first colon followed by a space comes after
        // the 1, as the one inside FILE:LINE has no space. Erasing up to the comma leaves "program
        // 1:  test 3, ...", with two spaces on both sides of the comparison.
        const std::size_t debut = l.find(": ") + 2, virgule = l.find(',', debut);
        if (virgule != std::string::npos) l.erase(debut, virgule + 1 - debut);
      }
      r += l + "\n";
    }
    return r;
  };
  const std::string a = sans_origine(texte.sortie), b = sans_origine(log.sortie);
  EXPECT_EQ(a, b);
  // Equal outputs prove little if both are empty, so at least one verdict must be there.
  EXPECT_NE(a.find("verdict: optimal"), std::string::npos) << a;
}

// A configuration edited after a job ran: run refuses before running anything
// and names the job; the table refuses the log.
TEST_F(JournauxForges, AnEditedConfigurationIsNeitherPooledNorRunOver) {
  const std::string avant = dir->lit("configuration");
  std::string apres = avant;
  apres.replace(apres.find("nb d essais: 2"), 14, "nb d essais: 3");
  dir->ecrit("configuration", apres);
  const Soutien::Issue course = lance("longemur-sweep", {"run", "etude.sweep", "--slots", "1"});
  EXPECT_EQ(course.statut, 2);
  // The configuration's content seeds the jobs: the old log is no job now,
  // and says why.
  EXPECT_NE(course.erreur.find("holds 1 log named as this sweep's batches that are none of its "
                               "jobs; first: " +
                               journal->string() +
                               " (not the batch of job 0: it ran on a configuration of SHA-256 "),
            std::string::npos)
      << course.erreur;
  EXPECT_NE(course.erreur.find("no job started"), std::string::npos) << course.erreur;
  EXPECT_EQ(dir->lit(journal->lexically_relative(dir->chemin()).string()), *original);
  // The table never pools it, and says so.
  const Soutien::Issue table = lance("longemur-sweep", {"table", "etude.sweep"});
  EXPECT_EQ(table.statut, 0);
  EXPECT_NE(table.erreur.find("warning: "), std::string::npos) << table.erreur;
  EXPECT_NE(table.erreur.find(journal->string() + " (not the batch of job 0: "), std::string::npos)
      << table.erreur;
  EXPECT_NE(table.sortie.find("without a finished batch"), std::string::npos) << table.sortie;
  dir->ecrit("configuration", avant);
  EXPECT_EQ(lance("longemur-sweep", {"table", "etude.sweep"}).statut, 0);
}

}  // namespace
