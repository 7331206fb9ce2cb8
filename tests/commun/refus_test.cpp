// The one way a tool refuses: "TOOL: MESSAGE" on standard error, shown
// escaped, then the refusal's status; a refused command line with the usage
// line after it; a standard output that cannot be written said the same way
// whenever it fails; a fault passed on to the caller.
#include "commun/refus.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <functional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "commun/options.hpp"
#include "platform/sortie.hpp"

namespace {

const Commun::Outil outil{"longemur-x", "usage: longemur-x FILE\n"};

// A stream on /dev/full through the buffer of the tools' standard output,
// which remembers why its first write failed.
class Plein {
 public:
  Plein() : fd_(::open("/dev/full", O_WRONLY | O_CLOEXEC)), tampon_(fd_, 4096), out(&tampon_) {}
  ~Plein() {
    out.rdbuf(nullptr);
    if (fd_ >= 0) ::close(fd_);
  }
  bool ouvert() const { return fd_ >= 0; }

 private:
  int fd_;
  Plateforme::TamponFd tampon_;

 public:
  std::ostream out;
};

struct Cas {
  const char* nom;
  std::function<int(std::ostream& out)> corps;
  int statut;
  std::string erreur;
};

TEST(Refus, SaidOnceWithTheToolsNameAndItsStatus) {
  const std::vector<Cas> cas = {
      {"normal end", [](std::ostream& out) { return out << "table\n", 1; }, 1, ""},
      {"refusal", [](std::ostream&) -> int { throw Commun::Refus("lot.txt: cut short at line 3"); },
       2, "longemur-x: lot.txt: cut short at line 3\n"},
      {"refusal of its own status",
       [](std::ostream&) -> int { throw Commun::Refus("no figure", 1); }, 1,
       "longemur-x: no figure\n"},
      // A name in the message cannot drive the terminal.
      {"escaped", [](std::ostream&) -> int { throw Commun::Refus("a\x1b[2Jb: no such file"); }, 2,
       "longemur-x: a\\x1b[2Jb: no such file\n"},
      {"command line",
       [](std::ostream&) -> int { throw Commun::ErreurOptions("unknown option '--x'"); }, 2,
       "longemur-x: unknown option '--x'\nusage: longemur-x FILE\n"},
      {"lost output thrown",
       [](std::ostream&) -> int {
         throw Plateforme::ErreurSortie("cannot write standard output: No space left on device");
       },
       2, "longemur-x: cannot write standard output: No space left on device\n"},
  };
  for (const Cas& c : cas) {
    SCOPED_TRACE(c.nom);
    std::ostringstream out, err;
    EXPECT_EQ(Commun::execute_outil(
                  outil, [&] { return c.corps(out); }, out, err),
              c.statut);
    EXPECT_EQ(err.str(), c.erreur);
  }
}

TEST(Refus, AStandardOutputThatFailsAtTheEndIsSaidAndGivesStatusTwo) {
  for (const bool refuse : {false, true}) {
    SCOPED_TRACE(refuse ? "after a refusal" : "after a normal end");
    Plein plein;
    if (!plein.ouvert()) GTEST_SKIP() << "no /dev/full";
    std::ostream& out = plein.out;
    std::ostringstream err;
    const int statut = Commun::execute_outil(
        outil,
        [&] {
          out << "table\n";
          if (refuse) throw Commun::Refus("no page written to p.html: a directory", 3);
          return 0;
        },
        out, err);
    EXPECT_EQ(statut, 2);
    EXPECT_EQ(err.str(),
              std::string(refuse ? "longemur-x: no page written to p.html: a directory\n" : "") +
                  "longemur-x: cannot write standard output: No space left on device\n");
  }
}

TEST(Refus, AFaultGoesOnToTheCallerUnlessStandardOutputFailedFirst) {
  std::ostringstream out, err;
  EXPECT_THROW(Commun::execute_outil(
                   outil, []() -> int { throw std::logic_error("a fault"); }, out, err),
               std::logic_error);
  EXPECT_EQ(err.str(), "");

  Plein plein;
  if (!plein.ouvert()) GTEST_SKIP() << "no /dev/full";
  const int statut = Commun::execute_outil(
      outil,
      [&]() -> int {
        plein.out << "table\n";
        plein.out.flush();
        throw std::logic_error("a fault");
      },
      plein.out, err);
  EXPECT_EQ(statut, 2);
  EXPECT_EQ(err.str(), "longemur-x: cannot write standard output: No space left on device\n");
}

}  // namespace
