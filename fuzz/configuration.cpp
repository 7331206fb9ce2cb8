// Fuzz target of the configuration reader, both layouts. Every input must
// either be read into values a run can use or raise ErreurConfiguration with a
// message that names the file and the line; anything else is a finding.
#include "experiment/configuration.hpp"

#include <cstddef>
#include <cstdint>
#include <limits>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "experiment/lecture_configuration.hpp"
#include "experiment/limites.hpp"
#include "fuzz/support/outils.hpp"

namespace {

using Fuzz::exige;

// What the reader checks on every accepted file, whatever the layout.
template <class P>
void exige_utilisable(const P& p, int haut_init) {
  // The order of these checks matters: once nb_pgms is known to be at least 1, the range
  // 1..nb_pgms used below cannot be empty.
  exige(p.nb_pgms >= 1, "nb_pgms below 1 accepted");
  exige(p.nb_essais >= 0, "negative nb_essais accepted");
  exige(p.nb_immort >= 1 && p.nb_immort <= p.nb_pgms, "nb_immort outside 1..nb_pgms accepted");
  exige(p.nb_part >= 0 && p.nb_part <= p.nb_pgms, "nb_part outside 0..nb_pgms accepted");
  // An initial height of 1 is accepted for type_pgm_init 1 alone; any other type needs at least 2.
  exige(haut_init >= (p.type_pgm_init == 1 ? 1 : 2), "initial height too low accepted");
  exige(haut_init <= Experience::max_haut_prog,
        "initial height above the tallest program accepted");
  // The estimate is a mean node count per program times the number of programs, computed in double
  // so that the product cannot overflow an int.
  exige(Experience::noeuds_moyens_initiaux(haut_init, p.type_pgm_init) * p.nb_pgms <=
            static_cast<double>(Experience::max_noeuds_initiaux),
        "an initial population too large for memory accepted");
  // Three by three is the smallest grid with an interior: with x and y in 0..2 and the border all
  // walls, only cell (1, 1) can be free.
  exige(p.largeur >= 3 && p.hauteur >= 3, "grid under 3 x 3 accepted");
  // Widened before multiplying: 70000 x 70000 is 4900000000, which an int cannot hold.
  exige(static_cast<long long>(p.largeur) * p.hauteur <= Experience::max_cellules_grille,
        "grid over the cell limit accepted");
  // The grid is stored by columns, grille[x][y]. Its outer size is checked here, and each column's
  // size before its cells are read, so that the indexing below stays in bounds.
  exige(p.grille.size() == static_cast<std::size_t>(p.largeur), "grid width differs from largeur");
  bool libre = false;
  for (int x = 0; x < p.largeur; ++x) {
    const auto& colonne = p.grille[static_cast<std::size_t>(x)];
    exige(colonne.size() == static_cast<std::size_t>(p.hauteur),
          "grid height differs from hauteur");
    for (int y = 0; y < p.hauteur; ++y) {
      const int v = colonne[static_cast<std::size_t>(y)];
      exige(v == 0 || v == 1, "a grid cell that is neither 0 nor 1");
      const bool bord = x == 0 || y == 0 || x == p.largeur - 1 || y == p.hauteur - 1;
      exige(!bord || v == 1, "a free border cell accepted");
      libre = libre || v == 0;
    }
  }
  // Border cells have all been found to be 1 by now, so a free cell seen anywhere is an interior
  // one.
  exige(libre, "a grid without a free interior cell accepted");
  const int a_visiter = Eval::nb_cases_a_visiter(p.grille);
  // Dividing INT_MAX instead of multiplying keeps the test itself from overflowing. With 8 cells
  // to visit, nb_essais may reach 268435455, since 8 times that is 2147483640. A count of 0 is let
  // through first, which also avoids dividing by zero.
  exige(a_visiter == 0 || p.nb_essais <= std::numeric_limits<int>::max() / a_visiter,
        "walks whose score can pass INT_MAX accepted");
}

// The warning stream of an accepted file.
template <class P>
void exige_avertissement(const P& p, const std::string& chemin, const std::string& texte) {
  // Whole lines, each naming the file: at most one for a grid row whose end
  // threw the next line away, and one for nb_adj exactly when it differs.
  exige(texte.empty() || texte.back() == '\n', "a warning that does not end its line");
  int lignes = 0;
  int sur_nb_adj = 0;
  // Ends only because the text was just found to finish with a newline: each find then succeeds.
  // Without it, npos + 1 would wrap to 0 and the walk would start again from the first line.
  for (std::size_t debut = 0; debut < texte.size(); debut = texte.find('\n', debut) + 1) {
    const std::string l = texte.substr(debut, texte.find('\n', debut) - debut);
    exige(l.rfind(chemin + ":", 0) == 0, "a warning that does not name the file");
    exige(l.find(": warning: ") != std::string::npos, "a warning line without \"warning\"");
    ++lignes;
    if (l.find(" to visit") != std::string::npos) ++sur_nb_adj;  // "1 cell", "N cells"
  }
  exige(lignes <= 2, "more than two warning lines");
  // Whether the warning is due is worked out again from the grid, so both a missing warning and a
  // needless one are caught.
  exige(sur_nb_adj == (p.nb_adj == Eval::nb_cases_a_visiter(p.grille) ? 0 : 1),
        "the nb_adj warning missing, repeated or given for a matching nb_adj");
}

// "chemin:LINE: expected ..., found ...", LINE within the input (or just past it).
void exige_message(const std::string& m, const std::string& chemin, std::size_t nb_lignes) {
  // The path is matched as a whole prefix and skipped by its length, so digits or colons inside it
  // cannot be taken for the line number.
  exige(m.rfind(chemin + ":", 0) == 0, "an error that does not name the file: " + m);
  std::size_t i = chemin.size() + 1;
  std::size_t ligne = 0;
  const std::size_t debut = i;
  // Stopping after 12 digits keeps the sum within a 64-bit size. In "f:12: expected 3, found x"
  // with path "f", i goes from 2 to 4 and ligne becomes 12.
  while (i < m.size() && m[i] >= '0' && m[i] <= '9' && i - debut < 12)
    ligne = ligne * 10 + static_cast<std::size_t>(m[i++] - '0');
  exige(i > debut, "an error without a line number: " + m);
  exige(ligne >= 1 && ligne <= nb_lignes + 1, "an error naming a line outside the file: " + m);
  exige(m.compare(i, 11, ": expected ") == 0, "an error without what was expected: " + m);
  // Searched from the end of the line number, so that a path holding the same words cannot satisfy
  // it.
  exige(m.find(", found ", i) != std::string::npos, "an error without what was found: " + m);
  exige(m.size() < 1000, "an error message that quotes too much: " + m);
}

// Compares the fields both layouts share, grid included. The heights differ between the two types,
// so each memes overload adds its own.
template <class P>
bool memes_valeurs(const P& a, const P& b) {
  return a.nb_pgms == b.nb_pgms && a.nb_essais == b.nb_essais && a.nb_immort == b.nb_immort &&
         a.nb_part == b.nb_part && a.type_pgm_init == b.type_pgm_init && a.max_gen == b.max_gen &&
         a.largeur == b.largeur && a.hauteur == b.hauteur && a.nb_adj == b.nb_adj &&
         a.grille == b.grille;
}
bool memes(const Experience::parametres& a, const Experience::parametres& b) {
  return memes_valeurs(a, b) && a.haut_init_max == b.haut_init_max && a.haut_max == b.haut_max;
}
bool memes(const Experience::ParametresAnciens& a, const Experience::ParametresAnciens& b) {
  return memes_valeurs(a, b) && a.prof == b.prof;
}

// The grid rows in the plain layout: cells and a blank after each.
std::string rangees(const Eval::grille& g) {
  // Rows are rebuilt from columns, hence y in the outer loop: the columns {1, 1} and {1, 0} give
  // "1 1 " then "1 0 ". The emptiness test comes first because g[0] does not exist in an empty
  // grid.
  std::string s;
  for (std::size_t y = 0; !g.empty() && y < g[0].size(); ++y) {
    for (const auto& colonne : g) s += colonne[y] != 0 ? "1 " : "0 ";
    s += '\n';
  }
  return s;
}

// Writes the eleven header lines in the order of the layout, then the grid, so that reading the
// text back must give equal values.
std::string ecrit(const Experience::parametres& p) {
  std::ostringstream s;
  s << "nb de pgms: " << p.nb_pgms << "\nnb d essais: " << p.nb_essais
    << "\nnb d immortels: " << p.nb_immort << "\nnb de participants: " << p.nb_part
    << "\nhauteur init max: " << p.haut_init_max << "\nhauteur max: " << p.haut_max
    << "\ntype pgm init: " << p.type_pgm_init << "\nnb generations max: " << p.max_gen
    << "\nlargeur(x): " << p.largeur << "\nhauteur(y): " << p.hauteur
    << "\nnb cases adj: " << p.nb_adj << "\n";
  return s.str() + rangees(p.grille);
}

std::string ecrit(const Experience::ParametresAnciens& p) {
  std::ostringstream s;
  s << "nb de pgms: " << p.nb_pgms << "\nnb d essais: " << p.nb_essais
    << "\nnb d immortels: " << p.nb_immort << "\nnb de participants: " << p.nb_part
    << "\nprofondeur max: " << p.prof << "\ntype pgm init: " << p.type_pgm_init
    << "\nnb generations max: " << p.max_gen << "\nlargeur(x): " << p.largeur
    << "\nhauteur(y): " << p.hauteur << "\nnb cases adj: " << p.nb_adj << "\n";
  return s.str() + rangees(p.grille);
}

// Text after the last grid row is never read, so it cannot change the values.
constexpr std::string_view suite = "\n0 0 0\n-\nnb de pgms: 1\n";

// Result of one reading. Only the member of the layout that was read is filled, and its values
// count only when erreur is empty.
struct Lecture {
  std::optional<std::string> erreur;  // the message, or nothing when the file was read
  Experience::parametres onze;
  Experience::ParametresAnciens dix;
  std::string avertissements;
};

// Runs one input through either layout. All readings share one file, rewritten each time, so a
// reading must be complete before the next one starts.
class Cible {
 public:
  // Returns whether the input was accepted. An accepted one is read twice more, once with text
  // added after the grid and once from its own values written out, and both must give the same
  // parameters.
  bool onze_lignes(std::span<const std::uint8_t> octets) {
    const Lecture l = lit_onze(octets, {});
    if (l.erreur) {
      exige_message(*l.erreur, fichier_.chemin(), nb_lignes(octets));
      return false;
    }
    exige_utilisable(l.onze, l.onze.haut_init_max);
    exige_avertissement(l.onze, fichier_.chemin(), l.avertissements);
    // The added text opens with a newline, so it cannot lengthen a last grid row that the input
    // left unfinished.
    const Lecture prolongee = lit_onze(octets, suite);
    exige(!prolongee.erreur && memes(prolongee.onze, l.onze), "text after the grid was read");
    const std::string texte = ecrit(l.onze);
    const Lecture relue = lit_onze(octets_de(texte), {});
    exige(!relue.erreur && memes(relue.onze, l.onze), "the values written out read differently");
    return true;
  }

