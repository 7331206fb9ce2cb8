// The memory that the runs of a batch made side by side hold together, in bytes.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <map>
#include <mutex>

namespace Experience {

// The most bytes the runs of a batch other than the oldest one still running
// may hold together (1 GiB), each run counted as octets_run in limites.hpp
// counts it: its programs, its lists of one entry a program, its grid and its
// scoring cache. The oldest is bound only by the limits of one run
// (max_octets_course), so a batch holds at most what one run may hold alone plus
// this. The text a run has printed and not yet written counts too.
inline constexpr long long max_octets_partages = 1LL << 30;

// Thrown into a run that waits for memory when the batch stops. Not a
// std::exception: nothing on its way takes it for an error of the run.
struct ArretReserve {};

// The most bytes that the runs already ended may have left, freed but kept, in
// the allocator's pools of the threads that made them (512 MiB), each run
// counted as the largest share it held: below it, the next run of a thread
// reuses what its pool kept; past it, all of it goes back to the system at
// once. Giving it back after every run would strip the pools of the runs still
// going on too, which then fault their memory back in.
inline constexpr long long max_octets_gardes = 1LL << 29;

// The shares of the runs not yet written: a run enters when it starts and
// leaves once its text has been written. A run takes its share (in bytes)
// before it grows its trees or the text it holds back; it waits while the runs
// other than the oldest one would together pass the ceiling. The oldest never
// waits (and is written as it goes), so some run always goes on and a waiting
// run goes on at the latest once it is the oldest: the runs' results never
// depend on the waits.
class ReserveMemoire {
 public:
  explicit ReserveMemoire(long long plafond = max_octets_partages) : plafond_(plafond) {}

  // Run k starts, holding nothing. Runs must start in increasing order.
  void entre(int course);
  // Run k holds octets from now on (more or fewer than before); waits as the
  // class says when it is not the oldest and its share grows. Throws
  // ArretReserve when the batch stops meanwhile.
  void tient(int course, long long octets);
  // Run k holds octets of printed text not yet written from now on, besides
  // the memory tient counts; waits as tient does.
  void tient_texte(int course, long long octets);
  // Run k has ended and been written: its share goes back.
  void sort(int course);
  // Wakes every waiting run, which throws ArretReserve; later calls to tient
  // that would wait throw at once.
  void arrete();

  // The most bytes the runs other than the oldest have held together so far.
  long long pic() const;
  // How many times a run has waited.
  long long attentes() const;
  // The share of run k (memory and text), 0 when it is not running.
  long long part(int course) const;
  // The largest share run k has held so far, 0 when it is not running.
  long long plus_grande_part(int course) const;

 private:
  struct Part {
    long long memoire = 0;
    long long texte = 0;
    long long plus = 0;  // the largest memoire + texte so far
  };
  void change(int course, long long octets, bool texte);
  long long hors_doyen() const;  // the shares of every run but the oldest; requires m_ held

  const long long plafond_;
  mutable std::mutex m_;
  std::condition_variable change_;
  std::map<int, Part> parts_;  // runs not yet written, by number: the first is the oldest
  long long pic_ = 0;
  long long attentes_ = 0;
  bool arret_ = false;
};

// What one run holds, for its evolution loop: it tells the reserve its share
// and keeps it to avoid asking again for what it already has.
class PartMemoire {
 public:
  PartMemoire(ReserveMemoire& reserve, int course) : reserve_(reserve), course_(course) {}
  // Holds at least octets: asks for octets plus marge when it has less.
  void au_moins(long long octets, long long marge);
  // Holds exactly octets (giving back what it held beyond).
  void exactement(long long octets);

 private:
  ReserveMemoire& reserve_;
  int course_;
  long long tenu_ = 0;
};

}  // namespace Experience
