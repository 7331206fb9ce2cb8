// The command line of longemur, and the options longemur-diag shares with it.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <ostream>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "commun/options.hpp"
#include "experiment/configuration.hpp"
#include "experiment/contexte.hpp"
#include "experiment/options_commande.hpp"

namespace Experience {

// Parses the arguments (without the program name). Throws ErreurOptions.
OptionsCommande lire_options(std::span<const std::string> arguments);

// Sets ctx from the options: under a seed S the generator starts in the state
// of seed S and the seeds handed out are S, S+1, S+2, ...; without, seed 0 and
// system seeds. The configuration path and the runs at a time are replaced
// when given; the overrides are taken as given.
void applique(const OptionsCommande& o, Contexte& ctx);

// Sets ctx for a batch: the first seed S of the batch, --seed S or else one
// seed drawn from the system, after which the batch goes exactly as under
// --seed S; the log and progress options. When S was drawn and ctx.err_terminal,
// writes "PROGRAMME: seed S (replay with --seed S)" to err.
void prepare_lot(const OptionsCommande& o, Contexte& ctx, std::string_view programme,
                 std::ostream& err);
// Runs corps; when it throws ErreurConfiguration because the default file
// ("configuration" in the working folder, no --config given) does not exist,
// throws the same message followed by a hint (conseil_configuration).
// Any other error passes as it is.
void indique_configuration(const Contexte& ctx, const std::function<void()>& corps);

// After a batch whose seed prepare_lot drew and wrote on a terminal, writes
// that line again to err, so that it is the batch's last line and not lost
// above thousands of others; a line feed first when saut_de_ligne (standard
// output shares the terminal and its last line has none).
void rappelle_graine(const Contexte& ctx, std::string_view programme, std::ostream& err,
                     bool saut_de_ligne);

// The command line of longemur: fills ctx and returns nothing to go on, or the
// exit status to end with at once (0 after the help or the version on out, 2
// after a usage line on err). err_terminal: standard error is a terminal.
std::optional<int> prepare_longemur(int argc, const char* const* argv, Contexte& ctx,
                                    std::ostream& out, std::ostream& err,
                                    bool err_terminal = false);

// The whole program longemur on the process's standard output and error (out
// and err): its command line (prepare_longemur), the batch, an error escaping
// it turned into the fatal exit, then the drawn seed again (rappelle_graine);
// returns the exit status. err_terminal: standard error is a terminal.
int principal_longemur(int argc, const char* const* argv, std::ostream& out, std::ostream& err,
                       bool err_terminal);

}  // namespace Experience
