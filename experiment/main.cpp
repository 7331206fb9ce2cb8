// The program's entry: the batch of runs, with any escaping error turned into
// the fatal exit. The options only say where seeds and the configuration come from.
#include <iostream>

#include "experiment/options.hpp"
#include "platform/sortie.hpp"
#include "platform/terminal.hpp"

int main(int argc, char** argv) {
  Plateforme::sorties_standard();
  Plateforme::ecoute_interruptions();
  return Experience::principal_longemur(argc, argv, std::cout, std::cerr,
                                        Plateforme::est_terminal(2));
}
