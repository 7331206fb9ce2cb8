// The command line of longemur-sweep.
#pragma once

#include <ostream>
#include <span>
#include <string>

#include "sweep/environnement.hpp"

namespace Balayage {

// The whole command longemur-sweep (arguments after the program name): its
// exit status; a refusal is said "longemur-sweep: MESSAGE" on err (see
// execute_outil).
int commande_balayage(std::span<const std::string> arguments, std::ostream& out, std::ostream& err,
                      const Environnement& env);

}  // namespace Balayage
