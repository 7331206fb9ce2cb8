// Checking programs on a grid: the walk score of a program from every start of
// a grid, the literal walk traced step by step and their drawings as text.
#include "commun/verification.hpp"

#include <algorithm>
#include <array>
#include <cstddef>
#include <initializer_list>
#include <stdexcept>
#include <string>
#include <string_view>

#include "platform/sortie.hpp"

namespace Commun {

namespace {

using Typage::prog;

std::size_t iz(int i) {
  return static_cast<std::size_t>(i);
}

int nb_colonnes(const Eval::grille& g) {
  return static_cast<int>(g.size());
}
int nb_lignes(const Eval::grille& g) {
  return g.empty() ? 0 : static_cast<int>(g[0].size());
}

bool interieure(const Eval::grille& g, int x, int y) {
  return x >= 1 && y >= 1 && x <= nb_colonnes(g) - 2 && y <= nb_lignes(g) - 2;
}

bool libre(const Eval::grille& g, int x, int y) {
  return g[iz(x)][iz(y)] == 0;
}

// g, once checked to have every column as long as column 0, so that every cell
// (x, y) below the grid's width and height exists.
const Eval::grille& exige_rectangle(const Eval::grille& g, const char* qui) {
  for (const auto& colonne : g)
    if (colonne.size() != g[0].size())
      throw std::invalid_argument(std::string(qui) + ": the grid's columns differ in length (" +
                                  std::to_string(colonne.size()) + " cells against " +
                                  std::to_string(g[0].size()) + " in column 0)");
  return g;
}

int nb_chiffres(int n) {
  int k = 1;
  for (; n >= 10; n /= 10) ++k;
  return k;
}

// A drawing of a grid, one text per cell, right-aligned in columns wide enough
// for every text, every x number and plus_grand, with one blank between columns.
void dessine(const Eval::grille& g, const std::vector<std::vector<std::string>>& cases,
             int plus_grand, std::ostream& out) {
  const int largeur = nb_colonnes(g);
  const int hauteur = nb_lignes(g);
  std::size_t w = iz(nb_chiffres(std::max({largeur - 1, plus_grand, 0})));
  for (const auto& colonne : cases)
    for (const auto& t : colonne) w = std::max(w, t.size());
  const int marge = nb_chiffres(std::max(hauteur - 1, 0));
  const auto champ = [&out](std::string_view t, std::size_t largeur_champ) {
    for (std::size_t i = t.size(); i < largeur_champ; ++i) out.put(' ');
    out << t;
  };
  out << "  ";
  champ("", iz(marge));
  for (int x = 0; x < largeur; ++x) champ(std::to_string(x), w + 1);
  out << '\n';
  for (int y = 0; y < hauteur; ++y) {
    out << "  ";
    champ(std::to_string(y), iz(marge));
    for (int x = 0; x < largeur; ++x) champ(cases[iz(x)][iz(y)], w + 1);
    out << '\n';
  }
}

std::string texte_case(CaseXY c) {
  return Plateforme::formate("(%d,%d)", c.x, c.y);
}

}  // namespace

Verificateur::Verificateur(const Eval::grille& g, int nb_adj)
    : g_(exige_rectangle(g, "Verificateur")), nb_adj_(nb_adj), rapide_(g, 0) {}

Verificateur::~Verificateur() = default;

// The fast path gives the numbers of the literal walk, Eval::eval_prog(g_, x, y, p),
// which may stand here instead.
int Verificateur::score_depart(const prog& p, int x, int y) {
  return rapide_.marche(p, x, y);
}

CarteScores Verificateur::carte(const prog& p) {
  CarteScores c;
  const int largeur = nb_colonnes(g_);
  const int hauteur = nb_lignes(g_);
  c.nb_adj = nb_adj_;
  c.scores.assign(iz(largeur), std::vector<int>(iz(hauteur), -1));
  for (int x = 1; x < largeur - 1; ++x)
    for (int y = 1; y < hauteur - 1; ++y) {
      if (!libre(g_, x, y)) continue;
      const int s = score_depart(p, x, y);
      c.scores[iz(x)][iz(y)] = s;
      ++c.nb_departs;
      if (s == nb_adj_) ++c.nb_complets;
    }
  return c;
}

Parcours trace_parcours(const Eval::grille& g, int x, int y, const prog& p) {
  exige_rectangle(g, "trace_parcours");
  Parcours w;
  w.depart = {x, y};
  const int largeur = nb_colonnes(g);
  const int hauteur = nb_lignes(g);
  if (x < 0 || y < 0 || x >= largeur || y >= hauteur || !interieure(g, x, y) || !libre(g, x, y))
    return w;
  // The step at which each cell was entered; walls and the border hold -1, as
  // they refuse every move. The start stays unmarked: it may be entered once.
  std::vector<std::vector<int>> entree(iz(largeur), std::vector<int>(iz(hauteur), 0));
  for (int i = 0; i < largeur; ++i)
    for (int j = 0; j < hauteur; ++j)
      if (!interieure(g, i, j) || !libre(g, i, j)) entree[iz(i)][iz(j)] = -1;
  Eval::capteurs c{};
  Eval::check_capteurs(x, y, g, c);
  for (;;) {
    w.decision = Eval::exec_prog(p, c);
    int cx = x, cy = y;
    switch (w.decision) {
      case Eval::resultat::VersNord:
        --cy;
        break;
      case Eval::resultat::VersOuest:
        --cx;
        break;
      case Eval::resultat::VersEst:
        ++cx;
        break;
      case Eval::resultat::VersSud:
        ++cy;
        break;
      default:
        w.fin = FinParcours::Decision;
        return w;
    }
    const int deja = entree[iz(cx)][iz(cy)];
    if (deja != 0) {
      w.cible = {cx, cy};
      w.fin = deja < 0 ? FinParcours::Mur : FinParcours::DejaEntree;
      w.etape_cible = std::max(deja, 0);
      return w;
    }
    w.entrees.push_back({cx, cy});
    entree[iz(cx)][iz(cy)] = static_cast<int>(w.entrees.size());
    Eval::check_capteurs(cx, cy, g, c);
    if (std::any_of(c.begin(), c.end(), [](int v) { return v != 0; })) ++w.score;
    x = cx;
    y = cy;
  }
}

std::string_view nom_resultat(Eval::resultat r) {
  // The moves as the printer writes the leaves; the other decisions in words.
  constexpr std::array<std::string_view, 7> noms = {"true", "false", "nord",   "ouest",
                                                    "est",  "sud",   "nothing"};
  return noms[static_cast<std::size_t>(r)];
}

std::string raison_fin(const Eval::grille& g, const Parcours& w) {
  // The walk's steps are the program's decisions: step k entered cell k, and
  // the stop is the decision after the last cell entered.
  const std::string etape = "step " + std::to_string(w.entrees.size() + 1) + ": ";
  const int largeur = static_cast<int>(g.size());
  const int hauteur = g.empty() ? 0 : static_cast<int>(g[0].size());
  switch (w.fin) {
    case FinParcours::PasDeDepart: {
      const bool dedans =
          w.depart.x >= 0 && w.depart.y >= 0 && w.depart.x < largeur && w.depart.y < hauteur;
      return std::string("no walk, the start is ") + (!dedans ? "outside the grid"
                                                      : g[iz(w.depart.x)][iz(w.depart.y)] != 0
                                                          ? "a wall"
                                                          : "a free cell of the border");
    }
    case FinParcours::Decision:
      return etape + std::string(nom_resultat(w.decision)) + ", a decision that is not a move";
    case FinParcours::Mur:
      return etape + std::string(nom_resultat(w.decision)) + " into " + texte_case(w.cible) +
             ", a wall";
    case FinParcours::DejaEntree:
      return etape + std::string(nom_resultat(w.decision)) + " into " + texte_case(w.cible) +
             ", a cell already entered at step " + std::to_string(w.etape_cible);
  }
  return {};
}

std::string description_marche(const Eval::grille& g, const Parcours& w) {
  std::string l = "walk from " + texte_case(w.depart) + ": ";
  if (w.fin == FinParcours::PasDeDepart) return l + raison_fin(g, w);
  const CaseXY ici = w.entrees.empty() ? w.depart : w.entrees.back();
  return l +
         Plateforme::formate("score %d, %zu %s entered; stop at ", w.score, w.entrees.size(),
                             w.entrees.size() == 1 ? "cell" : "cells") +
         texte_case(ici) + ": " + raison_fin(g, w);
}

void affiche_carte(const Eval::grille& g, const CarteScores& c, std::ostream& out) {
  std::vector<std::vector<std::string>> cases(g.size());
  for (std::size_t x = 0; x < g.size(); ++x)
    for (std::size_t y = 0; y < g[x].size(); ++y) {
      const int s = c.scores[x][y];
      cases[x].push_back(s >= 0 ? std::to_string(s) : g[x][y] != 0 ? "#" : ".");
    }
  dessine(g, cases, c.nb_adj, out);
}

void affiche_parcours(const Eval::grille& g, const Parcours& w, std::ostream& out) {
  const std::string depart = texte_case(w.depart);
  if (w.fin == FinParcours::PasDeDepart) {
    out << "walk from " << depart << ": " << raison_fin(g, w) << "; score 0\n";
    return;
  }
  out << "walk from " << depart << ": score " << w.score << ", " << w.entrees.size()
      << (w.entrees.size() == 1 ? " cell" : " cells") << " entered\n"
      << "  S: the start; k: the cell entered at step k (the program decides once a step);"
         " *: a cell to visit never entered\n";
  std::vector<std::vector<std::string>> cases(g.size());
  for (std::size_t x = 0; x < g.size(); ++x)
    for (std::size_t y = 0; y < g[x].size(); ++y) {
      const int xi = static_cast<int>(x), yi = static_cast<int>(y);
      cases[x].push_back(g[x][y] != 0                                          ? "#"
                         : interieure(g, xi, yi) && Eval::a_visiter(g, xi, yi) ? "*"
                                                                               : ".");
    }
  for (std::size_t i = 0; i < w.entrees.size(); ++i)
    cases[iz(w.entrees[i].x)][iz(w.entrees[i].y)] = std::to_string(i + 1);
  cases[iz(w.depart.x)][iz(w.depart.y)].assign(1, 'S');
  // As wide as the score map of the grid, unless the step numbers need more.
  dessine(g, cases, Eval::nb_cases_a_visiter(g), out);
  out << "  entered:";
  if (w.entrees.empty()) out << " none";
  for (const CaseXY& e : w.entrees) out << ' ' << texte_case(e);
  out << '\n';
  const std::string ici = texte_case(w.entrees.empty() ? w.depart : w.entrees.back());
  out << "  stop: at " << ici << ": " << raison_fin(g, w) << '\n';
}

}  // namespace Commun
