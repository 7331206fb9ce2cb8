// The program's entry: the batch of runs, with any escaping error turned into
// the fatal exit. The options only say where seeds and the configuration come from.
#include <iostream>

#include "experiment/contexte.hpp"
#include "experiment/lot.hpp"
#include "experiment/options.hpp"
#include "platform/sortie.hpp"
#include "platform/terminal.hpp"

int main(int argc, char** argv) {
  Plateforme::sorties_standard();
  Plateforme::ecoute_interruptions();
  Main::Contexte ctx;
  if (const auto fin = Main::prepare_longemur(argc, argv, ctx, std::cout, std::cerr,
                                              Plateforme::est_terminal(2)))
    return *fin;
  const int statut = Plateforme::execute(
      [&] { Main::indique_configuration(ctx, [&] { Main::test53(ctx); }); }, std::cout, std::cerr);
  // After a fatal error the terminal's last line is the fatal line, whole.
  std::cout.flush();
  Main::rappelle_graine(
      ctx, "longemur", std::cerr,
      statut == 0 && Plateforme::meme_terminal(1, 2) && Plateforme::ligne_ouverte(std::cout));
  return statut;
}
