// Lines of descent by a second replay that keeps the ancestors only.
#include "analysis/lignee.hpp"

#include <map>
#include <ostream>
#include <set>
#include <streambuf>

#include "analysis/comportements.hpp"
#include "analysis/programme_exact.hpp"
#include "experiment/evolution.hpp"
#include "experiment/limites.hpp"
#include "genetics/observateur.hpp"
#include "platform/generateur.hpp"
#include "trees/util.hpp"

namespace Analyse {

namespace {

// Traces each optimal program of a run back to generation 0. descentes first follows the recorded
// parent indices backwards, which gives the positions each generation must keep. It then replays
// the run from its seed, its text discarded through Nul, while a Conservation observer stores the
// programs at those positions with their exact scores. Last, it compares each ancestor with the
// one before it to name the step's effect. The two replays are tied by generation and position
// alone, so the second must breed the same populations as the first.
class Nul : public std::streambuf {
 protected:
  int overflow(int c) override { return c; }
  // Claims all n characters as written, so the stream never goes into a failed state.
  std::streamsize xsputn(const char*, std::streamsize n) override { return n; }
};

// An ancestor as the replay scored it.
struct Ancetre {
  std::string compact;
  int taille = 0;
  std::string codes;  // its behaviour's codes
  double exact = 0;
};

// Keeps the programs at the positions voulues[g] of each generation g.
class Conservation : public Genetique::Observateur {
 public:
  // Both arguments are held by reference: they must outlive the observer, and voulues must be
  // filled before the replay starts.
  Conservation(const Experience::parametres& p, const std::vector<std::set<int>>& voulues)
      : p_(p), table_(p.grille, p.nb_adj), voulues_(voulues) {}
  void notation(int g, std::span<const Typage::prog> programmes, std::span<const int>) override {
    if (static_cast<std::size_t>(g) >= voulues_.size()) return;
    for (const int i : voulues_[static_cast<std::size_t>(g)]) {
      const Typage::prog& q = programmes[static_cast<std::size_t>(i)];
      const Exact x = analyse_programme(q, table_.lectures(), atelier_);
      Ancetre a;
      a.compact = Util::compact(q);
      a.taille = static_cast<int>(Typage::taille(q));
      // One byte per reading of the grid, so an index in codes is a reading's index, which
      // changees reports.
      a.codes.assign(reinterpret_cast<const char*>(x.comportement.data()),
                     table_.lectures().motifs.size());
      // The score is copied out at once, so no behaviour number has to survive the allege below.
      a.exact = vraie_valeur(table_[table_.numero(x.comportement)], p_.nb_essais).exact;
      gardes[{g, i}] = std::move(a);
      table_.allege();  // behaviours are only looked up within a program here
    }
  }
  std::map<std::pair<int, int>, Ancetre> gardes;

