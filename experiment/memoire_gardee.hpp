// The memory that the runs of a batch freed as they ended and that the
// allocator keeps in the pools of the threads that made them.
#pragma once

#include <cstddef>
#include <mutex>
#include <vector>

namespace Experience {

// Each thread allocates from its own pool (a glibc arena), which keeps what a
// run frees for the thread's next run: a pool holds at most about the largest
// share one of its runs held. The sum of these over the threads is kept below
// a bound (max_octets_gardes); past it, every pool gives its free memory back
// to the system, and the sum starts again from nothing. Trimming after every
// run would also strip the pools of the runs still going on, which then fault
// their memory back in.
class MemoireGardee {
 public:
  MemoireGardee(std::size_t nb_fils, long long plafond);
  // A run of thread fil (0 to nb_fils - 1) has ended, its largest share
  // having been plus bytes. Returns true when the pools were trimmed.
  bool fin_de_course(std::size_t fil, long long plus);
  // The sum kept for the threads now.
  long long gardee() const;

 private:
  const long long plafond_;
  mutable std::mutex m_;
  std::vector<long long> par_fil_;  // the largest share of a run since the last trim
  long long somme_ = 0;
};

// Gives every thread's free memory back to the system (nothing under a
// sanitizer, whose allocator replaces the C library's, or without glibc).
void rend_memoire_libre();

}  // namespace Experience
