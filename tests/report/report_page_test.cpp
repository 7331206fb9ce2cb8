// longemur-report --html through the real executables: the page parsed back as
// HTML (self-contained, the batch's runs and programs), then opened in headless
// Chromium, where the walk it shows from a start given in its address must be
// the walk longemur-check prints. The browser tests skip when Chromium is not
// installed (scripts/test installs it when it can).
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "report/page_lot.hpp"
#include "tests/support/fichiers.hpp"
#include "tests/support/processus.hpp"
#include "tests/support/xml.hpp"

namespace {

const std::string rapport = std::string(LONGEMUR_BIN_DIR) + "/longemur-report";
const std::string check = std::string(LONGEMUR_BIN_DIR) + "/longemur-check";
const std::string longemur = LONGEMUR_EXE;
const std::filesystem::path chromium = "/usr/bin/chromium";

// A batch of 30 runs on a 6 x 5 room, 10 of them successful, 12 optimal programs.
struct Lot {
  Soutien::RepertoireTemporaire dossier;
  Lot() {
    dossier.ecrit("configuration", Soutien::donnee("page_lot.configuration"));
    dossier.ecrit("lot.txt", Soutien::donnee("page_lot.txt"));
  }
  std::filesystem::path page() const { return dossier.chemin() / "lot.html"; }
};

Soutien::Issue fait_page(const Lot& lot) {
  return Soutien::lance(rapport, {"lot.txt", "--config", "configuration", "--html", "lot.html"},
                        lot.dossier.chemin());
}

// The lines of texte that start with debut, without it.
std::vector<std::string> lignes_apres(const std::string& texte, const std::string& debut) {
  std::vector<std::string> r;
  std::istringstream in(texte);
  for (std::string l; std::getline(in, l);)
    if (l.starts_with(debut)) r.push_back(l.substr(debut.size()));
  return r;
}

// The texts of the elements xpath selects, in document order.
std::vector<std::string> textes(const Soutien::Document& d, const std::string& xpath) {
  std::vector<std::string> r;
  for (const xmlNode* n : Soutien::selectionne(d, xpath)) r.push_back(Soutien::texte(n));
  return r;
}

// The compact form of every program of the batch, each found program followed by
// its simplified version, as longemur-check reads them.
std::vector<std::string> compacts_du_lot(const Lot& lot) {
  const Soutien::Issue r = Soutien::lance(check, {"--from-batch", "lot.txt"}, lot.dossier.chemin());
  return lignes_apres(r.sortie, "compact: ");
}

TEST(ReportPage, IsSelfContainedAndHoldsTheRunsAndTheProgramsOfTheBatch) {
  Lot lot;
  const Soutien::Issue r = fait_page(lot);
  ASSERT_EQ(r.statut, 0) << r.erreur;
  // The table on standard output is the one printed without the page.
  EXPECT_EQ(Soutien::lance(rapport, {"lot.txt", "--config", "configuration"}, lot.dossier.chemin())
                .sortie,
            r.sortie);
  const std::string html = lot.dossier.lit("lot.html");
  const Soutien::Document d = Soutien::lit_html(html);
  ASSERT_TRUE(d);

  // Nothing from elsewhere: no reference but data: URIs and fragments, and a
  // policy that forbids the browser any fetch.
  for (const xmlNode* n : Soutien::selectionne(d, "//*[@src or @href]")) {
    const std::string v = Soutien::attribut(n, "src") + Soutien::attribut(n, "href");
    EXPECT_TRUE(v.starts_with("data:") || v.starts_with("#")) << v;
  }
  EXPECT_TRUE(
      Soutien::selectionne(d, "//link | //iframe | //object | //embed | //script[@src]").empty());
  const auto politique = Soutien::selectionne(d, "//meta[@http-equiv='Content-Security-Policy']");
  ASSERT_EQ(politique.size(), 1U);
  const std::string csp = Soutien::attribut(politique[0], "content");
  EXPECT_TRUE(csp.starts_with("default-src 'none';")) << csp;
  // Neither a form nor a <base> can send the reader elsewhere.
  EXPECT_NE(csp.find("; form-action 'none'"), std::string::npos) << csp;
  EXPECT_NE(csp.find("; base-uri 'none'"), std::string::npos) << csp;
  // The only URL is the SVG namespace (the figure is an opaque data: URI).
  for (std::size_t i = html.find("://"); i != std::string::npos; i = html.find("://", i + 1))
    EXPECT_EQ(html.compare(i - 4, 26, "http://www.w3.org/2000/svg"), 0) << html.substr(i - 8, 60);

  // The configuration, every run with its outcome, the effort table.
  EXPECT_EQ(Soutien::selectionne(d, "//section[@id='configuration']//tr").size(), 11U);
  const auto courses = Soutien::selectionne(d, "//section[@id='runs']//tr[td]/td[2]");
  ASSERT_EQ(courses.size(), 30U);
  EXPECT_EQ(std::count_if(courses.begin(), courses.end(),
                          [](const xmlNode* n) { return Soutien::texte(n) == "success"; }),
            10);
  const std::vector<std::string> lignes = lignes_apres(r.sortie, "");
  EXPECT_EQ(Soutien::selectionne(d, "//section[@id='effort']//tr[td]").size(),
            static_cast<std::size_t>(
                std::count_if(lignes.begin(), lignes.end(),
                              [](const std::string& l) { return !l.empty() && l[0] != '#'; })));

  // Every optimal program and its simplified version, in the batch's order.
  std::vector<std::string> compacts;
  for (const xmlNode* n : Soutien::selectionne(d, "//table[@id='program-list']//code"))
    compacts.push_back(Soutien::texte(n));
  EXPECT_EQ(compacts, compacts_du_lot(lot));
  EXPECT_EQ(compacts.size(), 24U);
  // The grid picture: one rect per cell of the 6 x 5 room.
  EXPECT_EQ(Soutien::selectionne(d, "//div[@id='viewer']//g[@class='cells']/rect").size(), 30U);

  // The least effort's intervals, and the success curve beside the effort
  // figure when that one is drawn (python3-matplotlib).
  const std::string effort = Soutien::texte(Soutien::selectionne(d, "//section[@id='effort']")[0]);
  EXPECT_NE(effort.find("95% intervals of the least effort: bootstrap "), std::string::npos);
  EXPECT_NE(effort.find("resamples of the runs, seed 1)"), std::string::npos);
  const auto figures = Soutien::selectionne(d, "//section[@id='effort']//img");
  if (!figures.empty()) {
    ASSERT_EQ(figures.size(), 2U);
    EXPECT_TRUE(Soutien::attribut(figures[1], "alt").starts_with("The success curve P(M,i)"));
  }
}

// A batch without an optimal program still gives a page, and a page that cannot
// be written is an error.
TEST(ReportPage, PageWithoutProgramsAndPageThatCannotBeWritten) {
  Lot lot;
  std::string config = Soutien::donnee("page_lot.configuration");
  config.replace(config.find("nb generations max: 30"), 22, "nb generations max: 1");
  lot.dossier.ecrit("court", config);
  const Soutien::Issue lot_court =
      Soutien::lance(longemur, {"--config", "court", "--seed", "1"}, lot.dossier.chemin());
  ASSERT_EQ(lot_court.statut, 0);
  ASSERT_TRUE(lot_court.sortie.ends_with("0 pgm trouves sur 30 essais"));
  lot.dossier.ecrit("court.txt", lot_court.sortie);
  const Soutien::Issue r = Soutien::lance(
      rapport, {"court.txt", "--config", "court", "--html", "court.html"}, lot.dossier.chemin());
  ASSERT_EQ(r.statut, 0) << r.erreur;
  const Soutien::Document d = Soutien::lit_html(lot.dossier.lit("court.html"));
  ASSERT_TRUE(d);
  EXPECT_EQ(Soutien::selectionne(d, "//section[@id='runs']//tr[td]").size(), 30U);
  EXPECT_TRUE(Soutien::selectionne(d, "//script").empty());
  EXPECT_NE(lot.dossier.lit("court.html").find("No run found an optimal program."),
            std::string::npos);

  const Soutien::Issue e =
      Soutien::lance(rapport, {"lot.txt", "--config", "configuration", "--html", "absent/lot.html"},
                     lot.dossier.chemin());
  EXPECT_EQ(e.statut, 2);
  EXPECT_NE(e.erreur.find("longemur-report: no page written to absent/lot.html: cannot write "
                          "absent/lot.html: No such file or directory\n"),
            std::string::npos)
      << e.erreur;
}

// The names the page shows come from outside (the batch file's, the
// configuration's) and are escaped.
TEST(ReportPage, EscapesTheNamesItShows) {
  Lot lot;
  const std::string nom = "lot & <1> \"'.txt";
  lot.dossier.ecrit(nom, Soutien::donnee("page_lot.txt"));
  const Soutien::Issue r = Soutien::lance(
      rapport, {nom, "--config", "configuration", "--html", "lot.html"}, lot.dossier.chemin());
  ASSERT_EQ(r.statut, 0) << r.erreur;
  const Soutien::Document d = Soutien::lit_html(lot.dossier.lit("lot.html"));
  ASSERT_TRUE(d);
  const auto titre = Soutien::selectionne(d, "//h1");
  ASSERT_EQ(titre.size(), 1U);
  EXPECT_EQ(Soutien::texte(titre[0]), "longemur batch: " + nom);
}

// Headless Chromium on a page, cut off from any network; what it printed.
Soutien::Issue navigateur(const Lot& lot, const std::vector<std::string>& arguments,
                          const std::string& fragment) {
  std::vector<std::string> a = {"120",
                                chromium.string(),
                                "--headless",
                                "--no-sandbox",
                                "--disable-gpu",
                                "--no-first-run",
                                "--disable-extensions",
                                "--disable-background-networking",
                                "--disable-component-update",
                                "--host-resolver-rules=MAP * ~NOTFOUND",
                                "--proxy-server=127.0.0.1:9",
                                "--user-data-dir=" + (lot.dossier.chemin() / "profil").string()};
  a.insert(a.end(), arguments.begin(), arguments.end());
  a.push_back("file://" + lot.page().string() + fragment);
  return Soutien::lance("/usr/bin/timeout", a, lot.dossier.chemin());
}

#define EXIGE_CHROMIUM()                                                           \
  if (!std::filesystem::exists(chromium))                                          \
  GTEST_SKIP() << "Chromium is not installed (scripts/test installs it with bash " \
                  "scripts/deps chromium when it can): the page is not opened in a browser"

struct Marche {
  int programme;  // from 1, as the page numbers them
  std::string forme;
  std::string depart;
};

// The page shows the walk of the program and the start its address names; the
// cells it marks, step by step, are those longemur-check --walk prints.
TEST(ReportPage, ShowsInChromiumTheWalkThatTheCheckToolPrints) {
  EXIGE_CHROMIUM();
  Lot lot;
  ASSERT_EQ(fait_page(lot).statut, 0);
  const std::vector<std::string> compacts = compacts_du_lot(lot);
  const std::vector<Marche> marches = {
      {1, "found", "1,1"},
      {2, "simplified", "3,2"},
      {7, "found", "4,3"},
      {12, "simplified", "2,2"},
  };
  for (const Marche& m : marches) {
    SCOPED_TRACE("program " + std::to_string(m.programme) + " " + m.forme + " from " + m.depart);
    const Soutien::Issue b = navigateur(
        lot, {"--virtual-time-budget=20000", "--dump-dom"},
        "#program=" + std::to_string(m.programme) + "&form=" + m.forme + "&start=" + m.depart);
    ASSERT_EQ(b.statut, 0) << b.erreur;
    const Soutien::Document d = Soutien::lit_html(b.sortie);
    ASSERT_TRUE(d);
    // The cells marked, in the order of their steps.
    std::map<int, std::string> marquees;
    for (const xmlNode* n :
         Soutien::selectionne(d, "//g[@class='cells']/rect[contains(@class, 'entered')]"))
      marquees[std::stoi(Soutien::attribut(n, "data-step"))] =
          Soutien::attribut(n, "data-x").append(",").append(Soutien::attribut(n, "data-y"));
    std::string page;
    for (const auto& [etape, cellule] : marquees) {
      if (!page.empty()) page.push_back(' ');
      page.append("(").append(cellule).append(")");
    }

    const std::size_t k =
        static_cast<std::size_t>(2 * (m.programme - 1)) + (m.forme == "simplified" ? 1 : 0);
    ASSERT_LT(k, compacts.size());
    const Soutien::Issue c =
        Soutien::lance(check, {"--walk", m.depart}, lot.dossier.chemin(), compacts[k]);
    const std::vector<std::string> entrees = lignes_apres(c.sortie, "  entered: ");
    const std::vector<std::string> arrets = lignes_apres(c.sortie, "  stop: at ");
    ASSERT_EQ(entrees.size(), 1U) << c.sortie;
    ASSERT_EQ(arrets.size(), 1U);
    EXPECT_FALSE(marquees.empty());
    EXPECT_EQ(page, entrees[0]);
    EXPECT_EQ(static_cast<int>(marquees.rbegin()->first), static_cast<int>(marquees.size()));
    // The description beside the picture ends as the check tool's stop line.
    const auto texte = Soutien::selectionne(d, "//p[@id='walk-text']");
    ASSERT_EQ(texte.size(), 1U);
    EXPECT_TRUE(Soutien::texte(texte[0]).ends_with("stop at " + arrets[0]))
        << Soutien::texte(texte[0]);
    // The path drawn goes through the start and every cell entered.
    const auto trace = Soutien::selectionne(d, "//g[@class='walk']/polyline[@class='path']");
    ASSERT_EQ(trace.size(), 1U);
    std::istringstream points(Soutien::attribut(trace[0], "points"));
    EXPECT_EQ(std::distance(std::istream_iterator<std::string>(points),
                            std::istream_iterator<std::string>()),
              static_cast<long>(marquees.size()) + 1);
  }
}

// The walk is drawn whole when the page opens; Animate plays it, or, for a
// reader who asks for reduced motion, steps through it one press at a time.
TEST(ReportPage, OpensOnAWholeWalkAndHonoursReducedMotionInChromium) {
  EXIGE_CHROMIUM();
  Lot lot;
  ASSERT_EQ(fait_page(lot).statut, 0);
  for (const bool reduit : {false, true}) {
    SCOPED_TRACE(reduit ? "reduced motion" : "motion");
    std::vector<std::string> options = {"--virtual-time-budget=20000", "--dump-dom"};
    if (reduit) options.push_back("--force-prefers-reduced-motion");
    const Soutien::Issue b = navigateur(lot, options, "");
    ASSERT_EQ(b.statut, 0) << b.erreur;
    const Soutien::Document d = Soutien::lit_html(b.sortie);
    ASSERT_TRUE(d);
    EXPECT_EQ(textes(d, "//button[@id='animate']"),
              std::vector<std::string>{reduit ? "Next step" : "Animate"});
    // The first start's walk, every cell marked at once, and its stop drawn.
    const auto marquees =
        Soutien::selectionne(d, "//g[@class='cells']/rect[contains(@class, 'entered')]");
    const auto trace = Soutien::selectionne(d, "//g[@class='walk']/polyline[@class='path']");
    ASSERT_EQ(trace.size(), 1U);
    std::istringstream points(Soutien::attribut(trace[0], "points"));
    EXPECT_GT(marquees.size(), 5U);
    EXPECT_EQ(std::distance(std::istream_iterator<std::string>(points),
                            std::istream_iterator<std::string>()),
              static_cast<long>(marquees.size()) + 1);
    EXPECT_EQ(Soutien::selectionne(d, "//g[@class='walk']/g[@class='stop']/title").size(), 1U);
  }
}

// A screenshot of the page with a walk drawn whole, kept in the build directory
// (report_page.png) for a person to look at.
TEST(ReportPage, ScreenshotInChromium) {
  EXIGE_CHROMIUM();
  Lot lot;
  ASSERT_EQ(fait_page(lot).statut, 0);
  const std::filesystem::path image = std::filesystem::path(LONGEMUR_BIN_DIR) / "report_page.png";
  std::filesystem::remove(image);
  const Soutien::Issue b = navigateur(
      lot,
      {"--screenshot=" + image.string(), "--window-size=1100,3200", "--virtual-time-budget=20000"},
      "#program=2&form=found&start=4,3");
  ASSERT_EQ(b.statut, 0) << b.erreur;
  ASSERT_TRUE(std::filesystem::exists(image));
  EXPECT_GT(std::filesystem::file_size(image), 20000U);
  std::ifstream f(image, std::ios::binary);
  char signature[8] = {};
  f.read(signature, 8);
  EXPECT_EQ(std::string(signature + 1, 3), "PNG");
}

// What a row of the page's program list holds for the script, and its texts.
std::vector<std::string> programmes_de_la_page(const Soutien::Document& d) {
  std::vector<std::string> r;
  for (const xmlNode* n : Soutien::selectionne(d, "//table[@id='program-list']/tbody/tr")) {
    std::string l;
    for (const char* a : {"data-scores-found", "data-scores-simplified", "data-complete-found",
                          "data-complete-simplified", "data-starts", "data-decisions-found",
                          "data-decisions-simplified"})
      l += Soutien::attribut(n, a) + "|";
    r.push_back(l);
  }
  for (const xmlNode* n : Soutien::selectionne(d, "//table[@id='program-list']//code"))
    r.push_back(Soutien::texte(n));
  return r;
}

// The page of a batch's log shows what the page of its text output shows, and
// its seed too.
TEST(ReportPage, FromTheLogAsFromTheTextOutput) {
  Lot lot;
  const Soutien::Issue b = Soutien::lance(
      longemur, {"--config", "configuration", "--seed", "1", "--jobs", "2", "--log", "lot.jsonl"},
      lot.dossier.chemin());
  ASSERT_EQ(b.statut, 0) << b.erreur;
  ASSERT_EQ(b.sortie, Soutien::donnee("page_lot.txt"));  // the fixture is this batch's output
  ASSERT_EQ(fait_page(lot).statut, 0);
  const Soutien::Issue r =
      Soutien::lance(rapport, {"lot.jsonl", "--html", "journal.html"}, lot.dossier.chemin());
  ASSERT_EQ(r.statut, 0) << r.erreur;
  const Soutien::Document texte = Soutien::lit_html(lot.dossier.lit("lot.html"));
  const Soutien::Document journal = Soutien::lit_html(lot.dossier.lit("journal.html"));
  ASSERT_TRUE(texte && journal);
  for (const char* xpath :
       {"//section[@id='configuration']//td", "//section[@id='runs']//td",
        "//section[@id='effort']//td", "//div[@id='viewer']//g[@class='cells']/rect/@class"}) {
    EXPECT_FALSE(textes(texte, xpath).empty()) << xpath;
    EXPECT_EQ(textes(journal, xpath), textes(texte, xpath)) << xpath;
  }
  const std::vector<std::string> programmes = programmes_de_la_page(texte);
  EXPECT_EQ(programmes.size(), 12U + 24U);
  EXPECT_EQ(programmes_de_la_page(journal), programmes);
  EXPECT_NE(lot.dossier.lit("journal.html").find("Seed 1: run k was seeded with 1 + k"),
            std::string::npos);
}

// The page as written, before any script: the picture shows program 1's walk
// from the first start drawn whole, and the text below it describes that walk
// as longemur-check --walk does.
TEST(ReportPage, DrawsAWalkWholeBeforeAnyScriptRuns) {
  Lot lot;
  ASSERT_EQ(fait_page(lot).statut, 0);
  const Soutien::Document d = Soutien::lit_html(lot.dossier.lit("lot.html"));
  ASSERT_TRUE(d);
  const auto texte = Soutien::selectionne(d, "//p[@id='walk-text']");
  ASSERT_EQ(texte.size(), 1U);
  const std::string depart = Soutien::attribut(texte[0], "data-start");
  // The first start in reading order: the grid's first free interior cell.
  EXPECT_EQ(depart, "1,1");
  const auto marches = Soutien::selectionne(d, "//div[@id='viewer']//g[@class='walk']");
  ASSERT_EQ(marches.size(), 1U);
  EXPECT_EQ(Soutien::attribut(marches[0], "data-from"), depart);
  const auto trace =
      Soutien::selectionne(d, "//div[@id='viewer']//g[@class='walk']/polyline[@class='path']");
  ASSERT_EQ(trace.size(), 1U);

  const Soutien::Issue c =
      Soutien::lance(check, {"--walk", depart}, lot.dossier.chemin(), compacts_du_lot(lot).at(0));
  const std::vector<std::string> entrees = lignes_apres(c.sortie, "  entered: ");
  const std::vector<std::string> arrets = lignes_apres(c.sortie, "  stop: at ");
  ASSERT_EQ(entrees.size(), 1U) << c.sortie;
  ASSERT_EQ(arrets.size(), 1U);
  // data-cells "x,y x,y", the check tool "(x,y) (x,y)".
  std::string cellules;
  std::istringstream mots(Soutien::attribut(trace[0], "data-cells"));
  for (std::string m; mots >> m;) cellules += (cellules.empty() ? "(" : " (") + m + ")";
  EXPECT_EQ(cellules, entrees[0]);
  EXPECT_GT(std::count(cellules.begin(), cellules.end(), '('), 5);
  EXPECT_TRUE(Soutien::texte(texte[0]).starts_with("walk from (" + depart + "): score 10, "))
      << Soutien::texte(texte[0]);
  EXPECT_TRUE(Soutien::texte(texte[0]).ends_with("stop at " + arrets[0]));
  const auto cases = Soutien::selectionne(d, "//p[@id='walk-cells']");
  ASSERT_EQ(cases.size(), 1U);
  EXPECT_EQ(Soutien::texte(cases[0]), "entered: " + entrees[0]);
  // The controls that play the walk, and a picture that scales to the page's width.
  EXPECT_EQ(Soutien::selectionne(d, "//p[@id='walk-controls']/button[@id='animate']").size(), 1U);
  const std::string html = lot.dossier.lit("lot.html");
  EXPECT_NE(html.find("#viewer svg { display: block; width: 100%;"), std::string::npos);
  EXPECT_NE(html.find("prefers-reduced-motion: reduce"), std::string::npos);
  EXPECT_NE(Soutien::attribut(Soutien::selectionne(d, "//div[@id='viewer']/svg").at(0), "viewbox"),
            "");
}

// The words of a command as bash reads them back, without running it: eval
// of "set -- COMMAND" in a shell that only prints its arguments.
std::vector<std::string> relu_par_bash(const std::string& commande,
                                       const std::filesystem::path& ici) {
  const Soutien::Issue b = Soutien::lance(
      "/bin/bash", {"-c", "eval \"set -- $1\" && printf '%s\\0' \"$@\"", "bash", commande}, ici);
  EXPECT_EQ(b.statut, 0) << commande << ": " << b.erreur;
  std::vector<std::string> mots;
  for (std::size_t debut = 0; debut < b.sortie.size();) {
    const std::size_t fin = b.sortie.find('\0', debut);
    mots.push_back(b.sortie.substr(debut, fin - debut));
    debut = fin + 1;
  }
  return mots;
}

// Any word, of any bytes but NUL, is quoted so that bash reads it back the
// same and runs nothing of it.
TEST(ReportPage, QuotesCommandsThatBashReadsBackWordForWord) {
  Soutien::RepertoireTemporaire dossier;
  const std::vector<std::vector<std::string>> commandes = {
      {"build/longemur", "--config", "examples/salle10/configuration", "--seed", "1"},
      {"longemur", "--set", "nb de pgms=30", "", "it's", "a\"b", "$HOME", "`touch x`", "$(touch x)",
       "back\\slash", "!", "!!", "semi;colon", "*", "~", "#hash", "a b\tc"},
      {"line\nfeed", "carriage\rreturn", "bell\x07", "del\x7f", "tab\tand 'quote'"},
      {"\xC3\xA9t\xC3\xA9", "\xE6\xBC\xA2\xE5\xAD\x97", "latin1 \xE9t\xE9", "\xFF\xFE",
       "cut \xE6\xBC", "\xC3\xA9\n\xFF'"},
      // A right-to-left override would show "rm -rf /txt.exe" as something else.
      {"name\xE2\x80\xAEtxt.exe", "isolate \xE2\x81\xA6x\xE2\x81\xA9"},
  };
  for (const std::vector<std::string>& argv : commandes) {
    const std::string cite = Rapport::cite_commande(argv);
    SCOPED_TRACE(cite);
    // One line, of printable text (UTF-8 beyond ASCII), whatever the words hold,
    // and nothing that reorders it on screen.
    for (const char c : cite) EXPECT_TRUE(static_cast<unsigned char>(c) >= 0x20 && c != 0x7f);
    EXPECT_EQ(cite.find("\xE2\x80\xAE"), std::string::npos);
    EXPECT_EQ(cite.find("\xE2\x81\xA6"), std::string::npos);
    EXPECT_EQ(relu_par_bash(cite, dossier.chemin()), argv);
  }
  EXPECT_FALSE(std::filesystem::exists(dossier.chemin() / "x"));
  // Plain words stay as they are.
  EXPECT_EQ(Rapport::cite_commande({"build/longemur", "--set", "pgms=30", "--seed", "7"}),
            "build/longemur --set pgms=30 --seed 7");
}

// The page of a batch run with --set names its overrides in order and gives
// the command that replays it, which bash reads back into words that, run,
// print the batch's output again; the page of a text output says what it
// cannot know.
TEST(ReportPage, NamesTheOverridesAndTheCommandThatReplaysTheBatch) {
  Lot lot;
  const std::vector<std::string> lancement = {
      "--config", "configuration", "--set", "generations=6", "--set",    "pgms=120", "--seed",
      "3",        "--jobs",        "2",     "--log",         "lot.jsonl"};
  const Soutien::Issue b = Soutien::lance(longemur, lancement, lot.dossier.chemin());
  ASSERT_EQ(b.statut, 0) << b.erreur;
  const Soutien::Issue r =
      Soutien::lance(rapport, {"lot.jsonl", "--html", "journal.html"}, lot.dossier.chemin());
  ASSERT_EQ(r.statut, 0) << r.erreur;
  const Soutien::Document d = Soutien::lit_html(lot.dossier.lit("journal.html"));
  ASSERT_TRUE(d);
  EXPECT_EQ(textes(d, "//ul[@id='replay']/li[@data-source='lot.jsonl']//code[@class='override']"),
            (std::vector<std::string>{"--set generations=6", "--set pgms=120"}));
  // The values the runs used are those the page lists.
  const std::vector<std::string> parametres = textes(d, "//section[@id='configuration']//td");
  EXPECT_NE(std::find(parametres.begin(), parametres.end(), "120"), parametres.end());
  const std::vector<std::string> rejeu = textes(d, "//ul[@id='replay']//code[@class='replay']");
  ASSERT_EQ(rejeu.size(), 1U);
  const std::vector<std::string> mots = relu_par_bash(rejeu[0], lot.dossier.chemin());
  EXPECT_EQ(mots, (std::vector<std::string>{longemur, "--config", "configuration", "--set",
                                            "generations=6", "--set", "pgms=120", "--seed", "3"}));
  ASSERT_FALSE(mots.empty());
  const Soutien::Issue encore = Soutien::lance(
      mots[0], std::vector<std::string>(mots.begin() + 1, mots.end()), lot.dossier.chemin());
  EXPECT_EQ(encore.statut, 0);
  EXPECT_EQ(encore.sortie, b.sortie);
  // The command line as recorded, whole.
  const std::vector<std::string> commande = textes(d, "//ul[@id='replay']//code[@class='command']");
  ASSERT_EQ(commande.size(), 1U);
  std::vector<std::string> attendu = {longemur};
  attendu.insert(attendu.end(), lancement.begin(), lancement.end());
  EXPECT_EQ(relu_par_bash(commande[0], lot.dossier.chemin()), attendu);

  // A text output records neither: its page says so, and gives no replay.
  ASSERT_EQ(fait_page(lot).statut, 0);
  const Soutien::Document t = Soutien::lit_html(lot.dossier.lit("lot.html"));
  ASSERT_TRUE(t);
  const std::vector<std::string> dit = textes(t, "//ul[@id='replay']/li");
  ASSERT_EQ(dit.size(), 1U);
  EXPECT_NE(dit[0].find("a batch's text output records neither its overrides (--set) nor its seed"),
            std::string::npos)
      << dit[0];
  EXPECT_TRUE(Soutien::selectionne(t, "//code[@class='replay']").empty());
}

}  // namespace

