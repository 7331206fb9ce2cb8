// Made-up batch outputs for the effort tests, assembled from two real runs
// printed on the configuration effort_run.configuration (optimum 4, budget 15
// generations): effort_echec.txt, a failed run with a reduction notice after
// generation 11, and effort_succes.txt, a run that succeeds in generation 14
// with the report of its optimal program.
#pragma once

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "commun/lecture_lot.hpp"
#include "platform/sortie.hpp"
#include "tests/support/fichiers.hpp"

namespace SoutienEffort {

// The message with which the reader of a batch's output refuses texte (read
// as the file "t"), or "(accepted)".
inline std::string erreur(const std::string& texte) {
  try {
    Commun::lire_lot(std::string_view(texte), "t");
  } catch (const Commun::ErreurLot& e) {
    return e.what();
  }
  return "(accepted)";
}

// The section of a run (without its header): the failed run when succes is
// empty, else the failed run's lines before generation g, an optimal line for
// generation g and the report of effort_succes.txt.
inline std::string section(std::optional<int> succes) {
  const std::string echec = Soutien::donnee("effort_echec.txt");
  if (!succes) return echec;
  const std::string marque = Plateforme::formate("Generation %2d :", *succes);
  const std::string avant = echec.substr(0, echec.find(marque));
  const std::string reussi = Soutien::donnee("effort_succes.txt");
  const std::string rapport = reussi.substr(reussi.find("Programme(s) optimal(s)"));
  return avant +
         Plateforme::formate("Generation %2d : score max=  4 moy=1.0 / haut max= 8 moy=4.4\n",
                             *succes) +
         rapport;
}

// The summary as the batch prints it from the results (0 for a failure and for
// a success in generation 0).
inline std::string resume(const std::vector<std::optional<int>>& succes) {
  std::string s;
  int compte = 0;
  double somme = 0;
  for (std::size_t i = 0; i < succes.size(); ++i) {
    const int r = succes[i].value_or(0);
    s += Plateforme::formate("%2d | %2d\n", static_cast<int>(i), r);
    if (r > 0) {
      ++compte;
      somme += r;
    }
  }
  s += compte > 0 ? Plateforme::formate("Generation moy : %f\n", somme / compte)
                  : std::string("Generation moy : nan\n");
  return s + Plateforme::formate("%d pgm trouves sur %d essais", compte,
                                 static_cast<int>(succes.size()));
}

// A whole batch output: per run its header (with the line feed in front, or
// without it as in the crossover batch) and its section, then the summary.
inline std::string lot(const std::vector<std::optional<int>>& succes, bool saut = true) {
  std::string s;
  for (std::size_t i = 0; i < succes.size(); ++i) {
    s += Plateforme::formate(
        saut ? "\n----------====test %d====---------\n" : "----------====test %d====---------\n",
        static_cast<int>(i));
    s += section(succes[i]);
  }
  return s + resume(succes);
}

}  // namespace SoutienEffort
