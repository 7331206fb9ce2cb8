// longemur-check --svg through the real executable: the picture parsed back as
// XML, one element per cell, and the walks drawn where the text says they go.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/fichiers.hpp"
#include "tests/support/processus.hpp"
#include "tests/support/xml.hpp"

namespace {

const std::string check = std::string(LONGEMUR_BIN_DIR) + "/longemur-check";

// The hand-written wall follower: optimal in every shipped room.
const std::string suiveur =
    "Si(Et(Ou(N, NE), Non(E)), Est, Si(Et(Ou(E, SE), Non(S)), Sud, "
    "Si(Et(Ou(S, SO), Non(O)), Ouest, Nord)))";

std::string exemple(const std::string& nom) {
  return std::string(LONGEMUR_EXAMPLES) + "/" + nom + "/configuration";
}

// An open square room of cote cells with a walled border, and its configuration.
std::string salle_ouverte(int cote) {
  std::string t =
      "nb de pgms: 10\nnb d essais: 1\nnb d immortels: 1\nnb de participants: 2\n"
      "hauteur init max: 3\nhauteur max: 9\ntype pgm init: 1\nnb generations max: 5\n"
      "largeur(x): " +
      std::to_string(cote) + "\nhauteur(y): " + std::to_string(cote) +
      "\nnb cases adj: " + std::to_string(4 * (cote - 3)) + "\n";
  for (int y = 0; y < cote; ++y) {
    for (int x = 0; x < cote; ++x)
      t += (x == 0 || y == 0 || x == cote - 1 || y == cote - 1) ? "1 " : "0 ";
    t += "\n";
  }
  return t;
}

// What the text output of longemur-check says of one program on its grid.
struct Rapport {
  std::vector<std::vector<std::string>> carte;  // [y][x]: a score, "#" or "."
  struct Marche {
    std::string depart;                // "x,y"
    std::vector<std::string> entrees;  // "x,y" in order
    std::string arret;                 // "x,y"
    std::string raison;                // what follows "stop: at (x,y): ", or the no-walk reason
  };
  std::vector<Marche> marches;
};

// "(3,4)" -> "3,4".
std::string sans_parentheses(const std::string& c) {
  return c.substr(1, c.size() - 2);
}

Rapport lit_rapport(const std::string& sortie) {
  Rapport r;
  std::istringstream in(sortie);
  std::string l;
  while (std::getline(in, l)) {
    if (l == "scores:") {
      std::getline(in, l);  // the x numbers
      while (std::getline(in, l) && !l.starts_with("complete:")) {
        std::istringstream cases(l);
        std::string y, c;
        cases >> y;
        r.carte.emplace_back();
        while (cases >> c) r.carte.back().push_back(c);
      }
    } else if (l.starts_with("walk from (")) {
      Rapport::Marche m;
      const std::size_t fin = l.find(')');
      m.depart = l.substr(11, fin - 11);
      const std::string non = "): no walk, the start is ";
      if (l.compare(fin, non.size(), non) == 0) {
        m.raison = l.substr(fin + 3, l.size() - fin - 3 - std::string("; score 0").size());
        m.arret = m.depart;
      } else {
        while (std::getline(in, l) && !l.starts_with("  entered:")) {
        }
        std::istringstream cases(l.substr(10));
        std::string c;
        while (cases >> c)
          if (c != "none") m.entrees.push_back(sans_parentheses(c));
        std::getline(in, l);
        const std::string debut = "  stop: at (";
        const std::size_t deux_points = l.find("): ");
        m.arret = l.substr(debut.size(), deux_points - debut.size());
        m.raison = l.substr(deux_points + 3);
      }
      r.marches.push_back(m);
    }
  }
  return r;
}

// The cell of a picture under the point "px,py", as "x,y".
std::string case_sous(const std::string& point, double cote, double ox, double oy) {
  const std::size_t v = point.find(',');
  const double px = std::stod(point.substr(0, v)), py = std::stod(point.substr(v + 1));
  return std::to_string(static_cast<int>(std::floor((px - ox) / cote))) + "," +
         std::to_string(static_cast<int>(std::floor((py - oy) / cote)));
}

std::vector<std::string> mots(const std::string& t) {
  std::istringstream in(t);
  std::vector<std::string> r;
  for (std::string m; in >> m;) r.push_back(m);
  return r;
}

struct Cas {
  const char* nom;
  std::string configuration;  // the path of an example, or the text of one (starts with "nb")
  std::string programme;
  std::vector<std::string> departs;
  int largeur = 0, hauteur = 0;
};

// The four ends of a walk (a cell already entered, a wall, a decision that is no
// move, a start that is a wall) on shipped rooms, and a 200 x 200 room that stays
// a picture of one element per cell.
TEST(CheckImage, DrawsTheGridTheScoresAndEveryWalkWhereTheTextSays) {
  const std::vector<Cas> cas = {
      {"wall follower in salle10", exemple("salle10"), suiveur, {"3,4", "4,6", "0,0"}, 10, 10},
      {"wall follower in couloir", exemple("couloir"), suiveur, {"1,1", "8,6"}, 16, 13},
      {"north into a wall", exemple("grande_salle"), "Nord", {"3,4"}, 16, 12},
      {"a decision that is no move", exemple("salle10"), "Si(N, Un, Nord)", {"2,3"}, 10, 10},
      {"wall follower in a 200 x 200 room", salle_ouverte(200), suiveur, {"100,100"}, 200, 200},
  };
  for (const Cas& c : cas) {
    SCOPED_TRACE(c.nom);
    Soutien::RepertoireTemporaire dossier;
    std::string config = c.configuration;
    if (config.starts_with("nb")) config = dossier.ecrit("grille", config).string();
    std::vector<std::string> arguments = {"--config", config, "--svg", "image.svg"};
    for (const std::string& d : c.departs) arguments.insert(arguments.end(), {"--walk", d});
    const Soutien::Issue r = Soutien::lance(check, arguments, dossier.chemin(), c.programme);
    ASSERT_EQ(r.erreur, "");
    ASSERT_LE(r.statut, 1);
    // The picture leaves the text as it is.
    arguments.erase(arguments.begin() + 2, arguments.begin() + 4);
    EXPECT_EQ(Soutien::lance(check, arguments, dossier.chemin(), c.programme).sortie, r.sortie);

    const Rapport rapport = lit_rapport(r.sortie);
    ASSERT_EQ(rapport.carte.size(), static_cast<std::size_t>(c.hauteur));
    const Soutien::Document svg = Soutien::lit_xml(dossier.lit("image.svg"));
    ASSERT_TRUE(svg) << svg.erreurs;
    const xmlNode* racine = Soutien::selectionne(svg, "/svg:svg").at(0);
    const double cote = std::stod(Soutien::attribut(racine, "data-cell"));
    const double ox = std::stod(Soutien::attribut(racine, "data-ox"));
    const double oy = std::stod(Soutien::attribut(racine, "data-oy"));
    EXPECT_GE(cote, 3);
    EXPECT_LE(cote * std::max(c.largeur, c.hauteur), 1000);

    // One rect per cell, each once, classed and scored as the map says.
    const auto cases = Soutien::selectionne(svg, "//svg:g[@class='cells']/svg:rect");
    ASSERT_EQ(cases.size(), static_cast<std::size_t>(c.largeur * c.hauteur));
    std::map<std::string, int> vues;
    for (const xmlNode* n : cases) {
      const int x = std::stoi(Soutien::attribut(n, "data-x"));
      const int y = std::stoi(Soutien::attribut(n, "data-y"));
      ASSERT_TRUE(x >= 0 && x < c.largeur && y >= 0 && y < c.hauteur);
      ++vues[std::to_string(x) + "," + std::to_string(y)];
      EXPECT_EQ(std::stod(Soutien::attribut(n, "x")), ox + x * cote);
      EXPECT_EQ(std::stod(Soutien::attribut(n, "y")), oy + y * cote);
      const std::string& texte =
          rapport.carte[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)];
      const std::string classe = Soutien::attribut(n, "class");
      if (texte == "#") {
        EXPECT_EQ(classe, "wall") << x << "," << y;
      } else {
        EXPECT_EQ(classe, "start") << x << "," << y;
        EXPECT_EQ(Soutien::attribut(n, "data-score"), texte) << x << "," << y;
      }
    }
    EXPECT_EQ(vues.size(), cases.size());

    // Each walk: its start, its path through the cells entered, its stop and reason.
    const auto marches = Soutien::selectionne(svg, "//svg:g[@class='walk']");
    ASSERT_EQ(marches.size(), rapport.marches.size());
    ASSERT_EQ(marches.size(), c.departs.size());
    for (std::size_t k = 0; k < marches.size(); ++k) {
      const Rapport::Marche& m = rapport.marches[k];
      SCOPED_TRACE("walk from " + m.depart);
      const std::string chemin = "//svg:g[@class='walk'][" + std::to_string(k + 1) + "]";
      EXPECT_EQ(Soutien::attribut(marches[k], "data-from"), c.departs[k]);
      const xmlNode* depart =
          Soutien::selectionne(svg, chemin + "/svg:circle[@class='start']").at(0);
      EXPECT_EQ(Soutien::attribut(depart, "data-x") + "," + Soutien::attribut(depart, "data-y"),
                m.depart);
      const xmlNode* trace =
          Soutien::selectionne(svg, chemin + "/svg:polyline[@class='path']").at(0);
      EXPECT_EQ(mots(Soutien::attribut(trace, "data-cells")), m.entrees);
      // The drawn points lie in the cells entered, after the start.
      const std::vector<std::string> points = mots(Soutien::attribut(trace, "points"));
      ASSERT_EQ(points.size(), m.entrees.size() + 1);
      EXPECT_EQ(case_sous(points[0], cote, ox, oy), m.depart);
      for (std::size_t i = 0; i < m.entrees.size(); ++i)
        EXPECT_EQ(case_sous(points[i + 1], cote, ox, oy), m.entrees[i]);
      const xmlNode* arret = Soutien::selectionne(svg, chemin + "/svg:g[@class='stop']").at(0);
      EXPECT_EQ(Soutien::attribut(arret, "data-x") + "," + Soutien::attribut(arret, "data-y"),
                m.arret);
      // The reason is the stop's tooltip: the picture writes it in full below the grid.
      const xmlNode* raison =
          Soutien::selectionne(svg, chemin + "/svg:g[@class='stop']/svg:title").at(0);
      EXPECT_EQ(Soutien::texte(raison), m.raison);
    }
  }
}

