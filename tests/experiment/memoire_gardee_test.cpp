// What the runs of a parallel batch leave in their threads' pools: each thread
// counted at the largest share one of its runs held since the last trim, the
// pools trimmed only once the sum passes the bound.
#include "experiment/memoire_gardee.hpp"

#include <gtest/gtest.h>

#include <cstddef>
#include <stdexcept>
#include <vector>

#include "experiment/reserve_memoire.hpp"

namespace {

TEST(MemoireGardee, TrimsOnlyWhenTheThreadsLargestSharesPassTheBound) {
  struct Fin {
    std::size_t fil;
    long long plus;
    bool trim;         // expected
    long long gardee;  // expected after it
  };
  // A bound of 100 bytes over three threads.
  const std::vector<Fin> fins = {
      {0, 40, false, 40},                       // thread 0's pool may keep 40
      {0, 30, false, 40},                       // a smaller run reuses that pool: nothing more kept
      {1, 50, false, 90}, {2, 10, false, 100},  // exactly the bound: still kept
      {2, 11, true, 0},  // one byte past it: every pool trimmed, the sum from nothing
      {1, 20, false, 20}, {0, 90, true, 0},  // one run alone past the bound with the rest
      {2, 101, true, 0},                     // a run larger than the bound is given back at once
  };
  Experience::MemoireGardee g(3, 100);
  for (std::size_t i = 0; i < fins.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(g.fin_de_course(fins[i].fil, fins[i].plus), fins[i].trim);
    EXPECT_EQ(g.gardee(), fins[i].gardee);
  }
  EXPECT_THROW(g.fin_de_course(3, 1), std::out_of_range);
}

TEST(MemoireGardee, ARunsLargestShareIsItsPeakOfMemoryAndText) {
  Experience::ReserveMemoire r(1000);
  r.entre(0);
  r.tient(0, 300);
  r.tient_texte(0, 50);
  r.tient(0, 100);  // shrinks: the peak stays
  EXPECT_EQ(r.part(0), 150);
  EXPECT_EQ(r.plus_grande_part(0), 350);
  r.tient(0, 0);
  EXPECT_EQ(r.plus_grande_part(0), 350);
  r.sort(0);
  EXPECT_EQ(r.plus_grande_part(0), 0);
}

}  // namespace
