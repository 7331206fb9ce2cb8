// The two walks of the fast scoring: cell by cell with a per-cell stamp, and
// straight run by straight run with a per-segment stamp.
#include "world/rapide_marche.hpp"

#include <algorithm>
#include <cstddef>
#include <limits>

namespace Eval::Rapide {

namespace {

constexpr std::uint32_t bloquee = std::numeric_limits<std::uint32_t>::max();

std::size_t z(std::int32_t i) {
  return static_cast<std::size_t>(i);
}

}  // namespace

MarcheurCases::MarcheurCases(const Terrain& t)
    : cases_(t.motif.size()), libres_(t.departs), decalage_{0, -1, -t.hauteur, t.hauteur, 1} {
  for (std::size_t c = 0; c < cases_.size(); ++c) cases_[c] = {bloquee, t.motif[c], t.a_visiter[c]};
  for (const std::int32_t c : libres_) cases_[z(c)].marque = 0;
}

int MarcheurCases::marche(const Directions& dir, std::int32_t depart) {
  if (++tampon_ == bloquee) {  // the stamps have run out: clear the marks
    for (const std::int32_t c : libres_) cases_[z(c)].marque = 0;
    tampon_ = 1;
  }
  CaseMarche* const m = cases_.data();
  const std::uint32_t s = tampon_;
  std::int32_t c = depart;
  int score = 0;
  for (;;) {
    const std::uint8_t d = dir[m[c].motif];
    if (d == 0) return score;  // a boolean or Rien ends the walk
    const std::int32_t n = c + decalage_[d];
    // A wall, the border or a cell entered in this walk: the move is refused.
    // The start cell is not marked, so it can be entered once more.
    if (m[n].marque >= s) return score;
    m[n].marque = s;
    score += m[n].a_visiter;
    c = n;
  }
}

MarcheurSegments::MarcheurSegments(const Terrain& t)
    : cases_(t.motif.size()), decalage_{0, -1, -t.hauteur, t.hauteur, 1} {
  for (std::size_t c = 0; c < cases_.size(); ++c)
    cases_[c] = {{-1, -1}, {-1, -1}, t.motif[c], t.a_visiter[c], 1};
  for (const std::int32_t c : t.departs) cases_[z(c)].bloquee = 0;
  pas_ = {1, t.hauteur};
  const int cote[2] = {t.hauteur, t.largeur};  // cells along each axis
  for (std::size_t axe = 0; axe < 2; ++axe) {
    // Lines are columns (axe 0, along y) or rows (axe 1, along x).
    const int lignes = axe == 0 ? t.largeur : t.hauteur;
    for (int l = 1; l < lignes - 1; ++l) {
      auto cellule = [&](int i) -> CaseSegments& {
        return cases_[z(axe == 0 ? t.cellule(l, i) : t.cellule(i, l))];
      };
      int k = 1;
      while (k < cote[axe] - 1) {
        if (cellule(k).bloquee) {
          ++k;
          continue;
        }
        const std::uint8_t motif = cellule(k).motif;
        int fin = k + 1;
        while (fin < cote[axe] - 1 && !cellule(fin).bloquee && cellule(fin).motif == motif) ++fin;
        const auto numero = static_cast<std::int32_t>(segments_[axe].size());
        const std::int32_t debut = axe == 0 ? t.cellule(l, k) : t.cellule(k, l);
        segments_[axe].push_back({debut, fin - k, static_cast<std::int32_t>(cumuls_.size()), 0, 0});
        std::int32_t somme = 0;
        for (int i = k; i < fin; ++i) {
          cumuls_.push_back(somme);
          somme += cellule(i).a_visiter;
          cellule(i).segment[axe] = numero;
          cellule(i).position[axe] = i - k;
        }
        cumuls_.push_back(somme);
        k = fin;
      }
    }
  }
}

double MarcheurSegments::longueur_moyenne() const {
  const std::size_t segments = segments_[0].size() + segments_[1].size();
  // Each free interior cell lies on one segment of each axis.
  const std::size_t cellules = cumuls_.size() - segments;
  return segments == 0 ? 0.0 : static_cast<double>(cellules) / static_cast<double>(segments);
}

int MarcheurSegments::marche(const Directions& dir, std::int32_t depart) {
  if (++tampon_ == bloquee) {  // the stamps have run out: clear them
    for (auto& axe : segments_)
      for (Segment& s : axe) s.tampon = 0;
    tampon_ = 1;
  }
  const std::uint32_t marche = tampon_;
  const CaseSegments* const cases = cases_.data();
  std::int32_t c = depart;
  bool entree = false;  // whether the robot entered its cell (the start cell is not)
  int score = 0;
  for (;;) {
    const CaseSegments& ici = cases[c];
    const std::uint8_t d = dir[ici.motif];
    if (d == 0) return score;  // a boolean or Rien ends the walk
    const std::size_t axe = d == 1 || d == 4 ? 0 : 1;
    const bool positif = d >= 3;  // east and south go up the positions
    Segment& s = segments_[axe][z(ici.segment[axe])];
    const std::int32_t der = s.longueur - 1;
    const std::int32_t p = ici.position[axe];
    const std::int32_t i = positif ? p : der - p;  // index along the move
    // Entered so far: the indices from j on (none: j = longueur).
    const std::int32_t j = s.tampon == marche ? s.suffixe : s.longueur;
    const std::int32_t e = std::min(j, s.longueur) - 1;  // the last index the robot enters now
    if (e > i) {
      const std::int32_t* const cum = cumuls_.data() + s.cumul;
      score += positif ? cum[e + 1] - cum[i + 1] : cum[der - i] - cum[der - e];
    }
    if (j <= der) return score;  // refused at index j, entered earlier
    const std::int32_t a = entree ? i : i + 1;
    if (a <= der) {
      s.tampon = marche;
      s.suffixe = a;
    }
    // At the segment's end: one move out of it, to a wall or another reading.
    const std::int32_t n = s.debut + (positif ? der : 0) * pas_[axe] + decalage_[d];
    const CaseSegments& la = cases[n];
    if (la.bloquee) return score;
    const std::uint8_t dn = dir[la.motif];
    if (dn != 0) {
      // Entered earlier in this walk when it lies in the entered part of its
      // segment along its own move. A cell that stops the walk never was.
      const std::size_t axe_n = dn == 1 || dn == 4 ? 0 : 1;
      const Segment& sn = segments_[axe_n][z(la.segment[axe_n])];
      const std::int32_t pn = la.position[axe_n];
      const std::int32_t in = dn >= 3 ? pn : sn.longueur - 1 - pn;
      if (sn.tampon == marche && in >= sn.suffixe) return score;
    }
    score += la.a_visiter;
    c = n;
    entree = true;
  }
}

}  // namespace Eval::Rapide