// Several programs go to a directory, one picture each; a single file for
// several programs, a picture that cannot be written and a grid too large for a
// picture are refused, leaving no file behind.
TEST(CheckImage, OnePicturePerProgramInADirectoryAndClearRefusals) {
  Soutien::RepertoireTemporaire dossier;
  std::filesystem::create_directory(dossier.chemin() / "images");
  const std::string deux = suiveur + "\nSi(E, Ouest, Est)\n";
  const Soutien::Issue r = Soutien::lance(
      check, {"--config", exemple("salle10"), "--svg", "images"}, dossier.chemin(), deux);
  EXPECT_EQ(r.statut, 1) << r.erreur;
  for (const char* nom : {"images/program-1.svg", "images/program-2.svg"}) {
    const Soutien::Document d = Soutien::lit_xml(dossier.lit(nom));
    ASSERT_TRUE(d) << nom << ": " << d.erreurs;
    EXPECT_EQ(Soutien::selectionne(d, "//svg:g[@class='cells']/svg:rect").size(), 100U);
  }
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dossier.chemin() / "images"),
                          std::filesystem::directory_iterator()),
            2);

  struct Refus {
    std::string svg;
    std::string configuration;
    std::string entree;
    std::string message;
  };
  const std::vector<Refus> refus = {
      {"un.svg", exemple("salle10"), deux,
       "longemur-check: --svg un.svg: 2 programs read, one picture per program needs a directory "
       "(it must exist)\n"},
      {"absent/un.svg", exemple("salle10"), suiveur,
       "longemur-check: --svg: cannot write absent/un.svg: No such file or directory\n"},
      {"un.svg", dossier.ecrit("vaste", salle_ouverte(501)).string(), suiveur,
       "longemur-check: --svg: the 501 x 501 grid of "},
  };
  for (const Refus& cas : refus) {
    SCOPED_TRACE(cas.message);
    const Soutien::Issue e = Soutien::lance(
        check, {"--config", cas.configuration, "--svg", cas.svg}, dossier.chemin(), cas.entree);
    EXPECT_EQ(e.statut, 2) << cas.svg;
    EXPECT_TRUE(e.erreur.starts_with(cas.message)) << e.erreur;
    EXPECT_FALSE(std::filesystem::exists(dossier.chemin() / "un.svg"));
  }
  // Nothing but the pictures themselves is left in the directory written to.
  for (const auto& f : std::filesystem::directory_iterator(dossier.chemin()))
    EXPECT_FALSE(f.path().filename().string().starts_with(".")) << f.path();
}

}  // namespace

