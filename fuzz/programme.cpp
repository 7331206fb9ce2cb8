// Fuzz target of the program reader, both notations. Every input must either
// be read into programs with exact stored heights, which print back (in
// either notation) to text that reads as the same programs, or raise
// ErreurLecture at a place inside the text; anything else is a finding.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <optional>
#include <string>
#include <string_view>
#include <typeinfo>
#include <vector>

#include "fuzz/support/outils.hpp"
#include "trees/typage.hpp"
#include "trees/util.hpp"

namespace {

using Fuzz::exige;
using Typage::prog;

bool memes(const Typage::Sommet& a, const Typage::Sommet& b) {
  if (a.elt != b.elt || a.haut != b.haut) return false;
  for (int i = 0; i < a.nb_fils(); ++i)
    if (!memes(a.enfant(i), b.enfant(i))) return false;
  return true;
}

// The exact height of p (Vide 0, other leaves 1), checked against every stored
// one, and the number of levels, checked against the reader's limit.
int exige_hauteurs(const Typage::Sommet& p, int niveau) {
  exige(niveau <= Util::niveaux_max_lecture, "a program deeper than the reader's limit read");
  int h = p.nb_fils() == 0 ? (p.elt == Typage::Elt::Vide ? 0 : 1) : 0;
  for (int i = 0; i < p.nb_fils(); ++i)
    h = std::max(h, 1 + exige_hauteurs(p.enfant(i), niveau + 1));
  exige(p.haut == h, "a program read with a stored height that is not its height");
  return h;
}

// "line L, column C: expected ..., found ...", L and C inside the text (or just past it).
void exige_erreur(const Util::ErreurLecture& e, std::string_view texte) {
  const Util::Position fin = Util::position(texte, texte.size());
  exige(e.ou.ligne >= 1 && e.ou.ligne <= fin.ligne, "an error on a line outside the text");
  exige(e.ou.colonne >= 1, "an error at a column below 1");
  exige(e.ou.ligne < fin.ligne || e.ou.colonne <= fin.colonne, "an error past the end of the text");
  exige(!e.attendu.empty() && !e.trouve.empty(), "an error without what was expected or found");
  const std::string m = e.what();
  exige(m.rfind("line ", 0) == 0 && m.find(": expected ") != std::string::npos &&
            m.find(", found ") != std::string::npos,
        "an error message out of its layout: " + m);
}

template <class F>
std::optional<Util::ErreurLecture> lecture(F&& f, std::string_view texte) {
  try {
    f();
    return std::nullopt;
  } catch (const Util::ErreurLecture& e) {
    exige_erreur(e, texte);
    return e;
  } catch (const std::exception& e) {
    Fuzz::echec(std::string("unexpected exception ") + typeid(e).name() + ": " + e.what());
  } catch (...) {
    Fuzz::echec("unexpected exception of an unknown type");
  }
}

// p printed in one notation reads back as p.
void exige_relu(const Typage::Sommet& p, const std::string& ecrit, std::string_view notation) {
  prog relu;
  const auto e = lecture([&] { relu = Util::lire_prog(ecrit); }, ecrit);
  exige(!e, std::string("a program printed in the ") + std::string(notation) +
                " does not read back: " + (e ? e->what() : ""));
  exige(memes(relu, p), std::string("a program printed in the ") + std::string(notation) +
                            " reads back as another one");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* donnees, std::size_t taille) {
  const std::string_view texte(reinterpret_cast<const char*>(donnees), taille);

  std::vector<prog> progs;
  std::vector<Util::Position> debuts;
  const bool tous = !lecture([&] { progs = Util::lire_progs(texte, &debuts); }, texte);
  prog un;
  const bool seul = !lecture([&] { un = Util::lire_prog(texte); }, texte);

  if (tous) {
    exige(debuts.size() == progs.size(), "not one start per program read");
    for (std::size_t i = 0; i < progs.size(); ++i) {
      const Util::Position d = debuts[i];
      exige(d.ligne >= 1 && d.colonne >= 1, "a start outside the text");
      if (i > 0)
        exige(d.ligne > debuts[i - 1].ligne ||
                  (d.ligne == debuts[i - 1].ligne && d.colonne > debuts[i - 1].colonne),
              "starts out of order");
      exige_hauteurs(progs[i], 1);
      exige_relu(progs[i], Util::texte(progs[i]), "printer's layout");
      exige_relu(progs[i], Util::compact(progs[i]), "compact form");
    }
  }
  // One program and nothing else is what lire_prog takes, and it reads the same.
  exige(seul == (tous && progs.size() == 1), "lire_prog and lire_progs disagree");
  if (seul) exige(memes(un, progs[0]), "lire_prog and lire_progs read different programs");
  return 0;
}
