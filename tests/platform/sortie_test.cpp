/*
 * Checks printf-style formatting, the wrapper that turns an escaping exception into a message and
 * a status, and the buffer that writes to a file descriptor. String streams stand for output and
 * error, so both can be read back. The buffer is tested on a pipe, whose content is counted at the
 * end.
 */
#include "platform/sortie.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <sstream>
#include <stdexcept>

#include "trees/typage.hpp"

namespace {

TEST(Formate, FollowsPrintfRounding) {
  // 0.25 is exact in binary, so the tie rounds to the even digit, 0.2; 2.35 is stored slightly
  // above and gives 2.4.
  EXPECT_EQ(Plateforme::formate("%3.1f|%2.1f|%3d|%2d", 0.25, 2.35, 7, 123), "0.2|2.4|  7|123");
  const std::string long_texte(1000, 'x');
  EXPECT_EQ(Plateforme::formate("%s!", long_texte.c_str()), long_texte + "!");
}

TEST(Execute, NormalEndFlushesAndReturnsZero) {
  std::ostringstream out, err;
  EXPECT_EQ(Plateforme::execute([&] { out << "texte"; }, out, err), 0);
  EXPECT_EQ(out.str(), "texte");
  EXPECT_EQ(err.str(), "");
}

TEST(Execute, EscapingErrorGivesTheFatalLineAndStatusTwo) {
  std::ostringstream out, err;
  const int statut = Plateforme::execute(
      [&] {
        out << "avant";
        throw Typage::ValeurHorsTab(1000, 1000);
      },
      out, err);
  EXPECT_EQ(statut, 2);
  EXPECT_EQ(out.str(), "avant");
  EXPECT_EQ(err.str(), "Fatal error: exception Typage.ValeurHorsTab(1000, 1000)\n");
}

}  // namespace

namespace {

// What reached the descriptor last, for the entry to know whether the
// terminal's last line is open; nothing held in the buffer counts.
TEST(TamponFdDernier, TheLastByteWrittenToTheDescriptor) {
  int tube[2];
  ASSERT_EQ(::pipe(tube), 0);
  {
    Plateforme::TamponFd t(tube[1], 1 << 10);
    std::ostream out(&t);
    EXPECT_EQ(t.dernier(), -1);
    out << "ab\n";
    EXPECT_EQ(t.dernier(), -1);  // still in the buffer
    out.flush();
    EXPECT_EQ(t.dernier(), '\n');
    out << "c" << std::flush;
    EXPECT_EQ(t.dernier(), 'c');
    out << "\xff" << std::flush;
    // Read as a signed char, 0xff would be -1, the value that means nothing was written.
    EXPECT_EQ(t.dernier(), 0xff);
  }
  ::close(tube[1]);
  char lu[16];
  EXPECT_EQ(::read(tube[0], lu, sizeof lu), 5);
  ::close(tube[0]);
}

}  // namespace
