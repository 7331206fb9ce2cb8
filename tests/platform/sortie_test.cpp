#include "platform/sortie.hpp"

#include <gtest/gtest.h>

#include <sstream>
#include <stdexcept>

#include "trees/typage.hpp"

namespace {

TEST(Formate, FollowsPrintfRounding) {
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
