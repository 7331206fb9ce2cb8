// longemur-report --html PAGE --analysis FILE: the analysis read back is
// refused, naming its line, wherever it is not the analysis of this batch's
// log or not what longemur-analyse writes; the page holds its figures, its
// classes drawn reading by reading, and its lines of descent, whose steps
// headless Chromium shows with the walk longemur-check --walk prints.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "commun/python.hpp"
#include "tests/support/fichiers.hpp"
#include "tests/support/processus.hpp"
#include "tests/support/programmes.hpp"
#include "tests/support/xml.hpp"

namespace {

using Json = nlohmann::ordered_json;
using SoutienProgrammes::lignes;

const std::string rapport = std::string(LONGEMUR_BIN_DIR) + "/longemur-report";
const std::string analyse = std::string(LONGEMUR_BIN_DIR) + "/longemur-analyse";
const std::string check = std::string(LONGEMUR_BIN_DIR) + "/longemur-check";
// Only the browser test needs this program, and it skips itself when nothing exists at this path.
const std::filesystem::path chromium = "/usr/bin/chromium";

// A batch of 30 runs on a 6 x 5 room with its log, and its analysis with the
// lines of descent.
class PageAnalyse : public testing::Test {
 protected:
  // Runs anew before each test, so every test starts from its own directory with b.jsonl, the log,
  // and a.jsonl, its analysis. The order matters: the analysis reads the log that the first
  // command writes.
  void SetUp() override {
    dir.ecrit("configuration", Soutien::donnee("page_lot.configuration"));
    const Soutien::Issue b =
        Soutien::lance(LONGEMUR_EXE, {"--seed", "1", "--log", "b.jsonl"}, dir.chemin());
    // A fatal failure here also keeps googletest from running the test's body, which would
    // otherwise work on files that were never written.
    ASSERT_EQ(b.statut, 0) << b.erreur;
    const Soutien::Issue a =
        Soutien::lance(analyse, {"b.jsonl", "--lineage", "--jsonl", "a.jsonl"}, dir.chemin());
    ASSERT_EQ(a.statut, 0) << a.erreur;
  }
  // Gives back the outcome without checking it, since callers expect success for a.jsonl and a
  // refusal for the rest. The log is b.jsonl every time and the page p.html, so only the analysis
  // varies between calls.
  Soutien::Issue page(const std::string& fichier_analyse) {
    return Soutien::lance(rapport, {"b.jsonl", "--analysis", fichier_analyse, "--html", "p.html"},
                          dir.chemin());
  }
  Soutien::RepertoireTemporaire dir;
};

// The analysis's lines, one changed by change, written as x.jsonl.
void ecrit_change(Soutien::RepertoireTemporaire& dir, const std::vector<std::string>& l) {
  // Each element ends in exactly one line feed, so element i of l is line i + 1 of the file. The
  // line numbers expected in the messages rest on this.
  std::string t;
  for (const std::string& x : l) t += x + "\n";
  dir.ecrit("x.jsonl", t);
}

TEST_F(PageAnalyse, AnAnalysisThatIsNotThisBatchsOrNotWhatTheToolWritesIsRefusedNamingItsLine) {
  // The untouched analysis has to be accepted first: otherwise the refusals below could come from
  // something other than the change made.
  ASSERT_EQ(page("a.jsonl").statut, 0);
  // These lines are the base of every altered copy, and the reference that a.jsonl is compared
  // with at the end.
  const std::vector<std::string> l = lignes(dir.lit("a.jsonl"));
  // The line of the first record of each kind.
  std::map<std::string, std::size_t> premiere;
  // try_emplace leaves an existing key alone, so a later record of the same kind does not move the
  // index. With kinds analysis, run, generation, generation, the entry for generation stays 2.
  for (std::size_t i = 0; i < l.size(); ++i)
    premiere.try_emplace(Json::parse(l[i])["record"].get<std::string>(), i);
  // premiere.at throws for a kind that is absent; this stops the test with a readable failure
  // before the table below asks for these two.
  ASSERT_TRUE(premiere.contains("descent") && premiere.contains("class"));
  const auto change = [&](const std::string& quoi, auto f) {
    std::vector<std::string> c = l;
    const std::size_t i = premiere.at(quoi);
    // The ordered JSON type keeps the keys in the order they were read, so writing the record back
    // does not reorder it.
    Json j = Json::parse(c[i]);
    f(j);
    c[i] = j.dump();
    return std::pair{c, i + 1};
  };
  // Each case spoils a single record and leaves the lines before it as the tool wrote them, so the
  // reader has to get as far as that line and complain there.
  const struct {
    std::pair<std::vector<std::string>, std::size_t> lignes;
    std::string message;
  } cas[] = {
      {change("run", [](Json& j) { j["seed"] = j["seed"].get<std::uint64_t>() + 1; }),
       "run 0's seed is not the log's: the analysis of another batch"},
      {change("analysis", [](Json& j) { j["readings"][0] = 255; }),
       "\"readings\" are not those of the batch's grid"},
      {change("analysis", [](Json& j) { j["nb_adj"] = 3; }), "\"nb_adj\" is 3, not an integer"},
      {change("generation", [](Json& j) { j["generation"] = 1; }),
       "run 0: generation 1 where 0 was expected"},
      {change("generation", [](Json& j) { j["trees"] = 301; }),
       "\"trees\" is 301, not an integer from 0 to 300"},
      {change("generation", [](Json& j) { j["size"] = "big"; }), "\"size\" is not a number"},
      {change("descent", [](Json& j) { j["steps"][0]["effect"] = "magic"; }),
       "\"effect\" is \"magic\", not one of the known values"},
      {change("descent", [](Json& j) { j["steps"][0]["changed"] = Json::parse("[[[1]]]"); }),
       "a record nested deeper than 4 levels"},
      {change("descent", [](Json& j) { j["run"] = 30; }),
       "\"run\" is 30, not an integer from 0 to 29"},
      {change("class",
              [](Json& j) {
                // One character is replaced and the length kept, so the refusal has to come from
                // the letter and not from a count that differs from the readings.
                std::string b = j["behaviour"].get<std::string>();
                b[0] = 'X';
                j["behaviour"] = b;
              }),
       "\"behaviour\" is not one of N, O, E, S or . for each of the grid's readings"},
      {change("class", [](Json& j) { j["record"] = "klass"; }), "an unknown record \"klass\""},
      {change("summary", [](Json& j) { j = Json::array(); }), "not an analysis record"},
  };
  for (const auto& c : cas) {
    SCOPED_TRACE(c.message);
    ecrit_change(dir, c.lignes.first);
    const Soutien::Issue r = page("x.jsonl");
    EXPECT_EQ(r.statut, 2);
    // File name, line number and message are searched as one string: the right message with the
    // wrong line number fails.
    EXPECT_NE(r.erreur.find("x.jsonl:" + std::to_string(c.lignes.second) + ": " + c.message),
              std::string::npos)
        << r.erreur;
  }
  // Cut short, not JSON, not an analysis, too large, not a regular file.
  std::vector<std::string> sans_fin(l.begin(), l.end() - 1);
  // Every line left is valid by itself; only reaching the end of the file shows that the closing
  // summary is gone.
  ecrit_change(dir, sans_fin);
  EXPECT_NE(page("x.jsonl").erreur.find("no summary record: the analysis is cut short"),
            std::string::npos);
  dir.ecrit("x.jsonl", l[0] + "\n{\"record\": \n");
  EXPECT_NE(page("x.jsonl").erreur.find("x.jsonl:2: not a JSON record"), std::string::npos);
  EXPECT_NE(page("b.jsonl").erreur.find("b.jsonl:1: not the output of longemur-analyse --jsonl"),
            std::string::npos);
  dir.ecrit("grand.jsonl", "");
  // Growing an empty file gives the size without writing the content: 64 x 1048576 + 1 = 67108865
  // bytes, one more than the bound named in the message.
  std::filesystem::resize_file(dir.chemin() / "grand.jsonl", (std::uintmax_t{64} << 20) + 1);
  EXPECT_NE(page("grand.jsonl").erreur.find("an analysis read back is at most 67108864"),
            std::string::npos);
  // Nothing ever writes to this pipe, so a plain blocking open for reading would wait for good.
  // The test ends only if the tool turns the pipe down without waiting for data.
  ASSERT_EQ(::mkfifo((dir.chemin() / "tube").c_str(), 0600), 0);
  const Soutien::Issue tube = page("tube");
  EXPECT_EQ(tube.statut, 2);
  EXPECT_NE(tube.erreur.find("not a regular file"), std::string::npos) << tube.erreur;
  // The analysis only adds to a page, of the one batch analysed.
  const Soutien::Issue sans_page =
      Soutien::lance(rapport, {"b.jsonl", "--analysis", "a.jsonl"}, dir.chemin());
  EXPECT_EQ(sans_page.statut, 2);
  EXPECT_NE(sans_page.erreur.find("--analysis adds its sections to the page: give --html FILE"),
            std::string::npos);
  // The same log given twice is still two inputs, and is refused although both match the analysis.
  const Soutien::Issue deux = Soutien::lance(
      rapport, {"b.jsonl", "b.jsonl", "--analysis", "a.jsonl", "--html", "p.html"}, dir.chemin());
  EXPECT_EQ(deux.statut, 2);
  EXPECT_NE(deux.erreur.find("give that batch's log as the one input"), std::string::npos)
      << deux.erreur;
  // The page never replaces the analysis.
  const Soutien::Issue dessus = Soutien::lance(
      rapport, {"b.jsonl", "--analysis", "a.jsonl", "--html", "a.jsonl"}, dir.chemin());
  EXPECT_EQ(dessus.statut, 2);
  // The status alone would not show that the file survived, so its lines are read again and
  // compared with those taken at the start.
  EXPECT_EQ(lignes(dir.lit("a.jsonl")), l);
}

// The classes as the records give them, each behaviour drawn as one glyph a
// reading of the grid with its move; the steps of every line of descent.
TEST_F(PageAnalyse, ThePageHoldsTheClassesDrawnReadingByReadingAndEveryStepOfDescent) {
  const Soutien::Issue r = page("a.jsonl");
  ASSERT_EQ(r.statut, 0) << r.erreur;
  const Soutien::Document d = Soutien::lit_html(dir.lit("p.html"));
  ASSERT_TRUE(d);
  std::vector<int> lectures;
  std::vector<std::string> comportements;
  std::size_t etapes = 0;
  // One pass gathers what the page must show. Behaviours are kept in file order, because row k of
  // the page's table is compared with the k-th class record, and steps are summed over all the
  // lines of descent.
  for (const std::string& l : lignes(dir.lit("a.jsonl"))) {
    const Json j = Json::parse(l);
    if (j["record"] == "analysis") lectures = j["readings"].get<std::vector<int>>();
    if (j["record"] == "class") comportements.push_back(j["behaviour"]);
    if (j["record"] == "descent") etapes += j["steps"].size();
  }
  const auto classes = Soutien::selectionne(d, "//table[@id='class-list']/tbody/tr");
  // Fatal, because the loop below uses the row number as an index into comportements.
  ASSERT_EQ(classes.size(), comportements.size());
  for (std::size_t k = 0; k < classes.size(); ++k) {
    SCOPED_TRACE(k);
    std::string lues;
    std::vector<int> vues;
    // XPath counts positions from 1, hence k + 1 for row k.
    for (const xmlNode* g : Soutien::selectionne(
             d, "//table[@id='class-list']/tbody/tr[" + std::to_string(k + 1) + "]//svg")) {
      // Joining the moves in document order rebuilds the behaviour string: glyphs N, N, E give
      // "NNE". The readings are compared as well, so the right moves drawn on the wrong glyphs are
      // caught.
      lues += Soutien::attribut(g, "data-move");
      vues.push_back(std::stoi(Soutien::attribut(g, "data-reading")));
    }
    EXPECT_EQ(lues, comportements[k]);
    EXPECT_EQ(vues, lectures);
  }
  EXPECT_EQ(Soutien::selectionne(d, "//table[@id='descent-list']//tr[@data-starts]").size(),
            etapes);
  // A glyph's walls are the reading's bits: reading 255 has all eight.
  const auto glyphes = Soutien::selectionne(d, "//svg[@class='glyph']");
  // Without a glyph the loop below would check nothing and pass.
  ASSERT_FALSE(glyphes.empty());
  for (const xmlNode* g : glyphes) {
    const int lecture = std::stoi(Soutien::attribut(g, "data-reading"));
    std::size_t murs = 0;
    // Walks the direct children only and skips text nodes, which have no class to read. Reading 5,
    // binary 101, must give two walls.
    for (const xmlNode* c = g->children; c != nullptr; c = c->next)
      if (c->type == XML_ELEMENT_NODE && Soutien::attribut(c, "class") == "wall") ++murs;
    EXPECT_EQ(murs, static_cast<std::size_t>(__builtin_popcount(static_cast<unsigned>(lecture))));
  }
}

bool matplotlib_installe() {
  // Asks the interpreter that Commun names, in isolated mode (-I), which ignores the PYTHON
  // environment variables and the user's own site directory: a matplotlib installed only there
  // does not count.
  Soutien::RepertoireTemporaire dossier;
  const Soutien::Issue i = Soutien::lance(std::string(Commun::interprete_python()),
                                          {"-I", "-c", "import matplotlib"}, dossier.chemin());
  return i.statut == 0;
}

// The bytes of base64 text t (RFC 4648, padded).
std::string de_base64(std::string_view t) {
  static constexpr std::string_view alphabet =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  // v takes in 6 bits a character and n counts the bits not yet written out. For "TW" (19, 22), v
  // is 1238 and n is 12; the upper 8 bits give 77, 'M', and 4 bits wait for the next character.
  // The text must hold nothing but the alphabet and padding, since line breaks are not skipped.
  std::string r;
  unsigned v = 0;
  int n = 0;
  for (const char c : t) {
    // Padding ends the data, and the 2 or 4 bits still waiting are dropped: "TQ==" gives the
    // single byte 'M'.
    if (c == '=') break;
    v = (v << 6) | static_cast<unsigned>(alphabet.find(c));
    // The condition adds the 6 bits before the shift takes 8 away. Bits already written stay in v
    // above the byte wanted, and the mask removes them.
    if ((n += 6) >= 8) r += static_cast<char>((v >> (n -= 8)) & 0xffu);
  }
  return r;
}

// Each figure is in the page, an SVG image of its own (its style sheet kept
// from the page's), titled as longemur-analyse --plot titles it.
TEST_F(PageAnalyse, ThePageHoldsTheFiguresAsImagesOfTheirOwn) {
  if (!matplotlib_installe())
    GTEST_SKIP() << "python3-matplotlib is not installed: the figures cannot be drawn here";
  ASSERT_EQ(page("a.jsonl").statut, 0);
  const Soutien::Document d = Soutien::lit_html(dir.lit("p.html"));
  ASSERT_TRUE(d);
  const std::map<std::string, std::string> titres = {{"diversity", "Exact diversity of"},
                                                     {"size", "Program size, split"},
                                                     {"fitness", "Sampled against exact fitness"},
                                                     {"descent", "Line of descent in"}};
  std::vector<std::string> noms;
  for (const xmlNode* n : Soutien::selectionne(d, "//img[contains(@class, 'analysis-figure')]")) {
    const std::string nom = Soutien::attribut(n, "data-figure");
    noms.push_back(nom);
    const std::string src = Soutien::attribut(n, "src");
    const std::string debut = "data:image/svg+xml;base64,";
    // Fatal, since the prefix is cut off by its length just below, and substr throws on a shorter
    // string.
    ASSERT_TRUE(src.starts_with(debut)) << nom;
    const Soutien::Document svg = Soutien::lit_xml(de_base64(src.substr(debut.size())));
    ASSERT_TRUE(svg) << nom << svg.erreurs;
    std::string textes;
    // The titles must be real text elements: letters drawn as outlines would leave nothing here to
    // search.
    for (const xmlNode* t : Soutien::selectionne(svg, "//svg:text")) textes += Soutien::texte(t);
    EXPECT_NE(textes.find(titres.at(nom)), std::string::npos) << nom;
  }
  // Compares names, order and number at once, so a missing or repeated figure fails, as does a
  // page with none, for which the loop above checks nothing.
  EXPECT_EQ(noms, (std::vector<std::string>{"diversity", "size", "fitness", "descent"}));
}

// Headless Chromium on the page at the address given, cut off from any network.
Soutien::Issue navigateur(const Soutien::RepertoireTemporaire& dir, const std::string& fragment) {
  // timeout ends a stuck browser after 120 seconds with a status other than 0, which the caller
  // reports as a failure. The profile lies in the test's directory, apart from any user's own. The
  // virtual time budget lets the page's scripts run before the resulting document is printed, and
  // fragment goes on the address as it is, '#' included.
  return Soutien::lance(
      "/usr/bin/timeout",
      {"120", chromium.string(), "--headless", "--no-sandbox", "--disable-gpu", "--no-first-run",
       "--disable-extensions", "--disable-background-networking", "--disable-component-update",
       "--host-resolver-rules=MAP * ~NOTFOUND", "--proxy-server=127.0.0.1:9",
       "--user-data-dir=" + (dir.chemin() / "profil").string(), "--virtual-time-budget=20000",
       "--dump-dom", "file://" + (dir.chemin() / "p.html").string() + fragment},
      dir.chemin());
}

// The lines of texte that start with debut, without it.
std::vector<std::string> lignes_apres(const std::string& texte, const std::string& debut) {
  // No match gives an empty list, so callers check the size before taking an element.
  std::vector<std::string> r;
  for (const std::string& l : lignes(texte))
    if (l.starts_with(debut)) r.push_back(l.substr(debut.size()));
  return r;
}

// The ancestor the address chooses is the viewer's; the cells its walk marks,
// step by step, are those longemur-check --walk prints for its program.
TEST_F(PageAnalyse, ShowsInChromiumTheWalkOfTheChosenAncestorThatTheCheckToolPrints) {
  if (!std::filesystem::exists(chromium))
    GTEST_SKIP() << "Chromium is not installed (scripts/test installs it with bash scripts/deps "
                    "chromium when it can): the page is not opened in a browser";
  ASSERT_EQ(page("a.jsonl").statut, 0);
  // Every step in the order of the page's table.
  std::vector<Json> etapes;
  for (const std::string& l : lignes(dir.lit("a.jsonl"))) {
    const Json j = Json::parse(l);
    if (j["record"] != "descent") continue;
    // Each step is copied because the run is added to it: the number stands in the descent record,
    // not in its steps, and the title check needs it. Element k of etapes is then the page's step
    // k + 1.
    for (Json e : j["steps"]) {
      e["run"] = j["run"];
      etapes.push_back(e);
    }
  }
  // Makes step 7 exist and keeps the four choices apart: 21 steps would give 1, 7, 10 and 21.
  ASSERT_GT(etapes.size(), 20u);
  const struct {
    std::size_t etape;  // from 1
    // Passed unchanged both to the page's address and to --walk, so the two walks start from the
    // same cell.
    std::string depart;
  } choix[] = {{1, "1,1"}, {7, "3,2"}, {etapes.size() / 2, "4,3"}, {etapes.size(), "2,2"}};
  for (const auto& c : choix) {
    SCOPED_TRACE("step " + std::to_string(c.etape) + " from " + c.depart);
    const Json& e = etapes[c.etape - 1];
    const Soutien::Issue b =
        navigateur(dir, "#step=" + std::to_string(c.etape) + "&start=" + c.depart);
    ASSERT_EQ(b.statut, 0) << b.erreur;
    // Parses what the browser printed, not p.html, as the marks of the walk are looked for after
    // the scripts have run.
    const Soutien::Document d = Soutien::lit_html(b.sortie);
    ASSERT_TRUE(d);
    const auto titre = Soutien::selectionne(d, "//h3[@id='viewer-title']");
    ASSERT_EQ(titre.size(), 1u);
    EXPECT_EQ(Soutien::texte(titre[0]),
              "Ancestor: run " + std::to_string(e["run"].get<int>()) + ", generation " +
                  std::to_string(e["generation"].get<int>()) + ", position " +
                  std::to_string(e["position"].get<int>()));
    // Keyed by step number, so the cells come out in walking order, with step 10 after step 9,
    // whatever their order in the drawing.
    std::map<int, std::string> marquees;
    for (const xmlNode* n :
         Soutien::selectionne(d, "//g[@class='cells']/rect[contains(@class, 'entered')]"))
      marquees[std::stoi(Soutien::attribut(n, "data-step"))] =
          Soutien::attribut(n, "data-x").append(",").append(Soutien::attribut(n, "data-y"));
    std::string vues;
    for (const auto& [k, cellule] : marquees) {
      if (!vues.empty()) vues += ' ';
      vues += "(" + cellule + ")";
    }
    // The program comes from the analysis record and not from the page, so the tool's walk is a
    // reference independent of what the page shows.
    const Soutien::Issue w =
        Soutien::lance(check, {"--walk", c.depart}, dir.chemin(), e["program"].get<std::string>());
    const std::vector<std::string> entrees = lignes_apres(w.sortie, "  entered: ");
    const std::vector<std::string> arrets = lignes_apres(w.sortie, "  stop: at ");
    // Exactly one line of each kind is needed: the first elements are read below, and a second one
    // would leave unclear which walk is compared.
    ASSERT_EQ(entrees.size(), 1u) << w.sortie << w.erreur;
    ASSERT_EQ(arrets.size(), 1u);
    // A walk that enters no cell marks nothing on the page, while the tool prints "none" for it.
    EXPECT_EQ(vues.empty() ? std::string("none") : vues, entrees[0]);
    const auto texte = Soutien::selectionne(d, "//p[@id='walk-text']");
    ASSERT_EQ(texte.size(), 1u);
    EXPECT_TRUE(Soutien::texte(texte[0]).ends_with("stop at " + arrets[0]))
        << Soutien::texte(texte[0]);
    // The row shown is marked, in the descent's table.
    EXPECT_EQ(Soutien::selectionne(d, "//table[@id='descent-list']//tr[@class='chosen']").size(),
              1u);
  }
}

}  // namespace
