// The records of longemur-analyse --jsonl read back for the batch's page:
// outside input, checked as a configuration is and bounded before anything
// is sized from it.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "experiment/lecture_journal.hpp"

namespace Rapport {

// The most bytes of an analysis file read back, and the deepest nesting of
// containers in one of its records.
inline constexpr std::size_t max_octets_analyse = std::size_t{64} << 20;
inline constexpr int max_profondeur_analyse = 4;

// One run's measures, one value a generation.
struct SerieAnalyse {
  int course = 0;
  std::vector<double> meilleur, exact_meilleur;
  std::vector<double> arbres, fonctions, comportements, cartes;
  std::vector<double> taille, efficaces, inefficaces, non_atteints_grille;
};

struct EtapeLue {
  int generation = 0;
  int position = 0;
  std::string operateur;
  int taille = 0;
  double exact = 0;
  std::string effet;
  std::string programme;  // compact notation
};

struct DescenteLue {
  int course = 0;
  int position = 0;
  std::vector<EtapeLue> etapes;
};

struct ClasseLue {
  int numero = 0;
  std::string comportement;  // one letter a reading: N, O, E, S, or "." for no move
  std::vector<int> courses;
  int membres = 0;
  int fonctions = 0;
  std::string plus_petit, canonique;
};

struct AnalyseLue {
  std::string nom;
  long long optimum = 0;
  std::vector<int> lectures;  // the grid's readings, in the behaviours' order
  std::vector<SerieAnalyse> series;
  std::vector<DescenteLue> descentes;
  std::vector<ClasseLue> classes;
};

// The analysis file at chemin, checked against the batch whose log is j: each
// record of a known kind, its fields of their types and in their ranges, the
// runs those of the log with their seeds, the readings the grid's. Throws
// Commun::ErreurLot naming the file, the line and what was expected.
AnalyseLue lit_analyse(const std::filesystem::path& chemin, const Experience::JournalLu& j);
// The same from text already read.
AnalyseLue lit_analyse_texte(std::string_view texte, const std::string& nom,
                             const Experience::JournalLu& j);

}  // namespace Rapport
