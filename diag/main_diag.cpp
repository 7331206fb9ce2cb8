// longemur-diag NAME [--seed S] [--config PATH]: runs one diagnostic routine,
// evolution run (test52, test50) or batch (test53, test51) by name.
#include <iostream>

#include "diag/diagnostics.hpp"
#include "platform/sortie.hpp"
#include "platform/terminal.hpp"

int main(int argc, char** argv) {
  Plateforme::sorties_standard();
  Plateforme::ecoute_interruptions();
  return Diag::principal_diag(argc, argv, std::cout, std::cerr, Plateforme::est_terminal(2));
}
