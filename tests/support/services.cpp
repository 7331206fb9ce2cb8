// Services for one test: each daemon runs in the foreground (its process id is
// the daemon's own), in a process group of its own, and is stopped by that id;
// what daemons leave behind is reparented to the test process and stopped too.
#include "tests/support/services.hpp"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <pwd.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/random.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "tests/support/fichiers.hpp"

// POSIX leaves this declaration to the program. The Demon constructor reads it to give a child the
// test's own variables with a few replaced.
extern char** environ;

namespace Soutien {

namespace {

using namespace std::chrono_literals;

// Writes texte to a new file f of mode mode (never through what stands there).
void ecrit_nouveau(const std::filesystem::path& f, const std::string& texte, mode_t mode) {
  // O_EXCL makes the call fail when the name already exists, even as a symbolic link, so a second
  // GrappeSlurm in the same folder throws at munge.key instead of reusing the old one. The umask
  // can still take bits away from mode.
  const int fd = ::open(f.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
  if (fd < 0) throw std::runtime_error(f.string() + ": " + std::strerror(errno));
  std::size_t fait = 0;
  // write may take fewer bytes than it was given, so each round resumes at fait; an interrupted
  // call is simply tried again.
  while (fait < texte.size()) {
    const ssize_t w = ::write(fd, texte.data() + fait, texte.size() - fait);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) {
      ::close(fd);
      throw std::runtime_error(f.string() + ": " + std::strerror(errno));
    }
    fait += static_cast<std::size_t>(w);
  }
  ::close(fd);
}

// The configuration files of sshd and Slurm take paths unquoted: the test's
// folder must not need quoting.
void exige_chemin_simple(const std::filesystem::path& d) {
  // "/tmp/a b" is refused for the space at index 6. commande_ssh relies on this check too, as it
  // pastes the path into a command line.
  if (d.string().find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"
                                   "0123456789/._-") != std::string::npos)
    throw std::runtime_error(d.string() +
                             ": a folder for services must hold only letters, digits and /._-");
}

std::string utilisateur() {
  // The effective user is the one the daemons run as. getpwuid returns static storage that a later
  // call may overwrite, hence the copy into a string.
  const passwd* p = ::getpwuid(::geteuid());
  if (p == nullptr) throw std::runtime_error("the test's user has no name");
  return p->pw_name;
}

// The children of this process, from /proc (the parent is the field after the
// state, after the last ')' of the command name).
std::vector<pid_t> enfants() {
  std::vector<pid_t> v;
  const pid_t moi = ::getpid();
  std::error_code ec;
  // If /proc cannot be opened, ec takes the error and the list stays empty instead of an exception
  // leaving a destructor.
  for (const auto& e : std::filesystem::directory_iterator("/proc", ec)) {
    const std::string nom = e.path().filename().string();
    if (nom.empty() || nom.find_first_not_of("0123456789") != std::string::npos) continue;
    const std::string stat = lit_si_present(e.path() / "stat");
    // A command name may itself hold spaces and parentheses: in "812 (a) b) S 640 ..." the last
    // ')' leaves " S 640 ...", so etat is 'S' and parent is 640. Splitting the whole line on
    // spaces would shift the fields.
    const std::size_t p = stat.rfind(')');
    if (p == std::string::npos) continue;
    std::istringstream in(stat.substr(p + 1));
    char etat = 0;
    long parent = 0;
    if (in >> etat >> parent && parent == moi) v.push_back(static_cast<pid_t>(std::stol(nom)));
  }
  return v;
}

}  // namespace

std::optional<std::string> raison_sans_services(const std::vector<std::string>& programmes,
                                                const std::string& quoi,
                                                const std::string& paquets) {
  // The first obstacle found is the one reported: the user is checked before the programs, and
  // these in the order given.
  if (::geteuid() != 0) return "not root: this test starts " + quoi + " as root";
  for (const std::string& p : programmes)
    if (::access(p.c_str(), X_OK) != 0)
      return p + " is missing: install " + paquets +
             " (apt-get install; scripts/test does it as root)";
  return std::nullopt;
}

