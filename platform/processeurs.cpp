#include "platform/processeurs.hpp"

#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "platform/lecture_bornee.hpp"

namespace Plateforme {

namespace {

// /proc/self/mountinfo, /proc/self/cgroup and a cgroup's files are read no
// further than this: past it a limit may be missed, never a wrong one found.
constexpr std::size_t max_octets_cgroup = std::size_t{64} << 10;
// The largest affinity mask asked of the kernel, in CPUs.
constexpr int max_cpus_masque = 1 << 20;

// The pieces of texte between the separators.
std::vector<std::string_view> coupe(std::string_view texte, char separateur) {
  std::vector<std::string_view> v;
  for (;;) {
    const std::size_t p = texte.find(separateur);
    v.push_back(texte.substr(0, p));
    if (p == std::string_view::npos) return v;
    texte.remove_prefix(p + 1);
  }
}

bool contient(std::string_view liste, std::string_view mot) {
  const std::vector<std::string_view> mots = coupe(liste, ',');
  return std::find(mots.begin(), mots.end(), mot) != mots.end();
}

// A path of mountinfo, where a space, a tab, a line feed or a backslash is \ooo.
std::string sans_echappement(std::string_view s) {
  std::string r;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '\\' && i + 3 < s.size() && s[i + 1] >= '0' && s[i + 1] <= '3' && s[i + 2] >= '0' &&
        s[i + 2] <= '7' && s[i + 3] >= '0' && s[i + 3] <= '7') {
      r += static_cast<char>((s[i + 1] - '0') * 64 + (s[i + 2] - '0') * 8 + (s[i + 3] - '0'));
      i += 3;
    } else {
      r += s[i];
    }
  }
  return r;
}

// A decimal integer, blank space around it allowed.
std::optional<std::int64_t> entier(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\n')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\n')) s.remove_suffix(1);
  std::int64_t v = 0;
  const auto [fin, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (s.empty() || ec != std::errc() || fin != s.data() + s.size()) return std::nullopt;
  return v;
}

// A quota over a period, in CPUs, when both make sense.
std::optional<double> rapport(std::optional<std::int64_t> quota,
                              std::optional<std::int64_t> periode) {
  if (!quota || !periode || *quota <= 0 || *periode <= 0) return std::nullopt;
  return static_cast<double>(*quota) / static_cast<double>(*periode);
}

// The quota one cgroup folder sets, in CPUs: cpu.max ("max 100000" for
// none, "150000 100000") under v2; cpu.cfs_quota_us (-1 for none) over
// cpu.cfs_period_us under v1.
std::optional<double> quota_dossier(const std::filesystem::path& d, bool v2) {
  if (v2) {
    const std::string m = lit_borne(d / "cpu.max", max_octets_cgroup);
    const std::string_view ligne = std::string_view(m).substr(0, m.find('\n'));
    const std::vector<std::string_view> q = coupe(ligne, ' ');
    if (q.size() != 2 || q[0] == "max") return std::nullopt;
    return rapport(entier(q[0]), entier(q[1]));
  }
  return rapport(entier(lit_borne(d / "cpu.cfs_quota_us", max_octets_cgroup)),
                 entier(lit_borne(d / "cpu.cfs_period_us", max_octets_cgroup)));
}

// The smallest quota from the cgroup groupe (a path of /proc/self/cgroup) up
// to the root of the hierarchy mounted at point, which shows it from
// racine_montage. A cgroup outside what the mount shows sets nothing seen.
std::optional<double> quota_hierarchie(const std::filesystem::path& racine, std::string_view point,
                                       std::string_view racine_montage, std::string_view groupe,
                                       bool v2) {
  if (racine_montage != "/") {
    if (!groupe.starts_with(racine_montage) ||
        (groupe.size() > racine_montage.size() && groupe[racine_montage.size()] != '/'))
      return std::nullopt;
    groupe.remove_prefix(racine_montage.size());
  }
  std::filesystem::path d = racine / std::filesystem::path(point).relative_path();
  std::optional<double> q = quota_dossier(d, v2);
  for (const std::string_view c : coupe(groupe, '/')) {
    if (c.empty() || c == ".") continue;
    if (c == "..") return q;  // not a path the kernel writes
    d /= std::string(c);
    if (const std::optional<double> ici = quota_dossier(d, v2); ici && (!q || *ici < *q)) q = ici;
  }
  return q;
}

}  // namespace

