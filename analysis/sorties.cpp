// The summary, records and tables of an analysis. The generation measures are
// listed once (colonnes), for the records and the table alike.
#include "analysis/sorties.hpp"

#include <cmath>
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>

#include "platform/sortie.hpp"

#ifndef LONGEMUR_VERSION
// Used when the build defines no version; the text goes into the analysis record.
#define LONGEMUR_VERSION "unknown"
#endif

namespace Analyse {

namespace {

using Json = nlohmann::ordered_json;

// JSON has no NaN or infinity. Making them a real null here, rather than leaving it to the
// printing, also lets ecrit_csv recognise them with is_null and leave the cell empty.
Json reel(double v) {
  return std::isfinite(v) ? Json(v) : Json(nullptr);
}

// One measure: its name serves as the JSON key and as the table's heading, and valeur reads it
// from a generation.
struct Colonne {
  const char* nom;
  std::function<Json(const MesuresGeneration&)> valeur;
};

// f is called only when the generation has a selection; otherwise the value is null, which keeps
// "not measured" apart from a measured zero.
template <typename F>
Json selon_selection(const MesuresGeneration& m, F f) {
  return m.selection ? Json(f(*m.selection)) : Json(nullptr);
}

// Built on the first call and kept. The order of the entries is both the order of the keys in a
// generation record and the order of the table's columns, so inserting or moving one changes both
// outputs together.
const std::vector<Colonne>& colonnes() {
  using M = MesuresGeneration;
  static const std::vector<Colonne> c = {
      {"generation", [](const M& m) { return Json(m.generation); }},
      {"best", [](const M& m) { return Json(m.meilleur_tire); }},
      {"mean", [](const M& m) { return reel(m.moyenne_tiree); }},
      {"trees", [](const M& m) { return Json(m.arbres); }},
      {"functions", [](const M& m) { return Json(m.fonctions); }},
      {"behaviours", [](const M& m) { return Json(m.comportements); }},
      {"score_maps", [](const M& m) { return Json(m.cartes); }},
      {"behaviour_entropy", [](const M& m) { return reel(m.entropie); }},
      {"best_behaviour_share", [](const M& m) { return reel(m.part_meilleur); }},
      {"size", [](const M& m) { return reel(m.taille); }},
      {"unreached_on_grid", [](const M& m) { return reel(m.non_atteints_grille); }},
      {"unreached", [](const M& m) { return reel(m.non_atteints); }},
      {"ineffective", [](const M& m) { return reel(m.inefficaces); }},
      {"effective", [](const M& m) { return reel(m.efficaces); }},
      {"simplified_size", [](const M& m) { return reel(m.taille_simplifiee); }},
      {"exact_best", [](const M& m) { return reel(m.exact_meilleur); }},
      {"exact_mean", [](const M& m) { return reel(m.exact_moyen); }},
      {"best_optimum_chance", [](const M& m) { return reel(m.chance_max); }},
      {"expected_sampled_optima", [](const M& m) { return reel(m.optima_attendus); }},
      {"tournaments",
       [](const M& m) {
         // The lambda picks one count out of the selection; selon_selection deals with its
         // absence.
         return selon_selection(m, [](const Selection& s) { return s.tournois; });
       }},
      {"won_by_exact_best",
       [](const M& m) {
         // The share of tournaments won, or null without a selection or without a tournament,
         // which avoids dividing by zero. The conversions keep the fraction: 3 won out of 8 gives
         // 0.375.
         return m.selection && m.selection->tournois > 0
                    ? reel(static_cast<double>(m.selection->gagnes_par_le_meilleur) /
                           static_cast<double>(m.selection->tournois))
                    : Json(nullptr);
       }},
      {"distinct_parents",
       [](const M& m) {
         return selon_selection(m, [](const Selection& s) { return s.parents_distincts; });
       }},
      {"most_children",
       [](const M& m) {
         return selon_selection(m, [](const Selection& s) { return s.max_enfants; });
       }},
      {"simplified_behaviours_changed",
       [](const M& m) {
         // Tests whether a value is present, not what it is, so a count of zero is still written
         // as such.
         return m.simplification_changes ? Json(*m.simplification_changes) : Json(nullptr);
       }},
  };
  return c;
}

// dump without an indent puts no line break in its text and escapes those inside strings, so a
// record takes exactly one line, as JSONL requires.
void ligne(std::ostream& out, const Json& j) {
  out << j.dump() << '\n';
  Plateforme::vide(out);
}

// Points into c's own vector, so it holds only while c lives and its generations are left
// unchanged; null when the run has none.
const MesuresGeneration* derniere(const MesuresCourse& c) {
  return c.generations.empty() ? nullptr : &c.generations.back();
}

}  // namespace

namespace {

// One line a line of descent, one a run for its common ancestor.
void ecrit_descentes(const BilanLot& a, std::ostream& out) {
  for (const MesuresCourse& c : a.courses) {
    out << Plateforme::formate("run %2d: ", c.numero);
    if (c.mrca)
      out << "the last population's most recent common ancestor lived in generation " << *c.mrca
          << '\n';
    else
      out << "the last population has no common ancestor back to generation 0\n";
    for (const Descente& d : c.descentes) {
      // One map counts two kinds of words, the operators and the effects, which works as long as
      // no word is used for both. Each step adds one to each kind: a neutral copy raises "copy"
      // and "neutral".
      std::map<std::string, int> n;
      for (const EtapeDescente& e : d.etapes) {
        ++n[e.operateur];
        ++n[e.effet];
      }
      // Looking up a word that was never met creates it with 0, so each figure is printed. A word
      // other than these seven would be counted but not shown.
      out << Plateforme::formate(
          "  descent of position %d: %zu steps from generation 0: %d copies, %d mutations, "
          "%d crossovers; %d neutral, %d silent, %d better, %d worse\n",
          d.position, d.etapes.size(), n["copy"], n["mutation"], n["crossover"], n["neutral"],
          n["silent"], n["better"], n["worse"]);
    }
  }
}

// A negative donor stands for none and becomes null, so a reader cannot take it for a position.
Json etape(const EtapeDescente& e) {
  return Json{
      {"generation", e.generation}, {"position", e.position},
      {"operator", e.operateur},    {"donor", e.donneur < 0 ? Json(nullptr) : Json(e.donneur)},
      {"size", e.taille},           {"behaviour", e.comportement},
      {"exact", reel(e.exact)},     {"changed", e.changees},
      {"effect", e.effet},          {"program", e.compact}};
}

}  // namespace

// Needs the log's configuration, dereferenced here without a test, and at least one member in each
// class, as the smallest is looked up below.
void ecrit_resume(const BilanLot& a, std::ostream& out) {
  const auto& p = a.journal->entete.configuration->p;
  // One factor is widened before the multiplication, so the optimum is computed in 64 bits: 100000
  // walks at 50000 each give 5000000000, which 32 bits cannot hold.
  out << "analysis of " << a.nom << ": " << a.courses.size() << " runs replayed, every generation "
      << "as the log records it (" << p.nb_essais << " walks a score, optimum "
      << static_cast<long long>(p.nb_essais) * p.nb_adj << ")\n";
  int optimaux = 0;
  for (const MesuresCourse& c : a.courses) {
    // A run may have no generation at all; its line then ends after the count, with no "last"
    // part.
    const MesuresGeneration* m = derniere(c);
    std::string issue =
        c.succes ? "success in generation " + std::to_string(*c.succes) : std::string("no success");
    out << Plateforme::formate("run %2d: %s, %zu generations", c.numero, issue.c_str(),
                               c.generations.size());
    if (m != nullptr)
      out << Plateforme::formate(
          "; last: %d trees, %d functions, %d behaviours, %d score maps; exact best %.2f, "
          "mean %.2f; %.1f of %.1f nodes effective",
          m->arbres, m->fonctions, m->comportements, m->cartes, m->exact_meilleur, m->exact_moyen,
          m->efficaces, m->taille);
    out << '\n';
    optimaux += static_cast<int>(c.optimaux.size());
  }
  if (a.lignee) ecrit_descentes(a, out);
  // The total adds up each class's own count of functions: classes with 2 and 3 functions print 5.
  int fonctions = 0;
  for (const Classe& k : a.classes) fonctions += k.fonctions;
  out << "optimal programs reported: " << optimaux << ", in " << a.classes.size()
      << (a.classes.size() == 1 ? " behaviour" : " behaviours") << " and " << fonctions
      << (fonctions == 1 ? " function" : " functions") << '\n';
  // Classes are numbered from 1 in the order of a.classes, here and in the records and the table,
  // so a number names the same class in all three.
  for (std::size_t i = 0; i < a.classes.size(); ++i) {
    const Classe& k = a.classes[i];
    // plus_petit is an index into membres, not a size or a run number.
    const MembreClasse& m = k.membres[k.plus_petit];
    std::string runs;
    // The separator goes before each run but the first, giving "3 7 12" with no space at the end.
    for (const int c : k.courses) {
      if (!runs.empty()) runs += ' ';
      runs += std::to_string(c);
    }
    out << Plateforme::formate(
        "class %zu: %zu programs from %zu runs (%s), %d functions; behaviour %s\n", i + 1,
        k.membres.size(), k.courses.size(), runs.c_str(), k.fonctions, k.comportement.c_str());
    out << Plateforme::formate("  smallest: %d nodes, run %d position %d: %s\n", m.taille, m.course,
                               m.position, m.compact.c_str());
    out << "  canonical: " << k.canonique << '\n';
    for (const VerdictGrille& v : k.grilles)
      out << Plateforme::formate("  on %s: function %d completes %d of %d starts\n",
                                 v.configuration.c_str(), v.fonction, v.complets, v.departs);
  }
  Plateforme::vide(out);
}

namespace {

// The opening record: the log analysed and what the measures are out of.
Json tete_analyse(const BilanLot& a) {
  // The header is what the log recorded; the configuration inside it must be present.
  const Experience::EnteteJournal& e = a.journal->entete;
  const auto& p = e.configuration->p;
  // An ordered JSON object keeps its keys in the order they are assigned, so the order of these
  // lines is the order in the output.
  Json t;
  t["record"] = "analysis";
  t["format"] = 1;
  // The version of the program doing the analysis; log_version below is the one the log carries.
  t["version"] = LONGEMUR_VERSION;
  t["log"] = a.nom;
  t["log_version"] = e.version;
  t["batch"] = e.lot;
  t["breeding"] = e.schema;
  // Made an array explicitly, as a Json left untouched would print null instead of [] when there
  // are no runs. The other lists in these records start the same way.
  t["runs"] = Json::array();
  for (const MesuresCourse& c : a.courses) t["runs"].push_back(c.numero);
  t["nb_essais"] = p.nb_essais;
  t["nb_adj"] = p.nb_adj;
  t["optimum"] = static_cast<long long>(p.nb_essais) * p.nb_adj;
  t["readings"] = a.lectures;
  return t;
}

// The records of one run: its generations, the run itself, then its descents.
void ecrit_course(const MesuresCourse& c, bool lignee, std::ostream& out) {
  for (const MesuresGeneration& m : c.generations) {
    Json g;
    g["record"] = "generation";
    g["run"] = c.numero;
    // The measures follow the two identifying keys, in the order of colonnes. A column named
    // "record" or "run" would overwrite one of them.
    for (const Colonne& col : colonnes()) g[col.nom] = col.valeur(m);
    ligne(out, g);
  }
  Json r;
  r["record"] = "run";
  r["run"] = c.numero;
  r["seed"] = c.graine;
  r["success"] = c.succes.has_value();
  // The generation of the success, null without one; "generations" below is how many the run has,
  // so a success in generation 4 may go with a count of 5.
  r["generation"] = c.succes ? Json(*c.succes) : Json(nullptr);
  r["generations"] = c.generations.size();
  r["optimal"] = Json::array();
  for (const OptimalTrouve& o : c.optimaux)
    r["optimal"].push_back(Json{{"position", o.position},
                                {"program", o.compact},
                                {"size", o.taille},
                                {"verified", o.verifie}});
  // The key exists only when lineage was asked for, so a null here means that no common ancestor
  // was found, not that none was looked for.
  if (lignee) r["mrca"] = c.mrca ? Json(*c.mrca) : Json(nullptr);
  ligne(out, r);
  // Each descent is a record of its own, carrying the run and the position that tie it to the run
  // record before it.
  for (const Descente& d : c.descentes) {
    Json l;
    l["record"] = "descent";
    l["run"] = d.course;
    l["position"] = d.position;
    l["steps"] = Json::array();
    for (const EtapeDescente& e : d.etapes) l["steps"].push_back(etape(e));
    ligne(out, l);
  }
}

// The record of class number i + 1.
Json classe_json(const Classe& k, std::size_t i) {
  // Members are listed in the order of k.membres, and "smallest" refers to them by index from 0: a
  // value of 2 means the third member. The class number itself starts from 1.
  Json c;
  c["record"] = "class";
  c["class"] = i + 1;
  c["behaviour"] = k.comportement;
  c["runs"] = k.courses;
  c["functions"] = k.fonctions;
  c["members"] = Json::array();
  for (const MembreClasse& m : k.membres)
    c["members"].push_back(Json{{"run", m.course},
                                {"position", m.position},
                                {"size", m.taille},
                                {"function", m.fonction},
                                {"program", m.compact}});
  c["smallest"] = k.plus_petit;
  c["canonical"] = k.canonique;
  c["grids"] = Json::array();
  for (const VerdictGrille& v : k.grilles)
    c["grids"].push_back(Json{{"configuration", v.configuration},
                              {"function", v.fonction},
                              {"complete", v.complets},
                              {"starts", v.departs}});
  return c;
}

}  // namespace

// Writes the analysis record, then each run's records, then the classes, then the summary. With
// the summary last, a reader that finds it knows the records before it were all issued.
void ecrit_jsonl(const BilanLot& a, std::ostream& out) {
  ligne(out, tete_analyse(a));
  int succes = 0;
  for (const MesuresCourse& c : a.courses) {
    ecrit_course(c, a.lignee, out);
    // Counts runs, not optimal programs: a run with several still adds one.
    succes += c.succes ? 1 : 0;
  }
  for (std::size_t i = 0; i < a.classes.size(); ++i) ligne(out, classe_json(a.classes[i], i));
  Json s;
  s["record"] = "summary";
  s["runs"] = a.courses.size();
  s["successful_runs"] = succes;
  ligne(out, s);
}

// Each table is built whole in memory and then handed over in one call, so its file is not written
// row by row. The lineage table comes last and only on request.
void ecrit_csv(const BilanLot& a, const std::filesystem::path& dossier,
               const Plateforme::Entrees& entrees) {
  std::ostringstream t;
  t << "run";
  // The headings and the cells of each row come from the same list, so they stay aligned when a
  // measure is added.
  for (const Colonne& col : colonnes()) t << ',' << col.nom;
  t << '\n';
  for (const MesuresCourse& c : a.courses)
    for (const MesuresGeneration& m : c.generations) {
      t << c.numero;
      for (const Colonne& col : colonnes()) {
        // Going through Json gives the same number text as the records. dump writes a double with
        // enough digits to read it back unchanged: 1234.5678 stays so, where the stream's default
        // six digits would give 1234.57.
        const Json v = col.valeur(m);
        // A null becomes an empty cell rather than the word, so a numeric column holds only
        // numbers and gaps.
        t << ',' << (v.is_null() ? std::string() : v.dump());
      }
      t << '\n';
    }
  Plateforme::ecrit_fichier(dossier / "generations.csv", t.str(), entrees);
  std::ostringstream c;
  c << "class,behaviour,members,runs,functions,smallest_size,smallest,canonical\n";
  for (std::size_t i = 0; i < a.classes.size(); ++i) {
    const Classe& k = a.classes[i];
    // Joined with spaces because a comma would split the cell: runs 3, 7 and 12 make the single
    // cell "3 7 12".
    std::string runs;
    for (const int r : k.courses) {
      if (!runs.empty()) runs += ' ';
      runs += std::to_string(r);
    }
    // Programs hold commas: quoted, as they hold no quote.
    c << i + 1 << ',' << k.comportement << ',' << k.membres.size() << ',' << runs << ','
      << k.fonctions << ',' << k.membres[k.plus_petit].taille << ",\""
      << k.membres[k.plus_petit].compact << "\",\"" << k.canonique << "\"\n";
  }
  Plateforme::ecrit_fichier(dossier / "classes.csv", c.str(), entrees);
  // Without lineage the work ends here, after two tables, and no descent table is written.
  if (!a.lignee) return;
  std::ostringstream d;
  // Unlike the generation table, this heading is kept by hand: its names must follow the order of
  // the cells written below.
  d << "run,position,generation,ancestor,operator,donor,size,behaviour,exact,changed,effect,"
       "program\n";
  for (const MesuresCourse& k : a.courses)
    for (const Descente& x : k.descentes)
      for (const EtapeDescente& e : x.etapes) {
        // The changed entries share one cell, separated by spaces; a step that changed nothing
        // leaves it empty.
        std::string changees;
        for (const int i : e.changees) {
          if (!changees.empty()) changees += ' ';
          changees += std::to_string(i);
        }
        // One row a step. x.position identifies the descent and repeats on all its rows, while
        // e.position, under "ancestor", changes from step to step. A negative donor gives an empty
        // cell.
        d << x.course << ',' << x.position << ',' << e.generation << ',' << e.position << ','
          << e.operateur << ',' << (e.donneur < 0 ? std::string() : std::to_string(e.donneur))
          << ',' << e.taille << ',' << e.comportement << ',' << reel(e.exact).dump() << ','
          << changees << ',' << e.effet << ",\"" << e.compact << "\"\n";
      }
  Plateforme::ecrit_fichier(dossier / "descent.csv", d.str(), entrees);
}

}  // namespace Analyse
