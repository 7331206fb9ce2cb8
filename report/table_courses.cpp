// The table of the runs: the columns filled from each run, then written
// aligned as the effort table is, the program unpadded at the end of its line.
#include "report/table_courses.hpp"

#include <algorithm>
#include <vector>

namespace Rapport {

namespace {

template <class T>
std::string ou_tiret(const std::optional<T>& v) {
  return v ? std::to_string(*v) : std::string("-");
}

std::vector<std::string> cellules(const LigneCourse& c) {
  const auto& m = c.meilleur;
  return {std::to_string(c.numero),
          ou_tiret(c.graine),
          c.issue,
          ou_tiret(c.succes),
          std::to_string(c.generations),
          m ? std::to_string(m->score) : "-",
          m ? std::to_string(m->generation) : "-",
          m ? std::to_string(m->taille) : "-",
          m ? std::to_string(m->haut) : "-",
          m && !m->programme.empty() ? m->programme : "-"};
}

}  // namespace

void imprime_courses(std::ostream& out, const std::string& source,
                     std::span<const LigneCourse> courses) {
  out << "# longemur-report: " << source << ": " << courses.size()
      << (courses.size() == 1 ? " run" : " runs")
      << "; best: the run's best program, its score, the generation that first reached it, its "
         "size and height\n";
  std::vector<std::vector<std::string>> t = {{"run", "seed", "ended", "success_gen", "generations",
                                              "best_score", "best_gen", "best_size", "best_height",
                                              "best_program"}};
  for (const LigneCourse& c : courses) t.push_back(cellules(c));
  std::vector<std::size_t> largeurs(t.front().size(), 0);
  for (const auto& r : t)
    for (std::size_t k = 0; k < r.size(); ++k) largeurs[k] = std::max(largeurs[k], r[k].size());
  for (const auto& r : t) {
    std::string ligne;
    for (std::size_t k = 0; k < r.size(); ++k) {
      if (k > 0) ligne += "  ";
      // The words on the left, the figures on the right; the program as it is.
      const bool gauche = k == 2 || k + 1 == r.size();
      const std::string blancs(k + 1 == r.size() ? 0 : largeurs[k] - r[k].size(), ' ');
      ligne += gauche ? r[k] + blancs : blancs + r[k];
    }
    while (!ligne.empty() && ligne.back() == ' ') ligne.pop_back();
    out << ligne << '\n';
  }
}

}  // namespace Rapport
