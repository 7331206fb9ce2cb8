// The optimal programs of a batch's printed report read back, each with its
// run, its line and the batch's verdict, then its simplified version.
#include <cstddef>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "commun/lecture_lot.hpp"
#include "platform/sortie.hpp"
#include "trees/util.hpp"

namespace Commun {

namespace {

using Typage::prog;

// The lines of a text read one after another, with the line and column of the
// reading point kept up to date; a line's text leaves out its line feed and a
// carriage return before it.
class Lignes {
 public:
  explicit Lignes(std::string_view t) : t_(t) {}
  bool fini() const { return pos_ >= t_.size(); }
  std::size_t pos() const { return pos_; }
  Util::Position ici() const { return ou_; }

  // The next line, left unread.
  std::string_view regarde() const {
    std::size_t fin = t_.find('\n', pos_);
    if (fin == std::string_view::npos) fin = t_.size();
    std::string_view l = t_.substr(pos_, fin - pos_);
    if (!l.empty() && l.back() == '\r') l.remove_suffix(1);
    return l;
  }

  // The next line, read.
  std::string_view suivante() {
    const std::string_view l = regarde();
    const std::size_t fin = t_.find('\n', pos_);
    va(fin == std::string_view::npos ? t_.size() : fin + 1);
    return l;
  }

  // Moves the reading point forward to offset pos.
  void va(std::size_t pos) {
    for (; pos_ < pos && pos_ < t_.size(); ++pos_) {
      if (t_[pos_] == '\n') {
        ++ou_.ligne;
        ou_.colonne = 1;
      } else {
        ++ou_.colonne;
      }
    }
  }

  // The next line, read, which must be one of the texts given.
  std::string_view exige(std::initializer_list<std::string_view> possibles,
                         std::string_view attendu) {
    const Util::Position debut = ou_;
    if (fini()) throw Util::ErreurLecture(debut, std::string(attendu), "end of text");
    const std::string_view l = suivante();
    for (std::string_view p : possibles)
      if (l == p) return l;
    throw Util::ErreurLecture(debut, std::string(attendu), "'" + Plateforme::echappe(l, 60) + "'");
  }

 private:
  std::string_view t_;
  std::size_t pos_ = 0;
  Util::Position ou_;
};

// The number of a run header "----------====test %d====---------", if l is one.
std::optional<int> numero_test(std::string_view l) {
  constexpr std::string_view avant = "----------====test ";
  constexpr std::string_view apres = "====---------";
  if (!l.starts_with(avant) || !l.ends_with(apres) || l.size() <= avant.size() + apres.size())
    return std::nullopt;
  const std::string_view n = l.substr(avant.size(), l.size() - avant.size() - apres.size());
  if (n.size() > 9) return std::nullopt;
  int v = 0;
  for (char c : n) {
    if (c < '0' || c > '9') return std::nullopt;
    v = v * 10 + (c - '0');
  }
  return v;
}

bool ligne_echec(std::string_view l) {
  constexpr std::string_view debut = "Parcours non complet a la position (";
  return l.starts_with(debut) && l.ends_with(")");
}

// A program printed by affiche: it starts the line and ends its own line.
prog programme_en_ligne(std::string_view t, Lignes& lignes, std::string_view role) {
  if (lignes.fini() || t[lignes.pos()] != '(')
    throw Util::ErreurLecture(
        lignes.ici(), "'(' starting " + std::string(role) + " in the printer's layout",
        lignes.fini() ? "end of text" : "'" + Plateforme::echappe(lignes.regarde(), 60) + "'");
  std::size_t pos = lignes.pos();
  prog p = Util::lire_prog_a(t, pos);
  while (pos < t.size() && (t[pos] == ' ' || t[pos] == '\r')) ++pos;
  if (pos < t.size() && t[pos] != '\n')
    throw Util::ErreurLecture(Util::position(t, pos),
                              "the end of the line after " + std::string(role),
                              "'" + Plateforme::echappe(t.substr(pos, 1), 60) + "'");
  lignes.va(pos + 1);
  return p;
}

}  // namespace

std::vector<ProgDuLot> progs_du_lot(std::string_view texte) {
  std::vector<ProgDuLot> r;
  Lignes lignes(texte);
  int test = -1;
  while (!lignes.fini()) {
    const std::string_view l = lignes.suivante();
    if (const auto n = numero_test(l)) test = *n;
    if (l != "-------------------") continue;

    ProgDuLot trouve;
    trouve.test = test;
    trouve.ligne = lignes.ici().ligne;
    trouve.pgm = programme_en_ligne(texte, lignes, "the optimal program");
    lignes.exige({"Verification du programme optimal"},
                 "the line 'Verification du programme optimal'");
    while (!lignes.fini() && ligne_echec(lignes.regarde())) lignes.suivante();
    trouve.verdict = std::string(lignes.exige({"OK", "Programme non optimal"},
                                              "the verdict 'OK' or 'Programme non optimal'"));
    ProgDuLot simple;
    simple.test = test;
    simple.simplifie = true;
    simple.verdict =
        std::string(lignes.exige({"Version simplifiee", "Version simplifiee incorrecte..."},
                                 "the line 'Version simplifiee' or 'Version simplifiee "
                                 "incorrecte...'"));
    simple.ligne = lignes.ici().ligne;
    simple.pgm = programme_en_ligne(texte, lignes, "the simplified program");
    r.push_back(std::move(trouve));
    r.push_back(std::move(simple));
  }
  return r;
}

}  // namespace Commun
