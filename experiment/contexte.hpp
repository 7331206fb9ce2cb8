// What a run, a batch or a diagnostic draws from and writes to, as asked.
#pragma once

#include <cstdint>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "experiment/configuration.hpp"
#include "experiment/limites.hpp"
#include "genetics/observateur.hpp"
#include "platform/generateur.hpp"
#include "platform/sortie.hpp"
#include "platform/verrou.hpp"
#include "world/eval.hpp"

namespace Experience {

struct Reprise;

// How a run makes the scorer of its grid and walk count. Eval::scoreur_rapide
// and Eval::scoreur_litteral give the same scores from the same draws.
using FabriqueScoreur = Eval::Scoreur (*)(const Eval::grille& g, int nb_essais);

// What a run or a diagnostic draws from and writes to, as the user asked for it
// (the command line, the entry's streams): values only, set by the entry. The
// machinery of a batch being made is apart (atelier.hpp). The default is what
// the program's entry uses: the generator in the state of seed 0, system seeds,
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
  int jobs = 1;                       // runs of a batch made at a time; 0: one per usable CPU
  std::vector<Surcharge> surcharges;  // applied at every read of the configuration
  // What hears of every run's scorings, tournaments and breedings (null in a
  // batch: a tool that replays runs sets it). Shared by the runs: under
  // jobs > 1 it is called from several threads at once.
  Genetique::Observateur* observateur = nullptr;
  BornesCourse bornes;  // what one run may reach; smaller only in tests

  // What a batch records beside its output (see registre.hpp).
  std::optional<std::string> journal;       // --log FILE: the path of the log
  std::optional<std::string> sortie;        // --output FILE: the text output's path, for out
  std::optional<bool> progression;          // --progress, --no-progress; empty: when err_terminal
  bool err_terminal = false;                // standard error is a terminal
  std::vector<std::string> commande;        // the command line, for the log
  std::optional<std::uint64_t> graine_lot;  // the batch's first seed, when known
  bool graine_tiree = false;                // that seed was drawn from the system
  // --replace: the log and the output may replace an older batch's.
  bool remplace = false;
  // --max-steps: the most walk steps the batch's configuration may state.
  double max_pas = max_pas_lot;
  // --resume LOG, as the entry read the log: where the batch goes on. Empty
  // for a batch made from its start.
  std::shared_ptr<const Reprise> reprise;
  // The locks of the log and the text output, held from before either is cut
  // to the batch's end (a resume takes them before it reads them); shared by
  // the copies of the context. Empty until the batch, or the resume, takes them.
  std::shared_ptr<Plateforme::Verrous> verrous;
  // What hears of the log's bytes as they reach the file, past its opening
  // record (or past what a resume keeps), on the thread that wrote them (see
  // Plateforme::TamponFd::ecoute); empty in the tools. The batch goes on once
  // it returns: a stop it notes (Plateforme::note_interruption_de) is heard as
  // a signal arriving at that point would be.
  Plateforme::TamponFd::Ecoute ecoute_journal;
};

}  // namespace Experience
