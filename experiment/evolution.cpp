// The evolution run: statistics per generation, the optimum test, the height
// reduction, the adaptive mutation rate and the breeding of the next population.
#include "experiment/evolution.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <optional>
#include <utility>
#include <vector>

#include "experiment/configuration.hpp"
#include "experiment/contexte.hpp"
#include "experiment/limites.hpp"
#include "experiment/rapport_optimal.hpp"
#include "genetics/genetique.hpp"
#include "genetics/observateur.hpp"
#include "platform/sortie.hpp"
#include "trees/util.hpp"

namespace Experience {

namespace {

using Genetique::Population;

using Traces = std::vector<Eval::ScoreurRapide::Trace>;
using Empreintes = std::vector<Eval::ScoreurRapide::Empreinte>;

// Scores every program in index order (this fixes which draws each one gets),
// then takes every height, exact in every node for the sub-program choice of
// the next breeding: measured here for the initial population, measured as
// they were bred for the others (Genetique::Hauteurs::exactes). With the fast
// scorer (rapide), each program's behaviour goes to traces, and the pass over
// a program is skipped where empreintes (when given) holds its behaviour.
void mesure(Plateforme::Generateur& gen, const Eval::Scoreur& score, Eval::ScoreurRapide* rapide,
            Population& pop, std::vector<int>& scores, std::vector<int>& hauts, Traces& traces,
            const Empreintes* empreintes, bool deja_mesurees) {
  if (rapide != nullptr) {
    traces.resize(pop.size());
    if (empreintes != nullptr && empreintes->size() == pop.size()) {
      for (std::size_t i = 0; i < pop.size(); ++i)
        scores[i] = (*rapide)(gen, pop[i], (*empreintes)[i], traces[i]);
    } else {
      for (std::size_t i = 0; i < pop.size(); ++i) scores[i] = (*rapide)(gen, pop[i], traces[i]);
    }
  } else {
    for (std::size_t i = 0; i < pop.size(); ++i) scores[i] = score(gen, pop[i]);
  }
  for (std::size_t i = 0; i < pop.size(); ++i)
    hauts[i] = deja_mesurees ? pop[i].haut() : Typage::haut_prog(pop[i]);
}

// The scorer of the breeding of pop, which scores pop again, program by
// program in index order, with new draws: with the fast scorer, each takes the
// behaviour the run's scoring noted in traces instead of running the program
// over the readings again (the same scores, the cache filled and emptied as
// before). score itself after a reduction (the programs have changed since)
// or for another scorer.
Eval::Scoreur pour_elevage(const Eval::Scoreur& score, Eval::ScoreurRapide* rapide,
                           const Population& pop, const Traces& traces, bool reduction) {
  if (rapide == nullptr || reduction || traces.size() != pop.size()) return score;
  return [rapide, &pop, &traces, k = std::size_t{0}](Plateforme::Generateur& gen,
                                                     const Typage::prog& q) mutable {
    const std::size_t i = k++;
    if (i < pop.size() && &pop[i] == &q) return rapide->rejoue(gen, q, traces[i]);
    return (*rapide)(gen, q);
  };
}

// What finds each program's behaviour into empreintes as it is bred, while its
// nodes are in the cache, so that the run's scoring of n programs makes no
// second pass over them: nothing without the fast scorer, or when their
// behaviours would not fit in octets_empreintes.
Genetique::ApresChaque empreintes_a_l_elevage(Eval::ScoreurRapide* rapide, std::size_t n,
                                              Empreintes& empreintes) {
  constexpr auto octets = static_cast<long long>(sizeof(Eval::ScoreurRapide::Empreinte));
  if (rapide == nullptr || static_cast<long long>(n) > octets_empreintes / octets) return {};
  empreintes.resize(n);
  return [rapide, &empreintes](int i, std::span<const Typage::Sommet> r) {
    rapide->empreinte(r.front(), empreintes[static_cast<std::size_t>(i)]);
  };
}

// The nodes of a population and of its largest program.
struct Taille {
  long long noeuds = 0;
  long long plus_grand = 0;
};
Taille compte(const Population& pop) {
  Taille t;
  for (const auto& pgm : pop) {
    const long long n = Typage::taille(pgm);
    t.noeuds += n;
    t.plus_grand = std::max(t.plus_grand, n);
  }
  return t;
}

// The breeding of pop_mut_suivante (taux >= 0) or pop_suivante (taux < 0)
// into suivante, with the run's exact heights, asking the shared bound before
// each program so that the run holds in part the memory of both populations
// before it grows them. fixes is what the run holds besides its programs.
// Counted high: the arrays of suivante stay counted while the breeding takes
// them back, and each program bred counts as a new array of twice its nodes
// (a breeding hands out an array at most twice as large as a program), its
// object and, at least, an array of the least room. A new program holds at
// most four times the largest old one: a mutation joins two mutated copies,
// and a mutated copy at most doubles its source (a leaf may gain a NON).
void elevage(Plateforme::Generateur& gen, Population& pop, Population& suivante,
             const parametres& p, const Eval::Scoreur& score, int taux, long long fixes,
             PartMemoire& part, Genetique::Hauteurs hauteurs, Genetique::Observateur* obs,
             const Genetique::ApresChaque& apres) {
  const Taille t = compte(pop);
  const long long tenus = fixes + octets_population(pop) + octets_population(suivante);
  part.au_moins(tenus, 0);
  constexpr auto octets_noeud = static_cast<long long>(sizeof(Typage::Sommet));
  const auto octets_eleve = [](long long noeuds, long long programmes) {
    return programmes * octets_programme(capacite_min_elevage) + 2 * noeuds * octets_noeud;
  };
  // The next program, and the scratch arrays it is bred in.
  const long long pas =
      octets_eleve(4 * t.plus_grand + 1, 1) + 4 * (4 * t.plus_grand + 1) * octets_noeud;
  const long long marge = std::max(pas, octets_eleve(t.noeuds, static_cast<long long>(pop.size())) /
                                            8);  // asks the reserve seldom
  long long nb_eleves = 0;
  const Genetique::AvantChaque avant = [&](long long eleves) {
    part.au_moins(tenus + octets_eleve(eleves, nb_eleves++) + pas, marge);
  };
  if (taux >= 0)
    Genetique::pop_mut_suivante(gen, pop, suivante, p.nb_immort, score, p.nb_part, taux, hauteurs,
                                avant, obs, apres);
  else
    Genetique::pop_suivante(gen, pop, suivante, p.nb_immort, score, p.nb_part, hauteurs, avant, obs,
                            apres);
}

// What the log keeps of generation b beyond its statistics line: its spread,
// and its best program when it betters the run's record.
void suit(BilanGeneration& b, std::span<const int> scores, std::span<const int> hauts,
          const Population& pop, int& record) {
  if (pop.empty()) return;
  b.detail = detaille(scores, hauts, pop);
  if (b.scores.max > record) {
    record = b.scores.max;
    b.nouveau_meilleur = Util::compact(pop[static_cast<std::size_t>(b.detail->meilleur)]);
  }
}

// The mean truncated toward zero; an empty population (mean NaN) gives 0.
int moyenne_tronquee(double moy) {
  return std::isnan(moy) ? 0 : static_cast<int>(moy);
}

// The optimal generation's end: its record, its line and every optimal program
// with its checks.
void fin_optimale(const parametres& p, const Population& pop, std::span<const int> scores,
                  BilanGeneration& bilan, Suivi* suivi, std::ostream& out) {
  bilan.optimal = true;
  if (suivi != nullptr) suivi->generation(bilan);
  out << ligne_optimaux;
  for (std::size_t i = 0; i < pop.size(); ++i) {
    const auto verdict = aff_optimal(p, scores, static_cast<int>(i), pop[i], out);
    if (verdict && suivi != nullptr) suivi->optimal(pop[i], *verdict);
  }
}

// The reduction: every program simplified, said on its line. Breeding then
// sees the heights the simplifier stored, not measured ones.
void reduit(Population& pop, Genetique::Observateur* obs, std::ostream& out) {
  out << ligne_reduction;
  if (obs != nullptr) obs->avant_simplification(pop);
  for (auto& pgm : pop) pgm = Util::simpl_prog(pgm);
  if (obs != nullptr) obs->apres_simplification(pop);
}

// What breeds a run's generations, the same for all of them.
struct Eleveur {
  Plateforme::Generateur& gen;
  const parametres& p;
  Schema schema;
  PartMemoire* part;  // the run's share of the memory, when it has one
  long long fixes;    // what the run holds besides its programs
  Genetique::Observateur* obs;
  const Genetique::ApresChaque& apres;
};

// The next generation bred into suivante, once its record is given to suivi:
// by mutation at the rate that the change of the truncated mean score (moy
// against precedente, which becomes moy's) gives, or by crossover.
void eleve(const Eleveur& e, Population& pop, Population& suivante, const Eval::Scoreur& score,
           Genetique::Hauteurs hauteurs, double moy, int& precedente, BilanGeneration& bilan,
           Suivi* suivi) {
  const parametres& p = e.p;
  if (e.schema == Schema::Mutation) {
    const int courante = moyenne_tronquee(moy);
    const int taux = proba_mutation(precedente, courante);
    bilan.taux = taux;
    if (suivi != nullptr) suivi->generation(bilan);
    if (e.part != nullptr)
      elevage(e.gen, pop, suivante, p, score, taux, e.fixes, *e.part, hauteurs, e.obs, e.apres);
    else
      Genetique::pop_mut_suivante(e.gen, pop, suivante, p.nb_immort, score, p.nb_part, taux,
                                  hauteurs, {}, e.obs, e.apres);
    precedente = courante;
  } else {
    if (suivi != nullptr) suivi->generation(bilan);
    if (e.part != nullptr)
      elevage(e.gen, pop, suivante, p, score, -1, e.fixes, *e.part, hauteurs, e.obs, e.apres);
    else
      Genetique::pop_suivante(e.gen, pop, suivante, p.nb_immort, score, p.nb_part, hauteurs, {},
                              e.obs, e.apres);
  }
}

}  // namespace

double quotient(double a, double b) {
  const double q = a / b;
  // 0.0 / 0.0 gives a NaN with its sign bit set on common hardware, which
  // printf writes "-nan"; the mean of nothing is written "nan".
  return std::isnan(q) ? std::numeric_limits<double>::quiet_NaN() : q;
}

stat stat_tab(std::span<const int> t) {
  int max = 0;
  long long somme = 0;  // wider than int: a sum of scores must not overflow
  for (const int x : t) {
    if (x > max) max = x;
    somme += x;
  }
  return {max, quotient(static_cast<double>(somme), static_cast<double>(t.size()))};
}

int proba_mutation(int precedente, int courante) {
  const long long d = std::llabs(static_cast<long long>(precedente) - courante);
  if (d == 0) return 55;
  if (d == 1) return 30;
  if (d == 2) return 20;
  return 15;
}

int evolution(Plateforme::Generateur& gen, const parametres& p, Schema schema, std::ostream& out,
              FabriqueScoreur scoreur, Suivi* suivi, PartMemoire* part, Genetique::Observateur* obs,
              const BornesCourse& bornes) {
  const long long fixes =
      octets_fixes_course(p.nb_pgms, static_cast<long long>(p.largeur) * p.hauteur);
  // The initial population is counted at twice its expected size until it is grown.
  if (part != nullptr) {
    const double noeuds = noeuds_moyens_initiaux(p.haut_init_max, p.type_pgm_init);
    part->au_moins(
        fixes + 2 * p.nb_pgms * octets_programme(static_cast<long long>(std::ceil(noeuds))), 0);
  }
  Population pop = Genetique::init_gen(gen, p.nb_pgms, p.haut_init_max, p.type_pgm_init);
  // Each generation is bred into the population before it, whose arrays the
  // breeding takes back: once they have grown, a run allocates next to nothing.
  Population suivante;
  // One scorer serves both scorings of every generation: the run's own and the
  // one inside the breeding.
  const Eval::Scoreur score = scoreur(p.grille, p.nb_essais);
  Eval::ScoreurRapide* const rapide = Eval::rapide_de(score);
  Traces traces;
  Empreintes empreintes;
  const Genetique::ApresChaque apres = empreintes_a_l_elevage(rapide, pop.size(), empreintes);
  std::vector<int> scores(pop.size()), hauts(pop.size());
  mesure(gen, score, rapide, pop, scores, hauts, traces, nullptr, false);
  if (obs != nullptr) obs->notation(0, pop, scores);
  long long noeuds = exige_limites(pop, hauts, 0, bornes.max_haut, bornes.max_noeuds);
  // What the run holds once a generation is measured: both populations.
  const auto tient = [&](int g) {
    const long long octets = fixes + octets_population(pop) + octets_population(suivante);
    exige_octets(octets, g, bornes.max_octets);
    if (part != nullptr) part->exactement(octets);
  };
  tient(0);

  const Eleveur eleveur{gen, p, schema, part, fixes, obs, apres};
  const long long optimum = static_cast<long long>(p.nb_essais) * p.nb_adj;
  int record = -1;      // the run's best score so far, for its log
  int precedente = 0;   // truncated mean score of the previous generation
  long long marge = 0;  // grows by haut_max / 4 at each reduction
  for (int g = 0; g < p.max_gen; ++g) {
    const stat s = stat_tab(scores);
    const stat h = stat_tab(hauts);
    Plateforme::imprime(out, format_ligne_generation, g, s.max, s.moy, h.max, h.moy);
    Plateforme::vide(out);
    Plateforme::verifie_interruption();  // SIGINT or SIGTERM: stop on this whole line
    BilanGeneration bilan;
    bilan.generation = g;
    bilan.scores = s;
    bilan.hauts = h;
    bilan.noeuds = noeuds;
    if (suivi != nullptr) suit(bilan, scores, hauts, pop, record);

    if (s.max == optimum) {
      fin_optimale(p, pop, scores, bilan, suivi, out);
      return g;
    }

    if (h.max >= p.haut_max + marge) {
      reduit(pop, obs, out);
      marge += p.haut_max / 4;
      bilan.reduction = true;
    }
    // Measured heights (haut_prog's, then the breedings') are exact, and the
    // breeding takes them from the parents; the simplifier's are not.
    const Genetique::Hauteurs hauteurs =
        bilan.reduction ? Genetique::Hauteurs::exactes : Genetique::Hauteurs::exactes_des_parents;
    const Eval::Scoreur score_elevage = pour_elevage(score, rapide, pop, traces, bilan.reduction);

    eleve(eleveur, pop, suivante, score_elevage, hauteurs, s.moy, precedente, bilan, suivi);
    std::swap(pop, suivante);
    mesure(gen, score, rapide, pop, scores, hauts, traces, apres ? &empreintes : nullptr, true);
    if (obs != nullptr) obs->notation(g + 1, pop, scores);
    noeuds = exige_limites(pop, hauts, g + 1, bornes.max_haut, bornes.max_noeuds);
    tient(g + 1);
  }
  if (p.max_gen < 0) return 0;
  throw Typage::AucunPgmTrouve();
}

namespace {

// Reads the configuration afresh, then seeds the generator from the seed source.
int course(Contexte& ctx, const AtelierCourse& a, Schema schema) {
  std::ostream* const avertissements = a.avertit ? ctx.err : nullptr;
  const parametres p =
      a.contenu != nullptr
          ? lire_configuration(ctx.configuration, *a.contenu, avertissements, ctx.surcharges)
          : lire_configuration(ctx.configuration, avertissements, ctx.surcharges);
  const std::uint64_t graine = ctx.graines();
  ctx.gen.graine(graine);
  if (a.suivi != nullptr) a.suivi->debut(graine);
  std::optional<PartMemoire> part;
  if (a.reserve != nullptr) part.emplace(*a.reserve, a.numero);
  return evolution(ctx.gen, p, schema, *ctx.out, ctx.scoreur, a.suivi, part ? &*part : nullptr,
                   ctx.observateur, ctx.bornes);
}

}  // namespace

int test52(Contexte& ctx) {
  return course(ctx, AtelierCourse{}, Schema::Mutation);
}

int test52(Contexte& ctx, const AtelierCourse& a) {
  return course(ctx, a, Schema::Mutation);
}

int test50(Contexte& ctx) {
  return course(ctx, AtelierCourse{}, Schema::Croisement);
}

int test50(Contexte& ctx, const AtelierCourse& a) {
  return course(ctx, a, Schema::Croisement);
}

}  // namespace Experience
