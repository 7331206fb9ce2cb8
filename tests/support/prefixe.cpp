/*
 * Converts program trees to and from prefix text. Reading runs in three passes: the text is cut
 * into tokens and each is matched to an element, a count of owed subtrees then proves that they
 * form exactly one tree, and only after that are nodes built from the last token back. Writing is
 * a plain recursive walk, parent first. Malformed text is refused before any node exists.
 */
#include "tests/support/prefixe.hpp"

#include <cstddef>
#include <stdexcept>
#include <utility>
#include <vector>

namespace Soutien {

namespace {

using Typage::Elt;
using Typage::prog;

struct Jeton {
  // A view into the caller's text, which must outlive the token.
  std::string_view texte;
  Elt elt;
};

[[noreturn]] void refuse(std::string_view texte, const std::string& quoi) {
  throw std::invalid_argument("prefix tree \"" + std::string(texte) + "\": " + quoi);
}

Elt element_nomme(std::string_view texte, std::string_view nom, std::size_t rang) {
  for (int i = 0; i < Typage::nb_elts; ++i) {
    const auto e = static_cast<Elt>(i);
    if (Typage::nom(e) == nom) return e;
  }
  refuse(texte, "token " + std::to_string(rang) + " is \"" + std::string(nom) +
                    "\", expected an element name such as Si, Non, N or Vide");
}

std::vector<Jeton> decoupe(std::string_view texte) {
  std::vector<Jeton> jetons;
  std::size_t i = 0;
  const auto blanc = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
  while (i < texte.size()) {
    if (blanc(texte[i])) {
      ++i;
      continue;
    }
    std::size_t j = i;
    while (j < texte.size() && !blanc(texte[j])) ++j;
    const std::string_view nom = texte.substr(i, j - i);
    // Tokens are numbered from 1 in messages, hence the size before insertion plus one.
    jetons.push_back({nom, element_nomme(texte, nom, jetons.size() + 1)});
    i = j;
  }
  return jetons;
}

void ecrit(const Typage::Sommet& p, std::string& s) {
  // An empty s marks the root, so the caller must start with an empty string or the text gains a
  // leading blank.
  if (!s.empty()) s += ' ';
  s += Typage::nom(p.elt);
  for (int i = 0; i < p.nb_fils(); ++i) ecrit(p.enfant(i), s);
}

}  // namespace

prog lire_prefixe(std::string_view texte, Hauteurs h) {
  const std::vector<Jeton> jetons = decoupe(texte);
  if (jetons.empty()) refuse(texte, "no element, expected one tree");

  // Left to right: how many subtrees are still owed; it must reach 0 exactly at the end.
  long dus = 1;
  for (std::size_t k = 0; k < jetons.size(); ++k) {
    if (dus == 0)
      refuse(texte, "token " + std::to_string(k + 1) + " (\"" + std::string(jetons[k].texte) +
                        "\") follows a complete tree, expected the end of the text");
    // A node settles one owed subtree and owes its own children: "Si O Ouest Est" takes dus from 1
    // to 3, 2, 1, then 0.
    dus += Typage::arite(jetons[k].elt) - 1;
  }
  if (dus > 0)
    refuse(texte, "the text ends with " + std::to_string(dus) +
                      " subtree(s) missing, expected more element names");

  // Right to left with a stack, so that deep trees need no recursion here; the
  // top of the stack is the first child of the next operator met.
  std::vector<prog> pile;
  for (std::size_t k = jetons.size(); k-- > 0;) {
    const Elt e = jetons[k].elt;
    const int n = Typage::arite(e);
    if (n == 0) {
      pile.push_back(Typage::feuille(e));
      continue;
    }
    auto depile = [&pile] {
      prog p = std::move(pile.back());
      pile.pop_back();
      return p;
    };
    // The count above guarantees enough entries here. For "Si O Ouest Est" the pushes are Est,
    // Ouest, O, so a is O, b is Ouest and c is Est.
    prog a = depile();
    if (n == 1) {
      pile.push_back(Typage::noeud(e, 1, std::move(a)));
    } else if (n == 2) {
      prog b = depile();
      pile.push_back(Typage::noeud(e, 1, std::move(a), std::move(b)));
    } else {
      prog b = depile();
      prog c = depile();
      pile.push_back(Typage::noeud(e, 1, std::move(a), std::move(b), std::move(c)));
    }
  }
  prog p = std::move(pile.back());
  if (h == Hauteurs::Exactes) Typage::haut_prog(p);
  return p;
}

std::string ecrire_prefixe(const Typage::Sommet& p) {
  std::string s;
  ecrit(p, s);
  return s;
}

}  // namespace Soutien
