// The measures of each generation of a replayed run.
#include "analysis/observation.hpp"

#include <algorithm>
#include <cmath>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "platform/sortie.hpp"
#include "trees/util.hpp"

namespace Analyse {

namespace {

std::string cle_arbre(const Typage::Sommet& p) {
  std::string s(static_cast<std::size_t>(p.taille), '\0');
  const Typage::Sommet* n = &p;
  for (int k = 0; k < p.taille; ++k) s[static_cast<std::size_t>(k)] = static_cast<char>(n[k].elt);
  return s;
}

std::string cle_fonction(const Fonction& f) {
  return {reinterpret_cast<const char*>(f.par_resultat.data()), sizeof f.par_resultat};
}

}  // namespace

Observation::Observation(const Experience::parametres& p, Controle controle, bool filiation)
    : p_(p), controle_(std::move(controle)), table_(p.grille, p.nb_adj), filiation_(filiation) {}

const Observation::Arbre& Observation::arbre(const Typage::Sommet& p, const std::string& cle) {
  const auto [it, nouveau] = arbres_connus_.try_emplace(cle);
  Arbre& a = it->second;
  if (!nouveau) return a;
  octets_arbres_ += cle.size() + octets_par_arbre;
  const Exact x = analyse_programme(p, table_.lectures(), atelier_);
  a.comportement = table_.numero(x.comportement);
  a.fonction = fonctions_.try_emplace(cle_fonction(x.fonction), static_cast<int>(fonctions_.size()))
                   .first->second;
  a.roles = x.roles;
  a.simplifie = static_cast<int>(Typage::taille(Util::simpl_prog(p)));
  const VraieValeur v = vraie_valeur(table_[a.comportement], p_.nb_essais);
  a.exact = v.exact;
  a.chance = v.chance;
  return a;
}

void Observation::allege() {
  if (octets_arbres_ <= max_octets_arbres && fonctions_.size() <= max_comportements &&
      !table_.pleine())
    return;
  octets_arbres_ = 0;
  arbres_connus_.clear();
  fonctions_.clear();
  table_.allege();
}

void Observation::mesure_population(std::span<const Typage::prog> programmes,
                                    MesuresGeneration& m) {
  const std::size_t n = programmes.size();
  pop_.resize(n);
  arbres_.resize(n);
  std::unordered_map<int, int> par_comportement, fonctions, cartes;
  double somme[6] = {0, 0, 0, 0, 0, 0};
  double exact = 0;
  int meilleur = -1;
  for (std::size_t i = 0; i < n; ++i) {
    const Typage::Sommet& p = programmes[i];
    arbres_[i] = cle_arbre(p);
    const Arbre& a = arbre(p, arbres_[i]);
    pop_[i] = a;
    ++par_comportement[a.comportement];
    ++fonctions[a.fonction];
    ++cartes[table_[a.comportement].carte];
    somme[0] += a.roles.taille;
    somme[1] += a.roles.non_atteints_grille;
    somme[2] += a.roles.non_atteints;
    somme[3] += a.roles.inefficaces;
    somme[4] += a.roles.efficaces();
    somme[5] += a.simplifie;
    exact += a.exact;
    m.chance_max = std::max(m.chance_max, a.chance);
    m.optima_attendus += a.chance;
    if (meilleur < 0 || a.exact > pop_[static_cast<std::size_t>(meilleur)].exact)
      meilleur = static_cast<int>(i);
  }
  std::unordered_map<std::string_view, int> arbres;
  for (std::size_t i = 0; i < n; ++i) ++arbres[arbres_[i]];
  const auto d = static_cast<double>(n);
  m.arbres = static_cast<int>(arbres.size());
  m.fonctions = static_cast<int>(fonctions.size());
  m.comportements = static_cast<int>(par_comportement.size());
  m.cartes = static_cast<int>(cartes.size());
  for (const auto& [c, k] : par_comportement) {
    const double q = k / d;
    m.entropie -= q * std::log2(q);
  }
  m.entropie = std::max(0.0, m.entropie);  // a population of one behaviour gives -0
  m.taille = somme[0] / d;
  m.non_atteints_grille = somme[1] / d;
  m.non_atteints = somme[2] / d;
  m.inefficaces = somme[3] / d;
  m.efficaces = somme[4] / d;
  m.taille_simplifiee = somme[5] / d;
  m.exact_moyen = exact / d;
  if (meilleur >= 0) {
    m.exact_meilleur = pop_[static_cast<std::size_t>(meilleur)].exact;
    m.part_meilleur = par_comportement[pop_[static_cast<std::size_t>(meilleur)].comportement] / d;
  }
}

void Observation::notation(int g, std::span<const Typage::prog> programmes,
                           std::span<const int> scores) {
  garde_en_cours();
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

void Observation::apres_simplification(std::span<const Typage::prog> programmes) {
  if (!en_cours_) return;
  int changes = 0;
  for (std::size_t i = 0; i < programmes.size() && i < pop_.size(); ++i) {
    const int avant = pop_[i].comportement;
    arbres_[i] = cle_arbre(programmes[i]);
    pop_[i] = arbre(programmes[i], arbres_[i]);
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
  if (!participants.empty() && pop_[static_cast<std::size_t>(gagnant)].exact == haut)
    ++s.gagnes_par_le_meilleur;
  gagnants_.push_back(gagnant);
}

void Observation::eleve(int i, Genetique::Operateur op, std::span<const Typage::Sommet>) {
  if (!en_cours_) return;
  if (filiation_ && !gagnants_.empty()) {
    auto& g = course_.parents;
    const auto n = static_cast<std::size_t>(en_cours_->generation);
    if (g.size() <= n) g.resize(n + 1);
    if (g[n].empty()) {
      octets_filiation_ += pop_.size() * sizeof(Parents);
      if (octets_filiation_ > max_octets_filiation)
        throw ErreurFiliation(Plateforme::formate(
            "--lineage: run %d needs more than %zu bytes of parents (%zu programs a generation)",
            course_.numero, max_octets_filiation, pop_.size()));
      g[n].resize(pop_.size());
    }
    const bool copie = op == Genetique::Operateur::Copie;
    g[n][static_cast<std::size_t>(i)] = {gagnants_.back(), copie ? -1 : gagnants_.front(),
                                         static_cast<std::uint8_t>(op)};
  }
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
  if (controle_) controle_(b);
  imprimee_ = true;
  if (b.optimal) course_.succes = b.generation;
}

void Observation::optimal(const Typage::prog& pgm, const Experience::VerdictOptimal& v) {
  // Reported in index order: the next program with these nodes.
  const std::string cle = cle_arbre(pgm);
  std::size_t i = prochain_optimal_;
  while (i < arbres_.size() && arbres_[i] != cle) ++i;
  prochain_optimal_ = i + 1;
  const Exact x = analyse_programme(pgm, table_.lectures(), atelier_);
  course_.optimaux.push_back({static_cast<int>(i), Util::compact(pgm),
                              static_cast<int>(Typage::taille(pgm)), v.complet,
                              std::string(reinterpret_cast<const char*>(x.comportement.data()),
                                          table_.lectures().motifs.size()),
                              cle_fonction(x.fonction)});
}

void Observation::garde_en_cours() {
  if (en_cours_ && imprimee_) course_.generations.push_back(std::move(*en_cours_));
  en_cours_.reset();
}

}  // namespace Analyse
