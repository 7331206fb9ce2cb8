// Where longemur-sweep finds the programs it runs.
#include <unistd.h>

#include <filesystem>
#include <system_error>

#include "commun/python.hpp"
#include "sweep/environnement.hpp"

namespace Balayage {

namespace {

// The executable nom beside this one, in the folder the kernel resolves it to
// (a link to the sweep elsewhere changes nothing), so that an installed sweep
// runs the installed experiment and itself; else construit, where the build
// made it.
std::string a_cote(const char* nom, const std::string& construit) {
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

Environnement environnement_installe(const std::string& longemur, const std::string& balayage,
                                     const std::string& parallel) {
  return {a_cote("longemur", longemur), a_cote("longemur-sweep", balayage), parallel,
          std::string(Commun::interprete_python()), std::string(script_figure())};
}

}  // namespace Balayage
