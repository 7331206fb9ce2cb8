// The CPUs this process may use, for "one run per CPU": its affinity mask
// (taskset, a Slurm allocation, a container's cpuset) and the CPU quota of its
// cgroup (cgroup v2's cpu.max, v1's cpu.cfs_quota_us), the smallest of every
// level from its own cgroup up to the root.
#pragma once

#include <filesystem>
#include <optional>

namespace Plateforme {

struct Processeurs {
  int en_ligne = 1;             // the machine's online CPUs
  int affinite = 1;             // the CPUs of the process's affinity mask
  std::optional<double> quota;  // the cgroup's quota in CPUs (1.5: 150 ms every 100 ms), if set
  // The affinity's CPUs, fewer when the quota, rounded up, is smaller; at least 1.
  int utilisables() const;
};

// This process's CPUs. What cannot be read counts as no limit: the online
// CPUs for an affinity that cannot be read, no quota for a cgroup that
// cannot be found.
Processeurs processeurs();

// The cgroup CPU quota of this process as the files under racine say it:
// racine/proc/self/cgroup, racine/proc/self/mountinfo and, under racine, the
// cgroup folders they name. racine is "/" for this machine's own (a test
// builds a tree of its own). Every file is read no further than 64 KiB.
std::optional<double> quota_cgroup(const std::filesystem::path& racine);

}  // namespace Plateforme