namespace {

// A batch without success: the page shows, in the optimal programs' place,
// the best program of the batch as the log's run records give it (the
// highest score, reached first), with its simplified form, and the viewer
// walks it in Chromium.
TEST(ReportPage, ABatchWithoutSuccessShowsItsBestProgram) {
  Lot lot;
  const Soutien::Issue b = Soutien::lance(
      longemur,
      {"--config", "configuration", "--set", "generations=1", "--set", "pgms=20", "--set",
       "immortels=2", "--set", "runs=4", "--seed", "1", "--log", "echec.jsonl"},
      lot.dossier.chemin());
  ASSERT_EQ(b.statut, 0) << b.erreur;
  // The best of the run records, found here from the log itself.
  int course = -1, score = -1, generation = 0;
  std::string programme;
  std::istringstream log(lot.dossier.lit("echec.jsonl"));
  for (std::string l; std::getline(log, l);) {
    const nlohmann::json r = nlohmann::json::parse(l);
    if (r["record"] != "run") continue;
    ASSERT_FALSE(r["success"].get<bool>()) << "the fixture's batch must find no optimal program";
    const nlohmann::json& m = r["best"];
    if (m["score"].get<int>() > score ||
        (m["score"].get<int>() == score && m["generation"].get<int>() < generation)) {
      course = r["run"];
      score = m["score"];
      generation = m["generation"];
      programme = m["program"];
    }
  }
  ASSERT_GE(course, 0);
  const Soutien::Issue r =
      Soutien::lance(rapport, {"echec.jsonl", "--html", "lot.html"}, lot.dossier.chemin());
  ASSERT_EQ(r.statut, 0) << r.erreur;
  const Soutien::Document d = Soutien::lit_html(lot.dossier.lit("lot.html"));
  ASSERT_TRUE(d);
  EXPECT_EQ(textes(d, "//section[@id='programs']/h2"), std::vector<std::string>{"Best program"});
  const auto dit = Soutien::selectionne(d, "//p[@id='best-program']");
  ASSERT_EQ(dit.size(), 1u);
  EXPECT_NE(Soutien::texte(dit[0]).find("is that of run " + std::to_string(course) +
                                        " (echec.jsonl): score " + std::to_string(score) +
                                        " of 30, first reached in generation " +
                                        std::to_string(generation)),
            std::string::npos)
      << Soutien::texte(dit[0]);
  const auto codes = textes(d, "//table[@id='program-list']/tbody/tr/td/code");
  ASSERT_EQ(codes.size(), 2u);
  EXPECT_EQ(codes[0], programme);
  const auto run = textes(d, "//table[@id='program-list']/tbody/tr/td[2]");
  ASSERT_EQ(run.size(), 1u);
  EXPECT_TRUE(run[0].starts_with(std::to_string(course) + "line ")) << run[0];
  EXPECT_TRUE(textes(d, "//span[@class='verdict' and starts-with(., 'batch:')]").empty());

  EXIGE_CHROMIUM();
  const Soutien::Issue n =
      navigateur(lot, {"--virtual-time-budget=20000", "--dump-dom"}, "#program=1&form=found");
  ASSERT_EQ(n.statut, 0) << n.erreur;
  const Soutien::Document vu = Soutien::lit_html(n.sortie);
  ASSERT_TRUE(vu);
  const auto marche = Soutien::selectionne(vu, "//p[@id='walk-text']");
  ASSERT_EQ(marche.size(), 1u);
  EXPECT_TRUE(Soutien::texte(marche[0]).starts_with("walk from (")) << Soutien::texte(marche[0]);
  EXPECT_FALSE(Soutien::selectionne(vu, "//g[@class='walk']/polyline[@class='path']").empty());
}

}  // namespace
