// What the sweep's tests share: a configuration whose batches are quick and
// often succeed, the table without its time column, and the array of a Slurm
// script read back.
#pragma once

#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "sweep/grappe.hpp"
#include "tests/support/programmes.hpp"

namespace SoutienBalayage {

// Two free cells side by side: runs of a few dozen programs often succeed
// within ten generations, and a batch takes a few hundredths of a second.
inline std::string configuration(int max_gen) {
  SoutienProgrammes::Entetes e;
  e.nb_essais = 1;
  e.nb_immort = 2;
  e.max_gen = max_gen;
  return SoutienProgrammes::configuration(e, SoutienProgrammes::deux_cases);
}

// The CSV table (table.csv) without its last column, cpu_seconds, which no two
// runs share: each line loses its last field.
inline std::string sans_temps(const std::string& csv) {
  std::string s;
  std::istringstream in(csv);
  for (std::string l; std::getline(in, l);) s += l.substr(0, l.rfind(',')) + "\n";
  return s;
}

// The array a Slurm script of longemur-sweep describes: the indices of its
// --array directive (read as sbatch reads a directive) and its "%N", and the job numbers of each
// task's case line
// ("  T) jobs='A B C' ;;"). A line that is neither is left alone; a malformed
// one leaves its task out, which the tests' comparisons then show.
struct TableauSlurm {
  std::set<int> indices;
  std::optional<int> simultanees;  // "%N": at most N tasks at once
  int directives = 0;              // --array directives seen
  std::map<int, std::vector<int>> taches;
};

inline TableauSlurm lit_tableau(const std::string& script) {
  TableauSlurm t;
  std::istringstream in(script);
  for (std::string l; std::getline(in, l);) {
    if (l.starts_with("#SBATCH ")) {
      const std::vector<std::string> mots = Balayage::lit_directive_sbatch(l.substr(8));
      if (mots.size() != 1 || !mots[0].starts_with("--array=")) continue;
      ++t.directives;
      std::string valeur = mots[0].substr(8);
      if (const std::size_t pour_cent = valeur.find('%'); pour_cent != std::string::npos) {
        t.simultanees = std::stoi(valeur.substr(pour_cent + 1));
        valeur.resize(pour_cent);
      }
      std::istringstream plages(valeur);
      for (std::string p; std::getline(plages, p, ',');) {
        const std::size_t tiret = p.find('-');
        const int premier = std::stoi(p.substr(0, tiret));
        const int dernier = tiret == std::string::npos ? premier : std::stoi(p.substr(tiret + 1));
        for (int i = premier; i <= dernier; ++i) t.indices.insert(i);
      }
      continue;
    }
    const std::size_t debut = l.find(") jobs='");
    if (!l.starts_with("  ") || debut == std::string::npos || !l.ends_with("' ;;")) continue;
    const std::string numero = l.substr(2, debut - 2);
    if (numero.empty() || numero.find_first_not_of("0123456789") != std::string::npos) continue;
    std::istringstream jobs(l.substr(debut + 8, l.size() - 4 - (debut + 8)));
    std::vector<int>& v = t.taches[std::stoi(numero)];
    for (int j; jobs >> j;) v.push_back(j);
  }
  return t;
}

}  // namespace SoutienBalayage
