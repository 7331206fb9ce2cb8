// The study page of a sweep, longemur-sweep run --html, through the
// executable: parsed back as HTML (the batch page's policy, nothing fetched,
// the table's rows, a link to each finished batch's page, which exists and is
// that batch's page), then opened in headless Chromium, where every figure is
// shown and a link followed opens the batch's page. The mean best score's data
// is checked on hand-made runs. The browser test skips when Chromium is not
// installed, the figures' checks when matplotlib is not.
#include "sweep/page_etude.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <vector>

#include "commun/python.hpp"
#include "tests/support/fichiers.hpp"
#include "tests/support/processus.hpp"
#include "tests/support/xml.hpp"
#include "tests/sweep/soutien_balayage.hpp"

namespace {

const std::string sweep = std::string(LONGEMUR_BIN_DIR) + "/longemur-sweep";
const std::filesystem::path chromium = "/usr/bin/chromium";

// The path a relative href names: each %HH decoded.
std::string decode(const std::string& href) {
  std::string r;
  for (std::size_t i = 0; i < href.size(); ++i) {
    if (href[i] == '%' && i + 2 < href.size()) {
      r += static_cast<char>(std::stoi(href.substr(i + 1, 2), nullptr, 16));
      i += 2;
    } else {
      r += href[i];
    }
  }
  return r;
}

bool avec_matplotlib(const std::filesystem::path& d) {
  return Soutien::lance(std::string(Commun::interprete_python()), {"-I", "-c", "import matplotlib"},
                        d)
             .statut == 0;
}

// A sweep of two settings of two batches each, run with its study page in
// pages/etude.html (a folder below the sweep's, so that the links climb).
class PageEtude : public testing::Test {
 protected:
  void SetUp() override {
    dir.ecrit("configuration", SoutienBalayage::configuration(10));
    dir.ecrit("etude.sweep", "config: configuration\nbatches: 2\nseed: 4\nruns: 6\npgms: 20 40\n");
    std::filesystem::create_directory(dir.chemin() / "vue");
    const Soutien::Issue r = Soutien::lance(
        sweep, {"run", "etude.sweep", "--slots", "2", "--html", "vue/etude.html"}, dir.chemin());
    statut = r.statut;
    erreur = r.erreur;
    sortie = r.sortie;
  }
  std::filesystem::path page() const { return dir.chemin() / "vue/etude.html"; }

