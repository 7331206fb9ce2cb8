// The pieces of the resume's check that stand alone: the line of a run ended
// by a bound as the log lets it be rebuilt, and the comparison that lets the
// number the log does not record be any number.
#include "experiment/reprise_controle.hpp"

#include <gtest/gtest.h>

#include <string>

#include "experiment/limites.hpp"

namespace {

using Experience::Borne;
using Experience::Depassement;

TEST(RepriseControle, TheBoundLineIsTheOneTheRunPrintsButForWhatTheLogLacks) {
  const struct {
    Depassement d;
    std::string imprimee;  // what the run printed
    bool acceptee;
  } cas[] = {
      {{Borne::Noeuds, 36, 900, 1000},
       "Run ended by the node bound in generation 36 (a failed run): the 50 programs hold more "
       "than 900 nodes, the most a population may hold in memory\n",
       true},
      {{Borne::Noeuds, 36, 900, 1000},
       "Run ended by the node bound in generation 35 (a failed run): the 50 programs hold more "
       "than 900 nodes, the most a population may hold in memory\n",
       false},
      {{Borne::Hauteur, 7, 1000, 1001},
       "Run ended by the height bound in generation 7 (a failed run): program 4917 is 1001 levels "
       "tall, above the 1000 levels a run keeps (every operation on a program recurses once per "
       "level)\n",
       true},
      {{Borne::Hauteur, 7, 1000, 1001},
       "Run ended by the height bound in generation 7 (a failed run): program  is 1001 levels "
       "tall, above the 1000 levels a run keeps (every operation on a program recurses once per "
       "level)\n",
       true},
      {{Borne::Hauteur, 7, 1000, 1001},
       "Run ended by the height bound in generation 7 (a failed run): program 4917 is 1002 levels "
       "tall, above the 1000 levels a run keeps (every operation on a program recurses once per "
       "level)\n",
       false},
      {{Borne::Hauteur, 7, 1000, 1001},
       "Run ended by the height bound in generation 7 (a failed run): program 4\nis 1001 levels "
       "tall, above the 1000 levels a run keeps (every operation on a program recurses once per "
       "level)\n",
       false},
      {{Borne::Octets, 2, 3221225472, 3300000000},
       "Run ended by the memory bound in generation 2 (a failed run): the run holds 3300000000 "
       "bytes (its programs, their lists, its grid and its scoring cache), above the 3221225472 "
       "bytes a run may hold\n",
       true},
  };
  for (const auto& c : cas) {
    SCOPED_TRACE(c.imprimee);
    EXPECT_EQ(Experience::meme_texte(c.imprimee, Experience::ligne_borne_attendue(c.d, 50)),
              c.acceptee);
  }
  // What the run itself says is what is rebuilt.
  const Depassement d{Borne::Noeuds, 3, 10, 12};
  EXPECT_EQ(Experience::ligne_borne_attendue(d, 1),
            Experience::ligne_borne(
                Experience::ErreurLimite(d, Experience::detail_depassement(d, 1, 0))));
  EXPECT_NE(Experience::ligne_borne_attendue(d, 1).find("the 1 program holds more than 10 nodes"),
            std::string::npos);
}

}  // namespace
