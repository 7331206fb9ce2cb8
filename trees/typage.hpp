// The program tree: its 19 elements, the node record `prog`, heights, the deep
// copy, and the five error kinds of the system.
#pragma once

#include <array>
#include <cstdint>
#include <exception>
#include <memory>
#include <string>
#include <string_view>

namespace Typage {

// Declared in the order of the model: each class of element is a range.
enum class Elt : std::uint8_t {
  Vide,
  Nord, Ouest, Est, Sud,                // actions
  N, NO, NE, O, E, SO, SE, S,           // sensors, in the order of the sensor array
  Zero, Un,                             // constants
  Si, Ou, Et, Non,                      // operators
};
inline constexpr int nb_elts = 19;
static_assert(static_cast<int>(Elt::Vide) == 0 && static_cast<int>(Elt::Nord) == 1 &&
                  static_cast<int>(Elt::N) == 5 && static_cast<int>(Elt::S) == 12 &&
                  static_cast<int>(Elt::Zero) == 13 && static_cast<int>(Elt::Un) == 14 &&
                  static_cast<int>(Elt::Si) == 15 && static_cast<int>(Elt::Non) == 18,
              "the element order is the model's: class tests are range checks");

constexpr int rang(Elt e) { return static_cast<int>(e); }
constexpr bool est_action(Elt e) { return e >= Elt::Nord && e <= Elt::Sud; }
constexpr bool est_capteur(Elt e) { return e >= Elt::N && e <= Elt::S; }
constexpr bool est_constante(Elt e) { return e == Elt::Zero || e == Elt::Un; }
constexpr bool est_feuille(Elt e) { return e <= Elt::Un; }
constexpr bool est_operateur(Elt e) { return e >= Elt::Si; }
// The entry of the sensor array that a sensor element reads (N 0 ... S 7).
constexpr int indice_capteur(Elt e) { return rang(e) - rang(Elt::N); }

// Number of children: 3 for Si, 2 for Ou and Et, 1 for Non, 0 for leaves.
constexpr int arite(Elt e) {
  switch (e) {
    case Elt::Si: return 3;
    case Elt::Ou:
    case Elt::Et: return 2;
    case Elt::Non: return 1;
    default: return 0;
  }
}

// The element's name as written in code and in the compact notation ("Si", "NO").
std::string_view nom(Elt e);

// A program node. Children are owned by value, in stored order (condition,
// then-branch, else-branch; first operand, second operand). Move-only: the
// only copies are the named operations, which each say what `haut` they store.
struct prog {
  Elt elt = Elt::Vide;
  int haut = 0;  // cached height; exact only right after haut_prog
  std::unique_ptr<prog[]> fils;

  int nb_fils() const { return arite(elt); }
  prog& enfant(int i) { return fils[static_cast<std::size_t>(i)]; }
  const prog& enfant(int i) const { return fils[static_cast<std::size_t>(i)]; }
};

// A leaf with `haut` 0 for Vide and 1 otherwise. Requires a leaf element.
prog feuille(Elt e);
// Inner nodes over the given children, with the given stored height.
prog noeud(Elt e, int haut, prog a);
prog noeud(Elt e, int haut, prog a, prog b);
prog noeud(Elt e, int haut, prog a, prog b, prog c);

// A deep copy: leaves get 0 (Vide) or 1, inner nodes keep the source's stored
// height. Children are copied last first.
prog copie_prog(const prog& p);

// The height of p (Vide 0, other leaves 1, inner nodes 1 + the tallest child);
// stores the exact height into every node. Children are measured last first.
int haut_prog(prog& p);

// Same shape and elements (stored heights ignored).
bool meme_arbre(const prog& a, const prog& b);

// Number of nodes.
long taille(const prog& p);

// The five error kinds. what() is the qualified name with the values carried,
// as in "Typage.ValeurHorsTab(1000, 1000)".
class Erreur : public std::exception {
 public:
  const char* what() const noexcept override { return texte_.c_str(); }

 protected:
  explicit Erreur(std::string texte) : texte_(std::move(texte)) {}

 private:
  std::string texte_;
};

class EltProgInconnu : public Erreur {
 public:
  explicit EltProgInconnu(int indice);
  int indice;
};

class ExisteDejaDansListe : public Erreur {
 public:
  ExisteDejaDansListe();
};

class ValeurHorsTab : public Erreur {
 public:
  ValeurHorsTab(int valeur, int dernier);
  int valeur;
  int dernier;
};

class PgmVide : public Erreur {
 public:
  PgmVide();
};

class AucunPgmTrouve : public Erreur {
 public:
  AucunPgmTrouve();
};

}  // namespace Typage