// Names from outside (a configuration's path, a file's name) are escaped: the
// picture stays well-formed and its title says the name as it is.
TEST(CheckImage, EscapesTheNamesItWrites) {
  Soutien::RepertoireTemporaire dossier;
  const std::string nom = "salle & <10> \"'.cfg";
  dossier.ecrit(nom, Soutien::lit_fichier(exemple("salle10")));
  const Soutien::Issue r =
      Soutien::lance(check, {"--config", nom, "--svg", "image.svg"}, dossier.chemin(), suiveur);
  ASSERT_EQ(r.statut, 0) << r.erreur;
  const Soutien::Document d = Soutien::lit_xml(dossier.lit("image.svg"));
  ASSERT_TRUE(d) << d.erreurs;
  const auto titre = Soutien::selectionne(d, "/svg:svg/svg:title");
  ASSERT_EQ(titre.size(), 1U);
  EXPECT_NE(Soutien::texte(titre[0]).find("grid: " + nom), std::string::npos);
}

namespace {

// The text of a configuration shipped with the examples.
std::string texte_exemple(const std::string& nom) {
  return Soutien::lit_fichier(exemple(nom));
}

// t without its blanks: the lines a title wraps on lose the blanks they are cut at.
std::string sans_blancs(std::string t) {
  std::erase(t, ' ');
  return t;
}

// The lines of the picture's title, each as its group draws it: the texts of
// its wrapped lines, and its tooltip when it was cut.
struct LigneTitre {
  std::vector<std::string> lignes;
  std::string bulle;
};
std::vector<LigneTitre> lignes_titre(const Soutien::Document& d) {
  std::vector<LigneTitre> r;
  const auto groupes = Soutien::selectionne(d, "/svg:svg/svg:g[@class='title-line']");
  for (std::size_t i = 0; i < groupes.size(); ++i) {
    const std::string chemin = "/svg:svg/svg:g[@class='title-line'][" + std::to_string(i + 1) + "]";
    LigneTitre l;
    for (const xmlNode* t : Soutien::selectionne(d, chemin + "/svg:text"))
      l.lignes.push_back(Soutien::texte(t));
    for (const xmlNode* t : Soutien::selectionne(d, chemin + "/svg:title"))
      l.bulle = Soutien::texte(t);
    r.push_back(l);
  }
  return r;
}

}  // namespace

