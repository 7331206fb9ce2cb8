// The nodes that the runs of a batch made side by side hold together.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <map>
#include <mutex>

namespace Main {

// The most nodes the runs of a batch other than the oldest one still running
// may hold together. The oldest is bound only by the limits of one run, so a
// batch holds at most what one run may hold alone plus this.
inline constexpr long long max_noeuds_partages = 20'000'000;

// Thrown into a run that waits for nodes when the batch stops. Not a
// std::exception: nothing on its way takes it for an error of the run.
struct ArretReserve {};

// The shares of the runs that are running. A run takes its share before it
// grows its trees; it waits while the runs other than the oldest running one
// would together pass the ceiling. The oldest never waits, so some run always
// goes on and a waiting run goes on at the latest once it is the oldest: the
// runs' results never depend on the waits.
class ReserveNoeuds {
 public:
  explicit ReserveNoeuds(long long plafond = max_noeuds_partages) : plafond_(plafond) {}

  // Run k starts, holding nothing. Runs must start in increasing order.
  void entre(int run);
  // Run k holds noeuds from now on (more or fewer than before); waits as the
  // class says when it is not the oldest and its share grows. Throws
  // ArretReserve when the batch stops meanwhile.
  void tient(int run, long long noeuds);
  // Run k has ended: its share goes back.
  void sort(int run);
  // Wakes every waiting run, which throws ArretReserve; later calls to tient
  // that would wait throw at once.
  void arrete();

  // The most nodes the runs other than the oldest have held together so far.
  long long pic() const;
  // How many times a run has waited.
  long long attentes() const;

 private:
  long long hors_doyen() const;  // the shares of every run but the oldest; requires m_ held

  const long long plafond_;
  mutable std::mutex m_;
  std::condition_variable change_;
  std::map<int, long long> parts_;  // running runs by number: the first is the oldest
  long long pic_ = 0;
  long long attentes_ = 0;
  bool arret_ = false;
};

// What one run holds, for its evolution loop: it tells the reserve its share
// and keeps it to avoid asking again for what it already has.
class PartNoeuds {
 public:
  PartNoeuds(ReserveNoeuds& reserve, int run) : reserve_(reserve), run_(run) {}
  // Holds at least noeuds: asks for noeuds plus marge when it has less.
  void au_moins(long long noeuds, long long marge);
  // Holds exactly noeuds (giving back what it held beyond).
  void exactement(long long noeuds);

 private:
  ReserveNoeuds& reserve_;
  int run_;
  long long tenu_ = 0;
};

}  // namespace Main