std::optional<std::string> raison_sans_slurm() {
  // The three daemon paths are the ones the GrappeSlurm constructor runs, and commande also looks
  // in /usr/bin; keep them in step.
  return raison_sans_services(
      {"/usr/sbin/munged", "/usr/sbin/slurmctld", "/usr/sbin/slurmd", "/usr/bin/sbatch",
       "/usr/bin/squeue", "/usr/bin/scancel", "/usr/bin/scontrol", "/usr/bin/sinfo"},
      "a Slurm cluster (munged, slurmctld, slurmd)", "munge slurmctld slurmd slurm-client");
}

std::optional<std::string> raison_sans_ssh() {
  return raison_sans_services({"/usr/sbin/sshd", "/usr/bin/ssh", "/usr/bin/ssh-keygen"},
                              "an ssh server (sshd)", "openssh-server openssh-client");
}

std::vector<int> ports_libres(int n) {
  // All held open together, so that they are distinct.
  std::vector<int> fds, ports;
  for (int i = 0; i < n; ++i) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // The port stays zero, which asks the kernel to choose a free one at bind; getsockname then
    // tells which it chose.
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t l = sizeof a;
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &l) != 0) {
      // errno is saved first because the close calls below may change it before the message is
      // built.
      const int e = errno;
      if (fd >= 0) ::close(fd);
      for (const int f : fds) ::close(f);
      throw std::runtime_error(std::string("no free port on 127.0.0.1: ") + std::strerror(e));
    }
    fds.push_back(fd);
    ports.push_back(ntohs(a.sin_port));
  }
  // The ports are given up before returning, since the service that receives a number has to bind
  // it itself.
  for (const int f : fds) ::close(f);
  return ports;
}

std::vector<std::string> adresses_ecoutees(pid_t pid) {
  // The sockets the process holds, by inode, then those in the LISTEN state
  // (0A) of the kernel's tables.
  std::vector<std::string> inodes;
  std::error_code ec;
  const std::filesystem::path fd = "/proc/" + std::to_string(pid) + "/fd";
  for (const auto& e : std::filesystem::directory_iterator(fd, ec)) {
    // A link reads like "socket:[12345]", 14 characters: dropping the 8 of the prefix and the
    // final bracket leaves 14 - 9 = 5, "12345". A descriptor closed in the meantime gives an empty
    // path and is skipped.
    const std::string cible = std::filesystem::read_symlink(e.path(), ec).string();
    if (cible.starts_with("socket:[")) inodes.push_back(cible.substr(8, cible.size() - 9));
  }
  std::vector<std::string> v;
  for (const bool ipv6 : {false, true}) {
    std::istringstream table(lit_si_present(ipv6 ? "/proc/net/tcp6" : "/proc/net/tcp"));
    std::string ligne;
    std::getline(table, ligne);  // the header
    while (std::getline(table, ligne)) {
      std::istringstream in(ligne);
      // Ten columns are read because the inode is the tenth. It is compared as text with those
      // taken from the links, which is how a line of this table is tied to the process.
      std::string sl, local, distant, etat, files, minuteur, retransmis, uid, expire, inode;
      if (!(in >> sl >> local >> distant >> etat >> files >> minuteur >> retransmis >> uid >>
            expire >> inode) ||
          etat != "0A" || std::find(inodes.begin(), inodes.end(), inode) == inodes.end())
        continue;
      const std::size_t deux_points = local.find(':');
      // The port is in hexadecimal: "0100007F:1AA1" gives 0x1AA1, which is 6817.
      const int port = std::stoi(local.substr(deux_points + 1), nullptr, 16);
      std::string adresse = "[" + local.substr(0, deux_points) + "]";
      if (!ipv6) {
        // Four bytes in the host's order, as the kernel prints the 32-bit word.
        in_addr a{};
        // On a little-endian machine "0100007F" becomes a word whose bytes in memory are 7F 00 00
        // 01, which inet_ntop reads in network order as 127.0.0.1. No byte swap is needed.
        a.s_addr = static_cast<in_addr_t>(std::stoul(local.substr(0, deux_points), nullptr, 16));
        char texte[INET_ADDRSTRLEN] = {};
        adresse = ::inet_ntop(AF_INET, &a, texte, sizeof texte) ? texte : "?";
      }
      v.push_back(adresse + ":" + std::to_string(port));
    }
  }
  return v;
}

