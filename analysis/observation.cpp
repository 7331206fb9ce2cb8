// The measures of each generation of a replayed run.
#include "analysis/observation.hpp"

#include <algorithm>
#include <cmath>
#include <unordered_map>
#include <utility>

#include "platform/sortie.hpp"
#include "trees/util.hpp"

namespace Analyse {

namespace {

// The key of p's nodes: one byte a node, its element.
std::string cle_arbre(const Typage::Sommet& p) {
  std::string s(static_cast<std::size_t>(p.taille), '\0');
  // Relies on a tree's nodes lying contiguously from its root, whose taille counts them all.
  const Typage::Sommet* n = &p;
  for (int k = 0; k < p.taille; ++k) s[static_cast<std::size_t>(k)] = static_cast<char>(n[k].elt);
  return s;
}

// A hash of the bytes octet(0) ... octet(n - 1), taken 8 at a time.
template <class F>
std::size_t hache_octets(std::size_t n, F octet) {
  // The length is mixed in first because a short last word is padded with zeros: without it, a key
  // and the same key followed by a zero byte could hash alike.
  std::uint64_t h = 0x9e3779b97f4a7c15u ^ n;
  std::size_t k = 0;
  while (k < n) {
    std::uint64_t w = 0;
    // Eleven bytes make two words, one of 8 bytes and one of 3.
    for (int j = 0; j < 8 && k < n; ++j, ++k) w |= std::uint64_t{octet(k)} << (8 * j);
    h = (h ^ w) * 0xff51afd7ed558ccdu;
    // A product carries bits upwards only; the shift brings the high ones back down.
    h ^= h >> 29;
  }
  return static_cast<std::size_t>(h);
}

std::string cle_fonction(const Fonction& f) {
  return {reinterpret_cast<const char*>(f.par_resultat.data()), sizeof f.par_resultat};
}

}  // namespace

// p is kept by reference and must outlive the observer.
Observation::Observation(const Experience::parametres& p, Controle controle, bool filiation)
    : p_(p), controle_(std::move(controle)), table_(p.grille, p.nb_adj), filiation_(filiation) {}

// Counts one more k and returns its new count. The array at least doubles when k is past its end
// (size 4, k = 4 gives 8), and vus notes k on its first count, so it lists exactly the numbers
// with a nonzero count.
int Observation::Comptes::ajoute(int k) {
  const auto i = static_cast<std::size_t>(k);
  if (i >= n.size()) n.resize(std::max(i + 1, 2 * n.size()), 0);
  if (n[i]++ == 0) vus.push_back(k);
  return n[i];
}

// Clears only the entries met, so the cost follows the distinct numbers of one population and not
// the array's size.
void Observation::Comptes::vide() {
  for (const int k : vus) n[static_cast<std::size_t>(k)] = 0;
  vus.clear();
}

std::size_t Observation::HachageFonction::operator()(const Fonction& f) const {
  std::uint64_t h = 0x9e3779b97f4a7c15u;
  for (const Lectures& l : f.par_resultat)
    for (const std::uint64_t w : l) {
      h ^= w + 0x9e3779b97f4a7c15u + (h << 6) + (h >> 2);
      h *= 0xff51afd7ed558ccdu;
    }
  return static_cast<std::size_t>(h ^ (h >> 32));
}

std::size_t Observation::HachageArbre::operator()(std::string_view s) const {
  return hache_octets(s.size(), [s](std::size_t k) { return static_cast<std::uint8_t>(s[k]); });
}

// Must hash the same bytes as the string overload, or a lookup by view would miss a key that is
// there.
std::size_t Observation::HachageArbre::operator()(VueArbre v) const {
  return hache_octets(static_cast<std::size_t>(v.p->taille),
                      [p = v.p](std::size_t k) { return static_cast<std::uint8_t>(p[k].elt); });
}

bool Observation::EgalArbre::operator()(std::string_view s, VueArbre v) const {
  // Comes first, so that the loop can't read past the last node of v.
  if (s.size() != static_cast<std::size_t>(v.p->taille)) return false;
  for (std::size_t k = 0; k < s.size(); ++k)
    if (static_cast<std::uint8_t>(s[k]) != static_cast<std::uint8_t>(v.p[k].elt)) return false;
  return true;
}

// The reference, and the key's address kept in arbres_, stay valid while other trees are inserted,
// as unordered_map does not move its elements; they end when allege erases the entry.
std::pair<const std::string, Observation::Arbre>& Observation::arbre(const Typage::Sommet& p) {
  if (const auto it = connus_.find(VueArbre{&p}); it != connus_.end()) return *it;
  auto& e = *connus_.try_emplace(cle_arbre(p)).first;
  Arbre& a = e.second;
  // allege subtracts the same amount on erasing, the key being taille bytes long; the two must
  // change together.
  octets_arbres_ += static_cast<std::size_t>(p.taille) + octets_par_arbre;
  const Exact x = analyse_programme(p, table_.lectures(), atelier_);
  a.comportement = table_.numero(x.comportement);
  // A new function takes the number of functions known before it, a known one keeps its own: with
  // three known, the next new one is 3.
  a.fonction =
      fonctions_.try_emplace(x.fonction, static_cast<int>(fonctions_.size())).first->second;
  a.roles = x.roles;
  a.simplifie = Util::taille_simplifiee(p, tampon_simplification_);
  const VraieValeur v = vraie_valeur(table_[a.comportement], p_.nb_essais);
  a.exact = v.exact;
  a.chance = v.chance;
  return e;
}

void Observation::allege() {
  // The trees of the last population measured (and of its simplification)
  // are kept, the others forgotten.
  std::erase_if(connus_, [&](const auto& e) {
    // populations_ has not yet advanced for the new generation, so this still means the last one
    // measured.
    if (e.second.vu == populations_) return false;
    octets_arbres_ -= e.first.size() + octets_par_arbre;
    return true;
  });
  if (octets_arbres_ <= max_octets_arbres && fonctions_.size() <= max_comportements &&
      !table_.pleine())
    return;
  // Trees hold numbers from fonctions_ and table_, so all three are emptied together; a tree kept
  // alone would point to numbers given anew to others.
  octets_arbres_ = 0;
  connus_.clear();
  fonctions_.clear();
  table_.allege();
}

namespace {

// Subtracts from h the entropy terms of the counts n[k], k in vus, out of d,
// summed in increasing order of count: the same bits whatever the behaviours'
// numbers and the population's order. effectifs is scratch space, kept to
// spare an allocation a generation.
inline void entropie(const std::vector<int>& n, const std::vector<int>& vus,
                     std::vector<int>& effectifs, double d, double& h) {
  // Counts 1, 1, 2 out of 4 give 0.5 + 0.5 + 0.5 = 1.5 bits. No count is 0, since vus lists only
  // numbers met, so the logarithm is finite.
  effectifs.clear();
  for (const int c : vus) effectifs.push_back(n[static_cast<std::size_t>(c)]);
  std::sort(effectifs.begin(), effectifs.end());
  for (const int k : effectifs) {
    const double q = k / d;
    h -= q * std::log2(q);
  }
  h = std::max(0.0, h);  // a population of one behaviour gives -0
}

// The means over d programs of the sums of their sizes and parts, in the
// order mesure_population adds them.
inline void moyennes(const double (&somme)[6], double exact, double d, MesuresGeneration& m) {
  m.taille = somme[0] / d;
  m.non_atteints_grille = somme[1] / d;
  m.non_atteints = somme[2] / d;
  m.inefficaces = somme[3] / d;
  m.efficaces = somme[4] / d;
  m.taille_simplifiee = somme[5] / d;
  m.exact_moyen = exact / d;
}

}  // namespace

void Observation::mesure_population(std::span<const Typage::prog> programmes,
                                    MesuresGeneration& m) {
  const std::size_t n = programmes.size();
  pop_.resize(n);
  arbres_.resize(n);
  // Advanced before the loop, so no tree yet carries this number and the first sight of each one
  // counts it in m.arbres.
  ++populations_;
  double somme[6] = {0, 0, 0, 0, 0, 0};
  double exact = 0;
  int meilleur = -1;
  for (std::size_t i = 0; i < n; ++i) {
    const Typage::Sommet& p = programmes[i];
    auto& [cle, a] = arbre(p);
    arbres_[i] = &cle;
    if (a.vu != populations_) {
      a.vu = populations_;
      ++m.arbres;
    }
    pop_[i] = a;
    par_comportement_.ajoute(a.comportement);
    par_fonction_.ajoute(a.fonction);
    par_carte_.ajoute(table_[a.comportement].carte);
    somme[0] += a.roles.taille;
    somme[1] += a.roles.non_atteints_grille;
    somme[2] += a.roles.non_atteints;
    somme[3] += a.roles.inefficaces;
    somme[4] += a.roles.efficaces();
    somme[5] += a.simplifie;
    exact += a.exact;
    m.chance_max = std::max(m.chance_max, a.chance);
    // Expectations add up: two programs with chances 0.5 and 0.25 give 0.75 expected optima.
    m.optima_attendus += a.chance;
    // The strict comparison keeps the earliest program among equals, whose behaviour part_meilleur
    // then measures.
    if (meilleur < 0 || a.exact > pop_[static_cast<std::size_t>(meilleur)].exact)
      meilleur = static_cast<int>(i);
  }
  const auto d = static_cast<double>(n);
  m.fonctions = static_cast<int>(par_fonction_.vus.size());
  m.comportements = static_cast<int>(par_comportement_.vus.size());
  m.cartes = static_cast<int>(par_carte_.vus.size());
  entropie(par_comportement_.n, par_comportement_.vus, effectifs_, d, m.entropie);
  moyennes(somme, exact, d, m);
  if (meilleur >= 0) {
    m.exact_meilleur = pop_[static_cast<std::size_t>(meilleur)].exact;
    // 30 programs out of 200 with the best one's behaviour give 0.15. Read before the counts are
    // cleared below.
    m.part_meilleur =
        par_comportement_
            .n[static_cast<std::size_t>(pop_[static_cast<std::size_t>(meilleur)].comportement)] /
        d;
  }
  par_comportement_.vide();
  par_fonction_.vide();
  par_carte_.vide();
}

void Observation::notation(int g, std::span<const Typage::prog> programmes,
                           std::span<const int> scores) {
  // Files the previous generation before anything is reset for the new one.
  garde_en_cours();
  // May free the keys arbres_ points to; mesure_population refills arbres_ before it is read
  // again.
  allege();
  MesuresGeneration m;
  m.generation = g;
  if (!scores.empty()) {
    long long s = 0;
    for (const int x : scores) {
      s += x;
      m.meilleur_tire = std::max(m.meilleur_tire, x);
    }
    m.moyenne_tiree = static_cast<double>(s) / static_cast<double>(scores.size());
  }
  mesure_population(programmes, m);
  en_cours_ = m;
  imprimee_ = false;
  gagnants_.clear();
  enfants_.assign(programmes.size(), 0);
  prochain_optimal_ = 0;
}

// Replaces the records in pop_ and arbres_ by those of the simplified trees, so that later
// tournaments and optimal use them; the means and diversity already measured stay as they were.
void Observation::apres_simplification(std::span<const Typage::prog> programmes) {
  if (!en_cours_) return;
  int changes = 0;
  for (std::size_t i = 0; i < programmes.size() && i < pop_.size(); ++i) {
    // Copied first, because pop_[i] is overwritten before the comparison.
    const int avant = pop_[i].comportement;
    auto& [cle, a] = arbre(programmes[i]);
    a.vu = populations_;  // kept with the population it follows
    arbres_[i] = &cle;
    pop_[i] = a;
    if (pop_[i].comportement != avant) ++changes;
  }
  en_cours_->simplification_changes = changes;
}

void Observation::tournoi(std::span<const int> participants, int gagnant) {
  if (!en_cours_) return;
  if (!en_cours_->selection) en_cours_->selection = Selection{};
  Selection& s = *en_cours_->selection;
  ++s.tournois;
  double haut = -1;
  for (const int i : participants) haut = std::max(haut, pop_[static_cast<std::size_t>(i)].exact);
  // haut is copied from these same values, so exact equality is a sound test and a tie for the
  // highest counts as a win.
  if (!participants.empty() && pop_[static_cast<std::size_t>(gagnant)].exact == haut)
    ++s.gagnes_par_le_meilleur;
  gagnants_.push_back(gagnant);
}

// Closes position i of the next population: the winners gathered since the last call are its
// parents, so the tournaments of a position must come before its eleve.
void Observation::eleve(int i, Genetique::Operateur op, std::span<const Typage::Sommet>) {
  if (!en_cours_) return;
  if (filiation_ && !gagnants_.empty()) {
    auto& g = course_.parents;
    const auto n = static_cast<std::size_t>(en_cours_->generation);
    if (g.size() <= n) g.resize(n + 1);
    // The first position bred pays for the generation's whole row, and the bound is checked before
    // the row is allocated.
    if (g[n].empty()) {
      octets_filiation_ += pop_.size() * sizeof(Parents);
      if (octets_filiation_ > max_octets_filiation)
        throw ErreurFiliation(Plateforme::formate(
            "--lineage: run %d needs more than %zu bytes of parents (%zu programs a generation)",
            course_.numero, max_octets_filiation, pop_.size()));
      g[n].resize(pop_.size());
    }
    const bool copie = op == Genetique::Operateur::Copie;
    // Reads the order of the tournaments, so it must precede the sort: winners 7 then 3 in a
    // crossover give receveur 3 and donneur 7. With a single winner both are the same program.
    g[n][static_cast<std::size_t>(i)] = {gagnants_.back(), copie ? -1 : gagnants_.front(),
                                         static_cast<std::uint8_t>(op)};
  }
  // A program that won several tournaments for this position counts as its parent once.
  std::sort(gagnants_.begin(), gagnants_.end());
  gagnants_.erase(std::unique(gagnants_.begin(), gagnants_.end()), gagnants_.end());
  if (!en_cours_->selection) en_cours_->selection = Selection{};
  Selection& s = *en_cours_->selection;
  for (const int i : gagnants_) {
    int& e = enfants_[static_cast<std::size_t>(i)];
    if (e++ == 0) ++s.parents_distincts;
    s.max_enfants = std::max(s.max_enfants, e);
  }
  gagnants_.clear();
}

void Observation::debut(std::uint64_t graine) {
  course_.graine = graine;
}

void Observation::generation(const Experience::BilanGeneration& b) {
  // Runs first: if it throws, imprimee_ stays false and this generation is not kept.
  if (controle_) controle_(b);
  imprimee_ = true;
  if (b.optimal) course_.succes = b.generation;
}

void Observation::optimal(const Typage::prog& pgm, const Experience::VerdictOptimal& v) {
  // Reported in index order: the next program with these nodes.
  const std::string cle = cle_arbre(pgm);
  // Resuming past the last match tells equal trees apart: with the same nodes at 4 and 9, the
  // first report gets 4 and the second, searching from 5, gets 9.
  std::size_t i = prochain_optimal_;
  while (i < arbres_.size() && *arbres_[i] != cle) ++i;
  prochain_optimal_ = i + 1;
  // Analysed again because the kept records hold only numbers for the behaviour and function,
  // while the bytes themselves are wanted here.
  const Exact x = analyse_programme(pgm, table_.lectures(), atelier_);
  course_.optimaux.push_back({static_cast<int>(i), Util::compact(pgm),
                              static_cast<int>(Typage::taille(pgm)), v.complet,
                              std::string(reinterpret_cast<const char*>(x.comportement.data()),
                                          table_.lectures().motifs.size()),
                              cle_fonction(x.fonction)});
}

// A generation scored but never printed is dropped. The reset makes a second call add nothing.
void Observation::garde_en_cours() {
  if (en_cours_ && imprimee_) course_.generations.push_back(std::move(*en_cours_));
  en_cours_.reset();
}

}  // namespace Analyse
