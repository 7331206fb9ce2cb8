// The inputs of longemur-report, read, checked and pooled.
#include "report/entrees_rapport.hpp"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <tuple>

#include "commun/refus.hpp"
#include "experiment/configuration.hpp"
#include "platform/nom_affichable.hpp"
#include "platform/sortie.hpp"
#include "report/effort.hpp"
#include "trees/util.hpp"

namespace Rapport {

namespace {

// The most bytes of one input (a batch output or a log) read into memory.
constexpr std::size_t max_octets_entree = 64 << 20;
// The most bytes of the names of the logs a folder lists (each counted with
// 32 bytes more for its string).
constexpr std::size_t max_octets_noms = std::size_t{256} << 20;

// The first disagreement between the batch and the configuration said to be
// its own, or empty: a failed run spends exactly max_gen generations (at most
// as many when a bound of the run ended it), a successful one stops below it
// on a best score equal to the optimum.
std::string desaccord(const Commun::LotLu& lot, const Experience::parametres& p) {
  const long long optimum = static_cast<long long>(p.nb_essais) * p.nb_adj;
  const std::size_t budget = static_cast<std::size_t>(std::max(p.max_gen, 0));
  for (const Commun::CourseLue& e : lot.courses) {
    if (e.succes) {
      if (*e.succes >= p.max_gen)
        return Plateforme::formate(
            "run %d found its optimal program in generation %d, beyond the budget of %d "
            "generations",
            e.numero, *e.succes, p.max_gen);
      if (e.generations.back().score_max != optimum)
        return Plateforme::formate(
            "run %d reported an optimal program with the best score %d, not the optimum %lld",
            e.numero, e.generations.back().score_max, optimum);
    } else if (e.borne ? e.generations.size() > budget : e.generations.size() != budget) {
      return Plateforme::formate("run %d failed after %zu generations, not the budget of %d",
                                 e.numero, e.generations.size(), p.max_gen);
    }
  }
  return {};
}

// A run's statistics as the text output prints them, line after line: a text
// output and the log of the same batch give the same.
std::size_t empreinte_course(const Commun::CourseLue& e) {
  std::string t;
  for (const Commun::LigneStat& g : e.generations)
    t += Plateforme::formate("%d %3.1f %d %2.1f\n", g.score_max, g.score_moy, g.haut_max,
                             g.haut_moy);
  return std::hash<std::string>{}(t);
}

}  // namespace

// Reads one input (path, or "-" for in). Throws ErreurLot.
EntreeLue lit_entree(const std::string& chemin, std::istream& in) {
  EntreeLue l;
  const bool standard = chemin == "-";
  l.source = standard ? std::string("standard input") : chemin;
  l.nom = standard ? l.source : Plateforme::nom_affichable(chemin);
  const std::string& nom = l.nom;
  l.titre = standard ? l.source : std::filesystem::path(chemin).filename().string();
  std::ifstream fichier;
  if (!standard) {
    std::error_code ec;
    if (std::filesystem::is_directory(chemin, ec))
      throw Commun::ErreurLot(nom + " is a directory, not a batch output");
    fichier.open(chemin, std::ios::binary);
    if (!fichier) throw Commun::ErreurLot("cannot open " + nom + ": " + std::strerror(errno));
  }
  std::istream& flux = standard ? in : fichier;
  // Held whole (a log is parsed as one text, a page needs the programs), up to
  // max_octets_entree.
  char tampon[65536];
  while (flux.read(tampon, sizeof tampon) || flux.gcount() > 0) {
    l.texte.append(tampon, static_cast<std::size_t>(flux.gcount()));
    if (l.texte.size() > max_octets_entree)
      throw Commun::ErreurLot(Plateforme::formate(
          "%s: more than %zu bytes, the most an input may hold", nom.c_str(), max_octets_entree));
  }
  if (flux.bad()) throw Commun::ErreurLot(nom + ": read error");
  l.journal = Experience::est_journal(l.texte);
  if (l.journal) {
    l.lu = Experience::lire_journal_texte(std::string_view(l.texte), nom);
    l.configuration = l.lu.entete.configuration;
    l.nom_configuration = l.nom;
    l.texte.clear();
  } else {
    l.lu.lot = Commun::lire_lot(std::string_view(l.texte), nom);
  }
  return l;
}

Empreintes empreintes(const EntreeLue& l) {
  Empreintes e{l.nom, l.journal, {}};
  bool statistiques = false;
  for (const Commun::CourseLue& c : l.lu.lot.courses) {
    e.courses.push_back(empreinte_course(c));
    statistiques = statistiques || !c.generations.empty();
  }
  if (!statistiques) e.courses.clear();  // runs without generations have nothing to compare
  return e;
}

// One warning line for each text output whose runs all have, in order, the
// statistics of another input's runs: the same batch given twice (a text
// output and its own log), which seeds cannot tell since a text output has none.
void avertit_copies(const std::vector<Empreintes>& entrees, std::ostream& err) {
  for (std::size_t i = 0; i < entrees.size(); ++i) {
    if (entrees[i].journal || entrees[i].courses.empty()) continue;
    for (std::size_t k = 0; k < entrees.size(); ++k) {
      if (k == i || entrees[k].courses != entrees[i].courses || (!entrees[k].journal && k < i))
        continue;
      err << nom_rapport << ": warning: " << entrees[i].nom << " and " << entrees[k].nom
          << " hold the same " << entrees[i].courses.size()
          << " runs, generation by generation: the same batch given twice"
          << (entrees[k].journal ? " (a text output and its own log?)" : "") << ", counted twice\n";
      break;
    }
  }
}

// The warning that some runs have the seed of an earlier run (the same runs,
// counted twice): their count, and the first of them in the order read with
// the run it repeats. noms[e] names input e.
void avertit_graines_repetees(std::vector<GraineVue> vues, const std::vector<std::string>& noms,
                              std::ostream& err) {
  const auto cle = [](const GraineVue& v) { return std::tuple(v.graine, v.entree, v.course); };
  std::sort(vues.begin(), vues.end(),
            [&](const GraineVue& a, const GraineVue& b) { return cle(a) < cle(b); });
  std::size_t repetes = 0;
  const GraineVue* premier = nullptr;  // the first repeat read, after its seed's first run
  const GraineVue* repete = nullptr;
  for (std::size_t k = 1; k < vues.size(); ++k) {
    if (vues[k].graine != vues[k - 1].graine) continue;
    ++repetes;
    if (k >= 2 && vues[k - 2].graine == vues[k].graine) continue;  // not its seed's first repeat
    if (repete == nullptr ||
        std::pair(vues[k].entree, vues[k].course) < std::pair(repete->entree, repete->course)) {
      premier = &vues[k - 1];
      repete = &vues[k];
    }
  }
  if (repetes == 0) return;
  const auto course = [&](const GraineVue& v) {
    return noms[v.entree] + " run " + std::to_string(v.course);
  };
  err << nom_rapport << ": warning: " << repetes << (repetes == 1 ? " run has" : " runs have")
      << " the seed of another run (" << course(*premier) << " and " << course(*repete)
      << " have the seed " << repete->graine << (repetes > 1 ? ", ..." : "")
      << "): the same runs, counted twice\n";
}

ConfigurationCommune::ConfigurationCommune(const OptionsRapport& o, std::ostream& err)
    : o_(o),
      err_(err),
      chemin_(o.configuration.value_or("configuration")),
      nom_(Plateforme::nom_affichable(chemin_)) {}

void ConfigurationCommune::attribue(EntreeLue& l) {
  if (l.configuration && !o_.configuration) return;
  lit_fichier();
  if (l.configuration) {
    // A log and the configuration given with it must agree.
    if (const std::string d =
            Experience::difference_configurations(*l.configuration, l.nom, *fichier_, nom_);
        !d.empty())
      throw Commun::Refus(l.nom + " did not run on " + nom_ + ": " + d);
    return;
  }
  // Only the runs themselves can tell a text output from another
  // configuration: refused rather than counted with the wrong M.
  if (const std::string d = desaccord(l.lu.lot, fichier_->p); !d.empty())
    throw Commun::Refus(
        l.nom + " did not run on " + nom_ + ": " + d +
        "; a batch's text output does not say which configuration it ran on: give it "
        "with --config PATH, or read the batch's log (longemur --log FILE)");
  l.configuration = fichier_;
  l.nom_configuration = nom_;
}

void ConfigurationCommune::compare(const EntreeLue& l) {
  if (!premiere_) {
    premiere_ = {l.nom, l.nom_configuration, *l.configuration};
    return;
  }
  if (const std::string d = Experience::difference_configurations(
          premiere_->configuration, premiere_->nom_configuration, *l.configuration,
          l.nom_configuration);
      !d.empty())
    throw Commun::Refus(premiere_->nom + " and " + l.nom +
                        " are batches of different configurations: " + d +
                        "; only batches of one configuration can be pooled");
}

const Experience::parametres& ConfigurationCommune::parametres() const {
  if (!premiere_) throw std::logic_error("the parameters of no input");
  const Experience::parametres& p = premiere_->configuration.p;
  if (p.nb_pgms <= 0)
    throw Commun::Refus(premiere_->nom_configuration + " gives the population size M = " +
                        std::to_string(p.nb_pgms) + "; the effort needs M > 0");
  return p;
}

void ConfigurationCommune::lit_fichier() {
  if (fichier_) return;
  try {
    fichier_ =
        Experience::ConfigurationLot{Experience::lire_configuration(chemin_, &err_), std::nullopt};
  } catch (const std::exception& e) {
    // Without --config, say where the configuration comes from.
    throw Commun::Refus(std::string("cannot read the configuration of the batch: ") + e.what() +
                        (o_.configuration ? ""
                                          : " (a batch's text output does not record its "
                                            "configuration: give it with --config PATH, or "
                                            "read the batch's log)"));
  }
}

namespace {

// The configuration the inputs ran on, checked (see ConfigurationCommune):
// fills each input's configuration; returns the file when it was read.
// Throws Refus.
std::optional<Experience::ConfigurationLot> accorde_configurations(std::vector<EntreeLue>& entrees,
                                                                   const OptionsRapport& o,
                                                                   std::ostream& err) {
  ConfigurationCommune configuration(o, err);
  for (EntreeLue& l : entrees) configuration.attribue(l);
  for (const EntreeLue& l : entrees) configuration.compare(l);
  configuration.parametres();
  return configuration.fichier();
}

// The optimal programs of input l for the page, tests numbered from decalage on.
void ajoute_programmes(EntreeLue& l, int decalage, std::vector<Commun::ProgDuLot>& progs) {
  if (!l.journal) {
    try {
      l.lu.progs = Commun::progs_du_lot(l.texte);
    } catch (const Util::ErreurLecture& x) {
      // lire_lot has read the same reports; a program it let through but
      // that cannot be read back is named here.
      throw Commun::Refus(
          Plateforme::formate("no page written: %s:%lld:%lld: expected %s, found %s", l.nom.c_str(),
                              x.ou.ligne, x.ou.colonne, x.attendu.c_str(), x.trouve.c_str()));
    }
  }
  for (Commun::ProgDuLot& pr : l.lu.progs) {
    if (pr.test >= 0) pr.test += decalage;
    progs.push_back(std::move(pr));
  }
}

// The same for inputs read together.
void avertit_graines_des_entrees(const std::vector<EntreeLue>& entrees, std::ostream& err) {
  std::vector<GraineVue> vues;
  std::vector<std::string> noms;
  for (const EntreeLue& l : entrees) {
    for (const Experience::CourseJournal& r : l.lu.courses)
      vues.push_back({r.graine, static_cast<std::uint32_t>(noms.size()),
                      static_cast<std::uint32_t>(r.numero)});
    noms.push_back(l.nom);
  }
  avertit_graines_repetees(std::move(vues), noms, err);
}

}  // namespace

// Reads the inputs chemins (paths, "-" for in), checks that they ran on one
// configuration (--config for the text outputs) and pools their runs; throws
// Refus saying why not. Warnings go to err.
Rassemblement rassemble(const std::vector<std::string>& chemins, const OptionsRapport& o,
                        std::istream& in, std::ostream& err) {
  Rassemblement r;
  try {
    for (const std::string& chemin : chemins) r.entrees.push_back(lit_entree(chemin, in));
  } catch (const Commun::ErreurLot& e) {
    throw Commun::Refus(e.what());
  }
  std::vector<EntreeLue>& entrees = r.entrees;
  r.chemin_configuration = o.configuration.value_or("configuration");
  r.fichier = accorde_configurations(entrees, o, err);

  std::vector<Empreintes> copies;
  for (const EntreeLue& l : entrees) copies.push_back(empreintes(l));
  avertit_copies(copies, err);
  // The runs of every input together, numbered on.
  for (EntreeLue& l : entrees) {
    r.source += (r.source.empty() ? "" : " + ") + l.source;
    if (entrees.size() <= 2) r.titre += (r.titre.empty() ? "" : " + ") + l.titre;
    const int decalage = static_cast<int>(r.lot.courses.size());
    for (Commun::CourseLue& e : l.lu.lot.courses) {
      e.numero += decalage;
      r.lot.courses.push_back(std::move(e));
    }
    r.lot.nb_lignes += l.lu.lot.nb_lignes;
    if (!o.page.empty()) ajoute_programmes(l, decalage, r.progs);
  }
  avertit_graines_des_entrees(entrees, err);
  // A figure's title has room for two names.
  if (entrees.size() > 2)
    r.titre = entrees[0].titre + Plateforme::formate(" and %zu more inputs", entrees.size() - 1);
  return r;
}

// The inputs one side of --compare names: a folder gives its logs (*.jsonl,
// in the order of their names), anything else is itself. Throws Refus.
std::vector<std::string> chemins_cote(const std::string& cote) {
  std::error_code ec;
  if (cote == "-" || !std::filesystem::is_directory(cote, ec)) return {cote};
  std::vector<std::string> chemins;
  std::size_t octets = 0;
  for (const auto& f : std::filesystem::directory_iterator(cote, ec)) {
    if (f.path().extension() != ".jsonl" || !f.is_regular_file(ec)) continue;
    chemins.push_back(f.path());
    if ((octets += chemins.back().size() + 32) > max_octets_noms)
      throw Commun::Refus(Plateforme::formate(
          "the folder %s lists more logs than can be read together (their names pass %zu bytes "
          "after %zu logs)",
          Plateforme::nom_affichable(cote).c_str(), max_octets_noms, chemins.size()));
  }

  if (ec)
    throw Commun::Refus("cannot list the folder " + Plateforme::nom_affichable(cote) + ": " +
                        ec.message());
  if (chemins.empty())
    throw Commun::Refus("the folder " + Plateforme::nom_affichable(cote) +
                        " holds no log (*.jsonl)");
  std::sort(chemins.begin(), chemins.end());
  return chemins;
}

}  // namespace Rapport