  bool dix_lignes(std::span<const std::uint8_t> octets) {
    std::vector<std::pair<int, int>> lues;
    const Lecture l = lit_dix(octets, {}, &lues);
    // Checked for rejected inputs too: the lines reported before an error must still run 1, 2, 3
    // without a gap or a repeat.
    for (std::size_t k = 0; k < lues.size(); ++k)
      exige(lues[k].first == static_cast<int>(k) + 1, "a header line reported out of order");
    if (l.erreur) {
      exige_message(*l.erreur, fichier_.chemin(), nb_lignes(octets));
      exige(lues.size() <= 10, "more than ten header lines reported");
      return false;
    }
    const auto& p = l.dix;
    const std::vector<int> valeurs = {p.nb_pgms, p.nb_essais,     p.nb_immort, p.nb_part,
                                      p.prof,    p.type_pgm_init, p.max_gen,   p.largeur,
                                      p.hauteur, p.nb_adj};
    // Must come before the loop, which indexes ten entries of lues.
    exige(lues.size() == 10, "an accepted file without ten header lines reported");
    for (std::size_t k = 0; k < 10; ++k)
      exige(lues[k].second == valeurs[k], "a header value reported differs from the one returned");
    // This layout has a single depth, and it is held to the bounds of an initial height.
    exige_utilisable(p, p.prof);
    exige_avertissement(p, fichier_.chemin(), l.avertissements);
    const Lecture prolongee = lit_dix(octets, suite, nullptr);
    exige(!prolongee.erreur && memes(prolongee.dix, p), "text after the grid was read");
    const std::string texte = ecrit(p);
    const Lecture relue = lit_dix(octets_de(texte), {}, nullptr);
    exige(!relue.erreur && memes(relue.dix, p), "the values written out read differently");
    return true;
  }