int Processeurs::utilisables() const {
  int n = std::max(affinite, 1);
  if (quota && *quota > 0) {
    // 2.5 CPUs of time let 3 runs progress side by side; a tiny quota still lets one.
    const double plafond = std::ceil(*quota - 1e-9);
    if (plafond < n) n = std::max(1, static_cast<int>(plafond));
  }
  return n;
}

std::optional<double> quota_cgroup(const std::filesystem::path& racine) {
  // Where this process stands in each hierarchy: "0::/a/b" (v2),
  // "4:cpu,cpuacct:/a/b" (v1).
  std::string groupe_v2;
  std::string groupe_v1;
  bool v2 = false, v1 = false;
  const std::string cgroup = lit_borne(racine / "proc/self/cgroup", max_octets_cgroup);
  for (const std::string_view l : coupe(cgroup, '\n')) {
    const std::size_t a = l.find(':'), b = a == std::string_view::npos ? a : l.find(':', a + 1);
    if (b == std::string_view::npos) continue;
    const std::string_view controleurs = l.substr(a + 1, b - a - 1);
    if (l.substr(0, a) == "0" && controleurs.empty()) {
      groupe_v2 = l.substr(b + 1);
      v2 = true;
    } else if (contient(controleurs, "cpu")) {
      groupe_v1 = l.substr(b + 1);
      v1 = true;
    }
  }
  std::optional<double> q;
  const auto garde = [&q](std::optional<double> ici) {
    if (ici && (!q || *ici < *q)) q = ici;
  };
  // "36 27 0:32 ROOT MOUNT OPTIONS [OPTIONAL...] - TYPE SOURCE SUPEROPTIONS".
  const std::string montages = lit_borne(racine / "proc/self/mountinfo", max_octets_cgroup);
  for (const std::string_view l : coupe(montages, '\n')) {
    const std::size_t tiret = l.find(" - ");
    if (tiret == std::string_view::npos) continue;
    const std::vector<std::string_view> avant = coupe(l.substr(0, tiret), ' ');
    const std::vector<std::string_view> apres = coupe(l.substr(tiret + 3), ' ');
    if (avant.size() < 6 || apres.size() < 3) continue;
    const std::string racine_montage = sans_echappement(avant[3]);
    const std::string point = sans_echappement(avant[4]);
    if (apres[0] == "cgroup2" && v2) {
      garde(quota_hierarchie(racine, point, racine_montage, groupe_v2, true));
      v2 = false;  // a hierarchy mounted twice counts once
    } else if (apres[0] == "cgroup" && v1 && contient(apres[2], "cpu")) {
      garde(quota_hierarchie(racine, point, racine_montage, groupe_v1, false));
      v1 = false;
    }
  }
  return q;
}

Processeurs processeurs() {
  Processeurs p;
  const long en_ligne = ::sysconf(_SC_NPROCESSORS_ONLN);
  p.en_ligne = en_ligne > 0 ? static_cast<int>(std::min<long>(en_ligne, max_cpus_masque)) : 1;
  p.affinite = p.en_ligne;
  // A mask as large as the kernel's, grown until it fits.
  for (int n = 1024; n <= max_cpus_masque; n *= 2) {
    cpu_set_t* masque = CPU_ALLOC(n);
    if (masque == nullptr) break;
    const std::size_t taille = CPU_ALLOC_SIZE(n);
    CPU_ZERO_S(taille, masque);
    const bool lu = ::sched_getaffinity(0, taille, masque) == 0;
    const int compte = lu ? CPU_COUNT_S(taille, masque) : 0;
    const bool trop_petit = !lu && errno == EINVAL;
    CPU_FREE(masque);
    if (lu && compte > 0) p.affinite = compte;
    if (!trop_petit) break;
  }
  p.quota = quota_cgroup("/");
  return p;
}

}  // namespace Plateforme
