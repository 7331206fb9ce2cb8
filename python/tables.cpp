// The columns of a batch read back: every value from the checked readers.
#include "python/tables.hpp"

#include <pybind11/stl.h>

#include <map>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include "experiment/lignes_journal.hpp"
#include "trees/util.hpp"

namespace Liaison {

namespace py = pybind11;

namespace {

// For plain optional values, whose content pybind11 can convert directly; an empty one becomes
// None.
template <class T>
py::object option(const std::optional<T>& v) {
  return v ? py::cast(*v) : py::none();
}

// A seed is given to Python as its bare number. Being a non-template, this overload wins over the
// generic one below for a Graine.
py::object valeur(const Experience::Graine& g) {
  return py::cast(g.valeur);
}
template <class T>
py::object valeur(const T& v) {
  return py::cast(v);
}
// Has to follow the two overloads above: valeur(*v) finds them by ordinary lookup at this point,
// which is how an optional Graine is also unwrapped to its number.
template <class T>
py::object valeur(const std::optional<T>& v) {
  return v ? valeur(*v) : py::none();
}

template <class T>
struct EntierOptionnel : std::false_type {};
// True for optional<int>, false for int, optional<double> and optional<bool>. Integer columns are
// singled out because an ordinary pandas integer column cannot hold a missing value.
template <class T>
struct EntierOptionnel<std::optional<T>>
    : std::bool_constant<std::is_integral_v<T> && !std::is_same_v<T, bool>> {};

// The rows as columns (a dict of lists), the columns of source Journal left
// out unless avec_journal; "nullable" lists the integer columns that may have
// no value.
template <class Ligne>
py::dict colonnes(const std::vector<Ligne>& lignes, bool avec_journal) {
  py::dict d;
  py::list nullables;
  std::vector<py::list> listes;
  const auto garde = [avec_journal](Experience::Source s) {
    return avec_journal || s == Experience::Source::Sortie;
  };
  // Visiting a default-built row yields the names and types without needing data, so a batch with
  // no rows still gives its columns, each empty.
  Experience::visite(Ligne{}, [&](const char* nom, const auto& v, Experience::Source s) {
    if (!garde(s)) return;
    listes.emplace_back();
    // The dict and listes refer to the same Python list, so the appends made below through listes
    // show up in d.
    d[nom] = listes.back();
    if (EntierOptionnel<std::decay_t<decltype(v)>>::value) nullables.append(nom);
  });
  for (const Ligne& l : lignes) {
    // Counts kept columns only and restarts on each row. It matches listes because both passes use
    // garde and visit the fields in the same order: if the first field is left out, the second one
    // goes to listes[0].
    std::size_t i = 0;
    Experience::visite(l, [&](const char*, const auto& v, Experience::Source s) {
      if (garde(s)) listes[i++].append(valeur(v));
    });
  }
  py::dict t;
  t["columns"] = d;
  t["nullable"] = nullables;
  return t;
}

// Columns filled row by row, in the order they were first named.
class Colonnes {
 public:
  // Creating the lists up front fixes the column order and keeps the columns present when no row
  // is added.
  explicit Colonnes(std::initializer_list<const char*> noms) {
    for (const char* n : noms) d_[n] = py::list();
  }
  // The cast gives another reference to the stored list, so the append acts in place. nom must be
  // one of the constructor's names; another raises KeyError. Each row must add to every column to
  // keep them of equal length.
  void ajoute(const char* nom, py::object v) { d_[nom].cast<py::list>().append(std::move(v)); }
  py::dict dict() const { return d_; }

 private:
  py::dict d_;
};

// The optimal programs: one row per program found, with its simplified form.
py::dict colonnes_optimaux(const std::vector<Commun::ProgDuLot>& progs,
                           const std::map<int, std::optional<int>>& succes) {
  Colonnes c{"run",        "generation",      "program",           "size", "height", "verdict",
             "simplified", "simplified_size", "simplified_verdict"};
  for (std::size_t i = 0; i < progs.size(); ++i) {
    const Commun::ProgDuLot& p = progs[i];
    // Already reported on the row of the program just before it.
    if (p.simplifie) continue;
    // A simplified form belongs to the entry it directly follows. For A, A simplified, B, the loop
    // makes two rows: A with its simplified form, and B with None in the three simplified columns.
    const Commun::ProgDuLot* s =
        i + 1 < progs.size() && progs[i + 1].simplifie ? &progs[i + 1] : nullptr;
    c.ajoute("run", py::cast(p.test));
    const auto g = succes.find(p.test);
    // None both when the run is not in the map and when it is there without a success.
    c.ajoute("generation", g != succes.end() ? option(g->second) : py::none());
    c.ajoute("program", py::cast(Util::compact(p.pgm)));
    c.ajoute("size", py::cast(p.pgm.racine().taille));
    c.ajoute("height", py::cast(p.pgm.haut()));
    c.ajoute("verdict", py::cast(p.verdict));
    c.ajoute("simplified", s ? py::cast(Util::compact(s->pgm)) : py::none());
    c.ajoute("simplified_size", s ? py::cast(s->pgm.racine().taille) : py::none());
    c.ajoute("simplified_verdict", s ? py::cast(s->verdict) : py::none());
  }
  py::dict t;
  t["columns"] = c.dict();
  t["nullable"] = py::make_tuple("generation", "simplified_size");
  return t;
}

}  // namespace

py::dict tables_journal(const Experience::JournalLu& j) {
  // Run number to generation of success, empty for a run without one; colonnes_optimaux looks its
  // generations up here.
  std::map<int, std::optional<int>> succes;
  for (const Experience::CourseJournal& c : j.courses) succes[c.numero] = c.succes;
  py::dict d;
  d["runs"] = colonnes(Experience::lignes_courses(j), true);
  d["generations"] = colonnes(Experience::lignes_generations(j), true);
  d["optimal"] = colonnes_optimaux(j.progs, succes);
  d["seed"] = option(j.entete.graine);
  // A log counts as complete when it has a summary; otherwise "summary" is still present, as None.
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
  std::map<int, std::optional<int>> succes;
  for (const Commun::CourseLue& r : lot.courses) succes[r.numero] = r.succes;
  py::dict d;
  // false drops the columns whose source is the log, which a text output cannot fill.
  d["runs"] = colonnes(Experience::lignes_courses(lot, progs), false);
  d["generations"] = colonnes(Experience::lignes_generations(lot), false);
  d["optimal"] = colonnes_optimaux(progs, succes);
  return d;
}

}  // namespace Liaison