// argv must not be empty, and its first element must be a path, because execve does not search
// PATH. A failure to open the journal or to fork throws; a program that cannot be executed does
// not: the child ends with 127, the journal says so, and the caller learns it from vivant().
// Constructors that start a daemon therefore wait for a sign of life afterwards.
Demon::Demon(std::vector<std::string> argv, const std::vector<std::string>& environnement,
             const std::filesystem::path& journal, std::chrono::milliseconds delai_arret)
    : nom_(argv.front()), journal_(journal), delai_arret_(delai_arret) {
  // Everything the child needs is made before fork.
  std::map<std::string, std::string> env;
  // Keyed by name, so that a variable given in environnement replaces the inherited one:
  // SLURM_CONF=/a in the test and SLURM_CONF=/b given leave only /b. Two entries of one name would
  // leave the choice to the program.
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string_view v(*e);
    env[std::string(v.substr(0, v.find('=')))] = v;
  }
  for (const std::string& v : environnement) env[v.substr(0, v.find('='))] = v;
  std::vector<std::string> textes;
  for (auto& [cle, v] : env) textes.push_back(v);
  std::vector<char*> envp, args;
  // Pointers are taken only once textes is complete, since a growing vector moves its strings.
  // They stay valid as long as textes and argv do, which covers the execve.
  for (std::string& t : textes) envp.push_back(t.data());
  envp.push_back(nullptr);
  for (std::string& a : argv) args.push_back(a.data());
  args.push_back(nullptr);
  const int sortie =
      ::open(journal.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (sortie < 0) throw std::runtime_error(journal.string() + ": " + std::strerror(errno));
  const int nul = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  // Taken before fork so that the child can tell whether its parent is still the same process.
  const pid_t parent = ::getpid();
  pid_ = ::fork();
  if (pid_ < 0) {
    const int e = errno;
    ::close(sortie);
    ::close(nul);
    throw std::runtime_error("fork: " + std::string(std::strerror(e)));
  }
  if (pid_ == 0) {
    ::setpgid(0, 0);
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
    // The death signal is sent only for a death that comes after prctl. If the parent died between
    // fork and prctl, the child already has another parent and would never be told, so it leaves
    // at once.
    if (::getppid() != parent) ::_exit(127);
    // The signal mask survives execve: a SIGTERM blocked in the test would stay blocked in the
    // daemon, and arrete would have to wait out its delay and use SIGKILL.
    sigset_t vide;
    sigemptyset(&vide);
    ::sigprocmask(SIG_SETMASK, &vide, nullptr);
    // Handlers are reset by execve, but ignored signals stay ignored; the ones a daemon is
    // expected to react to are put back to their default.
    struct sigaction defaut {};
    defaut.sa_handler = SIG_DFL;
    for (const int s : {SIGPIPE, SIGINT, SIGTERM, SIGHUP}) ::sigaction(s, &defaut, nullptr);
    if (nul < 0 || ::dup2(nul, 0) < 0 || ::dup2(sortie, 1) < 0 || ::dup2(sortie, 2) < 0)
      ::_exit(127);
    ::execve(args[0], args.data(), envp.data());
    // Reached only when execve failed. Descriptor 2 is already the journal, so the message shows
    // up in bilan(); plain write avoids the stdio buffers copied from the parent.
    const char message[] = "cannot run the program\n";
    [[maybe_unused]] auto n = ::write(2, message, sizeof message - 1);
    ::_exit(127);
  }
  ::setpgid(pid_, pid_);  // the child does it too: whichever comes first
  ::close(sortie);
  if (nul >= 0) ::close(nul);
}

Demon::~Demon() {
  arrete();
}

bool Demon::vivant() {
  if (fini_) return false;
  // waitpid returns 0 while the process runs and its id once it has been reaped. That can happen
  // only once, so fini_ remembers it: a later call would return -1, which this test would take for
  // a running process.
  if (::waitpid(pid_, &statut_, WNOHANG) == pid_) fini_ = true;
  return !fini_;
}

