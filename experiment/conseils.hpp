// What a batch's tools tell the user to do next: where a configuration can be
// found when none was, and how to continue a batch stopped by a signal.
#pragma once

#include <ostream>
#include <string>

#include "experiment/contexte.hpp"

namespace Experience {

// The hint said when no --config was given and there is no "configuration"
// in the working folder: the shipped example beside an installed executable
// (PREFIX/share/longemur/examples), or in a build folder of the source tree
// scripts/run; always --config FILE. "give one with --config FILE, ..."
std::string conseil_configuration();

// The line written to err when a batch is stopped by signal: the command that
// continues it from its log (argv[0] --resume LOG [--output FILE], each word
// quoted for a POSIX shell), or, without a log, that it cannot be continued.
std::string ligne_reprise(const Contexte& ctx, int signal);

// A word as a POSIX shell reads it back: as it is when it holds only letters,
// digits and "_./=+,:@%-", else in single quotes.
std::string mot_shell(const std::string& mot);

}  // namespace Experience
