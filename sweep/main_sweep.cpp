// longemur-sweep: parameter studies over the experiment, run through GNU
// parallel or a Slurm job array.
#include <unistd.h>

#include <filesystem>
#include <iostream>
#include <string>
#include <system_error>
#include <vector>

#include "platform/sortie.hpp"
#include "sweep/balayage.hpp"

namespace {

// The executable nom beside this one, in the folder the kernel resolves it to
// (a link to the sweep elsewhere changes nothing), so that an installed sweep
// runs the installed experiment and itself; else construit, where the build
// made it.
std::string a_cote(const char* nom, const char* construit) {
  std::error_code ec;
  const std::filesystem::path soi = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (!ec && soi.is_absolute()) {
    const std::filesystem::path voisin = soi.parent_path() / nom;
    if (std::filesystem::is_regular_file(voisin, ec) && ::access(voisin.c_str(), X_OK) == 0)
      return voisin.string();
  }
  return construit;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
  // Every program it starts is where the build found or put it, or installed
  // beside it; the figure script is compiled in.
  const Main::environnement env{
      a_cote("longemur", LONGEMUR_SWEEP_LONGEMUR), a_cote("longemur-sweep", LONGEMUR_SWEEP_SELF),
      LONGEMUR_SWEEP_PARALLEL, LONGEMUR_SWEEP_PYTHON, std::string(Main::script_figure())};
  int statut = 0;
  const int fatal = Plateforme::execute(
      [&] { statut = Main::commande_balayage(arguments, std::cout, std::cerr, env); }, std::cout,
      std::cerr);
  return fatal != 0 ? fatal : statut;
}