void Demon::arrete() {
  // Without this guard a second call, with pid_ at -1, would send its signals to process 1 through
  // -pid_ and to every reachable process through pid_.
  if (pid_ <= 0) return;
  // The group receives the signal so that the daemon's helpers stop as well; the second kill
  // reaches the daemon itself should it have left the group. Waiting through vivant() also reaps
  // it.
  if (vivant()) {
    ::kill(-pid_, SIGTERM);
    ::kill(pid_, SIGTERM);
    if (!attend([&] { return !vivant(); }, delai_arret_)) {
      ::kill(-pid_, SIGKILL);
      ::kill(pid_, SIGKILL);
      // SIGKILL cannot be ignored, so this wait may block; it is repeated only when a signal
      // interrupts it.
      while (::waitpid(pid_, &statut_, 0) < 0 && errno == EINTR) {
      }
      fini_ = true;
    }
  }
  // What it started in its group and left running; the group's id cannot be
  // reused while any of them lives.
  ::kill(-pid_, SIGKILL);
  pid_ = -1;
}

std::string Demon::bilan() const {
  std::string t = lit_si_present(journal_);
  // A journal of 10000 bytes is shown as "..." followed by its bytes from 4000 on.
  if (t.size() > 6000) t = "..." + t.substr(t.size() - 6000);
  return "--- " + nom_ + " (" + journal_.string() + "):\n" + t;
}

// The attribute belongs to the whole process, not to this object: with two alive at once, the
// first one destroyed would switch it off for both.
Orphelins::Orphelins() {
  ::prctl(PR_SET_CHILD_SUBREAPER, 1);
}

// Works in rounds of about 20 ms until no child is left or 20 seconds have passed. The list is
// read afresh each round, because stopping a child hands its own children over to this process.
// Every child counts, whoever started it, so nothing the test still needs may be running here.
Orphelins::~Orphelins() {
  const auto debut = std::chrono::steady_clock::now();
  std::map<pid_t, bool> tues;
  while (std::chrono::steady_clock::now() - debut < 20s) {
    const std::vector<pid_t> v = enfants();
    if (v.empty()) break;
    // The five seconds run from the start of the destructor, not per process: a child that first
    // appears at second 6 gets SIGKILL straight away. Before that, tues limits each one to a
    // single SIGTERM.
    const bool fort = std::chrono::steady_clock::now() - debut > 5s;
    for (const pid_t p : v) {
      if (::waitpid(p, nullptr, WNOHANG) == p) continue;  // a zombie, now reaped
      if (!tues[p] || fort) {
        ::kill(p, fort ? SIGKILL : SIGTERM);
        tues[p] = true;
      }
    }
    std::this_thread::sleep_for(20ms);
  }
  ::prctl(PR_SET_CHILD_SUBREAPER, 0);
}

namespace {

// slurm.conf of the test's cluster in dossier, its daemons on ports ports[0]
// (slurmctld) and ports[1] (slurmd).
std::string conf_slurm(const std::filesystem::path& dossier, const std::vector<int>& ports,
                       int cpus) {
  const std::string d = dossier.string();
  std::ostringstream c;
  // One node, controller and daemons known as localhost and bound to its
  // address only (127.0.0.1), whatever the machine's name resolves to; no
  // cgroups, no accounting, no mail; jobs
  // cancelled are killed two seconds after SIGTERM. The node's declared CPUs
  // and memory are taken as they are written (config_overrides).
  c << "ClusterName=longemur\n"
    << "SlurmctldHost=localhost\n"
    << "SlurmctldPort=" << ports[0] << "\nSlurmdPort=" << ports[1] << "\n"
    << "SlurmUser=root\nSlurmdUser=root\n"
    << "AuthType=auth/munge\nCredType=cred/munge\nAuthInfo=socket=" << d << "/munge.socket\n"
    << "StateSaveLocation=" << d << "/state\nSlurmdSpoolDir=" << d << "/spool\n"
    << "SlurmctldPidFile=" << d << "/slurmctld.pid\nSlurmdPidFile=" << d << "/slurmd.pid\n"
    << "SlurmctldLogFile=" << d << "/log/slurmctld.log\nSlurmdLogFile=" << d << "/log/slurmd.log\n"
    << "ProctrackType=proctrack/linuxproc\nTaskPlugin=task/none\n"
    << "JobAcctGatherType=jobacct_gather/none\nAccountingStorageType=accounting_storage/none\n"
    << "JobCompType=jobcomp/none\nMpiDefault=none\nMailProg=/bin/true\n"
    << "ReturnToService=2\nSlurmdParameters=config_overrides\nKillWait=2\n"
    << "CommunicationParameters=NoCtldInAddrAny,NoInAddrAny\n"
    << "SelectType=select/cons_tres\nSelectTypeParameters=CR_CPU\n"
    << "NodeName=longemur NodeHostname=localhost NodeAddr=127.0.0.1 CPUs=" << cpus
    << " RealMemory=8192 State=UNKNOWN\n"
    << "PartitionName=test Nodes=longemur Default=YES MaxTime=INFINITE State=UP\n";
  return c.str();
}

// Whether process pid listens on 127.0.0.1:port.
bool ecoute(pid_t pid, int port) {
  const std::vector<std::string> a = adresses_ecoutees(pid);
  return std::find(a.begin(), a.end(), "127.0.0.1:" + std::to_string(port)) != a.end();
}

}  // namespace

