// The program model: its 19 elements, the flat program `prog` and its node
// record `Sommet`, heights, the deep copy, and the five error kinds of the system.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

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

// A node of a program. A program is one contiguous array of nodes: its root
// first, each inner node followed by its children's subtrees, last child first.
// That is the order of every random operation's draws (a node's draw, then its
// children's, last first), so those operations are single forward scans, and a
// subtree is the contiguous range [&s, &s + s.taille). A node is only meaningful
// inside its program's array: its children are found from its own address.
// Eight bytes: the element and the stored height share one word, so a stored
// height lies within +-(2^23 - 1) (a tree that tall would hold millions of
// nodes in one chain; a run keeps programs of at most 1000 levels).
// A trivial type (no member initialisers): arrays of nodes are copied as bytes.
// So a node is always built with its three fields given, as in
// sommet{Elt::Vide, 0, 1}, the lone node of a default program.
struct Sommet {
  Elt elt : 8;
  int haut : 24;  // stored height; exact only right after haut_prog
  int taille;     // the nodes of the subtree rooted here, this one included

  int nb_fils() const { return arite(elt); }
  // Child i in stored order (0 the condition or the first operand). Requires i < nb_fils().
  const Sommet& enfant(int i) const {
    const Sommet* c = this + 1;
    for (int k = arite(elt) - 1; k > i; --k) c += c->taille;
    return *c;
  }
  Sommet& enfant(int i) { return const_cast<Sommet&>(std::as_const(*this).enfant(i)); }
  // The subtree rooted here, this node first.
  std::span<const Sommet> noeuds() const { return {this, static_cast<std::size_t>(taille)}; }
};
static_assert(sizeof(Sommet) == 8, "a node takes two 32-bit words");
static_assert(std::is_trivial_v<Sommet>, "arrays of nodes are copied as bytes");

// A program: it owns its array of nodes, never empty (a default program is Vide,
// of stored height 0). Move-only: the only copies are the named operations,
// which each say what `haut` they store. It converts to its root, so whatever
// reads a subtree (const sommet&) reads a whole program too.
class prog {
 public:
  prog() : n_(1, Sommet{Elt::Vide, 0, 1}) {}
  prog(prog&&) noexcept = default;
  prog& operator=(prog&&) noexcept = default;
  prog(const prog&) = delete;
  prog& operator=(const prog&) = delete;
  ~prog() = default;

  const Sommet& racine() const { return n_.front(); }
  Sommet& racine() { return n_.front(); }
  operator const Sommet&() const { return racine(); }  // NOLINT: a program reads as its root

  Elt elt() const { return racine().elt; }
  int haut() const { return racine().haut; }
  int nb_fils() const { return racine().nb_fils(); }
  const Sommet& enfant(int i) const { return racine().enfant(i); }
  Sommet& enfant(int i) { return racine().enfant(i); }
  // Every node, root first.
  std::span<const Sommet> noeuds() const { return n_; }
  std::span<Sommet> noeuds() { return n_; }

  // The array itself, for the operations that fill a program in place and keep
  // its capacity from one use to the next. Whoever changes it leaves a
  // well-formed program behind (at least one node, every taille exact).
  std::vector<Sommet>& tampon() { return n_; }

 private:
  std::vector<Sommet> n_;
};

// A leaf with `haut` 0 for Vide and 1 otherwise. Requires a leaf element.
prog feuille(Elt e);
// Inner nodes over the given children, with the given stored height.
prog noeud(Elt e, int haut, prog a);
prog noeud(Elt e, int haut, prog a, prog b);
prog noeud(Elt e, int haut, prog a, prog b, prog c);

// The stored height a copy gives a node: 0 for a Vide leaf, 1 for the other
// leaves, its own for inner nodes.
constexpr int haut_copie(const Sommet& s) {
  return est_feuille(s.elt) ? (s.elt == Elt::Vide ? 0 : 1) : s.haut;
}

// The height of n from its children's stored heights (0 Vide, 1 other leaves).
inline int haut_d_apres_fils(const Sommet& n) {
  const int a = arite(n.elt);
  if (a == 0) return n.elt == Elt::Vide ? 0 : 1;
  int h = 0;
  const Sommet* c = &n + 1;
  for (int i = 0; i < a; ++i, c += c->taille) h = h > c->haut ? h : static_cast<int>(c->haut);
  return 1 + h;
}

// Asks for the nodes n (at most their first 32 KiB) to be brought into the
// cache: the passes over a program jump from node to node, so its lines asked
// for all at once come in together instead of one miss after another.
// Changes nothing.
inline void precharge(std::span<const Sommet> n) {
  const char* c = reinterpret_cast<const char*>(n.data());
  const std::size_t octets = n.size_bytes();
  const char* const fin = c + (octets < (std::size_t{32} << 10) ? octets : std::size_t{32} << 10);
  for (; c < fin; c += 64) __builtin_prefetch(c);
}
// The subtree p.
inline void precharge(const Sommet& p) {
  precharge(std::span<const Sommet>(&p, static_cast<std::size_t>(p.taille)));
}
// A whole program, its size read from its array rather than from its root:
// no wait for the root's line before the others are asked for.
inline void precharge(const prog& p) {
  precharge(p.noeuds());
}

// A deep copy: leaves get 0 (Vide) or 1, inner nodes keep the source's stored
// height.
prog copie_prog(const Sommet& p);
// The same copy appended to out.
void ajoute_copie(const Sommet& p, std::vector<Sommet>& out);
// The nodes n appended to out as a copy gives them (haut_copie), tailles kept.
void ajoute_copie_noeuds(std::span<const Sommet> n, std::vector<Sommet>& out);
// The same copy into q, whose array keeps its capacity.
void copie_dans(const Sommet& p, prog& q);

// Sets the taille of every node of n from the elements alone, in one backward
// pass. Requires n to be whole subtrees one after another in the program order
// (each node followed by its children's subtrees, last first).
void refait_tailles(std::span<Sommet> n);

// The height of p (Vide 0, other leaves 1, inner nodes 1 + the tallest child);
// stores the exact height into every node, in one pass.
int haut_prog(prog& p);
// The same pass over whole subtrees n (as refait_tailles requires): sets every
// taille and stores every exact height; returns the height of the first subtree
// (of the program, when n is one).
int mesure_noeuds(std::span<Sommet> n);

// Number of nodes.
inline long taille(const Sommet& p) {
  return p.taille;
}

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
