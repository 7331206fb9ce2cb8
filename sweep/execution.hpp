// How a sweep runs its jobs: the folder's lock, the count of jobs by state and
// GNU parallel started as a child that dies with the sweep.
#pragma once

#include <filesystem>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "sweep/balayage.hpp"

namespace Main {

// The lock of a sweep's output folder, held from construction to destruction
// and by every process started meanwhile. Throws ErreurBalayage when another
// process holds it.
class Verrou {
 public:
  explicit Verrou(const std::filesystem::path& dossier);
  ~Verrou();
  Verrou(const Verrou&) = delete;
  Verrou& operator=(const Verrou&) = delete;

 private:
  int fd_ = -1;
};

// Whether some process holds the lock of the sweep's folder dossier.
bool en_marche(const std::filesystem::path& dossier);

// The jobs of a plan by the state of their logs.
struct compte {
  int finies = 0;
  int echouees = 0;   // ended on an error record
  int en_cours = 0;   // a log without its closing record, while the sweep runs
  int restantes = 0;  // no log yet, or one left incomplete by a sweep that stopped
};
compte compte_taches(const plan& p, bool marche);
// "3 done, 2 running, 11 left", with "1 failed, " before "running" when some failed.
std::string texte_compte(const compte& c);

// Runs commande (GNU parallel, commande.front() an absolute path) with its
// standard input read from entree and its standard output sent to standard
// error, calling chaque_seconde about once a second until it ends. On SIGINT
// or SIGTERM, asks it to stop its jobs and returns 128 plus the signal; if the
// sweep dies, it stops them too. Returns its exit status (the number of failed
// jobs, for GNU parallel). Throws ErreurBalayage when it cannot be started.
int lance_parallel(const std::vector<std::string>& commande, const std::filesystem::path& entree,
                   const std::function<void()>& chaque_seconde, std::ostream& err);

}  // namespace Main