GrappeSlurm::GrappeSlurm(const std::filesystem::path& dossier, int cpus)
    : dossier_(dossier), conf_(dossier / "slurm.conf") {
  exige_chemin_simple(dossier);
  if (::chmod(dossier.c_str(), 0711) != 0)
    throw std::runtime_error(dossier.string() + ": " + std::strerror(errno));
  for (const char* d : {"state", "spool", "log"}) std::filesystem::create_directory(dossier / d);
  std::string cle(1024, '\0');
  if (::getrandom(cle.data(), cle.size(), 0) != static_cast<ssize_t>(cle.size()))
    throw std::runtime_error("getrandom: " + std::string(std::strerror(errno)));
  ecrit_nouveau(dossier / "munge.key", cle, 0400);
  const std::string socket = (dossier / "munge.socket").string();
  const std::string d = dossier.string();
  const std::vector<std::string> env = environnement();
  munged_.emplace(
      std::vector<std::string>{"/usr/sbin/munged", "-F", "--key-file=" + d + "/munge.key",
                               "--socket=" + socket, "--pid-file=" + d + "/munged.pid",
                               "--log-file=" + d + "/log/munged.log",
                               "--seed-file=" + d + "/munged.seed"},
      env, dossier / "log/munged.out");
  if (!attend([&] { return std::filesystem::exists(socket) || !munged_->vivant(); }, 15s) ||
      !munged_->vivant())
    throw std::runtime_error("munged did not start\n" + bilan());
  // The ports were free a moment ago, but another test's cluster (tests run
  // side by side) may take one first: its daemon would then answer this
  // cluster's commands and refuse their credentials (its own munge key). So
  // each daemon must be seen listening on its own port, else the cluster is
  // started again on other ports.
  for (int essai = 1;; ++essai) {
    const std::vector<int> ports = ports_libres(2);
    std::filesystem::remove(conf_);
    ecrit_nouveau(conf_, conf_slurm(dossier, ports, cpus), 0644);
    if (demarre_demons(ports)) return;
    const bool vivants = slurmctld_->vivant() && slurmd_->vivant();
    if (essai == 3 || vivants)
      throw std::runtime_error(
          (vivants ? "the Slurm node did not become idle within a minute\n"
                   : "the Slurm daemons did not start on three sets of free ports\n") +
          bilan());
    slurmd_.reset();
    slurmctld_.reset();
  }
}

