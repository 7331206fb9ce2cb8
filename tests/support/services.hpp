// Test helpers: real services started for one test in its temporary folder
// and stopped by their process ids whatever way the test ends — a Slurm
// cluster of one node (munged, slurmctld, slurmd) and an ssh server, both on
// 127.0.0.1 only, with keys, ports and configuration made for the test.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/processus.hpp"

namespace Soutien {

// Why a test that starts quoi cannot run here (not root, or one of
// programmes, absolute paths, missing: install paquets); nothing when it can.
std::optional<std::string> raison_sans_services(const std::vector<std::string>& programmes,
                                                const std::string& quoi,
                                                const std::string& paquets);
// The same for the Slurm cluster and for the ssh server.
std::optional<std::string> raison_sans_slurm();
std::optional<std::string> raison_sans_ssh();

// n distinct TCP ports of 127.0.0.1 that were free a moment ago.
std::vector<int> ports_libres(int n);

// The TCP addresses process pid listens on, "127.0.0.1:6817" for IPv4 and
// "[HEX]:6817" for IPv6 (the address as /proc/net/tcp6 writes it).
std::vector<std::string> adresses_ecoutees(pid_t pid);

// A program run in the foreground in a process group of its own, its standard
// output and error appended to journal. Stopped when destroyed: SIGTERM to its
// group, SIGKILL after delai_arret, then reaped. If the test process dies
// first, the kernel sends it SIGTERM.
class Demon {
 public:
  Demon(std::vector<std::string> argv, const std::vector<std::string>& environnement,
        const std::filesystem::path& journal,
        std::chrono::milliseconds delai_arret = std::chrono::seconds(10));
  ~Demon();
  Demon(const Demon&) = delete;
  Demon& operator=(const Demon&) = delete;

  pid_t pid() const { return pid_; }
  // Whether it still runs (reaps it when it has ended).
  bool vivant();
  // Stops it as the destructor does; nothing when it has already been stopped.
  void arrete();
  // Its program and what it wrote (the last few kilobytes), for failure messages.
  std::string bilan() const;

 private:
  std::string nom_;
  std::filesystem::path journal_;
  std::chrono::milliseconds delai_arret_;
  pid_t pid_ = -1;
  bool fini_ = false;
  int statut_ = 0;
};

// While it lives, the test process is the child subreaper of what it starts:
// what a service leaves behind (slurmd's slurmstepd, sshd's sessions, a job's
// processes) becomes its child instead of init's. Destroyed, it stops every
// such remaining child by its process id (SIGTERM, then SIGKILL) and reaps it,
// within a bounded time. Declared before the services so that it outlives them.
class Orphelins {
 public:
  Orphelins();
  ~Orphelins();
  Orphelins(const Orphelins&) = delete;
  Orphelins& operator=(const Orphelins&) = delete;
};

// A Slurm cluster of one node with cpus CPUs, every file in dossier (a folder
// of the test's own; its mode becomes 0711, which munged requires of its
// socket's folders): munged with its own key and socket, slurmctld and slurmd
// with a generated slurm.conf on free ports of 127.0.0.1, each daemon seen
// listening on its own (else started again on other ports, up to three
// times). The constructor returns once the node is idle, or throws
// std::runtime_error with the daemons' logs. Destroyed, it cancels every job, waits for them
// (bounded), then stops the daemons.
class GrappeSlurm {
 public:
  explicit GrappeSlurm(const std::filesystem::path& dossier, int cpus = 4);
  ~GrappeSlurm();
  GrappeSlurm(const GrappeSlurm&) = delete;
  GrappeSlurm& operator=(const GrappeSlurm&) = delete;

  // The environment a Slurm command needs to reach this cluster.
  std::vector<std::string> environnement() const;
  // Runs a Slurm command (sbatch, squeue, scancel, scontrol: a name in
  // /usr/bin) against this cluster, killed past delai_secondes.
  Issue commande(const std::string& programme, const std::vector<std::string>& arguments,
                 const std::filesystem::path& repertoire, int delai_secondes = 60) const;
  // The daemons' logs, for failure messages.
  std::string bilan() const;
  const std::filesystem::path& configuration() const { return conf_; }
  // The process ids of munged, slurmctld and slurmd.
  std::vector<pid_t> pids() const;

 private:
  // slurmctld, then slurmd once slurmctld listens on ports[0]: whether both run
  // on their ports and the node is idle.
  bool demarre_demons(const std::vector<int>& ports);

  std::filesystem::path dossier_;
  std::filesystem::path conf_;
  std::optional<Demon> munged_, slurmctld_, slurmd_;
};

// An OpenSSH server on a free port of 127.0.0.1 that lets in the test's user
// with a key made for the test and nothing else; host key, authorized keys,
// known hosts and its sshd_config all in dossier. The constructor returns once
// a login with the key works, or throws std::runtime_error with the server's
// log.
class ServeurSsh {
 public:
  explicit ServeurSsh(const std::filesystem::path& dossier);

  // The ssh command line (for GNU parallel's --ssh or PARALLEL_SSH) that
  // reaches this server with the test's key, its known hosts file and no other
  // configuration; the paths are quoted for a shell.
  std::string commande_ssh() const;
  // "USER@127.0.0.1", the test's user.
  std::string login() const;
  int port() const { return port_; }
  pid_t pid() const { return sshd_ ? sshd_->pid() : -1; }
  std::string bilan() const { return sshd_ ? sshd_->bilan() : std::string(); }

 private:
  std::filesystem::path dossier_;
  int port_ = 0;
  std::string utilisateur_;
  std::optional<Demon> sshd_;
};

}  // namespace Soutien
