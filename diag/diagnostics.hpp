// The diagnostic routines and the command longemur-diag that runs them by name.
#pragma once

#include <ostream>
#include <span>

#include "experiment/contexte.hpp"

namespace Diag {

// Diagnostics: each prints to *ctx.out what one layer gives.
void test1(
    Experience::Contexte& ctx);  // the example program's walk from every cell of the example grid
void test2(Experience::Contexte& ctx);  // the ten-line configuration echoed, then its grid
void test3(
    Experience::Contexte& ctx);  // the scores of the two example programs on the configured grid
void test4(Experience::Contexte&
               ctx);  // the depth tables and lookups up to 1000, which raises ValeurHorsTab
void test5(
    Experience::Contexte& ctx);  // programs 0 to 10 of two initial populations (draws unseeded)
void test6(Experience::Contexte& ctx);   // ten scored random programs and one tournament winner
void test7(Experience::Contexte& ctx);   // the example program, its copy and the copy with heights
void test8(Experience::Contexte& ctx);   // statistics of sub-program draws from the example program
void test10(Experience::Contexte& ctx);  // seeds, then an empty count of modified programs

// The routines longemur-diag runs by name, in the order its usage lists them.
struct Routine {
  const char* nom;
  void (*corps)(Experience::Contexte&);
  const char* sens;  // what it does, in one line of the help
};
std::span<const Routine> routines_diagnostic();

// The whole of longemur-diag NAME [--seed S] [--config PATH]: its exit status.
// err_terminal: standard error is a terminal.
int principal_diag(int argc, const char* const* argv, std::ostream& out, std::ostream& err,
                   bool err_terminal = false);

}  // namespace Diag
