// A configuration that gives its content once (a FIFO, a device) is read once
// for the batch and no further than its reader goes; a regular file is
// refused at its first bad line, before anything reads the whole of it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/processus.hpp"
#include "tests/support/programmes.hpp"

namespace {

const std::string longemur = std::string(LONGEMUR_BIN_DIR) + "/longemur";

// Far below the 137 MB to 637 MB a batch took when it copied 64 MiB of the
// device for each run at a time.
constexpr long memoire_max_ko = 200 * 1024;

TEST(ConfigurationUnique, ADeviceIsReadOnlyAsFarAsItsFirstLineAtEveryJobs) {
  Soutien::RepertoireTemporaire dir;
  std::string premiere;
  for (const char* jobs : {"1", "4", "0"}) {
    Soutien::SortieEnfant s;
    s.delai_secondes = 60;
    const Soutien::Issue r = Soutien::lance_avec(
        longemur, {"--config", "/dev/zero", "--seed", "1", "--jobs", jobs}, dir.chemin(), s);
    EXPECT_FALSE(r.expire) << "--jobs " << jobs;
    EXPECT_EQ(r.statut, 2) << "--jobs " << jobs;
    EXPECT_NE(r.erreur.find("/dev/zero:1: expected a header line of at most 4096 bytes, found a "
                            "longer line"),
              std::string::npos)
        << "--jobs " << jobs << ": " << r.erreur.substr(0, 300);
    EXPECT_EQ(r.sortie, "\n----------====test 0====---------\n") << "--jobs " << jobs;
    EXPECT_LT(r.memoire_max_ko, r.memoire_parent_ko + memoire_max_ko)
        << "--jobs " << jobs << ": " << r.memoire_max_ko << " KiB";
  }
}

// Writes texte into the FIFO chemin, then line after line of filler until the
// reader closes its end, and counts the bytes the reader let in. The thread
// blocks SIGPIPE so that a closed reader gives EPIPE.
class Ecrivain {
 public:
  Ecrivain(std::filesystem::path chemin, std::string texte)
      : fil_([this, c = std::move(chemin), t = std::move(texte)] { ecrit(c, t); }) {}
  ~Ecrivain() {
    if (fil_.joinable()) fil_.join();
  }
  Ecrivain(const Ecrivain&) = delete;
  Ecrivain& operator=(const Ecrivain&) = delete;
  // Waits for the end of the writing, then the bytes that went in.
  long long octets() {
    if (fil_.joinable()) fil_.join();
    return ecrits_;
  }

