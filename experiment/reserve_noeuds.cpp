/*
 * Shares a ceiling on nodes between runs: each run's count sits in a map ordered by run number,
 * and a growing run sleeps until its new count fits or it becomes the first entry. PartNoeuds
 * filters the calls, so the mutex is taken only when a run's figure changes. A run has to enter
 * before its count is recorded.
 */
#include "experiment/reserve_noeuds.hpp"

#include <algorithm>

namespace Main {

void ReserveNoeuds::entre(int run) {
  const std::lock_guard verrou(m_);
  parts_.emplace(run, 0);
}

void ReserveNoeuds::tient(int run, long long noeuds) {
  std::unique_lock verrou(m_);
  const auto part = parts_.find(run);
  if (part == parts_.end()) return;
  const long long avant = part->second;
  if (noeuds > avant) {
    // The oldest is exempt; any other waits until the others' shares with its
    // new one fit under the ceiling, or until it has become the oldest.
    const auto peut = [&] {
      return arret_ || parts_.begin()->first == run || hors_doyen() - avant + noeuds <= plafond_;
    };
    if (!peut()) {
      ++attentes_;
      change_.wait(verrou, peut);
    }
    if (arret_) throw ArretReserve{};
  }
  part->second = noeuds;
  pic_ = std::max(pic_, hors_doyen());
  // Unlocking first spares the woken runs from blocking at once on the mutex.
  verrou.unlock();
  if (noeuds < avant) change_.notify_all();
}

void ReserveNoeuds::sort(int run) {
  {
    const std::lock_guard verrou(m_);
    parts_.erase(run);
  }
  // If the oldest run left, the next one is now exempt, so waiters must look again.
  change_.notify_all();
}

void ReserveNoeuds::arrete() {
  {
    const std::lock_guard verrou(m_);
    arret_ = true;
  }
  change_.notify_all();
}

long long ReserveNoeuds::pic() const {
  const std::lock_guard verrou(m_);
  return pic_;
}

long long ReserveNoeuds::attentes() const {
  const std::lock_guard verrou(m_);
  return attentes_;
}

long long ReserveNoeuds::hors_doyen() const {
  long long total = 0;
  for (auto p = parts_.begin(); p != parts_.end(); ++p)
    if (p != parts_.begin()) total += p->second;
  return total;
}

void PartNoeuds::au_moins(long long noeuds, long long marge) {
  if (noeuds <= tenu_) return;
  reserve_.tient(run_, noeuds + marge);
  // Set only after tient returns: if it throws, the figure still matches the reserve's.
  tenu_ = noeuds + marge;
}

void PartNoeuds::exactement(long long noeuds) {
  if (noeuds == tenu_) return;
  reserve_.tient(run_, noeuds);
  tenu_ = noeuds;
}

}  // namespace Main
