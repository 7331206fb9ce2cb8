/*
 * Keeps each run's bytes in one table under a mutex. A run that grows may wait until its new share
 * fits or it has become the oldest; a shrinking share, a leaving run and a stop wake the waiters.
 * PartMemoire remembers a run's share to spare calls.
 */
#include "experiment/reserve_memoire.hpp"

#include <algorithm>

namespace Experience {

void ReserveMemoire::entre(int course) {
  const std::lock_guard verrou(m_);
  parts_.emplace(course, Part{});
}

void ReserveMemoire::tient(int course, long long octets) {
  change(course, octets, false);
}

void ReserveMemoire::tient_texte(int course, long long octets) {
  change(course, octets, true);
}

void ReserveMemoire::change(int course, long long octets, bool texte) {
  std::unique_lock verrou(m_);
  const auto part = parts_.find(course);
  if (part == parts_.end()) return;
  // The reference survives the wait below, as std::map keeps it valid while other runs enter or
  // leave; this run's own entry must stay.
  long long& tenu = texte ? part->second.texte : part->second.memoire;
  const long long avant = tenu;
  if (octets > avant) {
    // The oldest is exempt; any other waits until the others' shares with its
    // new one fit under the ceiling, or until it has become the oldest.
    const auto peut = [&] {
      // hors_doyen() already counts the old share, hence - avant. With a ceiling of 100, others at
      // 60 and a share going from 10 to 30, 70 - 10 + 30 = 90 passes; going to 50 gives 110 and
      // waits.
      return arret_ || parts_.begin()->first == course || hors_doyen() - avant + octets <= plafond_;
    };
    if (!peut()) {
      ++attentes_;
      change_.wait(verrou, peut);
    }
    if (arret_) throw ArretReserve{};
  }
  tenu = octets;
  part->second.plus = std::max(part->second.plus, part->second.memoire + part->second.texte);
  pic_ = std::max(pic_, hors_doyen());
  verrou.unlock();
  if (octets < avant) change_.notify_all();
}

void ReserveMemoire::sort(int course) {
  {
    const std::lock_guard verrou(m_);
    parts_.erase(course);
  }
  // Needed even if the run held nothing: when the oldest leaves, another becomes the oldest and
  // may go on.
  change_.notify_all();
}

void ReserveMemoire::arrete() {
  {
    const std::lock_guard verrou(m_);
    arret_ = true;
  }
  change_.notify_all();
}

long long ReserveMemoire::pic() const {
  const std::lock_guard verrou(m_);
  return pic_;
}

long long ReserveMemoire::attentes() const {
  const std::lock_guard verrou(m_);
  return attentes_;
}

long long ReserveMemoire::part(int course) const {
  const std::lock_guard verrou(m_);
  const auto p = parts_.find(course);
  return p == parts_.end() ? 0 : p->second.memoire + p->second.texte;
}

long long ReserveMemoire::plus_grande_part(int course) const {
  const std::lock_guard verrou(m_);
  const auto p = parts_.find(course);
  return p == parts_.end() ? 0 : p->second.plus;
}

long long ReserveMemoire::hors_doyen() const {
  long long total = 0;
  for (auto p = parts_.begin(); p != parts_.end(); ++p)
    if (p != parts_.begin()) total += p->second.memoire + p->second.texte;
  return total;
}

void PartMemoire::au_moins(long long octets, long long marge) {
  if (octets <= tenu_) return;
  // With 0 held, 100 asked and marge 20 it takes 120, so a later 110 needs no call. tenu_ changes
  // only once tient has returned without throwing.
  reserve_.tient(course_, octets + marge);
  tenu_ = octets + marge;
}

void PartMemoire::exactement(long long octets) {
  if (octets == tenu_) return;
  reserve_.tient(course_, octets);
  tenu_ = octets;
}

}  // namespace Experience