 private:
  void ecrit(const std::filesystem::path& chemin, const std::string& texte) {
    sigset_t pipe;
    sigemptyset(&pipe);
    sigaddset(&pipe, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipe, nullptr);
    // Opened once the reader has opened its end.
    int fd = -1;
    const auto limite = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (fd < 0 && std::chrono::steady_clock::now() < limite) {
      fd = ::open(chemin.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
      if (fd < 0) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    if (fd < 0) return;
    ::fcntl(fd, F_SETFL, 0);  // blocking from now on
    const std::string bourrage = std::string(4000, 'z') + "\n";
    // The content, then filler up to 256 MiB at most: past what any reader here may take.
    for (long long tour = 0; ecrits_ < (256LL << 20); ++tour) {
      const std::string& bloc = tour == 0 ? texte : bourrage;
      const ssize_t n = ::write(fd, bloc.data(), bloc.size());
      if (n <= 0) break;  // EPIPE: the reader has gone
      ecrits_ += n;
    }
    ::close(fd);
  }

  long long ecrits_ = 0;
  std::thread fil_;
};

TEST(ConfigurationUnique, AFifoIsReadOnceAndNoFurtherThanTheReaderGoes) {
  Soutien::RepertoireTemporaire dir;
  const std::string texte = SoutienProgrammes::configuration({}, SoutienProgrammes::salle5);
  dir.ecrit("configuration", texte);
  const Soutien::Issue fichier =
      Soutien::lance(longemur, {"--seed", "1", "--jobs", "4"}, dir.chemin());
  ASSERT_EQ(fichier.statut, 0) << fichier.erreur;
  struct Cas {
    const char* nom;
    std::string texte;
    int statut;
  };
  for (const Cas& c : {Cas{"a valid configuration, then endless filler", texte, 0},
                       Cas{"a first line that never ends", std::string(1 << 20, 'n'), 2}}) {
    const std::filesystem::path fifo = dir.chemin() / "fifo";
    std::filesystem::remove(fifo);
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    Ecrivain ecrivain(fifo, c.texte);
    Soutien::SortieEnfant s;
    s.delai_secondes = 60;
    const Soutien::Issue r = Soutien::lance_avec(
        longemur, {"--config", "fifo", "--seed", "1", "--jobs", "4"}, dir.chemin(), s);
    EXPECT_FALSE(r.expire) << c.nom;
    EXPECT_EQ(r.statut, c.statut) << c.nom << ": " << r.erreur.substr(0, 300);
    if (c.statut == 0) {
      EXPECT_EQ(r.sortie, fichier.sortie) << c.nom;
    }
    // What the reader took, its last block and the pipe's buffer: nowhere near
    // the 64 MiB a batch used to hold of such a file.
    EXPECT_LT(ecrivain.octets(), 1 << 20) << c.nom;
  }
}

// A configuration that is not a regular file and that its reader would read
// past 64 MiB of (rows with long comments): refused with a message that says
// so, rather than cut silently.
TEST(ConfigurationUnique, AFifoPastTheBoundIsRefusedNamingIt) {
  Soutien::RepertoireTemporaire dir;
  const int hauteur = 20000;
  std::string texte =
      "nb de pgms: 10\nnb d essais: 1\nnb d immortels: 1\nnb de participants: 2\nhauteur init "
      "max: 3\nhauteur max: 8\ntype pgm init: 1\nnb generations max: 2\nlargeur(x): "
      "3\nhauteur(y): " +
      std::to_string(hauteur) + "\nnb cases adj: 1\n";
  const std::string commentaire(4000, 'c');
  for (int y = 0; y < hauteur; ++y)
    texte += (y == 0 || y == hauteur - 1 ? "1 1 1 " : "1 0 1 ") + commentaire + "\n";
  ASSERT_GT(texte.size(), std::size_t{64} << 20);
  const std::filesystem::path fifo = dir.chemin() / "fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  Ecrivain ecrivain(fifo, texte);
  Soutien::SortieEnfant s;
  s.delai_secondes = 60;
  const Soutien::Issue r =
      Soutien::lance_avec(longemur, {"--config", "fifo", "--seed", "1"}, dir.chemin(), s);
  EXPECT_EQ(r.statut, 2);
  EXPECT_EQ(r.erreur,
            "Fatal error: exception fifo: more than 67108864 bytes before the end of the "
            "configuration, the most read from a file that is not a regular file (copy it to a "
            "regular file)\n");
  EXPECT_LT(ecrivain.octets(), (std::size_t{64} << 20) + (1 << 20));
}

// A sparse file of 1 TiB whose first line is bad: refused at that line, with
// and without a log (whose SHA-256 is taken only of a file that reads). A
// pass over the whole file would take hours, far past the child's time limit.
TEST(ConfigurationUnique, ARegularFileIsRefusedAtItsFirstBadLineBeforeAnyHash) {
  Soutien::RepertoireTemporaire dir;
  const std::filesystem::path chemin = dir.ecrit("creuse", "nb de pgms: beaucoup\n");
  std::error_code ec;
  std::filesystem::resize_file(chemin, std::uintmax_t{1} << 40, ec);
  if (ec) GTEST_SKIP() << "no sparse file of 1 TiB here: " << ec.message();
  for (const std::vector<std::string>& options :
       {std::vector<std::string>{}, std::vector<std::string>{"--log", "l.jsonl"}}) {
    std::vector<std::string> a = {"--config", "creuse", "--seed", "1"};
    a.insert(a.end(), options.begin(), options.end());
    Soutien::SortieEnfant s;
    s.delai_secondes = 60;
    const Soutien::Issue r = Soutien::lance_avec(longemur, a, dir.chemin(), s);
    EXPECT_FALSE(r.expire) << options.size();
    EXPECT_EQ(r.statut, 2);
    EXPECT_EQ(r.erreur,
              "Fatal error: exception creuse:1: expected \"nb de pgms: <integer>\", found \"nb de "
              "pgms: beaucoup\"\n");
  }
  EXPECT_NE(dir.lit("l.jsonl").find("\"sha256\":null"), std::string::npos);
}

}  // namespace
