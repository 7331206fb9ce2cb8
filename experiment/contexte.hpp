// What a run, a batch or a diagnostic draws from and writes to.
#pragma once

#include <cstdint>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "experiment/configuration.hpp"
#include "experiment/reserve_memoire.hpp"
#include "platform/generateur.hpp"
#include "world/eval.hpp"

namespace Main {

struct EmpreinteConfiguration;
struct Reprise;
class Registre;
class Suivi;

// How a run makes the scorer of its grid and walk count. Eval::scoreur_rapide
// and Eval::scoreur_litteral give the same scores from the same draws.
using FabriqueScoreur = Eval::Scoreur (*)(const Eval::grille& g, int nb_essais);

// What a run or a diagnostic draws from and writes to. The default is what the
// program's entry uses: the generator in the state of seed 0, system seeds,
// "configuration" in the working directory, standard output and standard error
// (for the configuration's warnings), the fast scorer, one run at a time.
struct Contexte {
  Plateforme::Generateur gen;
  Plateforme::SourceGraines graines = Plateforme::source_systeme();
  std::string configuration = "configuration";
  bool configuration_donnee = false;  // the path came from --config
  std::ostream* out = &std::cout;
  FabriqueScoreur scoreur = Eval::scoreur_rapide;
  std::ostream* err = &std::cerr;
  int jobs = 1;                       // runs of a batch made at a time; 0: one per core
  std::vector<surcharge> surcharges;  // applied at every read of the configuration

  // What a batch records beside its output (see registre.hpp).
  std::optional<std::string> journal;       // --log FILE: the path of the log
  std::optional<std::string> sortie;        // --output FILE: the text output's path, for out
  std::optional<bool> progression;          // --progress, --no-progress; empty: when err_terminal
  bool err_terminal = false;                // standard error is a terminal
  std::vector<std::string> commande;        // the command line, for the log
  std::optional<std::uint64_t> graine_lot;  // the batch's first seed, when known
  bool graine_tiree = false;                // that seed was drawn from the system
  Registre* registre = nullptr;             // the record keeper of the batch being made
  std::ostream* flux_journal = nullptr;     // where the run being made writes its log records
  Suivi* suivi = nullptr;                   // what hears of the run being made
  // Set for a batch continued from its log (--resume): where it goes on.
  std::shared_ptr<const Reprise> reprise;
  // Set for the runs of a batch made side by side: the nodes they hold
  // together, and this run's number in the batch.
  ReserveMemoire* reserve = nullptr;
  int run = 0;
  // Set by a batch whose configuration is not a regular file (a pipe, a
  // FIFO, a device): its bytes, read once as far as the reader goes, that
  // every run reads in its place without a copy.
  std::shared_ptr<const ContenuConfiguration> contenu_configuration;
  // Set by a batch whose configuration is a regular file: what it held when the
  // batch began, so that the first run to read other content says so.
  EmpreinteConfiguration* empreinte = nullptr;
};

}  // namespace Main
