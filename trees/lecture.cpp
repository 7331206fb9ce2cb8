// Reading program trees back from text: the printer's layout and the compact
// form of element names. Every error names the place where reading stopped,
// what could stand there and what stands there instead; nothing is guessed.
#include <algorithm>
#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "platform/sortie.hpp"
#include "trees/util.hpp"

namespace Util {

namespace {

using Typage::Elt;

// The labels of the printer's layout, by element. Vide's label "()" is read as
// two parentheses, so it is not in this table.
constexpr std::array<std::string_view, Typage::nb_elts> etiquettes = {
    "",   "nord", "ouest", "est", "sud", "n",  "no", "ne", "o",   "e",
    "so", "se",   "s",     "0",   "1",   "SI", "OU", "ET", "NON",
};

constexpr std::string_view liste_etiquettes =
    "(), nord, ouest, est, sud, n, no, ne, o, e, so, se, s, 0, 1, SI, OU, ET, NON";
constexpr std::string_view liste_noms =
    "Vide, Nord, Ouest, Est, Sud, N, NO, NE, O, E, SO, SE, S, Zero, Un, Si, Ou, Et, Non";

std::optional<Elt> par_etiquette(std::string_view mot) {
  for (int i = 1; i < Typage::nb_elts; ++i)
    if (etiquettes[static_cast<std::size_t>(i)] == mot) return static_cast<Elt>(i);
  return std::nullopt;
}

std::optional<Elt> par_nom(std::string_view mot) {
  for (int i = 0; i < Typage::nb_elts; ++i)
    if (Typage::nom(static_cast<Elt>(i)) == mot) return static_cast<Elt>(i);
  return std::nullopt;
}

bool dans_mot(char c) {
  const auto u = static_cast<unsigned char>(c);
  return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || c == '_' ||
         u >= 0x80;  // bytes of a multi-byte character stay with the word they belong to
}

bool est_blanc(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

// The role of a child within its parent, as the messages name it.
std::string role(Elt parent, int i, bool noms_compacts) {
  const std::string p(noms_compacts ? Typage::nom(parent)
                                    : etiquettes[static_cast<std::size_t>(Typage::rang(parent))]);
  switch (parent) {
    case Elt::Si: {
      constexpr std::array<std::string_view, 3> branches = {"the condition", "the then-branch",
                                                            "the else-branch"};
      return std::string(branches[static_cast<std::size_t>(i)]) + " of " + p;
    }
    case Elt::Non:
      return "the operand of " + p;
    default:
      return std::string(i == 0 ? "the first" : "the second") + " operand of " + p;
  }
}

// s between single quotes as a message shows it: cut to its first 60 bytes,
// bytes outside printable ASCII escaped.
std::string citation(std::string_view s) {
  return "'" + Plateforme::echappe(s, 60) + "'";
}

// One program text being read, with the current offset.
class Lecteur {
 public:
  Lecteur(std::string_view texte, std::size_t pos) : texte_(texte), pos_(pos) {}

  std::size_t pos() const { return pos_; }
  bool fini() const { return pos_ >= texte_.size(); }
  char courant() const { return texte_[pos_]; }

  // Skips blanks, line breaks and comments.
  void blancs() {
    while (!fini()) {
      if (est_blanc(courant())) {
        ++pos_;
      } else if (courant() == '#') {
        while (!fini() && courant() != '\n') ++pos_;
      } else {
        return;
      }
    }
  }

  // One program in the notation its first character tells.
  prog programme() {
    blancs();
    sortie_.clear();
    if (!fini() && courant() == '(')
      noeud_affiche(std::nullopt, 1);
    else if (!fini() && dans_mot(courant()))
      noeud_compact(std::nullopt, 1);
    else
      throw erreur(
          "a program ('(' for the printer's layout, or an element name for the compact form)");
    // Read in postfix order; reversed, that is the program order.
    prog p;
    std::vector<Sommet>& n = p.tampon();
    n.assign(sortie_.rbegin(), sortie_.rend());
    return p;
  }

  // Refuses what stands at the current offset where attendu was wanted; a ")"
  // there closes no parenthesis and is named so.
  [[noreturn]] void refuse(std::string_view attendu) {
    if (courant() == ')')
      throw ErreurLecture(ici(), std::string(attendu), "')' that closes nothing");
    throw erreur(attendu);
  }

  // The error "expected <attendu>, found <what stands here>", at the current offset.
  ErreurLecture erreur(std::string_view attendu) const {
    return ErreurLecture(ici(), std::string(attendu), trouve_ici());
  }

 private:
  Position ici() const { return position(texte_, pos_); }

  std::string trouve_ici() const {
    if (fini()) return "end of text";
    const char c = courant();
    if (dans_mot(c)) return citation(mot_ici());
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f)
      return Plateforme::formate("the control byte 0x%02x", static_cast<unsigned char>(c));
    return citation(std::string_view(&texte_[pos_], 1));
  }

  std::string_view mot_ici() const {
    std::size_t fin = pos_;
    while (fin < texte_.size() && dans_mot(texte_[fin])) ++fin;
    return texte_.substr(pos_, fin - pos_);
  }

  std::string_view prend_mot() {
    const std::string_view m = mot_ici();
    pos_ += m.size();
    return m;
  }

  void exige_niveau(int niveau) const {
    if (niveau > niveaux_max_lecture)
      throw ErreurLecture(ici(),
                          "a program of at most " + std::to_string(niveaux_max_lecture) + " levels",
                          "a deeper one");
  }

  // Appends the node e over the children read since debut (postfix order: the
  // children in stored order, then the node), with its exact height h0 + 1 for
  // the tallest child's h0; returns that height.
  int assemble(Elt e, std::size_t debut, int h0) {
    const int h = Typage::est_feuille(e) ? (e == Elt::Vide ? 0 : 1) : 1 + h0;
    sortie_.push_back({e, h, static_cast<int>(sortie_.size() - debut) + 1});
    return h;
  }

  std::string quoi(std::optional<std::pair<Elt, int>> place, bool noms_compacts) const {
    return place ? role(place->first, place->second, noms_compacts) : "a program";
  }

  // "(" body ")", the body being "()" for Vide, a leaf label, or an operator
  // label followed by its children, each itself a node.
  int noeud_affiche(std::optional<std::pair<Elt, int>> place, int niveau) {
    blancs();
    if (fini() || courant() != '(') throw erreur("'(' opening " + quoi(place, false));
    exige_niveau(niveau);
    const std::size_t ouverte = pos_;  // its line and column are counted only for a message
    ++pos_;
    blancs();
    Elt e = Elt::Vide;
    if (!fini() && courant() == '(') {
      ++pos_;
      blancs();
      if (fini() || courant() != ')') throw erreur("')' (the empty program's label is '()')");
      ++pos_;
    } else {
      const std::string_view m = fini() ? std::string_view() : mot_ici();
      const auto trouve = par_etiquette(m);
      if (!trouve) throw erreur(std::string("a label (") + std::string(liste_etiquettes) + ")");
      e = *trouve;
      pos_ += m.size();
    }
    const std::size_t fils = sortie_.size();
    int h = 0;
    for (int i = 0; i < Typage::arite(e); ++i)
      h = std::max(h, noeud_affiche(std::pair(e, i), niveau + 1));
    blancs();
    if (fini() || courant() != ')') {
      const Position o = position(texte_, ouverte);
      std::string attendu =
          Plateforme::formate("')' closing the '(' of line %lld, column %lld", o.ligne, o.colonne);
      if (Typage::est_operateur(e))
        attendu += Plateforme::formate(
            " (%s takes %d %s)", etiquettes[static_cast<std::size_t>(Typage::rang(e))].data(),
            Typage::arite(e), Typage::arite(e) == 1 ? "child" : "children");
      throw erreur(attendu);
    }
    ++pos_;
    return assemble(e, fils, h);
  }

  // A name, followed for an operator by "(" and its children separated by ",", then ")".
  int noeud_compact(std::optional<std::pair<Elt, int>> place, int niveau) {
    blancs();
    const auto trouve = fini() ? std::nullopt : par_nom(mot_ici());
    if (!trouve)
      throw erreur(std::string("an element name (") + std::string(liste_noms) + ") for " +
                   quoi(place, true));
    exige_niveau(niveau);
    const std::size_t debut = pos_;
    const Elt e = *trouve;
    const std::string nom(Typage::nom(e));
    prend_mot();
    const std::size_t fils = sortie_.size();
    int h = 0;
    if (Typage::arite(e) == 0) {
      // Only a parenthesis right after the name is taken for children: after a
      // blank it may open the next program, in the printer's layout.
      if (!fini() && courant() == '(')
        throw erreur("nothing in parentheses after " + nom + ", which takes no children");
      return assemble(e, fils, h);
    }
    blancs();
    if (fini() || courant() != '(') throw erreur("'(' after " + nom);
    ++pos_;
    for (int i = 0; i < Typage::arite(e); ++i) {
      if (i > 0) {
        blancs();
        if (fini() || courant() != ',') throw erreur("',' then " + role(e, i, true));
        ++pos_;
      }
      h = std::max(h, noeud_compact(std::pair(e, i), niveau + 1));
    }
    blancs();
    if (fini() || courant() != ')') {
      const Position o = position(texte_, debut);
      throw erreur(Plateforme::formate(
          "')' closing the %s( of line %lld, column %lld (%s takes %d %s)", nom.c_str(), o.ligne,
          o.colonne, nom.c_str(), Typage::arite(e), Typage::arite(e) == 1 ? "child" : "children"));
    }
    ++pos_;
    return assemble(e, fils, h);
  }

  std::string_view texte_;
  std::size_t pos_;
  std::vector<Sommet> sortie_;  // the program being read, in postfix order
};

// The position of offset vers, from the position p of offset depuis <= vers.
Position avance(Position p, std::string_view texte, std::size_t depuis, std::size_t vers) {
  const std::size_t fin = std::min(vers, texte.size());
  for (std::size_t i = depuis; i < fin; ++i) {
    if (texte[i] == '\n') {
      ++p.ligne;
      p.colonne = 1;
    } else {
      ++p.colonne;
    }
  }
  return p;
}

void compact_aux(const Sommet& p, std::string& s) {
  s += Typage::nom(p.elt);
  if (p.nb_fils() == 0) return;
  s += '(';
  for (int i = 0; i < p.nb_fils(); ++i) {
    if (i > 0) s += ", ";
    compact_aux(p.enfant(i), s);
  }
  s += ')';
}

}  // namespace

Position position(std::string_view texte, std::size_t decalage) {
  return avance(Position{}, texte, 0, decalage);
}

ErreurLecture::ErreurLecture(Position ou_, std::string attendu_, std::string trouve_)
    : std::runtime_error(Plateforme::formate("line %lld, column %lld: expected %s, found %s",
                                             ou_.ligne, ou_.colonne, attendu_.c_str(),
                                             trouve_.c_str())),
      ou(ou_),
      attendu(std::move(attendu_)),
      trouve(std::move(trouve_)) {}

prog lire_prog(std::string_view texte) {
  Lecteur l(texte, 0);
  prog p = l.programme();
  l.blancs();
  if (!l.fini()) l.refuse("end of text after the program");
  return p;
}

std::vector<prog> lire_progs(std::string_view texte, std::vector<Position>* debuts) {
  std::vector<prog> r;
  Position ou;
  std::size_t depuis = 0;
  Lecteur l(texte, 0);
  for (l.blancs(); !l.fini(); l.blancs()) {
    if (l.courant() == ')') l.refuse("a program or the end of text");
    if (debuts != nullptr) {
      // Counted on from the previous start, so many programs cost one pass.
      ou = avance(ou, texte, depuis, l.pos());
      depuis = l.pos();
      debuts->push_back(ou);
    }
    r.push_back(l.programme());
  }
  return r;
}

prog lire_prog_a(std::string_view texte, std::size_t& pos) {
  Lecteur l(texte, pos);
  prog p = l.programme();
  pos = l.pos();
  return p;
}

std::string compact(const Sommet& p) {
  std::string s;
  compact_aux(p, s);
  return s;
}

}  // namespace Util