 private:
  const Experience::parametres& p_;
  TableComportements table_;
  Atelier atelier_;
  const std::vector<std::set<int>>& voulues_;
};

// One letter a code: the bytes 1, 1, 4 give "NNS". The unsigned cast and the modulo keep the index
// within the five letters.
std::string lisible(const std::string& codes) {
  static constexpr char lettres[] = {'.', 'N', 'O', 'E', 'S'};
  std::string r;
  for (const char c : codes) r += lettres[static_cast<unsigned char>(c) % 5];
  return r;
}

const char* nom_operateur(std::uint8_t op) {
  switch (static_cast<Genetique::Operateur>(op)) {
    case Genetique::Operateur::Copie:
      return "copy";
    case Genetique::Operateur::Mutation:
      return "mutation";
    default:
      return "crossover";
  }
}

}  // namespace

// Starts from every position of the last generation and replaces the set by its receveurs, one
// generation back at a time. The set can't grow, since each position has one receveur, so the
// first generation where it holds one position is the latest. With receveurs 3, 3, 5 in
// parents[1], the set is {3, 5}; if parents[0] sends both to 1, the answer is 0.
std::optional<int> ancetre_commun(const MesuresCourse& m) {
  if (m.generations.empty()) return std::nullopt;
  const auto fin = static_cast<int>(m.generations.size()) - 1;
  // A single generation has no breeding to follow, and parents left empty or too short would be
  // indexed past their end below.
  if (fin == 0 || static_cast<int>(m.parents.size()) < fin) return std::nullopt;
  std::set<int> s;
  for (std::size_t i = 0; i < m.parents[static_cast<std::size_t>(fin - 1)].size(); ++i)
    s.insert(static_cast<int>(i));
  for (int g = fin - 1; g >= 0; --g) {
    std::set<int> t;
    for (const int i : s)
      t.insert(m.parents[static_cast<std::size_t>(g)][static_cast<std::size_t>(i)].receveur);
    s = std::move(t);
    if (s.size() == 1) return g;
  }
  return std::nullopt;
}

namespace {

// Each optimal program's positions back to generation 0 (index g holds its
// ancestor at generation g), and in voulues the positions each generation
// must keep.
std::vector<std::vector<int>> lignes_optimaux(const MesuresCourse& m, int fin,
                                              std::vector<std::set<int>>& voulues) {
  std::vector<std::vector<int>> lignes;
  for (const OptimalTrouve& o : m.optimaux) {
    // Filled from the end: entry g is the receveur of entry g + 1.
    std::vector<int> l(static_cast<std::size_t>(fin) + 1);
    l[static_cast<std::size_t>(fin)] = o.position;
    for (int g = fin - 1; g >= 0; --g)
      l[static_cast<std::size_t>(g)] =
          m.parents[static_cast<std::size_t>(g)]
                   [static_cast<std::size_t>(l[static_cast<std::size_t>(g) + 1])]
                       .receveur;
    // Lines that meet share their earlier positions; the sets merge them, so a shared ancestor is
    // analysed and stored once.
    for (int g = 0; g <= fin; ++g)
      voulues[static_cast<std::size_t>(g)].insert(l[static_cast<std::size_t>(g)]);
    lignes.push_back(std::move(l));
  }
  return lignes;
}

// Replays the run of m with its seed, c keeping the ancestors it asks for.
void rejoue_conservant(const Experience::JournalLu& j, const MesuresCourse& m,
                       const Experience::parametres& p, Conservation& c) {
  // A fresh generator given the run's own seed, so that its draws repeat.
  Plateforme::Generateur gen;
  gen.graine(m.graine);
  Nul nul;
  std::ostream out(&nul);
  const Experience::Schema schema = j.entete.schema == "crossover" ? Experience::Schema::Croisement
                                                                   : Experience::Schema::Mutation;
  try {
    Experience::evolution(gen, p, schema, out, Eval::scoreur_rapide, nullptr, nullptr, &c);
  } catch (const Typage::AucunPgmTrouve&) {
  } catch (const Experience::ErreurLimite&) {
    // A run past one of its bounds ends there as a failed run, as in its batch.
  }
}

// The step of generation g to ancestor a at pos, from avant (null at generation 0).
EtapeDescente etape_descente(const MesuresCourse& m, int g, int pos, const Ancetre& a,
                             const Ancetre* avant) {
  EtapeDescente e;
  e.generation = g;
  e.position = pos;
  e.taille = a.taille;
  e.comportement = lisible(a.codes);
  e.exact = a.exact;
  e.compact = a.compact;
  if (avant == nullptr) {
    e.operateur = "initial";
    e.effet = "none";
    return e;
  }
  // parents[g - 1] describes the breeding of generation g: the step to generation 3 reads
  // parents[2].
  const Parents& q = m.parents[static_cast<std::size_t>(g) - 1][static_cast<std::size_t>(pos)];
  e.operateur = nom_operateur(q.operateur);
  e.donneur = q.donneur;
  for (std::size_t i = 0; i < a.codes.size(); ++i)
    if (a.codes[i] != avant->codes[i]) e.changees.push_back(static_cast<int>(i));
  // Tested in this order: no reading changed is neutral, whatever the scores; changed moves with
  // an equal exact score are silent; only then does the score decide.
  e.effet = e.changees.empty()        ? "neutral"
            : a.exact == avant->exact ? "silent"
            : a.exact > avant->exact  ? "better"
                                      : "worse";
  return e;
}

}  // namespace

std::vector<Descente> descentes(const Experience::JournalLu& j, const MesuresCourse& m) {
  std::vector<Descente> r;
  if (!m.succes || m.optimaux.empty()) return r;
  const int fin = *m.succes;
  std::vector<std::set<int>> voulues(static_cast<std::size_t>(fin) + 1);
  const std::vector<std::vector<int>> lignes = lignes_optimaux(m, fin, voulues);
  const Experience::parametres& p = j.entete.configuration->p;
  Conservation c(p, voulues);
  rejoue_conservant(j, m, p, c);
  for (std::size_t o = 0; o < m.optimaux.size(); ++o) {
    Descente d;
    d.course = m.numero;
    d.position = m.optimaux[o].position;
    const Ancetre* avant = nullptr;
    for (int g = 0; g <= fin; ++g) {
      const int pos = lignes[o][static_cast<std::size_t>(g)];
      // at throws if the replay did not store this ancestor, instead of inserting an empty one.
      const Ancetre& a = c.gardes.at({g, pos});
      d.etapes.push_back(etape_descente(m, g, pos, a, avant));
      avant = &a;
    }
    r.push_back(std::move(d));
  }
  return r;
}

}  // namespace Analyse
