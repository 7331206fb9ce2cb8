// A stopped batch continued from its log (longemur --resume LOG): the runs the
// log records as finished are taken from it, the others are made with their
// own seeds, and the log and the text output are continued from the last run
// both hold whole, so that both end byte for byte as the batch run through at
// once would have left them (the log's timing fields and how it was started
// aside).
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "experiment/contexte.hpp"
#include "experiment/options_commande.hpp"
#include "experiment/reprise_commun.hpp"
#include "experiment/texte_lot.hpp"
#include "platform/fichier.hpp"

namespace Experience {

// Where a resumed batch goes on.
struct Reprise {
  int premier = 0;                   // the first run to make; runs 0 to premier - 1 are done
  std::vector<int> resultats;        // the results of runs 0 to premier - 1, from their run records
  int succes = 0;                    // of those, the runs whose optimal programs appeared
  std::uint64_t octets_journal = 0;  // the log is cut to this size, the end of run premier - 1
  IdentiteFichier journal;
  // The regular text output (--output FILE) is cut to this size, the start of
  // run premier's header; empty when there is none to cut (standard output, a
  // FIFO, a device).
  std::optional<std::uint64_t> octets_sortie;
  std::optional<IdentiteFichier> sortie;  // empty while FILE does not exist
};

// For the output nom opened at fd to continue it: throws
// Plateforme::ErreurSortie unless it is the file id that was read, then cuts
// it to taille.
void reprend_sortie(Plateforme::Sortie& sortie, const std::optional<IdentiteFichier>& id,
                    std::uint64_t taille, const std::string& nom);

// Reads the log *o.reprise with the checked log reader and the text output
// *o.sortie when given, checks them against the configuration as it reads now
// and the command line (--config, --set and --seed, when given, must be the
// log's; --log is refused), says on err what is dropped and from which run the
// batch goes on, and sets ctx to continue it (configuration, overrides, seeds
// from the first seed plus the first run to make, the log, ctx.reprise).
// Returns 0 when the batch is complete already (nothing to do), else empty.
// Throws ErreurReprise naming the first difference, ErreurOptions for a bad
// command line.
std::optional<int> prepare_reprise(const OptionsCommande& o, Contexte& ctx, std::ostream& err);

}  // namespace Experience