// File names are bytes: characters beyond ASCII, bytes that are not UTF-8 and
// control characters all give a well-formed picture, whose title says the
// name with U+FFFD for what XML cannot hold, cut (if at all) between
// characters.
TEST(CheckImage, NamesOfAnyBytesGiveWellFormedPictures) {
  const std::string fffd = "\xEF\xBF\xBD";
  struct Cas {
    const char* quoi;
    std::string nom;
    std::string montre;  // how the title writes it
  };
  // Four folders of 60 two-byte characters (é): more than four lines of title.
  std::string long_accents;
  for (int i = 0; i < 240; ++i) {
    if (i > 0 && i % 60 == 0) long_accents += '/';
    long_accents += "\xC3\xA9";
  }
  const std::vector<Cas> cas = {
      {"beyond ASCII", "salle \xC3\xA9t\xC3\xA9 \xE6\xBC\xA2\xE5\xAD\x97 \xF0\x9F\x8C\x8D.cfg",
       "salle \xC3\xA9t\xC3\xA9 \xE6\xBC\xA2\xE5\xAD\x97 \xF0\x9F\x8C\x8D.cfg"},
      {"not UTF-8", "salle\xFF\xFE latin1 \xE9t\xE9 cut \xE6\xBC.cfg",
       "salle" + fffd + fffd + " latin1 " + fffd + "t" + fffd + " cut " + fffd + fffd + ".cfg"},
      {"overlong and surrogate", "a\xC0\xAF b\xED\xA0\x80.cfg",
       "a" + fffd + fffd + " b" + fffd + fffd + fffd + ".cfg"},
      {"control characters", "tab\there bell\x01\x7F.cfg", "tab\there bell" + fffd + "\x7F.cfg"},
      {"long, cut inside two-byte characters", long_accents + ".cfg", long_accents + ".cfg"},
  };
  for (const Cas& c : cas) {
    SCOPED_TRACE(c.quoi);
    Soutien::RepertoireTemporaire dossier;
    dossier.ecrit(c.nom, texte_exemple("salle10"));
    const Soutien::Issue r =
        Soutien::lance(check, {"--config", c.nom, "--svg", "image.svg"}, dossier.chemin(), suiveur);
    ASSERT_EQ(r.statut, 0) << r.erreur;
    const std::string svg = dossier.lit("image.svg");
    const Soutien::Document d = Soutien::lit_xml(svg);
    ASSERT_TRUE(d) << d.erreurs;
    // The whole title, and the grid's line of it, say the name as XML can.
    const auto titre = Soutien::selectionne(d, "/svg:svg/svg:title");
    ASSERT_EQ(titre.size(), 1U);
    EXPECT_NE(Soutien::texte(titre[0]).find("grid: " + c.montre), std::string::npos);
    const std::vector<LigneTitre> lignes = lignes_titre(d);
    ASSERT_EQ(lignes.size(), 3U);
    const LigneTitre& grille = lignes[2];
    ASSERT_FALSE(grille.lignes.empty());
    if (grille.bulle.empty()) {
      std::string entiere;
      for (const std::string& l : grille.lignes) entiere += l;
      EXPECT_EQ(sans_blancs(entiere), sans_blancs("grid: " + c.montre));
    } else {
      // Cut: the tooltip holds the line whole, the last line drawn ends with "...".
      EXPECT_EQ(grille.bulle, "grid: " + c.montre);
      EXPECT_TRUE(grille.lignes.back().ends_with("...")) << grille.lignes.back();
    }
  }
}