bool GrappeSlurm::demarre_demons(const std::vector<int>& ports) {
  const std::vector<std::string> env = environnement();
  slurmctld_.emplace(std::vector<std::string>{"/usr/sbin/slurmctld", "-D", "-f", conf_.string()},
                     env, dossier_ / "log/slurmctld.out");
  // slurmd registers with whatever answers on the controller's port: only once
  // it is this slurmctld.
  if (!attend([&] { return !slurmctld_->vivant() || ecoute(slurmctld_->pid(), ports[0]); }, 30s) ||
      !slurmctld_->vivant()) {
    slurmd_.reset();
    return false;
  }
  slurmd_.emplace(
      std::vector<std::string>{"/usr/sbin/slurmd", "-D", "-N", "longemur", "-f", conf_.string()},
      env, dossier_ / "log/slurmd.out");
  const bool pret = attend(
      [&] {
        if (!slurmctld_->vivant() || !slurmd_->vivant()) return true;
        if (!ecoute(slurmd_->pid(), ports[1])) return false;
        const Issue i = commande("sinfo", {"-h", "-n", "longemur", "-o", "%T"}, dossier_, 10);
        return i.statut == 0 && i.sortie == "idle\n";
      },
      60s);
  return pret && slurmctld_->vivant() && slurmd_->vivant();
}

GrappeSlurm::~GrappeSlurm() {
  // An exception leaving a destructor would end the test program.
  try {
    if (slurmctld_ && slurmctld_->vivant()) {
      // Jobs are cancelled while the controller still runs, since only it can pass the order on to
      // slurmd.
      commande("scancel", {"--quiet", "--user=" + utilisateur()}, dossier_, 20);
      attend(
          [&] {
            const Issue i = commande("squeue", {"-h", "-o", "%i"}, dossier_, 10);
            // A failing squeue ends the wait as well: there is then no controller left to ask.
            return i.statut != 0 || i.sortie.empty();
          },
          20s);
    }
  } catch (const std::exception&) {
    // The daemons are stopped below whatever the client commands did.
  }
  // The reverse of the starting order, so that munged outlives the daemons that authenticate
  // through it.
  slurmd_.reset();
  slurmctld_.reset();
  munged_.reset();
}

std::vector<std::string> GrappeSlurm::environnement() const {
  return {"SLURM_CONF=" + conf_.string()};
}

Issue GrappeSlurm::commande(const std::string& programme, const std::vector<std::string>& arguments,
                            const std::filesystem::path& repertoire, int delai_secondes) const {
  // env reads assignments up to the first word that is not one, so the order matters: /usr/bin/env
  // SLURM_CONF=/t/slurm.conf /usr/bin/squeue -h. The test's own environment is left unchanged.
  std::vector<std::string> a = environnement();
  a.push_back("/usr/bin/" + programme);
  a.insert(a.end(), arguments.begin(), arguments.end());
  SortieEnfant s;
  s.delai_secondes = delai_secondes;
  return lance_avec("/usr/bin/env", a, repertoire, s);
}

std::vector<pid_t> GrappeSlurm::pids() const {
  std::vector<pid_t> v;
  // Pointers, because a Demon cannot be copied. A daemon not started yet is skipped, which lets
  // bilan(), written the same way, serve in the middle of the constructor.
  for (const auto* d : {&munged_, &slurmctld_, &slurmd_})
    if (*d) v.push_back((*d)->pid());
  return v;
}

std::string GrappeSlurm::bilan() const {
  std::string s;
  for (const auto* d : {&munged_, &slurmctld_, &slurmd_})
    if (*d) s += (*d)->bilan() + "\n";
  return s;
}

