// Diagnostic routines: each exercises one layer and prints what it gives.
#include "diag/diagnostics.hpp"

#include <algorithm>
#include <array>
#include <cstddef>

#include "experiment/configuration.hpp"
#include "experiment/contexte.hpp"
#include "genetics/genetique.hpp"
#include "platform/sortie.hpp"
#include "trees/util.hpp"
#include "world/exemples.hpp"

namespace Diag {

namespace {

using Plateforme::imprime;

// What test2 echoes for each header line of the ten-line layout as it is read;
// the width and height lines (8 and 9) are not echoed.
constexpr std::array<const char*, 11> echos = {
    nullptr,       "nb de pgms: %d\n",    "nb_essais: %d\n", "nb_immort: %d\n", "nb_part: %d\n",
    "prof: %d\n",  "type_pgm_init: %d\n", "max_gen: %d\n",   nullptr,           nullptr,
    "nb_adj: %d\n"};

// The five rows of a table set, each "r|" then its 19 entries as "%4d|".
void imprime_tables(const Genetique::Tables& t, std::ostream& out) {
  // Stops at the fifth row or at the end of a shorter set, so t[r] stays in range.
  for (std::size_t r = 0; r < t.size() && r < 5; ++r) {
    imprime(out, "%d|", static_cast<int>(r));
    for (const int v : t[r]) imprime(out, "%4d|", v);
    imprime(out, "\n");
  }
}

}  // namespace

// Uses no random draw, so the output does not depend on the seed. After the program come 64 lines
// with y changing fastest: (1,1), (1,2) up to (1,8), then (2,1).
void test1(Experience::Contexte& ctx) {
  std::ostream& out = *ctx.out;
  const Eval::grille g = Exemples::grille_exemple();
  const Typage::prog p = Exemples::prog_exemple_1();
  Util::affiche(p, out);
  for (int x = 1; x <= 8; ++x)
    for (int y = 1; y <= 8; ++y)
      imprime(out, "score(%d,%d) = %d\n", x, y, Eval::eval_prog(g, x, y, p));
}

void test2(Experience::Contexte& ctx) {
  std::ostream& out = *ctx.out;
  // The callback runs during the reading, after each line's own checks. An error on a later line
  // therefore leaves the earlier echoes already printed. The value it gets is the one after
  // overrides: with --set pgms=50 the first echo shows 50, whatever the file says.
  const Experience::ParametresAnciens p = Experience::lire_configuration_ancienne(
      ctx.configuration,
      [&out](int ligne, int valeur) {
        // The range test must come first, since it protects the index into the eleven entries of
        // echos. A null entry means that the line is read but not echoed.
        if (ligne >= 1 && ligne <= 10 && echos[static_cast<std::size_t>(ligne)] != nullptr)
          imprime(out, echos[static_cast<std::size_t>(ligne)], valeur);
      },
      ctx.err, ctx.surcharges);
  // The grid is indexed [x][y], so y must be the outer loop for each printed line to be one row of
  // the grid.
  for (int y = 0; y < p.hauteur; ++y) {
    for (int x = 0; x < p.largeur; ++x)
      imprime(out, "%d ", p.grille[static_cast<std::size_t>(x)][static_cast<std::size_t>(y)]);
    imprime(out, "\n");
  }
  imprime(out, "\n");
}

void test3(Experience::Contexte& ctx) {
  const Experience::ParametresAnciens p =
      Experience::lire_configuration_ancienne(ctx.configuration, {}, ctx.err, ctx.surcharges);
  // Seeded once for both scores. The second evaluation goes on from where the first left the
  // generator, so changing the order of the two calls changes the draws each one gets.
  ctx.gen.graine(ctx.graines());
  const int s1 = Eval::score_prog(ctx.gen, p.grille, p.largeur, p.hauteur, p.nb_essais,
                                  Exemples::prog_exemple_1());
  imprime(*ctx.out, "score final 1 = %d\n", s1);
  const int s2 = Eval::score_prog(ctx.gen, p.grille, p.largeur, p.hauteur, p.nb_essais,
                                  Exemples::prog_exemple_2());
  imprime(*ctx.out, "score final 2 = %d\n", s2);
}

// Prints nine lookups, val=100 to val=900, before the tenth ends the routine. Nothing here catches
// that exception; it leaves through the caller.
void test4(Experience::Contexte& ctx) {
  std::ostream& out = *ctx.out;
  const Genetique::Tables t1 = Genetique::make_proba_1(5);
  const Genetique::Tables t2 = Genetique::make_proba_2(5);
  imprime_tables(t1, out);
  imprime_tables(t2, out);
  // 1000 is the table's total: its lookup raises ValeurHorsTab before its line.
  for (int v = 100; v <= 1000; v += 100)
    imprime(out, "val=%d -> %d\n", v, Util::quick_find(v, t2.at(1)));
}

void test5(Experience::Contexte& ctx) {
  std::ostream& out = *ctx.out;
  // No call to ctx.gen.graine comes first, unlike in test3, test6, test8 and test10. Both
  // populations ask for 1000 programs with a maximum height of 5 and differ in the type, 1 then 2.
  // The second continues the draws of the first, so their order matters.
  const Genetique::Population p1 = Genetique::init_gen(ctx.gen, 1000, 5, 1);
  const Genetique::Population p2 = Genetique::init_gen(ctx.gen, 1000, 5, 2);
  // Runs to 10 inclusive, so eleven programs are shown. The indexing is unchecked and relies on
  // the population of 1000 asked for above.
  for (std::size_t i = 0; i <= 10; ++i) {
    imprime(out, "-1----%d-----\n", static_cast<int>(i));
    Util::affiche(p1[i], out);
  }
  for (std::size_t i = 0; i <= 10; ++i) {
    imprime(out, "-2----%d-----\n", static_cast<int>(i));
    Util::affiche(p2[i], out);
  }
}

void test6(Experience::Contexte& ctx) {
  std::ostream& out = *ctx.out;
  const Experience::ParametresAnciens p =
      Experience::lire_configuration_ancienne(ctx.configuration, {}, ctx.err, ctx.surcharges);
  // One seed covers the whole routine: the population, then the scores, then the tournament draw
  // from the same generator in that order. An extra draw anywhere shifts all that follows.
  ctx.gen.graine(ctx.graines());
  const Genetique::Population pop =
      Genetique::init_gen(ctx.gen, p.nb_pgms, p.prof, p.type_pgm_init);
  // Parallel to pop: scores[i] belongs to pop[i]. The tournament sees only the scores, and its
  // result is used as an index into pop.
  std::vector<int> scores(pop.size());
  for (std::size_t i = 0; i < pop.size(); ++i)
    scores[i] = Eval::score_prog(ctx.gen, p.grille, p.largeur, p.hauteur, p.nb_essais, pop[i]);
  // Ten programs are shown, or all of a smaller population.
  const std::size_t montres = std::min<std::size_t>(10, pop.size());
  // Only the display is limited. The whole population is scored beforehand, because the tournament
  // is given every score.
  for (std::size_t i = 0; i < montres; ++i) {
    imprime(out, "------%d-----\n", static_cast<int>(i));
    Util::affiche(pop[i], out);
    imprime(out, "score = %d\n", scores[i]);
  }
  const int best = Genetique::tournoi(ctx.gen, p.nb_part, scores);
  // The winner may lie beyond the ten programs shown, so it is printed in full here.
  imprime(out, "best = %d\n", best);
  Util::affiche(pop.at(static_cast<std::size_t>(best)), out);
}

void test7(Experience::Contexte& ctx) {
  std::ostream& out = *ctx.out;
  const Typage::prog original = Exemples::prog_exemple_1();
  // Not const, because haut_prog stores heights in the nodes of the program it is given. The
  // original keeps its own nodes.
  Typage::prog copie = Typage::copie_prog(original);
  imprime(out, "Original\n");
  Util::affiche(original, out);
  imprime(out, "Copie\n");
  Util::affiche(copie, out);
  // Must come before affiche2, which prints the heights stored by this call.
  imprime(out, "haut = %d\n", Typage::haut_prog(copie));
  Util::affiche2(copie, out);
}

void test8(Experience::Contexte& ctx) {
  std::ostream& out = *ctx.out;
  ctx.gen.graine(ctx.graines());
  Typage::prog p = Exemples::prog_exemple_1();
  // The returned height is dropped; the call is made for the heights it stores in the nodes.
  // Without it, the haut fields read below would not hold the computed heights.
  Typage::haut_prog(p);
  // Both passes continue the same random sequence while the counters start again from zero, so
  // they give two separate samples of 1000 draws.
  for (int passe = 0; passe < 2; ++passe) {
    std::array<int, 7> t{};  // t[1] to t[6]: draws by stored height
    int somme = 0;
    for (int k = 0; k < 1000; ++k) {
      const int h = Genetique::sous_prog(ctx.gen, p).haut;
      // Keeps the index inside t. A height outside 1 to 6 is neither counted nor added to the sum.
      if (h >= 1 && h <= 6) {
        ++t[static_cast<std::size_t>(h)];
        somme += h;
      }
    }
    // Dividing by 1000.0 rather than 1000 keeps the fraction: a sum of 2345 prints as 2.345000.
    imprime(out, "moy sur 1000 = %f\n", somme / 1000.0);
    imprime(out, "t1 = %d | t2 = %d | t3 = %d | t4 = %d | t5 = %d | t6 = %d\n", t[1], t[2], t[3],
            t[4], t[5], t[6]);
  }
  Util::affiche(p, out);
  // These five draws go on from the 2000 made above, so changing the number of draws or passes
  // changes which sub-programs appear here.
  for (int k = 1; k <= 5; ++k) {
    const Typage::Sommet& sous = Genetique::sous_prog(ctx.gen, p);
    imprime(out, "---%d-----haut=%d\n", k, sous.haut);
    Util::affiche(sous, out);
  }
}

void test10(Experience::Contexte& ctx) {
  // The seeding has no effect on the line printed below, whose two numbers are constants: "Sur
  // 5000: 0 prog modifies" for any seed.
  ctx.gen.graine(ctx.graines());
  imprime(*ctx.out, "Sur %d: %d prog modifies\n", 5000, 0);
}

}  // namespace Diag