 private:
  // A view, not a copy: the string must outlive the reading, which is why the callers keep the
  // written text in a local.
  static std::span<const std::uint8_t> octets_de(const std::string& s) {
    return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
  }
  // Counts an unfinished or empty last line as well: "a\nb" and "a\n" both give 2, and an empty
  // input gives 1.
  static std::size_t nb_lignes(std::span<const std::uint8_t> octets) {
    std::size_t n = 1;
    for (const std::uint8_t c : octets) n += c == '\n' ? 1 : 0;
    return n;
  }

  Lecture lit_onze(std::span<const std::uint8_t> octets, std::string_view apres) {
    fichier_.remplace(octets, apres);
    Lecture l;
    // Declared outside the lambda so that warnings given before an exception are still there to
    // collect.
    std::ostringstream avertissements;
    l.erreur = Fuzz::erreur_attendue<Experience::ErreurConfiguration>(
        [&] { l.onze = Experience::lire_configuration(fichier_.chemin(), &avertissements); });
    l.avertissements = avertissements.str();
    return l;
  }

  Lecture lit_dix(std::span<const std::uint8_t> octets, std::string_view apres,
                  std::vector<std::pair<int, int>>* lues) {
    fichier_.remplace(octets, apres);
    Lecture l;
    std::ostringstream avertissements;
    // Passes each header line number and value to the caller's vector; a null lues drops them, for
    // the repeated readings.
    const Experience::LigneLue note = [lues](int ligne, int valeur) {
      if (lues != nullptr) lues->emplace_back(ligne, valeur);
    };
    l.erreur = Fuzz::erreur_attendue<Experience::ErreurConfiguration>([&] {
      l.dix = Experience::lire_configuration_ancienne(fichier_.chemin(), note, &avertissements);
    });
    l.avertissements = avertissements.str();
    return l;
  }

  Fuzz::FichierMemoire fichier_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* donnees, std::size_t taille) {
  // Built once and kept for the whole process, so all inputs reuse the same file.
  static Cible cible;
  const std::span<const std::uint8_t> octets(donnees, taille);
  const bool onze = cible.onze_lignes(octets);
  const bool dix = cible.dix_lignes(octets);
  // Line 5 is "hauteur init max" in one layout and "profondeur max" in the other.
  exige(!(onze && dix), "a file read in both layouts");
  // Past the line bounds: the input with its last line grown by 70000 copies
  // of its last byte (longer than a header line or a grid line of up to 4000
  // cells may be), read under the same rules; for one input in two.
  if (taille > 0 && (donnees[0] & 1) != 0) {
    // An input ending in a newline grows by 70000 empty lines instead of one long line. The copy
    // is needed because the input bytes are const and of fixed size.
    std::vector<std::uint8_t> long_(donnees, donnees + taille);
    long_.insert(long_.end(), 70000, donnees[taille - 1]);
    const bool onze_long = cible.onze_lignes(long_);
    const bool dix_long = cible.dix_lignes(long_);
    exige(!(onze_long && dix_long), "a grown file read in both layouts");
  }
  return 0;
}
