// The command longemur-check: the programs read, checked on the grid of a
// configuration, printed and drawn.
#pragma once

#include <istream>
#include <ostream>
#include <span>
#include <string>

namespace Verif {

// The whole command longemur-check: arguments (after the program name),
// standard input, output and error. Returns the exit status: 0 when every
// program is optimal on the grid, 1 when one is not, 2 on bad input or a
// picture that cannot be written ("longemur-check: MESSAGE" on err, see
// execute_outil) and on any other error ("longemur-check: error: MESSAGE").
int commande_verif(std::span<const std::string> arguments, std::istream& in, std::ostream& out,
                   std::ostream& err);

}  // namespace Verif
