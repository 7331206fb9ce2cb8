// The inputs of longemur-report: batch outputs and logs read, checked to have
// run on one configuration, pooled, and the warnings of runs counted twice.
#pragma once

#include <cstdint>
#include <istream>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "commun/lecture_lot.hpp"
#include "experiment/lecture_journal.hpp"
#include "report/options_rapport.hpp"

namespace Rapport {

// One input of the report, read.
struct EntreeLue {
  std::string source;  // its name: the path, or "standard input"
  std::string nom;     // its name in messages (nom_affichable)
  std::string titre;   // its name in the figure's title
  bool journal = false;
  std::string texte;         // a text output itself, for the page's programs
  Experience::JournalLu lu;  // the runs; for a log, all it holds
  std::optional<Experience::ConfigurationLot> configuration;  // what it ran on, when known
  std::string nom_configuration;  // how messages name that configuration
};

// Reads one input (path, or "-" for in). Throws ErreurLot.
EntreeLue lit_entree(const std::string& chemin, std::istream& in);

// What avertit_copies needs of one input: its name, whether it is a log, and
// the fingerprint of each of its runs (none when they print no statistics).
struct Empreintes {
  std::string nom;
  bool journal = false;
  std::vector<std::size_t> courses;
};

// The fingerprints of l's runs.
Empreintes empreintes(const EntreeLue& l);

// One warning line for each text output whose runs all have, in order, the
// statistics of another input's runs: the same batch given twice (a text
// output and its own log), which seeds cannot tell since a text output has none.
void avertit_copies(const std::vector<Empreintes>& entrees, std::ostream& err);

// A run's seed, with the input (its index) and the run that had it.
struct GraineVue {
  std::uint64_t graine;
  std::uint32_t entree;
  std::uint32_t course;
};

// The warning that some runs have the seed of an earlier run (the same runs,
// counted twice): their count, and the first of them in the order read with
// the run it repeats. noms[e] names input e.
void avertit_graines_repetees(std::vector<GraineVue> vues, const std::vector<std::string>& noms,
                              std::ostream& err);

// The inputs of one table read and their runs pooled, numbered on.
struct Rassemblement {
  std::vector<EntreeLue> entrees;
  std::string chemin_configuration;                     // --config, or "configuration"
  std::optional<Experience::ConfigurationLot> fichier;  // that file, when it was read
  Commun::LotLu lot;
  std::string source, titre;
  std::vector<Commun::ProgDuLot> progs;  // for the page
  const Experience::parametres& p() const { return entrees.front().configuration->p; }
};

// What the inputs of one table ran on: the configuration file (--config, or
// "configuration"), read when first needed, for the text outputs (which do not
// say which one they ran on), the logs that could not record theirs, and to be
// checked against the logs when given; and the first input's, which every
// other must match.
class ConfigurationCommune {
 public:
  ConfigurationCommune(const OptionsRapport& o, std::ostream& err);

  const std::string& chemin() const { return chemin_; }
  const std::optional<Experience::ConfigurationLot>& fichier() const { return fichier_; }

  // Gives l its configuration (the file's, for a text output) and checks it
  // against the file. Throws Refus.
  void attribue(EntreeLue& l);

  // Checks that l, given its configuration, ran on the first input's; the
  // first one given is it, and must give a population size. Throws Refus.
  void compare(const EntreeLue& l);

  // The first input's parameters, once it has given a population size M > 0.
  const Experience::parametres& parametres() const;

 private:
  void lit_fichier();

  struct Premiere {
    std::string nom, nom_configuration;
    Experience::ConfigurationLot configuration;
  };
  const OptionsRapport& o_;
  std::ostream& err_;
  std::string chemin_, nom_;
  std::optional<Experience::ConfigurationLot> fichier_;
  std::optional<Premiere> premiere_;
};

// Reads the inputs chemins (paths, "-" for in), checks that they ran on one
// configuration (--config for the text outputs) and pools their runs; throws
// Refus saying why not. Warnings go to err.
Rassemblement rassemble(const std::vector<std::string>& chemins, const OptionsRapport& o,
                        std::istream& in, std::ostream& err);

// The inputs one side of --compare names: a folder gives its logs (*.jsonl,
// in the order of their names), anything else is itself. Throws Refus.
std::vector<std::string> chemins_cote(const std::string& cote);

}  // namespace Rapport
