// A batch's runs and generations as rows: the log's run records and
// statistics, the text output's sections where the log has no more.
#include "experiment/lignes_journal.hpp"

#include <map>

#include "experiment/limites.hpp"
#include "trees/util.hpp"

namespace Experience {

namespace {

// The first program reported optimal of each run.
std::map<int, const Commun::ProgDuLot*> premiers_optimaux(
    const std::vector<Commun::ProgDuLot>& progs) {
  // The map holds pointers into progs, so that vector must outlive it and must not reallocate
  // while the map is in use.
  std::map<int, const Commun::ProgDuLot*> m;
  // emplace leaves an existing key alone, so a run's later programs never displace its first;
  // simplified forms are passed over.
  for (const Commun::ProgDuLot& p : progs)
    if (!p.simplifie) m.emplace(p.test, &p);
  return m;
}

// What a run's statistics lines and its first optimal program say of its best.
LigneCourse course_lue(const Commun::CourseLue& c,
                       const std::map<int, const Commun::ProgDuLot*>& optimaux) {
  LigneCourse l;
  l.run = c.numero;
  l.success = c.succes.has_value();
  l.generation = c.succes;
  l.generations = static_cast<int>(c.generations.size());
  for (const Commun::LigneStat& s : c.generations) {
    // The strict comparison keeps the earliest generation on a tie: scores 10, 42, 42 in
    // generations 0, 1, 2 give best_score 42 and best_generation 1.
    if (!l.best_score || s.score_max > *l.best_score) {
      l.best_score = s.score_max;
      l.best_generation = s.generation;
    }
  }
  // A run with no optimal program keeps its best size, height and program empty, though its best
  // score is set.
  if (const auto o = optimaux.find(c.numero); o != optimaux.end()) {
    l.best_size = o->second->pgm.racine().taille;
    l.best_height = o->second->pgm.haut();
    l.best_program = Util::compact(o->second->pgm);
  }
  return l;
}

LigneGeneration generation_lue(int run, const Commun::LigneStat& s,
                               const std::optional<int>& succes) {
  LigneGeneration l;
  l.run = run;
  l.generation = s.generation;
  l.best = s.score_max;
  l.mean = s.score_moy;
  l.tallest = s.haut_max;
  l.mean_height = s.haut_moy;
  // succes is tested before it is dereferenced, so a failed run has no row marked optimal.
  l.optimal = succes && *succes == s.generation;
  return l;
}

void ajoute_details(LigneGeneration& l, const DetailsGeneration& d) {
  l.nodes = d.noeuds;
  l.reduction = d.reduction;
  l.mutation_rate = d.taux_mutation;
  l.elapsed = d.secondes;
  // Without a distribution the score and size columns stay empty rather than zero; the four values
  // above are already set.
  if (!d.repartition) return;
  const DetailGeneration& r = *d.repartition;
  l.score_sd = r.scores.ecart_type;
  l.score_median = r.scores.mediane;
  l.score_min = r.scores.minimum;
  l.size_mean = r.taille_moyenne;
  l.size_sd = r.tailles.ecart_type;
  l.size_median = r.tailles.mediane;
  l.size_min = r.tailles.minimum;
  l.size_max = r.taille_max;
  l.best_size = r.taille_meilleur;
  l.best_height = r.haut_meilleur;
}

}  // namespace

std::vector<LigneCourse> lignes_courses(const JournalLu& j) {
  const auto optimaux = premiers_optimaux(j.progs);
  std::vector<LigneCourse> lignes;
  // The log's records and the text's runs are paired by position, and the shorter list ends the
  // loop.
  for (std::size_t k = 0; k < j.courses.size() && k < j.lot.courses.size(); ++k) {
    const CourseJournal& c = j.courses[k];
    // The statistics lines fill the row first, then the run record overwrites what it knows, so
    // this order matters.
    LigneCourse l = course_lue(j.lot.courses[k], optimaux);
    l.seed = Graine{c.graine};
    l.result = c.resultat;
    l.generations = c.generations;
    // A bound takes precedence over a success: a run stopped by Borne::Noeuds gives "node_bound",
    // and one with neither gives "generations".
    l.ended = c.borne ? nom_borne(c.borne->borne) : c.succes ? "optimum" : "generations";
    if (c.meilleur) {
      l.best_score = c.meilleur->score;
      l.best_generation = c.meilleur->generation;
      l.best_size = c.meilleur->taille;
      l.best_height = c.meilleur->haut;
      // A record with no program text leaves the first optimal program in place, if there was one.
      if (!c.meilleur->programme.empty()) l.best_program = c.meilleur->programme;
    }
    l.elapsed = c.secondes;
    lignes.push_back(std::move(l));
  }
  return lignes;
}

std::vector<LigneGeneration> lignes_generations(const JournalLu& j) {
  std::vector<LigneGeneration> lignes;
  for (std::size_t k = 0; k < j.courses.size() && k < j.lot.courses.size(); ++k) {
    const CourseJournal& c = j.courses[k];
    const Commun::CourseLue& cl = j.lot.courses[k];
    for (std::size_t g = 0; g < cl.generations.size(); ++g) {
      LigneGeneration l = generation_lue(c.numero, cl.generations[g], c.succes);
      l.seed = Graine{c.graine};
      // Details may be fewer than the statistics lines; the rows past their end keep those columns
      // empty.
      if (g < c.details.size()) ajoute_details(l, c.details[g]);
      lignes.push_back(std::move(l));
    }
  }
  return lignes;
}

std::vector<LigneCourse> lignes_courses(const Commun::LotLu& lot,
                                        const std::vector<Commun::ProgDuLot>& progs) {
  // With no run record to overwrite them, seed, result, ended and elapsed stay empty here.
  const auto optimaux = premiers_optimaux(progs);
  std::vector<LigneCourse> lignes;
  for (const Commun::CourseLue& c : lot.courses) lignes.push_back(course_lue(c, optimaux));
  return lignes;
}

std::vector<LigneGeneration> lignes_generations(const Commun::LotLu& lot) {
  std::vector<LigneGeneration> lignes;
  for (const Commun::CourseLue& c : lot.courses)
    for (const Commun::LigneStat& s : c.generations)
      lignes.push_back(generation_lue(c.numero, s, c.succes));
  return lignes;
}

}  // namespace Experience