ServeurSsh::ServeurSsh(const std::filesystem::path& dossier)
    : dossier_(dossier), utilisateur_(utilisateur()) {
  exige_chemin_simple(dossier);
  const std::string d = dossier.string();
  for (const char* cle : {"host_key", "user_key"}) {
    const Issue i = lance(
        "/usr/bin/ssh-keygen",
        {"-q", "-t", "ed25519", "-N", "", "-C", "longemur-test", "-f", d + "/" + cle}, dossier);
    if (i.statut != 0) throw std::runtime_error("ssh-keygen: " + i.erreur);
  }
  // Chosen before the files below are written, as known_hosts and both configurations must carry
  // the same number.
  port_ = ports_libres(1)[0];
  ecrit_nouveau(dossier / "authorized_keys", lit_fichier(dossier / "user_key.pub"), 0600);
  ecrit_nouveau(
      dossier / "known_hosts",
      "[127.0.0.1]:" + std::to_string(port_) + " " + lit_fichier(dossier / "host_key.pub"), 0600);
  // Only the test's user, only with its key, only on 127.0.0.1.
  std::ostringstream c;
  // StrictModes no keeps sshd from rejecting authorized_keys over the modes of the folders above
  // it. MaxStartups lets many logins begin together: refusals start at 100 unauthenticated
  // connections, with a 30% chance, and become certain at 200.
  c << "Port " << port_ << "\nListenAddress 127.0.0.1\nHostKey " << d << "/host_key\n"
    << "PidFile " << d << "/sshd.pid\nAuthorizedKeysFile " << d << "/authorized_keys\n"
    << "AllowUsers " << utilisateur_ << "\nAuthenticationMethods publickey\n"
    << "PubkeyAuthentication yes\nPasswordAuthentication no\nKbdInteractiveAuthentication no\n"
    << "PermitRootLogin prohibit-password\nUsePAM no\nStrictModes no\n"
    << "AllowTcpForwarding no\nAllowAgentForwarding no\nX11Forwarding no\n"
    << "MaxStartups 100:30:200\nMaxSessions 100\nLogLevel INFO\n";
  ecrit_nouveau(dossier / "sshd_config", c.str(), 0600);
  // The client: the test's key and known hosts, no configuration of the user's.
  std::ostringstream k;
  k << "Host *\n  Port " << port_ << "\n  IdentityFile " << d << "/user_key\n"
    << "  IdentitiesOnly yes\n  UserKnownHostsFile " << d << "/known_hosts\n"
    << "  GlobalKnownHostsFile /dev/null\n  StrictHostKeyChecking yes\n  BatchMode yes\n"
    << "  PasswordAuthentication no\n  ConnectTimeout 10\n  LogLevel ERROR\n";
  ecrit_nouveau(dossier / "ssh_config", k.str(), 0600);
  // sshd's privilege separation needs this empty folder (made at boot where
  // sshd is a system service); it is left in place for any other sshd.
  std::error_code ec;
  if (!std::filesystem::exists("/run/sshd", ec)) {
    // Errors are not raised here: if the folder cannot be made, sshd ends and the wait below
    // reports it with its log. The chmod is there because the umask applies to the creation.
    std::filesystem::create_directories("/run/sshd", ec);
    ::chmod("/run/sshd", 0755);
  }
  // -D keeps sshd in the foreground, so that its id is the one Demon holds, and -e sends its log
  // to standard error, hence to the journal that bilan() shows.
  sshd_.emplace(std::vector<std::string>{"/usr/sbin/sshd", "-D", "-e", "-f", d + "/sshd_config"},
                std::vector<std::string>{}, dossier / "sshd.log");
  const bool ecoute = attend(
      [&] {
        if (!sshd_->vivant()) return true;
        // Each try uses a new socket, because one whose connect failed cannot be relied on for
        // another.
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a.sin_port = htons(static_cast<std::uint16_t>(port_));
        const bool ok = fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
        if (fd >= 0) ::close(fd);
        return ok;
      },
      20s);
  if (!ecoute || !sshd_->vivant())
    throw std::runtime_error("sshd does not listen on 127.0.0.1:" + std::to_string(port_) + "\n" +
                             bilan());
  SortieEnfant s;
  s.delai_secondes = 30;
  // An accepted connection proves only that the port is open. This login goes through the key,
  // known_hosts and AllowUsers, so a mistake in any of them shows here and not in the middle of a
  // test.
  const Issue sonde =
      lance_avec("/usr/bin/ssh", {"-F", d + "/ssh_config", login(), "true"}, dossier, s);
  if (sonde.statut != 0)
    throw std::runtime_error("ssh " + login() + " with the test's key fails: " + sonde.erreur +
                             "\n" + bilan());
}

std::string ServeurSsh::commande_ssh() const {
  // Nothing is quoted here: the constructor has admitted only characters that a shell leaves
  // alone.
  return "/usr/bin/ssh -F " + (dossier_ / "ssh_config").string();
}

std::string ServeurSsh::login() const {
  return utilisateur_ + "@127.0.0.1";
}

}  // namespace Soutien
