// The configuration reader: accepted and rejected files of both layouts, each
// rejection with its message, and the nb_adj warning.
#include "experiment/configuration.hpp"

#include <gtest/gtest.h>

#include <array>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "experiment/lecture_configuration.hpp"
#include "tests/support/exceptions.hpp"
#include "tests/support/processus.hpp"

namespace {

using Rangees = std::vector<std::vector<int>>;  // the grid as the file shows it: [y][x]

// Element i is line i + 1 of the file, and the values run in the same order as valeurs_base. The
// tests replace lines by index, so inserting or moving one here shifts every e[...] below and the
// line numbers in the expected messages.
const std::vector<std::string> entete_onze = {
    "nb de pgms: 50",      "nb d essais: 2", "nb d immortels: 5", "nb de participants: 4",
    "hauteur init max: 3", "hauteur max: 9", "type pgm init: 1",  "nb generations max: 15",
    "largeur(x): 4",       "hauteur(y): 3",  "nb cases adj: 2"};
const std::vector<std::string> entete_dix = {
    "nb de pgms: 50",    "nb d essais: 2",   "nb d immortels: 5",      "nb de participants: 4",
    "profondeur max: 3", "type pgm init: 1", "nb generations max: 15", "largeur(x): 4",
    "hauteur(y): 3",     "nb cases adj: 2"};
// Each row keeps a blank before its line feed because the reader takes one character after every
// cell, the last one included. The two free cells, at x = 1 and x = 2 of row y = 1, are the 2 that
// "nb cases adj" announces, so this grid gives no warning.
const std::string grille_base = "1 1 1 1 \n1 0 0 1 \n1 1 1 1 \n";
// The same grid as grille_base once read; change both together.
const Rangees rangees_base = {{1, 1, 1, 1}, {1, 0, 0, 1}, {1, 1, 1, 1}};
using Valeurs = std::array<int, 11>;
constexpr Valeurs valeurs_base = {50, 2, 5, 4, 3, 9, 1, 15, 4, 3, 2};

// The last line gets its line feed too, so a grid can be appended directly and starts on a line of
// its own.
std::string joint(const std::vector<std::string>& lignes) {
  std::string s;
  for (const auto& l : lignes) s += l + "\n";
  return s;
}

// The base header with its line numero (from 1) replaced, then grille.
std::string avec(int numero, const std::string& ligne, const std::string& grille = grille_base) {
  // Works on a copy, so the shared header stays intact for the other cases. numero must lie
  // between 1 and 11, since operator[] checks nothing.
  auto e = entete_onze;
  e[static_cast<std::size_t>(numero - 1)] = ligne;
  return joint(e) + grille;
}
std::string entete_puis(const std::string& grille) {
  return joint(entete_onze) + grille;
}

// Flattens the structure in header order so that a single comparison covers all the fields. The
// order must stay that of valeurs_base, otherwise a correct reading would be reported as wrong.
Valeurs valeurs(const Experience::parametres& p) {
  return {p.nb_pgms,       p.nb_essais, p.nb_immort, p.nb_part, p.haut_init_max, p.haut_max,
          p.type_pgm_init, p.max_gen,   p.largeur,   p.hauteur, p.nb_adj};
}

// Transposes the reader's [x][y] grid into the [y][x] order in which the tests write it: the base
// grid comes in as 4 columns of 3 cells and leaves as 3 rows of 4.
Rangees rangees(const Eval::grille& g) {
  // The number of rows is taken from the first column, so all columns must have that height. The
  // test for an empty grid comes first because g[0] would not exist.
  Rangees r(g.empty() ? 0 : g[0].size(), std::vector<int>(g.size()));
  for (std::size_t x = 0; x < g.size(); ++x)
    for (std::size_t y = 0; y < g[x].size(); ++y) r[y][x] = g[x][y];
  return r;
}

// GoogleTest builds a new fixture for each test, so the directory and the warnings start empty
// every time. Within one test they are shared: each call writes the same file name, and warnings
// from successive reads add up in one stream.
class Configuration : public ::testing::Test {
 protected:
  // Writes contenu as the file "configuration" and returns its path.
  std::string ecrit(const std::string& contenu) {
    return dossier.ecrit("configuration", contenu).string();
  }
  // Lets a rejection through as an exception, for tests that expect the file to be accepted;
  // erreur is its counterpart for rejected files.
  Experience::parametres lis(const std::string& contenu) {
    return Experience::lire_configuration(ecrit(contenu), &avertissements);
  }
  // The message of the error the file raises, with the path cut off; empty
  // when it is accepted.
  std::string erreur(const std::string& contenu) {
    // Kept apart from the call because the temporary path differs between runs and has to be
    // removed before the message can be compared with a fixed text.
    const std::string chemin = ecrit(contenu);
    try {
      Experience::lire_configuration(chemin, &avertissements);
    } catch (const Experience::ErreurConfiguration& e) {
      const std::string m = e.what();
      // rfind with position 0 matches only at the very start, so this is a "starts with" test. A
      // message that lacks the path comes back as a text no table expects, which fails the
      // comparison and shows what was received.
      if (m.rfind(chemin, 0) != 0) return "message without the path: " + m;
      return m.substr(chemin.size());
    }
    // The tables of rejected files hold no empty message, so a file accepted by mistake fails its
    // case here.
    return "";
  }

