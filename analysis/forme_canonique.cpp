// Minimal sums of products by Quine and McCluskey over the eight sensors, the
// least cover of the required readings found by a bounded branch and bound.
#include "analysis/forme_canonique.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <set>
#include <utility>

namespace Analyse {

namespace {

using Typage::Elt;
using Typage::prog;

// The most nodes the cover search visits before it keeps its best cover.
constexpr long long max_noeuds_recherche = 200000;

bool couvre(const Produit& p, std::uint8_t lecture) {
  return (lecture & p.masque) == p.valeur;
}

int litteraux(const Produit& p) {
  return std::popcount(p.masque);
}

// Every prime implicant of the readings allowed (required and don't-cares).
std::vector<Produit> premiers(const std::array<bool, 256>& permis) {
  // An implicant: the readings with (r & masque) == valeur, all allowed.
  std::set<std::pair<int, int>> courant;  // (masque of the sensors kept, valeur)
  for (int r = 0; r < 256; ++r)
    if (permis[static_cast<std::size_t>(r)]) courant.insert({0xFF, r});
  std::vector<Produit> r;
  while (!courant.empty()) {
    std::set<std::pair<int, int>> suivant, combines;
    for (const auto& [m, v] : courant)
      for (int k = 0; k < 8; ++k) {
        const int bit = 1 << k;
        if (!(m & bit) || (v & bit)) continue;
        const std::pair<int, int> autre{m, v | bit};
        if (!courant.count(autre)) continue;
        suivant.insert({m & ~bit, v});
        combines.insert({m, v});
        combines.insert(autre);
      }
    for (const auto& i : courant)
      if (!combines.count(i))
        r.push_back({static_cast<std::uint8_t>(i.first), static_cast<std::uint8_t>(i.second)});
    courant = std::move(suivant);
  }
  return r;
}

struct Cout {
  std::size_t produits = 0;
  int litteraux = 0;
  bool operator<(const Cout& o) const {
    return produits != o.produits ? produits < o.produits : litteraux < o.litteraux;
  }
};

Cout cout_de(const std::vector<Produit>& s) {
  Cout c{s.size(), 0};
  for (const Produit& p : s) c.litteraux += litteraux(p);
  return c;
}

class Couverture {
 public:
  Couverture(std::vector<Produit> p, std::vector<std::uint8_t> requis)
      : p_(std::move(p)), requis_(std::move(requis)) {}

  std::vector<Produit> cherche() {
    meilleure_ = glouton();
    std::vector<Produit> choix;
    std::vector<bool> couvert(requis_.size(), false);
    branche(choix, couvert);
    return meilleure_;
  }

 private:
  // Repeatedly the product covering the most readings still uncovered, the
  // fewest literals among equals.
  std::vector<Produit> glouton() const {
    std::vector<Produit> s;
    std::vector<bool> couvert(requis_.size(), false);
    for (;;) {
      int meilleur = -1, gain_max = 0;
      for (std::size_t j = 0; j < p_.size(); ++j) {
        int gain = 0;
        for (std::size_t i = 0; i < requis_.size(); ++i)
          gain += !couvert[i] && couvre(p_[j], requis_[i]) ? 1 : 0;
        if (gain > gain_max ||
            (gain == gain_max && gain > 0 &&
             litteraux(p_[j]) < litteraux(p_[static_cast<std::size_t>(meilleur)]))) {
          gain_max = gain;
          meilleur = static_cast<int>(j);
        }
      }
      if (meilleur < 0) return s;
      s.push_back(p_[static_cast<std::size_t>(meilleur)]);
      for (std::size_t i = 0; i < requis_.size(); ++i)
        couvert[i] = couvert[i] || couvre(s.back(), requis_[i]);
    }
  }

  void branche(std::vector<Produit>& choix, std::vector<bool>& couvert) {
    if (++noeuds_ > max_noeuds_recherche) return;
    const Cout c = cout_de(choix);
    if (!(c < cout_de(meilleure_)) && !choix.empty()) return;
    // The uncovered reading with the fewest products covering it.
    int cible = -1;
    std::size_t moins = 0;
    for (std::size_t i = 0; i < requis_.size(); ++i) {
      if (couvert[i]) continue;
      std::size_t n = 0;
      for (const Produit& p : p_) n += couvre(p, requis_[i]) ? 1 : 0;
      if (cible < 0 || n < moins) {
        cible = static_cast<int>(i);
        moins = n;
      }
    }
    if (cible < 0) {
      if (c < cout_de(meilleure_)) meilleure_ = choix;
      return;
    }
    if (choix.size() + 1 > meilleure_.size()) return;  // one more product cannot beat it
    for (const Produit& p : p_) {
      if (!couvre(p, requis_[static_cast<std::size_t>(cible)])) continue;
      std::vector<bool> avant = couvert;
      for (std::size_t i = 0; i < requis_.size(); ++i)
        couvert[i] = couvert[i] || couvre(p, requis_[i]);
      choix.push_back(p);
      branche(choix, couvert);
      choix.pop_back();
      couvert = std::move(avant);
    }
  }

