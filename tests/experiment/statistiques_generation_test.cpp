// The spread each generation record of the log gives (the standard deviation,
// median and minimum of the scores and the sizes, the best program's size and
// height) and the best program of each run, against a recomputation with
// numpy from the run's own programs, which an observer writes out as the run
// scores them.
#include "experiment/statistiques_generation.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <span>
#include <sstream>
#include <string>

#include "commun/python.hpp"
#include "experiment/contexte.hpp"
#include "experiment/lot.hpp"
#include "genetics/observateur.hpp"
#include "platform/generateur.hpp"
#include "tests/support/fichiers.hpp"
#include "tests/support/processus.hpp"
#include "trees/util.hpp"

namespace {

// Writes "RUN GENERATION SCORE PROGRAM" for every program scored, the run
// counted from the generations 0 it sees (the runs are made one at a time).
class Ecrivain : public Genetique::Observateur {
 public:
  explicit Ecrivain(std::ostream& out) : out_(out) {}
  void notation(int g, std::span<const Typage::prog> programmes,
                std::span<const int> scores) override {
    if (g == 0) ++course_;
    for (std::size_t i = 0; i < programmes.size(); ++i)
      out_ << course_ << ' ' << g << ' ' << scores[i] << ' ' << Util::compact(programmes[i])
           << '\n';
  }

 private:
  std::ostream& out_;
  int course_ = -1;
};

const char* const recalcul = R"(
import json, re, sys
import numpy as np
pops = {}
for l in open(sys.argv[1]):
    k, g, s, p = l.rstrip('\n').split(' ', 3)
    pops.setdefault((int(k), int(g)), []).append((int(s), p))
def taille(p):
    return len(re.findall(r'[A-Za-z]+', p))
def hauteur(p):
    h = d = 0
    for m in re.finditer(r'[A-Za-z]+|[()]', p):
        t = m.group()
        d += 1 if t == '(' else -1 if t == ')' else 0
        if t not in '()':
            h = max(h, d + 1)
    return h
vus = meilleurs = 0
record = {}
for l in open(sys.argv[2]):
    r = json.loads(l)
    if r['record'] == 'generation':
        pop = pops[(r['run'], r['generation'])]
        s = np.array([x[0] for x in pop], dtype=float)
        t = np.array([taille(x[1]) for x in pop], dtype=float)
        i = int(np.argmax(s))
        attendu = {'score_sd': np.std(s), 'score_median': np.median(s), 'score_min': s.min(),
                   'size_mean': t.mean(), 'size_sd': np.std(t), 'size_median': np.median(t),
                   'size_min': t.min(), 'size_max': t.max(), 'best_size': t[i],
                   'best_height': hauteur(pop[i][1]), 'nodes': t.sum(), 'best': s.max()}
        for cle, v in attendu.items():
            if abs(r[cle] - v) > 1e-9 * max(1, abs(v)):
                sys.exit('run %d generation %d: %s %r, numpy gives %r' % (r['run'], r['generation'], cle, r[cle], v))
        k = r['run']
        if k not in record or s.max() > record[k]['score']:
            record[k] = {'score': int(s.max()), 'program': pop[i][1], 'size': int(t[i]),
                         'height': hauteur(pop[i][1]), 'generation': r['generation']}
        vus += 1
    elif r['record'] == 'run':
        if r['best'] != record.get(r['run']):
            sys.exit('run %d: best %r, recomputed %r' % (r['run'], r['best'], record.get(r['run'])))
        meilleurs += 1
print(vus, meilleurs)
)";

TEST(StatistiquesGeneration, EqualANumpyRecomputationFromTheRunsOwnPrograms) {
  Soutien::RepertoireTemporaire dir;
  const Soutien::Issue numpy = Soutien::lance(std::string(Commun::interprete_python()),
                                              {"-I", "-c", "import numpy"}, dir.chemin());
  if (numpy.statut != 0) GTEST_SKIP() << "python3-numpy is not installed";
  // An even and an odd population, so that both medians are taken.
  for (const char* pgms : {"pgms=50", "pgms=49"}) {
    SCOPED_TRACE(pgms);
    std::ofstream dump(dir.chemin() / "programmes.txt", std::ios::trunc);
    Ecrivain ecrivain(dump);
    Experience::Contexte ctx;
    ctx.graines = Plateforme::source_suite(21);
    ctx.configuration = Soutien::chemin_donnee("run_vecteurs.configuration");
    ctx.surcharges = {Experience::lire_surcharge(pgms), Experience::lire_surcharge("runs=4"),
                      Experience::lire_surcharge("immortels=7")};
    std::ostringstream out;
    ctx.out = &out;
    ctx.journal = (dir.chemin() / "l.jsonl").string();
    ctx.remplace = true;  // the second case writes over the first one's log
    ctx.observateur = &ecrivain;
    Experience::test53(ctx);
    dump.close();
    const Soutien::Issue r =
        Soutien::lance(std::string(Commun::interprete_python()),
                       {"-I", "-c", recalcul, "programmes.txt", "l.jsonl"}, dir.chemin());
    EXPECT_EQ(r.statut, 0) << r.sortie << r.erreur;
    std::istringstream compte(r.sortie);
    int generations = 0, courses = 0;
    compte >> generations >> courses;
    EXPECT_GT(generations, 4);
    EXPECT_EQ(courses, 4);
  }
}

// The spread by itself, on small arrays whose figures are known.
TEST(StatistiquesGeneration, SpreadOfSmallArrays) {
  struct Cas {
    std::vector<long long> v;
    double ecart_type, mediane;
    long long minimum;
  };
  for (const Cas& c : {Cas{{5}, 0, 5, 5}, Cas{{1, 3}, 1, 2, 1},
                       Cas{{4, 1, 7}, 2.449489742783178, 4, 1}, Cas{{2, 2, 8, 0}, 3, 2, 0}}) {
    const Experience::Repartition r = Experience::repartition(c.v);
    EXPECT_NEAR(r.ecart_type, c.ecart_type, 1e-12);
    EXPECT_EQ(r.mediane, c.mediane);
    EXPECT_EQ(r.minimum, c.minimum);
  }
}

}  // namespace
