// The results of a sweep: per setting, the success rate with its Wilson
// interval, the mean generation of success, the least computational effort
// and the CPU time, as a text table, as CSV and as the figure's data.
#include "sweep/resultats.hpp"

#include <algorithm>
#include <cmath>

#include "platform/sortie.hpp"
#include "report/comparaison.hpp"
#include "report/effort.hpp"
#include "sweep/colonnes.hpp"

namespace Balayage {

namespace {

// The runs of a setting's batches together, numbered on, as the effort counts them.
Commun::LotLu courses_ensemble(std::span<const LotJournal> lots) {
  Commun::LotLu tous;
  for (const LotJournal& lot : lots)
    for (const BilanCourse& r : lot.courses) {
      Commun::CourseLue e;
      e.numero = static_cast<int>(tous.courses.size());
      e.generations.resize(static_cast<std::size_t>(r.generations));
      e.succes = r.succes;
      if (r.borne) e.borne = "bound";
      tous.courses.push_back(std::move(e));
    }
  return tous;
}

}  // namespace

// Works on the merged runs, except for the CPU time and the population size, which are taken from
// lots because courses_ensemble does not carry them over. With no lots the rate stays 0 and the
// optional figures stay empty.
LigneResultat resultat(std::size_t reglage, std::span<const LotJournal> lots) {
  LigneResultat l;
  l.reglage = reglage;
  l.lots = static_cast<int>(lots.size());
  const Commun::LotLu tous = courses_ensemble(lots);
  long long somme = 0;
  for (const LotJournal& lot : lots) l.secondes_cpu += lot.secondes_cpu;
  // The test is on the presence of a success, not on its value, so a success at generation 0
  // counts too.
  for (const Commun::CourseLue& e : tous.courses)
    if (e.succes) {
      ++l.succes;
      somme += *e.succes;
    }
  l.courses = static_cast<int>(tous.courses.size());
  // The guard avoids dividing by zero when no run was read. The cast is needed as well: 12
  // successes in 30 runs give 0.4, where integer division would give 0.
  l.taux = l.courses > 0 ? static_cast<double>(l.succes) / l.courses : 0;
  if (l.courses > 0) l.ic = Rapport::wilson(l.succes, l.courses);
  // The mean is over the successful runs alone: successes at generations 4 and 10 among 30 runs
  // give 7. Without a success it stays empty, which is not the same as a mean of 0.
  if (l.succes > 0) l.generation_moyenne = static_cast<double>(somme) / l.succes;
  if (l.courses > 0 && !lots.empty()) {
    // The population size comes from the first batch and stands for all of them, so the batches
    // passed in must share it. The 0.99 must agree with the I(M,i,0.99) that imprime_table prints.
    const Rapport::Effort e = Rapport::calcule_effort(tous, lots.front().nb_pgms, 0.99);
    // minimum is an index into e.lignes, hence the double lookup. When it is empty, both effort
    // fields stay empty together.
    if (e.minimum) {
      l.effort_min = e.lignes[*e.minimum].effort;
      l.generation_effort = e.lignes[*e.minimum].generation;
    }
  }
  return l;
}

Rapport::Echantillon echantillon_reglage(std::string nom, std::span<const LotJournal> lots) {
  std::vector<Rapport::IssueCourse> courses;
  // A run a bound ended can never succeed: it is watched, a failure, to the
  // end of what the setting's batches watched, not censored where the bound
  // stopped it (as the report's comparison counts it).
  int fin = -1;
  for (const LotJournal& lot : lots)
    for (const BilanCourse& r : lot.courses)
      fin = std::max({fin, r.succes.value_or(-1), r.generations - 1});
  for (const LotJournal& lot : lots)
    for (std::size_t k = 0; k < lot.courses.size(); ++k) {
      const BilanCourse& r = lot.courses[k];
      Rapport::IssueCourse c;
      c.succes = r.succes.has_value();
      c.generation = r.succes ? *r.succes : r.borne ? fin : r.generations - 1;
      // A batch's run k takes the seed of its run 0 plus k.
      c.graine = lot.premiere_graine + k;
      c.graine_connue = true;
      courses.push_back(c);
    }
  return Rapport::echantillon(std::move(nom), std::move(courses), lots.front().nb_pgms);
}

// The value of each varied dimension of a setting, as the table shows it.
std::vector<std::string> colonnes(const Plan& p, const BalayageLu& b, const Reglage& r) {
  std::vector<std::string> v;
  for (const std::string& d : p.varies) {
    if (d == "config") {
      v.push_back(b.grilles[r.grille].nom);
      continue;
    }
    for (const auto& [cle, valeur] : r.valeurs)
      if (cle == d) v.push_back(Experience::texte_valeur(cle, valeur));
  }
  return v;
}

namespace {

// Whether column c is in the CSV (csv) or the text table.
bool dans(const ColonneTable& c, bool csv) {
  return !(csv ? c.csv : c.texte).empty();
}

// The cells of a row after the dimensions; "-" where there is no value.
std::vector<std::string> mesures(const std::optional<LigneResultat>& l, bool csv) {
  std::vector<std::string> v;
  for (const ColonneTable& c : colonnes_table()) {
    if (!dans(c, csv)) continue;
    const std::optional<std::string> x = l ? c.cellule(*l, csv) : std::nullopt;
    v.push_back(x ? *x : (csv ? "" : "-"));
  }
  return v;
}

std::vector<std::string> entetes(const Plan& p, bool csv) {
  std::vector<std::string> v = p.varies;
  if (v.empty()) v.push_back("setting");
  for (const ColonneTable& c : colonnes_table())
    if (dans(c, csv)) v.emplace_back(csv ? c.csv : c.texte);
  return v;
}

std::vector<std::vector<std::string>> rangees(const Plan& p, const BalayageLu& b,
                                              std::span<const std::optional<LigneResultat>> lignes,
                                              bool csv) {
  std::vector<std::vector<std::string>> t;
  for (std::size_t i = 0; i < p.reglages.size(); ++i) {
    std::vector<std::string> r = colonnes(p, b, p.reglages[i]);
    if (r.empty()) r.push_back(p.reglages[i].nom);
    // lignes is indexed by setting, so it needs an entry for each of p.reglages, in the same
    // order, with an empty optional for a setting without a result.
    const std::vector<std::string> m = mesures(lignes[i], csv);
    r.insert(r.end(), m.begin(), m.end());
    t.push_back(std::move(r));
  }
  return t;
}

}  // namespace

std::vector<std::vector<std::string>> cellules_table(
    const Plan& p, const BalayageLu& b, std::span<const std::optional<LigneResultat>> lignes) {
  std::vector<std::vector<std::string>> t = rangees(p, b, lignes, false);
  t.insert(t.begin(), entetes(p, false));
  return t;
}

void imprime_table(std::ostream& out, const Plan& p, const BalayageLu& b,
                   std::span<const std::optional<LigneResultat>> lignes) {
  std::size_t finis = 0;
  for (const auto& l : lignes) finis += l ? 1 : 0;
  out << "# longemur-sweep: " << b.fichier.string() << ": " << p.reglages.size() << " settings, "
      << b.lots << (b.lots == 1 ? " batch" : " batches") << courses_des_lots(p);
  if (finis < p.reglages.size())
    out << " (" << p.reglages.size() - finis << " without a finished batch)";
  out << "\n# rate: successes / runs, with its 95% Wilson interval; effort: least I(M,i,0.99)\n";
  const std::vector<std::vector<std::string>> t = cellules_table(p, b, lignes);
  std::vector<std::size_t> largeurs;
  for (const auto& r : t)
    for (std::size_t c = 0; c < r.size(); ++c) {
      if (largeurs.size() <= c) largeurs.push_back(0);
      largeurs[c] = std::max(largeurs[c], r[c].size());
    }
  for (const auto& r : t) {
    std::string ligne;
    for (std::size_t c = 0; c < r.size(); ++c) {
      const std::string& s = r[c];
      // The dimensions on the left, the figures on the right.
      const bool gauche = c < std::max<std::size_t>(1, p.varies.size());
      const std::string blancs(largeurs[c] - s.size(), ' ');
      ligne += (c == 0 ? "" : "  ") + (gauche ? s + blancs : blancs + s);
    }
    while (!ligne.empty() && ligne.back() == ' ') ligne.pop_back();
    out << ligne << '\n';
  }
}

void imprime_csv(std::ostream& out, const Plan& p, const BalayageLu& b,
                 std::span<const std::optional<LigneResultat>> lignes) {
  std::vector<std::vector<std::string>> t = rangees(p, b, lignes, true);
  t.insert(t.begin(), entetes(p, true));
  for (const auto& r : t) {
    for (std::size_t c = 0; c < r.size(); ++c)
      out << (c == 0 ? "" : ",") << Rapport::champ_csv(r[c]);
    out << '\n';
  }
}

}  // namespace Balayage