  std::vector<Produit> p_;
  std::vector<std::uint8_t> requis_;
  std::vector<Produit> meilleure_;
  long long noeuds_ = 0;
};

prog litteral(int k, bool mur) {
  prog s = Typage::feuille(static_cast<Elt>(Typage::rang(Elt::N) + k));
  return mur ? std::move(s) : Typage::noeud(Elt::Non, 1, std::move(s));
}

prog produit(const Produit& p) {
  std::vector<prog> l;
  for (int k = 0; k < 8; ++k)
    if ((p.masque >> k) & 1u) l.push_back(litteral(k, (p.valeur >> k) & 1u));
  if (l.empty()) return Typage::feuille(Elt::Un);
  prog r = std::move(l.back());
  for (std::size_t i = l.size() - 1; i-- > 0;)
    r = Typage::noeud(Elt::Et, 1, std::move(l[i]), std::move(r));
  return r;
}

prog somme(const std::vector<Produit>& s) {
  if (s.empty()) return Typage::feuille(Elt::Zero);
  prog r = produit(s.back());
  for (std::size_t i = s.size() - 1; i-- > 0;)
    r = Typage::noeud(Elt::Ou, 1, produit(s[i]), std::move(r));
  return r;
}

}  // namespace

std::vector<Produit> somme_minimale(std::span<const std::uint8_t> vrai,
                                    std::span<const std::uint8_t> faux) {
  if (vrai.empty()) return {};
  std::array<bool, 256> permis;
  permis.fill(true);
  for (const std::uint8_t r : faux) permis[r] = false;
  std::vector<Produit> p = premiers(permis);
  // Only the primes covering a required reading take part, the fewest literals first.
  std::erase_if(p, [&](const Produit& x) {
    return std::none_of(vrai.begin(), vrai.end(), [&](std::uint8_t r) { return couvre(x, r); });
  });
  std::sort(p.begin(), p.end(), [](const Produit& a, const Produit& b) {
    return litteraux(a) != litteraux(b)
               ? litteraux(a) < litteraux(b)
               : std::pair(a.masque, a.valeur) < std::pair(b.masque, b.valeur);
  });
  Couverture c(std::move(p), std::vector<std::uint8_t>(vrai.begin(), vrai.end()));
  std::vector<Produit> s = c.cherche();
  std::sort(s.begin(), s.end(), [](const Produit& a, const Produit& b) {
    return std::pair(a.masque, a.valeur) < std::pair(b.masque, b.valeur);
  });
  return s;
}

Typage::prog forme_canonique(std::span<const std::uint8_t> motifs,
                             std::span<const std::uint8_t> comportement) {
  constexpr std::array<Elt, 4> mouvements = {Elt::Nord, Elt::Ouest, Elt::Est, Elt::Sud};
  // The moves the list tests, in order, with their readings.
  std::vector<std::pair<int, std::vector<std::uint8_t>>> etapes;
  std::vector<std::uint8_t> arrets;
  for (int m = 1; m <= 4; ++m) {
    std::vector<std::uint8_t> l;
    for (std::size_t i = 0; i < motifs.size(); ++i)
      if (comportement[i] == m) l.push_back(motifs[i]);
    if (!l.empty()) etapes.push_back({m, std::move(l)});
  }
  for (std::size_t i = 0; i < motifs.size(); ++i)
    if (comportement[i] == 0) arrets.push_back(motifs[i]);
  // Built from the end: the stop (Zero, a boolean that Si turns into no
  // move), or the last move when nothing stops.
  prog suite = Typage::feuille(Elt::Zero);
  std::size_t fin = etapes.size();
  if (arrets.empty() && fin > 0) {
    suite = Typage::feuille(mouvements[static_cast<std::size_t>(etapes.back().first - 1)]);
    --fin;
  }
  for (std::size_t e = fin; e-- > 0;) {
    // Where this step must fail: the stops and every later move's readings.
    std::vector<std::uint8_t> faux = arrets;
    for (std::size_t f = e + 1; f < etapes.size(); ++f)
      faux.insert(faux.end(), etapes[f].second.begin(), etapes[f].second.end());
    const prog c = somme(somme_minimale(etapes[e].second, faux));
    suite =
        Typage::noeud(Elt::Si, 1, Typage::copie_prog(c),
                      Typage::feuille(mouvements[static_cast<std::size_t>(etapes[e].first - 1)]),
                      std::move(suite));
  }
  Typage::haut_prog(suite);
  return suite;
}

}  // namespace Analyse
