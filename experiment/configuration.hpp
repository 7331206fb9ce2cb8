// The run parameters, the two configuration layouts they are read from, and
// the header fields a command line may override.
#pragma once

#include <array>
#include <functional>
#include <iostream>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>

#include "experiment/lecture_configuration.hpp"
#include "world/eval.hpp"

namespace Experience {

// The eleven run parameters, in the order of the file, and the grid.
struct parametres {
  int nb_pgms = 0;
  int nb_essais = 0;
  int nb_immort = 0;
  int nb_part = 0;
  int haut_init_max = 0;
  int haut_max = 0;
  int type_pgm_init = 0;
  int max_gen = 0;
  int largeur = 0;
  int hauteur = 0;
  int nb_adj = 0;
  Eval::grille grille;
};

// A header field given on the command line (--set KEY=VALUE): at every read of
// the configuration its value takes the place of the one on the field's line,
// before any check, as if the file said it.
struct Surcharge {
  int champ = 0;  // the field: its line in the eleven-line layout, from 0
  int valeur = 0;
  std::string texte;  // "KEY=VALUE" as given, for messages
};

// Two --set keys set no header field but a choice of the batch, kept in a
// Surcharge all the same so that the log, a sweep and a resume carry them as
// they carry the others; the configuration reader passes them by. "breeding"
// is how the runs breed (valeur 0: mutation, the batch's; 1: crossover, the
// crossover batch's), "runs" the runs a batch makes (1 to max_courses_lot).
inline constexpr int champ_elevage = 11;
inline constexpr int champ_courses = 12;
inline constexpr int max_courses_lot = 1000;
// Whether s sets a choice of the batch rather than a header field.
constexpr bool est_reglage_lot(const Surcharge& s) {
  return s.champ >= champ_elevage;
}
// The value of the key cle as --set writes it: the integer, or the breeding's name.
std::string texte_valeur(std::string_view cle, int valeur);

// Reads the eleven-line layout at chemin, with the overrides applied (for a
// field given twice, the last one). Throws ErreurConfiguration when the
// file does not follow the layout, and for values a run cannot use safely: a
// grid under 3 x 3 or over 10^7 cells, a free border cell, no free interior
// cell, nb_pgms < 1, nb_essais < 0, nb_immort outside 1..nb_pgms, nb_part
// outside 0..nb_pgms, haut_init_max < 1 (type_pgm_init 1) or < 2 (other types),
// haut_init_max > max_haut_prog, or an initial population expected to hold more
// than max_noeuds_initiaux nodes (see noeuds_moyens_initiaux), or nb_essais
// times the grid's cells to visit above INT_MAX (a score could overflow).
// When nb_adj differs from the grid's number of cells to visit, writes one
// warning line to *avertissements (nothing when it is null).
parametres lire_configuration(const std::string& chemin = "configuration",
                              std::ostream* avertissements = &std::cerr,
                              std::span<const Surcharge> surcharges = {});
// The same from contenu, the bytes of chemin read beforehand (a batch reads a
// configuration that is not a regular file, a pipe or a FIFO, once for all its
// runs); chemin names it in messages.
parametres lire_configuration(const std::string& chemin, const ContenuConfiguration& contenu,
                              std::ostream* avertissements,
                              std::span<const Surcharge> surcharges = {});
// Throws ErreurConfiguration naming chemin when a batch of nb_courses runs of p
// states more walk steps than borne (see max_pas_lot).
void verifie_travail_lot(const parametres& p, int nb_courses, double borne,
                         const std::string& chemin);
// The bytes of chemin as far as lire_configuration with these overrides reads
// them, to its end or its first error, and at most max_octets_lus_une_fois
// (tronque set when it would have read more): what a batch holds of a
// configuration that gives its content once. Empty when chemin cannot be
// opened; writes no warning.
std::optional<ContenuConfiguration> lit_une_fois(const std::string& chemin,
                                                 std::span<const Surcharge> surcharges);

// The older ten-line layout: no "hauteur max" line, and "profondeur max" (prof,
// the maximum height of initial programs) in place of "hauteur init max".
struct ParametresAnciens {
  int nb_pgms = 0;
  int nb_essais = 0;
  int nb_immort = 0;
  int nb_part = 0;
  int prof = 0;
  int type_pgm_init = 0;
  int max_gen = 0;
  int largeur = 0;
  int hauteur = 0;
  int nb_adj = 0;
  Eval::grille grille;
};

// Called with the line number (1 to 10) and the value of each header line as
// soon as it has been read and checked, before the next line is read.
using LigneLue = std::function<void(int ligne, int valeur)>;

// Reads the ten-line layout at chemin with the same rules and checks as
// lire_configuration; an eleven-line file stops at its line 5. An override of
// haut_max, which this layout lacks, throws ErreurConfiguration.
ParametresAnciens lire_configuration_ancienne(const std::string& chemin = "configuration",
                                              const LigneLue& lue = {},
                                              std::ostream* avertissements = &std::cerr,
                                              std::span<const Surcharge> surcharges = {});

// Parses the value of --set: KEY=VALUE, KEY one of liste_cles(), VALUE an
// integer as a header line writes it (an optional '-', then digits, here with
// nothing after) within the bounds the field has whatever the others hold (the
// bounds that depend on other fields are checked when the file is read); for
// "breeding", mutation or crossover; for "runs", 1 to max_courses_lot.
// Throws ErreurOptions naming the fault.
Surcharge lire_surcharge(std::string_view texte);
// The eleven header values of p, in the order of the header lines (and of
// the first eleven keys of liste_cles()).
std::array<int, 11> valeurs_entete(const parametres& p);
// p in the eleven-line layout: each header line as "label: value", then one
// line per grid row y, its cells from x = 0 each followed by a blank, as the
// shipped examples are written. lire_configuration reads it back as p.
std::string texte_configuration(const parametres& p);
// The --set keys, blank-separated, in the order of the header lines, then
// breeding and runs.
std::string liste_cles();
// The keys of the eleven header fields alone, blank-separated, in their order.
std::string liste_cles_entete();
// One line per key: the key, the label of its header line and what it sets.
std::string aide_cles();

}  // namespace Experience
