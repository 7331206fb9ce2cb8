// Pictures of what a program does on a grid, written as SVG text: the cells,
// the walk score from every start on a colour scale, and walks drawn as paths.
#pragma once

#include <cstddef>
#include <ostream>
#include <span>
#include <string>
#include <string_view>

#include "commun/verification.hpp"
#include "world/eval.hpp"

namespace Commun {

// The most cells a picture draws. Every cell is one element of about 100 bytes,
// so a picture of this many cells takes some 30 MB.
inline constexpr long long max_cases_image = 250'000;

// The colour "#rrggbb" of score s on the scale from 0 (dark violet) to nb_adj
// (yellow); s is clamped to the scale, and every score is yellow when nb_adj <= 0.
std::string couleur_score(int s, int nb_adj);

// t as text that XML 1.0 may hold, in UTF-8: every byte that does not start a
// well-formed UTF-8 sequence, and every character that XML forbids (controls
// other than tab, line feed and carriage return; U+FFFE, U+FFFF), becomes
// U+FFFD. A file name read as bytes may hold any of them.
std::string texte_xml(std::string_view t);

// texte_xml(t) with &, <, >, " and ' replaced by their XML entities, for text
// and attribute values of SVG and HTML.
std::string echappe_xml(std::string_view t);

// The number of characters of t, valid UTF-8, and its first n characters:
// text is measured and cut on character boundaries, never inside one.
std::size_t nb_caracteres(std::string_view t);
std::string_view debut_caracteres(std::string_view t, std::size_t n);

// Where an SVG picture of a grid puts its cells: cell (x, y) covers the square
// of side cote from (ox + x * cote, oy + y * cote).
struct GeometrieImage {
  int cote = 0;
  int ox = 0;
  int oy = 0;
};

// The geometry of the picture of a largeur x hauteur grid under lignes_titre
// title lines: cells of 3 to cote_max pixels, so that the grid spans at most
// about 800 pixels either way.
GeometrieImage geometrie(int largeur, int hauteur, int lignes_titre, int cote_max = 40);

// How a picture is drawn.
struct OptionsImage {
  bool lignes_marches = true;  // the walks' lines under the legend
  int cote_max = 40;           // the largest cell, in pixels (at least 3)
};

// Writes the picture of c, the score map of one program on g, with the walks
// marches, under the title lines titre (one per line feed). A title line
// longer than the picture is wide wraps, on at most four lines; a longer one
// is cut there with "...", and its group (class "title-line") holds it whole
// as a <title>, which viewers show as a tooltip. The picture holds one <rect>
// per cell in the group of class "cells", each with data-x, data-y and the
// class "wall", "border" (a free border cell) or "start" (a free interior
// cell, with data-score and, for a cell to visit, data-visit="1"). The group
// of class "walks" holds each walk as a group of class "walk" (data-from
// "x,y"): a polyline of class "path" from the start through the cells entered
// (data-cells "x,y ..."), arrowheads where it crosses from cell to cell, a
// circle of class "start", and a group of class "stop" (data-x, data-y of the
// cell where it stopped) whose <title> is the stop's reason. The scores of the
// cells (class "scores", when cells are 20 pixels or more) come above the
// walks, each with a halo of its cell's colour, so that a path never hides a
// number. Below the grid, the legend ends with one line per walk (class
// "walk-line", description_marche) unless o.lignes_marches is false. The root element carries
// data-cell, data-ox and data-oy (see GeometrieImage). Throws std::invalid_argument when g has
// more than max_cases_image cells.
void image_programme(const Eval::grille& g, const CarteScores& c, std::span<const Parcours> marches,
                     std::string_view titre, std::ostream& out, const OptionsImage& o = {});

}  // namespace Commun