  Soutien::RepertoireTemporaire dir;
  int statut = -1;
  std::string erreur, sortie;
};

TEST_F(PageEtude, HoldsTheTableTheFiguresAndALinkToEachBatchsPage) {
  const bool figures = avec_matplotlib(dir.chemin());
  ASSERT_EQ(statut, figures ? 0 : 1) << erreur;
  const Soutien::Document d = Soutien::lit_html(dir.lit("vue/etude.html"));
  ASSERT_TRUE(d);
  // The batch page's policy: nothing fetched, no script from elsewhere.
  const auto politique = Soutien::selectionne(d, "//meta[@http-equiv='Content-Security-Policy']");
  ASSERT_EQ(politique.size(), 1u);
  EXPECT_EQ(Soutien::attribut(politique[0], "content"),
            "default-src 'none'; img-src data:; style-src 'unsafe-inline'; "
            "script-src 'unsafe-inline'; form-action 'none'; base-uri 'none'");
  EXPECT_TRUE(
      Soutien::selectionne(d, "//link | //iframe | //object | //embed | //script[@src]").empty());
  for (const xmlNode* n : Soutien::selectionne(d, "//*[@src]"))
    EXPECT_TRUE(Soutien::attribut(n, "src").starts_with("data:image/svg+xml;base64,"));
  // The table: a header and one row per setting, as the text table gives them.
  const auto rangees = Soutien::selectionne(d, "//table[@id='results']/tr");
  ASSERT_EQ(rangees.size(), 3u);
  const auto tetes = Soutien::selectionne(d, "//table[@id='results']/tr[1]/th");
  ASSERT_FALSE(tetes.empty());
  EXPECT_EQ(Soutien::texte(tetes[0]), "pgms");
  EXPECT_EQ(Soutien::texte(tetes.back()), "batch pages");
  for (const std::string ligne : {"20", "40"})
    EXPECT_NE(sortie.find("\n" + ligne + " "), std::string::npos) << sortie;
  // One link per finished batch, each to that batch's page, written by
  // longemur-report from its log.
  const auto liens = Soutien::selectionne(d, "//a[@class='batch']");
  ASSERT_EQ(liens.size(), 4u);
  std::set<std::string> journaux;
  for (const xmlNode* a : liens) {
    const std::string href = Soutien::attribut(a, "href");
    EXPECT_TRUE(href.starts_with("../etude.runs/pages/")) << href;
    const std::filesystem::path cible = page().parent_path() / decode(href);
    ASSERT_TRUE(std::filesystem::is_regular_file(cible)) << cible;
    const std::string journal = Soutien::attribut(a, "title");
    journaux.insert(journal);
    EXPECT_EQ(cible.stem().string() + ".jsonl", journal);
    EXPECT_TRUE(std::filesystem::exists(dir.chemin() / "etude.runs/logs" / journal));
    const Soutien::Document lot = Soutien::lit_html(Soutien::lit_fichier(cible));
    ASSERT_TRUE(lot);
    const auto titre = Soutien::selectionne(lot, "//h1");
    ASSERT_EQ(titre.size(), 1u);
    EXPECT_TRUE(Soutien::texte(titre[0]).starts_with("longemur batch: ")) << cible;
    EXPECT_NE(Soutien::texte(titre[0]).find(journal), std::string::npos);
  }
  EXPECT_EQ(journaux.size(), 4u);
  // The comparison against the baseline, the first setting.
  const auto comparaison = Soutien::selectionne(d, "//pre[@id='comparison-table']");
  ASSERT_EQ(comparaison.size(), 1u);
  EXPECT_NE(Soutien::texte(comparaison[0]).find("each against pgms=20 (the baseline)"),
            std::string::npos);
  // Three figures: the table's, the success curves, the mean best score;
  // the last two name every setting.
  const auto images = Soutien::selectionne(d, "//img[@class='figure']");
  if (!figures) {
    EXPECT_TRUE(images.empty());
    GTEST_SKIP() << "matplotlib is not installed: the page has no figure";
  }
  ASSERT_EQ(images.size(), 3u);
  for (std::size_t k = 1; k < 3; ++k) {
    const std::string src = Soutien::attribut(images[k], "src");
    const Soutien::Issue svg =
        Soutien::lance("/usr/bin/base64", {"-d"}, dir.chemin(), src.substr(src.find(',') + 1));
    ASSERT_EQ(svg.statut, 0);
    EXPECT_TRUE(Soutien::lit_xml(svg.sortie)) << k;
    for (const std::string n : {"pgms=20 (", "pgms=40 ("})
      EXPECT_NE(svg.sortie.find(n), std::string::npos) << k << " " << n;
  }
}

TEST_F(PageEtude, BatchPagesAreKeptUntilTheirLogChanges) {
  ASSERT_LE(statut, 1) << erreur;
  const std::filesystem::path pages = dir.chemin() / "etude.runs/pages";
  std::map<std::filesystem::path, std::filesystem::file_time_type> dates;
  for (const auto& f : std::filesystem::directory_iterator(pages))
    dates[f.path()] = std::filesystem::last_write_time(f.path());
  ASSERT_EQ(dates.size(), 4u);
  // A page removed is made again, the others are left as they are.
  const std::filesystem::path enlevee = dates.begin()->first;
  std::filesystem::remove(enlevee);
  const Soutien::Issue r =
      Soutien::lance(sweep, {"table", "etude.sweep", "--html", "vue/etude.html"}, dir.chemin());
  ASSERT_LE(r.statut, 1) << r.erreur;
  EXPECT_TRUE(std::filesystem::exists(enlevee));
  for (const auto& [f, t] : dates) {
    if (f == enlevee) continue;
    EXPECT_EQ(std::filesystem::last_write_time(f), t) << f;
  }
}

TEST_F(PageEtude, RefusesAnInputAsThePageAndOtherCommands) {
  ASSERT_LE(statut, 1) << erreur;
  const std::string avant = dir.lit("etude.sweep");
  const Soutien::Issue sur =
      Soutien::lance(sweep, {"table", "etude.sweep", "--html", "etude.sweep"}, dir.chemin());
  EXPECT_EQ(sur.statut, 2);
  EXPECT_NE(sur.erreur.find("no study page written"), std::string::npos) << sur.erreur;
  EXPECT_EQ(dir.lit("etude.sweep"), avant);
  for (const std::vector<std::string>& a : {
           std::vector<std::string>{"status", "etude.sweep", "--html", "p.html"},
           std::vector<std::string>{"compare", "etude.sweep", "--html", "p.html"},
           std::vector<std::string>{"table", "etude.sweep", "--html", "-"},
           std::vector<std::string>{"table", "etude.sweep", "--html", ""},
       }) {
    const Soutien::Issue e = Soutien::lance(sweep, a, dir.chemin());
    EXPECT_EQ(e.statut, 2) << a[0] << " " << a.back();
    EXPECT_NE(e.erreur.find("usage: longemur-sweep"), std::string::npos) << e.erreur;
  }
  const Soutien::Issue base = Soutien::lance(
      sweep, {"table", "etude.sweep", "--html", "b.html", "--baseline", "pgms=40"}, dir.chemin());
  ASSERT_LE(base.statut, 1) << base.erreur;
  EXPECT_NE(dir.lit("b.html").find("each against pgms=40 (the baseline)"), std::string::npos);
  const Soutien::Issue inconnue = Soutien::lance(
      sweep, {"table", "etude.sweep", "--html", "c.html", "--baseline", "pgms=7"}, dir.chemin());
  EXPECT_EQ(inconnue.statut, 2);
  EXPECT_NE(inconnue.erreur.find("--baseline pgms=7: no setting of that name"), std::string::npos)
      << inconnue.erreur;
}

// A sweep without a finished batch: the page says so where the figures and the
// comparison would be, and links to nothing.
TEST_F(PageEtude, ASweepWithoutAFinishedBatchSaysSo) {
  dir.ecrit("vide.sweep", "config: configuration\npgms: 50 60\n");
  const Soutien::Issue r =
      Soutien::lance(sweep, {"table", "vide.sweep", "--html", "vide.html"}, dir.chemin());
  ASSERT_LE(r.statut, 1) << r.erreur;
  const Soutien::Document d = Soutien::lit_html(dir.lit("vide.html"));
  ASSERT_TRUE(d);
  EXPECT_TRUE(Soutien::selectionne(d, "//a").empty());
  EXPECT_EQ(Soutien::selectionne(d, "//table[@id='results']/tr").size(), 3u);
  EXPECT_EQ(Soutien::selectionne(
                d, "//p[@class='note' and text()='No figure: no setting has a finished batch.']")
                .size(),
            2u);
  EXPECT_EQ(Soutien::selectionne(d,
                                 "//section[@id='comparison']/p[@class='note' and "
                                 "text()='A comparison needs two settings with a finished "
                                 "batch; none has one.']")
                .size(),
            1u);
  EXPECT_FALSE(std::filesystem::exists(dir.chemin() / "vide.runs"));
}

// Headless Chromium cut off from any network on file: what it printed.
Soutien::Issue navigateur(const std::filesystem::path& dossier, const std::string& url) {
  return Soutien::lance(
      "/usr/bin/timeout",
      {"120", chromium.string(), "--headless", "--no-sandbox", "--disable-gpu", "--no-first-run",
       "--disable-extensions", "--disable-background-networking", "--disable-component-update",
       "--host-resolver-rules=MAP * ~NOTFOUND", "--proxy-server=127.0.0.1:9",
       "--user-data-dir=" + (dossier / "profil").string(), "--virtual-time-budget=10000",
       "--dump-dom", url},
      dossier);
}

TEST_F(PageEtude, ChromiumShowsEveryFigureAndTheLinksOpenTheBatchPages) {
  if (!std::filesystem::exists(chromium))
    GTEST_SKIP() << "Chromium is not installed (scripts/test installs it with bash "
                    "scripts/deps chromium when it can): the page is not opened in a browser";
  if (!avec_matplotlib(dir.chemin()))
    GTEST_SKIP() << "matplotlib is not installed: the page has no figure to show";
  ASSERT_EQ(statut, 0) << erreur;
  const Soutien::Issue b = navigateur(dir.chemin(), "file://" + page().string());
  ASSERT_EQ(b.statut, 0) << b.erreur;
  const Soutien::Document d = Soutien::lit_html(b.sortie);
  ASSERT_TRUE(d);
  // The page's script ran and found each figure decoded and drawn.
  const auto images = Soutien::selectionne(d, "//img[@class='figure']");
  ASSERT_EQ(images.size(), 3u);
  for (const xmlNode* n : images) EXPECT_EQ(Soutien::attribut(n, "data-shown"), "yes");
  EXPECT_TRUE(
      Soutien::selectionne(d, "//p[text()='The browser could not show this figure.']").empty());
  // A link, resolved by the browser from the page's address, opens that batch's page.
  const auto liens = Soutien::selectionne(d, "//a[@class='batch']");
  ASSERT_EQ(liens.size(), 4u);
  const std::string href = Soutien::attribut(liens.back(), "href");
  const std::string url = "file://" + page().parent_path().string() + "/" + href;
  const Soutien::Issue lot = navigateur(dir.chemin(), url);
  ASSERT_EQ(lot.statut, 0) << lot.erreur;
  const Soutien::Document dl = Soutien::lit_html(lot.sortie);
  ASSERT_TRUE(dl);
  const auto titre = Soutien::selectionne(dl, "//h1");
  ASSERT_EQ(titre.size(), 1u);
  const std::string t = Soutien::texte(titre[0]);
  EXPECT_TRUE(t.starts_with("longemur batch: ") &&
              t.ends_with("/etude.runs/logs/" + Soutien::attribut(liens.back(), "title")))
      << t;
}

// The mean best score by generation: a run that has ended counts with its last
// best score; the interval is the mean's (Statistiques tests it against SciPy).
TEST(DonneesScores, ARunThatHasEndedKeepsItsLastBestScore) {
  Balayage::Plan p;
  p.reglages = {{0, {{"pgms", 10}}, "pgms=10"}, {0, {{"pgms", 20}}, "pgms=20"}};
  Balayage::BilanCourse a{2, 3, false, {1, 3, 5}}, b{std::nullopt, 2, false, {2, 4}},
      c{std::nullopt, 1, true, {7}};
  const std::vector<std::vector<Balayage::LotJournal>> lots = {
      {{10, 0, {a}, 0}, {10, 30, {b, c}, 0}}, {}};
  const nlohmann::json j = nlohmann::json::parse(Balayage::donnees_scores(p, lots, "t"));
  ASSERT_EQ(j["settings"].size(), 1u);  // the second setting has no finished batch
  const auto& s = j["settings"][0];
  EXPECT_EQ(s["name"], "pgms=10");
  EXPECT_EQ(s["runs"], 3);
  EXPECT_EQ(s["generation"], (std::vector<int>{0, 1, 2}));
  const std::vector<double> m = s["mean"];
  ASSERT_EQ(m.size(), 3u);
  EXPECT_DOUBLE_EQ(m[0], (1 + 2 + 7) / 3.0);
  EXPECT_DOUBLE_EQ(m[1], (3 + 4 + 7) / 3.0);
  EXPECT_DOUBLE_EQ(m[2], (5 + 4 + 7) / 3.0);
  for (std::size_t k = 0; k < 3; ++k) {
    EXPECT_LT(s["low"][k].get<double>(), m[k]);
    EXPECT_GT(s["high"][k].get<double>(), m[k]);
  }
}

TEST(LienRelatif, ClimbsAndEscapesWhatAnAddressCannotHold) {
  EXPECT_EQ(Balayage::lien_relatif("/a/b/c d/p=1%#?.html", "/a/x"),
            "../b/c%20d/p%3D1%25%23%3F.html");
  EXPECT_EQ(Balayage::lien_relatif("/a/b.html", "/a"), "b.html");
}

}  // namespace
