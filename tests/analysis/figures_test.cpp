// longemur-analyse --plot: each figure is an SVG document holding its measures'
// titles and the descent it was asked for, the same bytes whatever --jobs;
// a missing package is said and leaves the status 0, a failing script
// gives 1, a folder that is not one is refused.
#include "analysis/figures.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "analysis/commande_analyse.hpp"
#include "commun/python.hpp"
#include "tests/support/fichiers.hpp"
#include "tests/support/processus.hpp"
#include "tests/support/programmes.hpp"
#include "tests/support/xml.hpp"

namespace {

using Json = nlohmann::ordered_json;

const std::string analyse = std::string(LONGEMUR_BIN_DIR) + "/longemur-analyse";

// Asks the same interpreter the figures are drawn with, in a child process. The -I keeps
// PYTHONPATH, the user's site packages and the current folder out of the import, as it is when the
// figures are drawn, so a package found only that way counts as absent.
bool matplotlib_installe() {
  Soutien::RepertoireTemporaire dossier;
  const Soutien::Issue i = Soutien::lance(std::string(Commun::interprete_python()),
                                          {"-I", "-c", "import matplotlib"}, dossier.chemin());
  return i.statut == 0;
}

// Each test gets its own folder holding a fresh b.jsonl. Tests that take the command as it ships
// start the executable in that folder; those that need other interpreters go through en_processus,
// since the list of interpreters can only be replaced from C++.
class Figures : public testing::Test {
 protected:
  void SetUp() override {
    // The run that follows is given no --config, so the configuration has to be in its working
    // folder before it starts.
    dir.ecrit("configuration", Soutien::donnee("run_vecteurs.configuration"));
    const Soutien::Issue b =
        Soutien::lance(LONGEMUR_EXE, {"--seed", "101", "--log", "b.jsonl"}, dir.chemin());
    // A fatal failure here keeps googletest from running the test's body, so no test goes on
    // without its log.
    ASSERT_EQ(b.statut, 0) << b.erreur;
  }
  // The command in-process, its figures drawn by the interpreters given.
  Soutien::Issue en_processus(const std::vector<std::string>& arguments,
                              std::vector<std::vector<std::string>> interpretes) {
    // Starting from the command's own settings keeps its script and its program name; only the
    // interpreters differ.
    Rapport::TraceConfig config = Analyse::config_figures();
    config.interpretes = std::move(interpretes);
    std::vector<std::string> a = arguments;
    // In-process, the working folder is the test's and not dir, so relative names are made
    // absolute. Only names ending in .jsonl and the exact word "fig" are rewritten: a test passing
    // another folder name would have to extend this condition.
    for (std::string& x : a)
      if (x.ends_with(".jsonl") || x == "fig") x = (dir.chemin() / x).string();
    std::ostringstream out, err;
    const int s = Analyse::commande_analyse(a, out, err, config);
    Soutien::Issue i;
    i.statut = s;
    i.sortie = out.str();
    i.erreur = err.str();
    return i;
  }
  Soutien::RepertoireTemporaire dir;
};

TEST_F(Figures, EachFigureIsAnSvgOfItsMeasuresAndTheDescentOfItsProgram) {
  if (!matplotlib_installe())
    GTEST_SKIP() << "python3-matplotlib is not installed: the figures cannot be drawn here";
  std::vector<std::string> octets;
  // Each value of --jobs writes to its own folder, fig1 then fig0, so neither run can pass on the
  // other's files.
  for (const char* jobs : {"1", "0"}) {
    const std::string d = std::string("fig") + jobs;
    std::filesystem::create_directory(dir.chemin() / d);
    const Soutien::Issue a = Soutien::lance(analyse,
                                            {"b.jsonl", "--runs", "0-7", "--lineage", "--jobs",
                                             jobs, "--plot", d, "--jsonl", d + "/a.jsonl"},
                                            dir.chemin());
    ASSERT_EQ(a.statut, 0) << a.erreur;
    // The status is not enough: a missing package also leaves 0, but it is said on the error
    // output.
    EXPECT_EQ(a.erreur, "");
    std::string tout;
    // Both rounds read the figures in the same order, so comparing the two joined strings compares
    // the four files byte for byte.
    for (const char* f : {"diversity", "size", "fitness", "descent"})
      tout += dir.lit(d + "/" + f + ".svg");
    octets.push_back(tout);
  }
  EXPECT_EQ(octets[0], octets[1]);

  // The descent drawn is the first one the records give.
  Json descente;
  for (const std::string& l : SoutienProgrammes::lignes(dir.lit("fig1/a.jsonl"))) {
    const Json j = Json::parse(l);
    if (j["record"] == "descent") {
      descente = j;
      break;
    }
  }
  ASSERT_FALSE(descente.is_null()) << "no run of 0-7 found an optimal program";
  // The count includes the starting program: a descent from generation 0 to generation 12 is
  // announced as "13 steps".
  const std::string pas = "run " + std::to_string(descente["run"].get<int>()) + ", position " +
                          std::to_string(descente["position"].get<int>()) + ": " +
                          std::to_string(descente["steps"].size()) + " steps";
  const struct {
    const char* fichier;
    std::vector<std::string> textes;
  } attendus[] = {
      {"diversity",
       {"Exact diversity of", "8 runs replayed", "distinct trees", "distinct functions",
        "distinct behaviours", "distinct score maps"}},
      {"size",
       {"Program size, split", "effective nodes", "ineffective nodes",
        "nodes no reading of the grid reaches"}},
      {"fitness",
       {"Sampled against exact fitness", "best score as sampled", "exact best expected score",
        "optimum = "}},
      {"descent", {"Line of descent in", pas, "exact expected score", "size (nodes)"}},
  };
  for (const auto& f : attendus) {
    SCOPED_TRACE(f.fichier);
    const Soutien::Document doc =
        Soutien::lit_xml(dir.lit(std::string("fig1/") + f.fichier + ".svg"));
    ASSERT_TRUE(doc) << doc.erreurs;
    std::string textes;
    // The titles are looked for in SVG text elements, so the drawing has to keep its text as text
    // and not as outlines. The newline after each one keeps a title from matching across two
    // elements.
    for (const xmlNode* n : Soutien::selectionne(doc, "//svg:text"))
      textes += Soutien::texte(n) + "\n";
    for (const std::string& t : f.textes)
      EXPECT_NE(textes.find(t), std::string::npos) << t << "\n" << textes;
  }

  // Without --lineage there is no descent to draw.
  std::filesystem::create_directory(dir.chemin() / "sans");
  const Soutien::Issue s =
      Soutien::lance(analyse, {"b.jsonl", "--runs", "0-1", "--plot", "sans"}, dir.chemin());
  ASSERT_EQ(s.statut, 0) << s.erreur;
  // The diversity figure shows that drawing took place, so the absent descent comes from the
  // missing --lineage and not from a run that drew nothing.
  EXPECT_TRUE(std::filesystem::exists(dir.chemin() / "sans/diversity.svg"));
  EXPECT_FALSE(std::filesystem::exists(dir.chemin() / "sans/descent.svg"));
}

TEST_F(Figures, AMissingPackageIsSaidAFailingScriptGivesOneAndAFileIsNoFolder) {
  std::filesystem::create_directory(dir.chemin() / "fig");
  const std::string diversite = (dir.chemin() / "fig/diversity.svg").string();
  const Soutien::Issue sans =
      en_processus({"b.jsonl", "--runs", "0", "--plot", "fig"}, {{"/nonexistent/python3"}});
  EXPECT_EQ(sans.statut, 0);
  // The whole error output is compared, so the absence is said once, for the first figure, and not
  // again for the others.
  EXPECT_EQ(sans.erreur, "longemur-analyse: no figure drawn to " + diversite +
                             ": python3 cannot be found; install the package python3-matplotlib "
                             "(apt-get install python3-matplotlib)\n");
  // The report is still printed when no figure can be drawn.
  EXPECT_NE(sans.sortie.find("run  0: "), std::string::npos) << sans.sortie;
  EXPECT_TRUE(std::filesystem::is_empty(dir.chemin() / "fig"));

  // An interpreter that imports anything and draws nothing: every figure fails.
  const Soutien::Issue rien =
      en_processus({"b.jsonl", "--runs", "0", "--plot", "fig"}, {{"/bin/true"}});
  // /bin/true exits with 0 whatever its arguments, so a script that reports success without
  // leaving its figure still counts as a failure.
  EXPECT_EQ(rien.statut, 1);
  EXPECT_NE(rien.erreur.find("longemur-analyse: no figure drawn to " + diversite +
                             ": \"/bin/true -c <longemur_analyse_plot.py>"),
            std::string::npos)
      << rien.erreur;
  // A later figure is named too: the command goes on after the first failure.
  EXPECT_NE(rien.erreur.find("fitness.svg"), std::string::npos) << rien.erreur;
  // This relies on the folder having been found empty after the previous command, which used the
  // same one.
  EXPECT_TRUE(std::filesystem::is_empty(dir.chemin() / "fig"));

  dir.ecrit("fichier", "");
  const Soutien::Issue f = Soutien::lance(analyse, {"b.jsonl", "--plot", "fichier"}, dir.chemin());
  // Status 2 marks a refused argument, apart from the 1 of a failed drawing, and the empty output
  // below shows that nothing was reported first.
  EXPECT_EQ(f.statut, 2);
  EXPECT_EQ(f.erreur, "longemur-analyse: --plot fichier: not a folder (it must exist)\n");
  EXPECT_EQ(f.sortie, "");
}

TEST(ScriptFigures, TheCompiledInScriptIsTheSourceWholeRunByTheBuildsPythonIsolated) {
  // Opened in binary so that the comparison with the compiled-in text is byte for byte, with no
  // line ending translated.
  std::ifstream source(std::string(LONGEMUR_SOURCE_DIR) + "/report/longemur_analyse_plot.py",
                       std::ios::binary);
  ASSERT_TRUE(source);
  const std::string texte{std::istreambuf_iterator<char>(source), {}};
  // Guards the next comparison: an empty source would equal an empty script.
  EXPECT_GT(texte.size(), 1000u);
  const Rapport::TraceConfig config = Analyse::config_figures();
  EXPECT_EQ(config.script, texte);
  // One interpreter and no fallback: a second entry in the list would fail the comparison.
  const std::vector<std::vector<std::string>> attendu = {
      {std::string(Commun::interprete_python()), "-I"}};
  EXPECT_EQ(config.interpretes, attendu);
  EXPECT_EQ(config.programme, "longemur-analyse");
}

}  // namespace
