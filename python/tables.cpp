// The columns of a batch read back: every value from the checked readers.
#include "python/tables.hpp"

#include <pybind11/stl.h>

#include <map>
#include <string>

#include "trees/util.hpp"

namespace Liaison {

namespace py = pybind11;

namespace {

// Columns filled row by row, in the order they were first named.
class Colonnes {
 public:
  explicit Colonnes(std::initializer_list<const char*> noms) {
    for (const char* n : noms) d_[n] = py::list();
  }
  void ajoute(const char* nom, py::object v) { d_[nom].cast<py::list>().append(std::move(v)); }
  py::dict dict() const { return d_; }

 private:
  py::dict d_;
};

template <class T>
py::object option(const std::optional<T>& v) {
  return v ? py::cast(*v) : py::none();
}

// The optimal programs: one row per program found, with its simplified form.
py::dict optimaux(const std::vector<Commun::ProgDuLot>& progs,
                  const std::map<int, std::optional<int>>& succes) {
  Colonnes c{"run",        "generation",      "program",           "size", "height", "verdict",
             "simplified", "simplified_size", "simplified_verdict"};
  for (std::size_t i = 0; i < progs.size(); ++i) {
    const Commun::ProgDuLot& p = progs[i];
    if (p.simplifie) continue;
    const Commun::ProgDuLot* s =
        i + 1 < progs.size() && progs[i + 1].simplifie ? &progs[i + 1] : nullptr;
    c.ajoute("run", py::cast(p.test));
    const auto g = succes.find(p.test);
    c.ajoute("generation", g != succes.end() ? option(g->second) : py::none());
    c.ajoute("program", py::cast(Util::compact(p.pgm)));
    c.ajoute("size", py::cast(p.pgm.racine().taille));
    c.ajoute("height", py::cast(p.pgm.haut()));
    c.ajoute("verdict", py::cast(p.verdict));
    c.ajoute("simplified", s ? py::cast(Util::compact(s->pgm)) : py::none());
    c.ajoute("simplified_size", s ? py::cast(s->pgm.racine().taille) : py::none());
    c.ajoute("simplified_verdict", s ? py::cast(s->verdict) : py::none());
  }
  return c.dict();
}

// The first optimal program of each run.
std::map<int, const Commun::ProgDuLot*> meilleurs(const std::vector<Commun::ProgDuLot>& progs) {
  std::map<int, const Commun::ProgDuLot*> m;
  for (const Commun::ProgDuLot& p : progs)
    if (!p.simplifie) m.emplace(p.test, &p);
  return m;
}

// The columns every run has, from its section as the effort reads it.
void colonnes_course(Colonnes& c, const Commun::CourseLue& r,
                     const std::map<int, const Commun::ProgDuLot*>& best) {
  c.ajoute("run", py::cast(r.numero));
  c.ajoute("success", py::cast(r.succes.has_value()));
  c.ajoute("generation", option(r.succes));
  c.ajoute("generations", py::cast(r.generations.size()));
  c.ajoute("best_score",
           r.generations.empty() ? py::none() : py::cast(r.generations.back().score_max));
  const auto b = best.find(r.numero);
  c.ajoute("best_size", b != best.end() ? py::cast(b->second->pgm.racine().taille) : py::none());
  c.ajoute("best_program", b != best.end() ? py::cast(Util::compact(b->second->pgm)) : py::none());
}

void colonnes_generation(Colonnes& c, int run, const Commun::LigneStat& s) {
  c.ajoute("run", py::cast(run));
  c.ajoute("generation", py::cast(s.generation));
  c.ajoute("best", py::cast(s.score_max));
  c.ajoute("mean", py::cast(s.score_moy));
  c.ajoute("tallest", py::cast(s.haut_max));
  c.ajoute("mean_height", py::cast(s.haut_moy));
}

}  // namespace

py::dict tables_journal(const Experience::JournalLu& j) {
  Colonnes runs{"run",         "seed",       "success",   "generation",   "result",
                "generations", "best_score", "best_size", "best_program", "elapsed"};
  Colonnes gens{"run",         "seed",  "generation", "best",      "mean",          "tallest",
                "mean_height", "nodes", "optimal",    "reduction", "mutation_rate", "elapsed"};
  const auto best = meilleurs(j.progs);
  std::map<int, std::optional<int>> succes;
  for (std::size_t k = 0; k < j.courses.size() && k < j.lot.courses.size(); ++k) {
    const Experience::CourseJournal& cj = j.courses[k];
    const Commun::CourseLue& cl = j.lot.courses[k];
    succes[cj.numero] = cj.succes;
    runs.ajoute("run", py::cast(cj.numero));
    runs.ajoute("seed", py::cast(cj.graine));
    runs.ajoute("success", py::cast(cj.succes.has_value()));
    runs.ajoute("generation", option(cj.succes));
    runs.ajoute("result", py::cast(cj.resultat));
    runs.ajoute("generations", py::cast(cj.generations));
    runs.ajoute("best_score",
                cl.generations.empty() ? py::none() : py::cast(cl.generations.back().score_max));
    const auto b = best.find(cj.numero);
    runs.ajoute("best_size",
                b != best.end() ? py::cast(b->second->pgm.racine().taille) : py::none());
    runs.ajoute("best_program",
                b != best.end() ? py::cast(Util::compact(b->second->pgm)) : py::none());
    runs.ajoute("elapsed", py::cast(cj.secondes));
    for (std::size_t g = 0; g < cl.generations.size(); ++g) {
      colonnes_generation(gens, cj.numero, cl.generations[g]);
      gens.ajoute("seed", py::cast(cj.graine));
      gens.ajoute("optimal", py::cast(cj.succes && *cj.succes == cl.generations[g].generation));
      const bool d = g < cj.details.size();
      gens.ajoute("nodes", d ? py::cast(cj.details[g].noeuds) : py::none());
      gens.ajoute("reduction", d ? py::cast(cj.details[g].reduction) : py::none());
      gens.ajoute("mutation_rate", d ? option(cj.details[g].taux_mutation) : py::none());
      gens.ajoute("elapsed", d ? py::cast(cj.details[g].secondes) : py::none());
    }
  }
  py::dict d;
  d["runs"] = runs.dict();
  d["generations"] = gens.dict();
  d["optimal"] = optimaux(j.progs, succes);
  d["seed"] = option(j.entete.graine);
  d["complete"] = j.resume.has_value();
  if (j.resume) {
    py::dict r;
    r["results"] = j.resume->resultats;
    r["found"] = j.resume->trouves;
    r["mean_generation"] = option(j.resume->generation_moyenne);
    r["successful_runs"] = j.resume->courses_reussies;
    r["elapsed"] = j.resume->secondes;
    r["cpu"] = option(j.resume->secondes_cpu);
    d["summary"] = r;
  } else {
    d["summary"] = py::none();
  }
  return d;
}

py::dict tables_sortie(const Commun::LotLu& lot, const std::vector<Commun::ProgDuLot>& progs) {
  Colonnes runs{"run",        "success",   "generation",  "generations",
                "best_score", "best_size", "best_program"};
  Colonnes gens{"run", "generation", "best", "mean", "tallest", "mean_height"};
  const auto best = meilleurs(progs);
  std::map<int, std::optional<int>> succes;
  for (const Commun::CourseLue& r : lot.courses) {
    succes[r.numero] = r.succes;
    colonnes_course(runs, r, best);
    for (const Commun::LigneStat& s : r.generations) colonnes_generation(gens, r.numero, s);
  }
  py::dict d;
  d["runs"] = runs.dict();
  d["generations"] = gens.dict();
  d["optimal"] = optimaux(progs, succes);
  return d;
}

}  // namespace Liaison