  Soutien::RepertoireTemporaire dossier;
  std::ostringstream avertissements;
};

TEST_F(Configuration, ReadsTheReferenceFile) {
  // LONGEMUR_TEST_DATA must expand to a string literal, as it is joined to the file name by
  // literal concatenation.
  const auto p = Experience::lire_configuration(LONGEMUR_TEST_DATA "/configuration_reference",
                                                &avertissements);
  EXPECT_EQ(valeurs(p), valeurs_base);
  // Indexed [x][y]: columns of hauteur cells.
  ASSERT_EQ(p.grille.size(), 4u);
  // Column x = 1 from top to bottom: wall, free, wall. A reader that stored rows first would give
  // four cells here instead of three.
  EXPECT_EQ(p.grille[1], (std::vector<int>{1, 0, 1}));
  EXPECT_EQ(rangees(p.grille), rangees_base);
  EXPECT_EQ(avertissements.str(), "");
}

TEST_F(Configuration, ReadsACommentedFileWithTheExampleGrid) {
  const auto p =
      Experience::lire_configuration(LONGEMUR_TEST_DATA "/configuration_exemple", &avertissements);
  EXPECT_EQ(valeurs(p), (Valeurs{200, 4, 10, 5, 4, 12, 2, 60, 10, 10, 32}));
  // Counted from the grid, independently of the 32 that the header states and that the line above
  // compares.
  EXPECT_EQ(Eval::nb_cases_a_visiter(p.grille), 32);
  // Two neighbours in column x = 4, a wall at y = 7 and a free cell at y = 6, fix the position of
  // the cells beyond what the count can show.
  EXPECT_EQ(p.grille[4][7], 1);
  EXPECT_EQ(p.grille[4][6], 0);
  EXPECT_EQ(avertissements.str(), "");  // 32 is the true count
}

// The default values let a case state only what differs from the base file. Members are filled in
// order, so a case with its own grid must also give its values.
struct Accepte {
  const char* nom;
  std::string contenu;
  Valeurs valeurs = valeurs_base;
  Rangees grille = rangees_base;
};

TEST_F(Configuration, AcceptsWhatTheLayoutAllows) {
  // The expected values when a single header line changes: v(6, -4) is valeurs_base with the 9 at
  // index 5 turned into -4. It uses the same numbering from 1 as avec.
  auto v = [](int numero, int valeur) {
    Valeurs r = valeurs_base;
    r[static_cast<std::size_t>(numero - 1)] = valeur;
    return r;
  };
  // The grid cases follow from one rule: after each cell one character is consumed whatever it is,
  // and after the last cell the rest of the line is dropped. In "1 0 0 1\n" that character is the
  // line feed itself, so the whole next line is dropped; with CR-LF the CR plays the part and
  // nothing is lost. The smallest int is written -2147483647 - 1 because 2147483648 does not fit
  // an int literal.
  const Accepte cas[] = {
      {"comment after the value", avec(1, "nb de pgms: 50 population size"), valeurs_base},
      {"text glued to the value", avec(1, "nb de pgms: 50abc"), valeurs_base},
      {"no blank after the colon", avec(1, "nb de pgms:50"), valeurs_base},
      {"runs of blanks and tabs", avec(1, "nb  \t de\t\tpgms:\t  50"), valeurs_base},
      {"carriage return in a blank run", avec(3, "nb\rd immortels:\r5"), valeurs_base},
      {"negative value", avec(6, "hauteur max: -4"), v(6, -4)},
      {"minus zero", avec(6, "hauteur max: -0"), v(6, 0)},
      {"nine digits", avec(8, "nb generations max: 999999999"), v(8, 999999999)},
      {"largest int", avec(6, "hauteur max: 2147483647"), v(6, 2147483647)},
      {"smallest int", avec(6, "hauteur max: -2147483648"), v(6, -2147483647 - 1)},
      {"leading zeros", avec(8, "nb generations max: 0000000000015"), valeurs_base},
      {"nb_adj taken as written", avec(11, "nb cases adj: -7"), v(11, -7)},
      {"nb_part 0", avec(4, "nb de participants: 0"), v(4, 0)},
      {"nb_part equal to nb_pgms", avec(4, "nb de participants: 50"), v(4, 50)},
      {"nb_immort equal to nb_pgms", avec(3, "nb d immortels: 50"), v(3, 50)},
      {"nb_essais 0", avec(2, "nb d essais: 0"), v(2, 0)},
      {"haut_init_max 1 with type 1", avec(5, "hauteur init max: 1"), v(5, 1)},
      {"haut_init_max 2 with type 2",
       [] {
         // Two lines change at once, which avec cannot do, hence a lambda called on the spot. With
         // type 2 the initial height must be at least 2, so this is the lowest value accepted.
         auto e = entete_onze;
         e[4] = "hauteur init max: 2";
         e[6] = "type pgm init: 2";
         return joint(e) + grille_base;
       }(),
       [] {
         Valeurs r = valeurs_base;
         r[4] = 2;
         r[6] = 2;
         return r;
       }()},
      {"any cell value: 5, -1 and nine digits are walls; 00 and -0 are free",
       entete_puis("5 -1 123456789 1 \n-1 00 -0 5 \n1 1 1 1 \n")},
      {"a wall of -2147483648", entete_puis("-2147483648 1 1 1 \n1 0 0 1 \n1 1 1 1 \n")},
      {"extra values thrown away with the rest of the row",
       entete_puis("1 1 1 1 0 0 x\n1 0 0 1 -0 +3 garbage\n1 1 1 1 \n")},
      {"any single character between cells", entete_puis("1,1\t1;1 \n1x0:0|1 \n1a1b1c1d\n")},
      {"a row without its trailing blank throws away the next line",
       entete_puis("1 1 1 1 \n1 0 0 1\nthis line is thrown away\n1 1 1 1 \n")},
      {"CR-LF line ends",
       "nb de pgms: 50\r\nnb d essais: 2\r\nnb d immortels: 5\r\nnb de participants: 4\r\n"
       "hauteur init max: 3\r\nhauteur max: 9\r\ntype pgm init: 1\r\nnb generations max: 15\r\n"
       "largeur(x): 4\r\nhauteur(y): 3\r\nnb cases adj: 2\r\n1 1 1 1\r\n1 0 0 1\r\n1 1 1 1\r\n"},
      {"CR-LF line ends after a trailing blank",
       entete_puis("1 1 1 1 \r\n1 0 0 1 \r\n1 1 1 1 \r\n")},
      {"a last line without line feed", entete_puis("1 1 1 1 \n1 0 0 1 \n1 1 1 1 end")},
      {"what follows the last row is never read",
       entete_puis(grille_base + "nb de pgms: oops\n1  + x\n")},
      {"the smallest grid",
       [] {
         // The height stays at 3 from the base header, which leaves one interior cell, at x = 1, y
         // = 1. The announced count therefore goes down to 1.
         auto e = entete_onze;
         e[8] = "largeur(x): 3";
         e[10] = "nb cases adj: 1";
         return joint(e) + "1 1 1 \n1 0 1 \n1 1 1 \n";
       }(),
       [] {
         // Only the width and the count differ from the base; index 9, the height, is already 3.
         Valeurs r = valeurs_base;
         r[8] = 3;
         r[10] = 1;
         return r;
       }(),
       Rangees{{1, 1, 1}, {1, 0, 1}, {1, 1, 1}}},
  };
  // A rejection is caught and recorded as a failure of its own case, so the remaining cases still
  // run. The trace adds the case name to any failure inside the loop.
  for (const auto& c : cas) {
    SCOPED_TRACE(c.nom);
    try {
      const auto p = lis(c.contenu);
      EXPECT_EQ(valeurs(p), c.valeurs);
      EXPECT_EQ(rangees(p.grille), c.grille);
    } catch (const Experience::ErreurConfiguration& e) {
      ADD_FAILURE() << "rejected: " << e.what();
    }
  }
}

// The message starts at the colon that follows the path, for example ":1: expected ...", which is
// the form erreur returns.
struct Rejete {
  const char* nom;
  std::string contenu;
  std::string message;  // after the path
};

TEST_F(Configuration, RejectsWhatTheLayoutDoesNotAllow) {
  // The part common to the grid cell messages. The position comes before it and what was found
  // comes after.
  const std::string cellule = " (an optional \"-\" then digits)";
  // What is reported as found starts where reading stopped. In "1  0 0 1 " the first blank is
  // consumed as the separator, so the second is met where cell x = 1 should begin and the text
  // shown is " 0 0 1 ". At the end of the last row, a blank followed by the end of the file is
  // refused, while the accepted table shows that a blank and then some text is enough without a
  // line feed.
  const Rejete cas[] = {
      {"label case", avec(1, "Nb de pgms: 50"),
       ":1: expected \"nb de pgms: <integer>\", found \"Nb de pgms: 50\""},
      {"a letter changed", avec(2, "nb d essai: 2"),
       ":2: expected \"nb d essais: <integer>\", found \"nb d essai: 2\""},
      {"blank before the colon", avec(1, "nb de pgms : 50"),
       ":1: expected \"nb de pgms: <integer>\", found \"nb de pgms : 50\""},
      {"blank at the start of the line", avec(1, " nb de pgms: 50"),
       ":1: expected \"nb de pgms: <integer>\", found \" nb de pgms: 50\""},
      {"lines in another order",
       [] {
         auto e = entete_onze;
         std::swap(e[4], e[5]);
         return joint(e) + grille_base;
       }(),
       ":5: expected \"hauteur init max: <integer>\", found \"hauteur max: 9\""},
      {"the ten-line layout", [] { return joint(entete_dix) + grille_base; }(),
       ":5: expected \"hauteur init max: <integer>\", found \"profondeur max: 3\""},
      {"plus sign", avec(1, "nb de pgms: +50"),
       ":1: expected \"nb de pgms: <integer>\", found \"nb de pgms: +50\""},
      {"no value", avec(7, "type pgm init:"),
       ":7: expected \"type pgm init: <integer>\", found \"type pgm init:\""},
      {"a word for a value", avec(7, "type pgm init: one"),
       ":7: expected \"type pgm init: <integer>\", found \"type pgm init: one\""},
      {"minus alone", avec(6, "hauteur max: -"),
       ":6: expected \"hauteur max: <integer>\", found \"hauteur max: -\""},
      {"blank after the minus", avec(6, "hauteur max: - 4"),
       ":6: expected \"hauteur max: <integer>\", found \"hauteur max: - 4\""},
      {"control characters shown escaped", avec(1, "Nb de pgms: 50\r\x01\"\\"),
       ":1: expected \"nb de pgms: <integer>\", found \"Nb de pgms: 50\\r\\x01\\\"\\\\\""},
      {"a value beyond int", avec(6, "hauteur max: 2147483648"),
       ":6: expected \"hauteur max: <integer>\" with a value from -2147483648 to 2147483647, found "
       "\"hauteur max: 2147483648\""},
      {"a value far below int", avec(6, "hauteur max: -99999999999999999999999"),
       ":6: expected \"hauteur max: <integer>\" with a value from -2147483648 to 2147483647, found "
       "\"hauteur max: -99999999999999999999999\""},
      {"empty file", "", ":1: expected \"nb de pgms: <integer>\", found the end of the file"},
      {"file ending in the header", "nb de pgms: 50\nnb d essais: 2\n",
       ":3: expected \"nb d immortels: <integer>\", found the end of the file"},
      {"header ending without line feed", "nb de pgms: 50\nnb d essais: 2",
       ":3: expected \"nb d immortels: <integer>\", found the end of the file"},
      {"file ending before the grid", entete_puis(""),
       ":12: expected grid cell x = 0, y = 0" + cellule + ", found the end of the file"},
      {"file ending inside the grid", entete_puis("1 1 1 1 \n1 0 0 1 \n"),
       ":14: expected grid cell x = 0, y = 2" + cellule + ", found the end of the file"},
      {"file ending inside a row", entete_puis("1 1 1 1 \n1 0 0 1 \n1 1 "),
       ":14: expected grid cell x = 2, y = 2" + cellule + ", found the end of the file"},
      {"two blanks between cells", entete_puis("1 1 1 1 \n1  0 0 1 \n1 1 1 1 \n"),
       ":13: expected grid cell x = 1, y = 1" + cellule + ", found \" 0 0 1 \""},
      {"plus sign cell", entete_puis("+1 1 1 1 \n1 0 0 1 \n1 1 1 1 \n"),
       ":12: expected grid cell x = 0, y = 0" + cellule + ", found \"+1 1 1 1 \""},
      {"minus without digit", entete_puis("1 1 1 1 \n1 - 0 1 \n1 1 1 1 \n"),
       ":13: expected grid cell x = 1, y = 1" + cellule + ", found \"-\" then \" 0 1 \""},
      {"a row too short runs into the end of its line", entete_puis("1 1 1 1 \n1 0 0 \n1 1 1 1 \n"),
       ":13: expected grid cell x = 3, y = 1" + cellule + ", found the end of the line"},
      {"a cell beyond int", entete_puis("1 1 1 99999999999 \n1 0 0 1 \n1 1 1 1 \n"),
       ":12: expected grid cell x = 3, y = 0" + cellule +
           " from -2147483648 to 2147483647, found \"99999999999\""},
      {"last row without trailing blank", entete_puis("1 1 1 1 \n1 0 0 1 \n1 1 1 1\n"),
       ":14: expected a blank after the last cell of grid row y = 2 (every grid row must end "
       "with a blank, or use CR-LF line ends), found its line feed then the end of the file"},
      {"a row without trailing blank before the last row",
       entete_puis("1 1 1 1 \n1 0 0 1\n1 1 1 1 \n"),
       ":15: expected grid cell x = 0, y = 2" + cellule +
           ", found the end of the file (line 14 was thrown away as the end of grid row y = 1, "
           "which has no blank after its last cell: every grid row must end with a blank)"},
      {"last cell at the end of the file", entete_puis("1 1 1 1 \n1 0 0 1 \n1 1 1 1"),
       ":14: expected the end of grid row y = 2: a blank after its last cell, then a line feed, "
       "found the end of the file"},
      {"last row ending with its blank and no line feed",
       entete_puis("1 1 1 1 \n1 0 0 1 \n1 1 1 1 "),
       ":14: expected the end of grid row y = 2: a blank after its last cell, then a line feed, "
       "found the end of the file"},
  };
  for (const auto& c : cas) {
    SCOPED_TRACE(c.nom);
    // The whole text is compared, so any change to the wording, the line number or the escaping of
    // a message has to be made here as well.
    EXPECT_EQ(erreur(c.contenu), c.message);
  }
}

TEST_F(Configuration, RejectsWhatARunCouldNotUseSafely) {
  const auto dix_mille_par = [](int hauteur) {
    auto e = entete_onze;
    e[8] = "largeur(x): 10000";
    e[9] = "hauteur(y): " + std::to_string(hauteur);
    return joint(e);
  };
  const Rejete cas[] = {
      {"nb_pgms 0", avec(1, "nb de pgms: 0"), ":1: expected \"nb de pgms\" at least 1, found 0"},
      {"nb_pgms negative", avec(1, "nb de pgms: -3"),
       ":1: expected \"nb de pgms\" at least 1, found -3"},
      {"nb_essais negative", avec(2, "nb d essais: -1"),
       ":2: expected \"nb d essais\" at least 0, found -1"},
      {"nb_immort 0", avec(3, "nb d immortels: 0"),
       ":3: expected \"nb d immortels\" between 1 and \"nb de pgms\" = 50, found 0"},
      {"nb_immort above nb_pgms", avec(3, "nb d immortels: 51"),
       ":3: expected \"nb d immortels\" between 1 and \"nb de pgms\" = 50, found 51"},
      {"nb_part negative", avec(4, "nb de participants: -1"),
       ":4: expected \"nb de participants\" between 0 and \"nb de pgms\" = 50, found -1"},
      {"nb_part above nb_pgms", avec(4, "nb de participants: 51"),
       ":4: expected \"nb de participants\" between 0 and \"nb de pgms\" = 50, found 51"},
      {"haut_init_max 0 with type 1", avec(5, "hauteur init max: 0"),
       ":5: expected \"hauteur init max\" at least 1 when \"type pgm init\" is 1, found 0"},
      {"haut_init_max 1 with type 2",
       [] {
         auto e = entete_onze;
         e[4] = "hauteur init max: 1";
         e[6] = "type pgm init: 2";
         return joint(e) + grille_base;
       }(),
       ":5: expected \"hauteur init max\" at least 2 when \"type pgm init\" is 2, found 1"},
      {"haut_init_max 1 with type 0",
       [] {
         // Type 0 has the same minimum of 2 as type 2; only type 1 accepts an initial height of 1.
         auto e = entete_onze;
         e[4] = "hauteur init max: 1";
         e[6] = "type pgm init: 0";
         return joint(e) + grille_base;
       }(),
       ":5: expected \"hauteur init max\" at least 2 when \"type pgm init\" is 0, found 1"},
      {"largeur 2", avec(9, "largeur(x): 2"), ":9: expected \"largeur(x)\" at least 3, found 2"},
      {"largeur negative", avec(9, "largeur(x): -1"),
       ":9: expected \"largeur(x)\" at least 3, found -1"},
      {"hauteur 2", avec(10, "hauteur(y): 2"), ":10: expected \"hauteur(y)\" at least 3, found 2"},
      {"hauteur 0", avec(10, "hauteur(y): 0"), ":10: expected \"hauteur(y)\" at least 3, found 0"},
      {"a grid too large to hold",
       [] {
         // Each dimension fits an int, but their product, close to 10^18, is far beyond a 32-bit
         // one. The case requires the limit to be applied without being fooled by a wrapped
         // product.
         auto e = entete_onze;
         e[8] = "largeur(x): 999999999";
         e[9] = "hauteur(y): 999999999";
         return joint(e);
       }(),
       ":10: expected \"largeur(x)\" x \"hauteur(y)\" at most 10000000 cells, found 999999999 x "
       "999999999"},
      {"one row above the largest grid", dix_mille_par(1001),
       ":10: expected \"largeur(x)\" x \"hauteur(y)\" at most 10000000 cells, found 10000 x 1001"},
      // The largest grid is allocated; the file then ends at its first cell.
      {"the largest grid", dix_mille_par(1000),
       ":12: expected grid cell x = 0, y = 0 (an optional \"-\" then digits), found the end "
       "of the file"},
      // Each border's cell away from the corners, so that no other border's rule refuses it.
      {"free cell on the north border", entete_puis("1 0 1 1 \n1 0 0 1 \n1 1 1 1 \n"),
       ":12: expected a wall (non-zero) at border cell x = 1, y = 0, found 0"},
      {"free cell on the west border", entete_puis("1 1 1 1 \n00 0 0 1 \n1 1 1 1 \n"),
       ":13: expected a wall (non-zero) at border cell x = 0, y = 1, found 0"},
      {"free cell on the east border", entete_puis("1 1 1 1 \n1 0 0 -0 \n1 1 1 1 \n"),
       ":13: expected a wall (non-zero) at border cell x = 3, y = 1, found 0"},
      {"free cell on the south border", entete_puis("1 1 1 1 \n1 0 0 1 \n1 0 1 1 \n"),
       ":14: expected a wall (non-zero) at border cell x = 1, y = 2, found 0"},
      {"no free interior cell", entete_puis("1 1 1 1 \n1 1 7 1 \n1 1 1 1 \n"),
       ":12: expected at least one free interior cell in the 4 x 3 grid, found none"},
  };
  for (const auto& c : cas) {
    SCOPED_TRACE(c.nom);
    EXPECT_EQ(erreur(c.contenu), c.message);
  }
}

TEST_F(Configuration, MissingFileOrDirectory) {
  // A name never created in the fresh temporary directory. These errors concern the file as a
  // whole, so no line number follows the path, unlike the messages of the tables.
  const std::string absent = (dossier.chemin() / "absent").string();
  EXPECT_THROW_MSG(Experience::lire_configuration(absent), Experience::ErreurConfiguration,
                   absent + ": cannot open the file: No such file or directory");
  // The temporary directory itself serves as the path. It has a message of its own, distinct from
  // that of a missing file.
  const std::string repertoire = dossier.chemin().string();
  EXPECT_THROW_MSG(Experience::lire_configuration(repertoire), Experience::ErreurConfiguration,
                   repertoire + ": cannot open the file: it is a directory");
}

TEST_F(Configuration, WarnsOnceWhenNbAdjDiffersFromTheGrid) {
  // The text after the 3 also shows that a comment on the line does not prevent the comparison
  // with the grid.
  const std::string chemin = ecrit(avec(11, "nb cases adj: 3 (one too many)"));
  const auto p = Experience::lire_configuration(chemin, &avertissements);
  EXPECT_EQ(p.nb_adj, 3);  // taken as written
  // Equality with the whole stream, rather than a search in it, is what proves that the warning is
  // given once.
  EXPECT_EQ(avertissements.str(),
            chemin + ":11: warning: \"nb cases adj\" is 3 but the grid has 2 cells to visit\n");
  // A caller that has warned already passes no stream.
  const auto q = Experience::lire_configuration(chemin, nullptr);
  EXPECT_EQ(q.nb_adj, 3);
}

TEST_F(Configuration, NamesOneCellToVisitInTheSingular) {
  auto e = entete_onze;
  e[8] = "largeur(x): 3";
  e[9] = "hauteur(y): 3";
  e[10] = "nb cases adj: 2";
  // One free cell against an announced 2: the counts must differ, otherwise no warning would be
  // written and there would be no wording to check.
  lis(joint(e) + "1 1 1 \n1 0 1 \n1 1 1 \n");
  // A search is enough here because the path at the start of the warning is not kept by this test.
  EXPECT_NE(avertissements.str().find("\"nb cases adj\" is 2 but the grid has 1 cell to visit\n"),
            std::string::npos)
      << avertissements.str();
}

TEST_F(Configuration, CountsDiagonalCellsToVisitInTheWarning) {
  // 5 x 5 with a pillar in the middle: all eight free cells touch a wall.
  auto e = entete_onze;
  // The interior is 3 x 3, and the pillar removes its centre, which leaves 9 - 1 = 8 free cells.
  e[8] = "largeur(x): 5";
  e[9] = "hauteur(y): 5";
  e[10] = "nb cases adj: 8";
  lis(joint(e) + "1 1 1 1 1 \n1 0 0 0 1 \n1 0 1 0 1 \n1 0 0 0 1 \n1 1 1 1 1 \n");
  // Must be checked before the second read, which writes into the same stream. A count of 8 gives
  // no warning; the 9 that follows does.
  EXPECT_EQ(avertissements.str(), "");
  e[10] = "nb cases adj: 9";
  lis(joint(e) + "1 1 1 1 1 \n1 0 0 0 1 \n1 0 1 0 1 \n1 0 0 0 1 \n1 1 1 1 1 \n");
  EXPECT_NE(avertissements.str().find("\"nb cases adj\" is 9 but the grid has 8 cells to visit"),
            std::string::npos);
}

// The ten-line layout shares the rules; what differs is its header.
class ConfigurationAncienne : public Configuration {
 protected:
  // Line number and value of each header line handed to the callback, in order of arrival. The
  // list is never cleared, so a test that reads several files finds all their lines in it.
  std::vector<std::pair<int, int>> lues;
  Experience::ParametresAnciens lis_ancienne(const std::string& contenu) {
    return Experience::lire_configuration_ancienne(
        ecrit(contenu), [&](int ligne, int valeur) { lues.emplace_back(ligne, valeur); },
        &avertissements);
  }
  // The file is written here to learn its path, then written again with the same content by
  // lis_ancienne. The message is cut by the length of the path, so it has to begin with it.
  std::string erreur_ancienne(const std::string& contenu) {
    const std::string chemin = ecrit(contenu);
    try {
      lis_ancienne(contenu);
    } catch (const Experience::ErreurConfiguration& e) {
      return std::string(e.what()).substr(chemin.size());
    }
    return "";
  }
};

TEST_F(ConfigurationAncienne, ReadsTheTenLines) {
  auto e = entete_dix;
  // A run of blanks before the value and a comment after it, to show that this header follows the
  // same matching rules as the other.
  e[4] = "profondeur max:  \t 6  maximum height";
  const auto p = lis_ancienne(joint(e) + "1 1 1 1\r\n1 0 0 1\r\n1 1 1 1\r\n");
  // The extra parentheses keep the commas inside the braces from being taken as separators of
  // macro arguments. std::array deduces its type and size, so the ten fields must all be int.
  EXPECT_EQ((std::array{p.nb_pgms, p.nb_essais, p.nb_immort, p.nb_part, p.prof, p.type_pgm_init,
                        p.max_gen, p.largeur, p.hauteur, p.nb_adj}),
            (std::array{50, 2, 5, 4, 6, 1, 15, 4, 3, 2}));
  EXPECT_EQ(rangees(p.grille), rangees_base);
  const std::vector<std::pair<int, int>> attendues = {{1, 50}, {2, 2},  {3, 5}, {4, 4}, {5, 6},
                                                      {6, 1},  {7, 15}, {8, 4}, {9, 3}, {10, 2}};
  EXPECT_EQ(lues, attendues);
  EXPECT_EQ(avertissements.str(), "");
}

TEST_F(ConfigurationAncienne, StopsAtLineFiveOfAnElevenLineFile) {
  EXPECT_EQ(erreur_ancienne(entete_puis(grille_base)),
            ":5: expected \"profondeur max: <integer>\", found \"hauteur init max: 3\"");
  // The first four values were handed over as they were read.
  EXPECT_EQ(lues, (std::vector<std::pair<int, int>>{{1, 50}, {2, 2}, {3, 5}, {4, 4}}));
}

TEST_F(ConfigurationAncienne, AppliesTheSameChecks) {
  auto e = entete_dix;
  e[4] = "profondeur max: 1";
  e[5] = "type pgm init: 2";
  EXPECT_EQ(erreur_ancienne(joint(e) + grille_base),
            ":5: expected \"profondeur max\" at least 2 when \"type pgm init\" is 2, found 1");
  // The bad value was handed over, the line that revealed it was not.
  ASSERT_FALSE(lues.empty());
  EXPECT_EQ(lues.back(), (std::pair{5, 1}));

  e = entete_dix;
  EXPECT_EQ(erreur_ancienne(joint(e) + "1 1 1 1 \n0 0 0 1 \n1 1 1 1 \n"),
            ":12: expected a wall (non-zero) at border cell x = 0, y = 1, found 0");

  e[9] = "nb cases adj: 5";
  // Written once here for its path, which the expected warning needs; the next line writes the
  // same content again and reads it.
  const std::string chemin = ecrit(joint(e) + grille_base);
  lis_ancienne(joint(e) + grille_base);
  // The two rejected reads above used the same stream, so this equality also shows that they left
  // no warning in it.
  EXPECT_EQ(avertissements.str(),
            chemin + ":10: warning: \"nb cases adj\" is 5 but the grid has 2 cells to visit\n");
}

// The line matcher on its own, for what a whole file cannot show cheaply.
TEST(FiltreEntete, MatchesBlanksLiteralsAndIntegers) {
  using Etat = Experience::Filtrage::Etat;
  // A blank in the format matches any run of spaces, tabs and carriage returns, even an empty one,
  // which is why "ab:7" fits "a b: %d". Where the format has no blank the line may have none, so
  // "a (x): 3" does not fit "a(x): %d". An integer outside the int range has its own state instead
  // of counting as a mismatch, and leading zeros do not make a number too large. The value given
  // for states other than Correspond is a filler.
  const struct {
    const char* format;
    const char* ligne;
    Etat etat;
    int valeur;
  } cas[] = {
      {"a b: %d", "a b: 7", Etat::Correspond, 7},
      {"a b: %d", "ab:7", Etat::Correspond, 7},
      {"a b: %d", "a \t\r b:\r\r-12 rest", Etat::Correspond, -12},
      {"a b: %d", "a b: 7 8", Etat::Correspond, 7},
      {"a b: %d", "a b: -0", Etat::Correspond, 0},
      {"a b: %d", "a b:", Etat::Different, 0},
      {"a b: %d", "a b: +7", Etat::Different, 0},
      {"a b: %d", "A b: 7", Etat::Different, 0},
      {"a b: %d", "a  b : 7", Etat::Different, 0},
      {"a b: %d", "a b", Etat::Different, 0},
      {"a b: %d", "", Etat::Different, 0},
      {"a(x): %d", "a(x): 3", Etat::Correspond, 3},
      {"a(x): %d", "a (x): 3", Etat::Different, 0},
      {"a: %d", "a: \n5", Etat::Different, 0},  // a line feed is no blank
      {"a: %d", "a: 2147483647", Etat::Correspond, 2147483647},
      {"a: %d", "a: -2147483648", Etat::Correspond, -2147483647 - 1},
      {"a: %d", "a: 2147483648", Etat::Debordement, 0},
      {"a: %d", "a: -2147483649", Etat::Debordement, 0},
      {"a: %d", "a: 00000000000000000000042", Etat::Correspond, 42},
  };
  for (const auto& c : cas) {
    SCOPED_TRACE(std::string(c.format) + " / " + c.ligne);
    const auto f = Experience::filtre_entete(c.format, c.ligne);
    EXPECT_EQ(f.etat, c.etat);
    // The value is compared only after a match, so the table makes no demand on what the other two
    // states leave in it.
    if (c.etat == Etat::Correspond) {
      EXPECT_EQ(f.valeur, c.valeur);
    }
  }
}

}  // namespace