// A program too long for the picture's width wraps on lines that say it all;
// one too long for four lines is cut there, whole in the tooltip of its line.
TEST(CheckImage, LongTitlesWrapOrAreCutWithTheWholeLineAsTooltip) {
  std::string long_programme = suiveur, tres_long = suiveur;
  for (int i = 0; i < 2; ++i) long_programme = "Si(N, " + long_programme + ", Nord)";
  for (int i = 0; i < 40; ++i) tres_long = "Si(N, " + tres_long + ", Nord)";
  struct Cas {
    const char* quoi;
    std::string programme;
    bool coupe;
  };
  for (const Cas& c :
       std::vector<Cas>{{"wrapped", long_programme, false}, {"cut", tres_long, true}}) {
    SCOPED_TRACE(c.quoi);
    Soutien::RepertoireTemporaire dossier;
    const Soutien::Issue r =
        Soutien::lance(check, {"--config", exemple("salle10"), "--svg", "image.svg"},
                       dossier.chemin(), c.programme);
    ASSERT_LE(r.statut, 1) << r.erreur;
    const Soutien::Document d = Soutien::lit_xml(dossier.lit("image.svg"));
    ASSERT_TRUE(d) << d.erreurs;
    const double largeur =
        std::stod(Soutien::attribut(Soutien::selectionne(d, "/svg:svg").at(0), "width"));
    const std::vector<LigneTitre> lignes = lignes_titre(d);
    ASSERT_EQ(lignes.size(), 3U);
    const LigneTitre& compact = lignes[1];
    EXPECT_GE(compact.lignes.size(), 2U);
    EXPECT_LE(compact.lignes.size(), 4U);
    // Each line fits the picture, at about 8.4 pixels a character of 14.
    for (const std::string& l : compact.lignes) EXPECT_LE(l.size() * 8.4, largeur) << l;
    const std::string attendu = "compact: " + c.programme;
    if (c.coupe) {
      EXPECT_EQ(compact.bulle, attendu);
      EXPECT_TRUE(compact.lignes.back().ends_with("..."));
    } else {
      EXPECT_EQ(compact.bulle, "");
      std::string entiere;
      for (const std::string& l : compact.lignes) entiere += l;
      EXPECT_EQ(sans_blancs(entiere), sans_blancs(attendu));
    }
  }
}

// The legend's ticks for the largest nb cases adj a configuration may give:
// from 0 to it, increasing, none overflowing.
TEST(CheckImage, TheLegendCountsInSixtyFourBits) {
  Soutien::RepertoireTemporaire dossier;
  std::string config = texte_exemple("salle10");
  const std::size_t debut = config.find("nb cases adj: ");
  ASSERT_NE(debut, std::string::npos);
  config.replace(debut, config.find('\n', debut) - debut, "nb cases adj: 2147483647");
  dossier.ecrit("grille", config);
  const Soutien::Issue r = Soutien::lance(check, {"--config", "grille", "--svg", "image.svg"},
                                          dossier.chemin(), suiveur);
  ASSERT_EQ(r.statut, 1) << r.erreur;  // no walk scores 2147483647: not optimal
  const Soutien::Document d = Soutien::lit_xml(dossier.lit("image.svg"));
  ASSERT_TRUE(d) << d.erreurs;
  std::vector<long long> graduations;
  for (const xmlNode* n :
       Soutien::selectionne(d, "//svg:g[@class='legend']/svg:text[@class='tick']"))
    graduations.push_back(std::stoll(Soutien::texte(n)));
  ASSERT_GE(graduations.size(), 2U);
  EXPECT_EQ(graduations.front(), 0);
  EXPECT_EQ(graduations.back(), 2147483647);
  EXPECT_TRUE(std::is_sorted(graduations.begin(), graduations.end()));
  // Every tick inside the scale, 240 pixels from x = 8.
  for (const xmlNode* n : Soutien::selectionne(d, "//svg:text[@class='tick']")) {
    const double x = std::stod(Soutien::attribut(n, "x"));
    EXPECT_GE(x, 8);
    EXPECT_LE(x, 248);
  }
}
