#include "experiment/memoire_gardee.hpp"

#if __has_include(<malloc.h>)
#include <malloc.h>
#endif

#include <algorithm>

namespace Experience {

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define LONGEMUR_ALLOCATEUR_REMPLACE 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || \
    __has_feature(memory_sanitizer)
#define LONGEMUR_ALLOCATEUR_REMPLACE 1
#endif
#endif

void rend_memoire_libre() {
#if defined(__GLIBC__) && !defined(LONGEMUR_ALLOCATEUR_REMPLACE)
  ::malloc_trim(0);
#endif
}

MemoireGardee::MemoireGardee(std::size_t nb_fils, long long plafond)
    : plafond_(plafond), par_fil_(std::max<std::size_t>(nb_fils, 1), 0) {}

bool MemoireGardee::fin_de_course(std::size_t fil, long long plus) {
  const std::lock_guard verrou(m_);
  long long& garde = par_fil_.at(fil);
  // The pool is reused by the thread's next run: it grows only past its largest.
  if (plus > garde) {
    somme_ += plus - garde;
    garde = plus;
  }
  if (somme_ <= plafond_) return false;
  // Under the lock: no other run's end counts meanwhile on a sum being reset.
  rend_memoire_libre();
  std::fill(par_fil_.begin(), par_fil_.end(), 0);
  somme_ = 0;
  return true;
}

long long MemoireGardee::gardee() const {
  const std::lock_guard verrou(m_);
  return somme_;
}

}  // namespace Experience
