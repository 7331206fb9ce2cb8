// The CPUs a process may use: the cgroup CPU quota read from trees of
// /proc/self/cgroup, /proc/self/mountinfo and cgroup folders as v1, v2 and
// hybrid machines and containers lay them out, and the count the affinity
// mask and the quota give together.
#include "platform/processeurs.hpp"

#include <gtest/gtest.h>
#include <sched.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/processus.hpp"

namespace {

// mountinfo lines, as the kernel writes them.
const std::string v2_racine = "30 23 0:26 / /sys/fs/cgroup rw,nosuid - cgroup2 cgroup2 rw\n";
// The mount point's name holds a comma, and the controllers stand again at the end, after " - ".
// The v1 cases write their quota files under that folder, "cpu,cpuacct", not under "cpu".
const std::string v1_cpu =
    "37 36 0:33 / /sys/fs/cgroup/cpu,cpuacct rw,relatime - cgroup cgroup rw,cpu,cpuacct\n";
// A v1 hierarchy without the cpu controller: quota files found below it must not count.
const std::string v1_cpuset = "39 36 0:35 / /sys/fs/cgroup/cpuset rw - cgroup cgroup rw,cpuset\n";
// A disk mount to be passed over. It also carries an optional field, "shared:1", before the " - ",
// which the cgroup lines here lack, so the fields after the dash have no fixed position.
const std::string autres = "22 1 8:1 / / rw,relatime shared:1 - ext4 /dev/sda1 rw\n";

struct Cas {
  const char* nom;
  std::string cgroup, mountinfo;
  std::vector<std::pair<std::string, std::string>> fichiers;  // under the tree's root
  // In CPUs, the quota divided by its period: "150000 100000" gives 1.5. Empty when no limit
  // applies.
  std::optional<double> quota;
};

TEST(QuotaCgroup, TheSmallestQuotaAlongTheProcesssCgroupsAncestors) {
  // Several cases plant a file that gives a wrong answer if read. In the sub-tree mount, the root
  // /docker/abc is taken off /docker/abc/sub, which leaves sub/cpu.max and 250000 / 100000 = 2.5;
  // joining the whole path to the mount point would give 0.5 instead. The cgroup outside the mount
  // must not take the 1.0 at the mount point, and a zero period counts as unreadable.
  const Cas cas[] = {
      {"v2, no limit",
       "0::/user.slice/job\n",
       autres + v2_racine,
       {{"sys/fs/cgroup/user.slice/job/cpu.max", "max 100000\n"}},
       std::nullopt},
      {"v2, its own cgroup",
       "0::/user.slice/job\n",
       autres + v2_racine,
       {{"sys/fs/cgroup/user.slice/job/cpu.max", "150000 100000\n"},
        {"sys/fs/cgroup/user.slice/cpu.max", "max 100000\n"}},
       1.5},
      {"v2, a parent's smaller quota",
       "0::/a/b/c\n",
       v2_racine,
       {{"sys/fs/cgroup/a/b/c/cpu.max", "800000 100000\n"},
        {"sys/fs/cgroup/a/cpu.max", "300000 100000\n"}},
       3.0},
      {"v2, a container's namespace: the mount shows its cgroup as /",
       "0::/\n",
       "40 30 0:26 / /sys/fs/cgroup ro - cgroup2 cgroup2 rw\n",
       {{"sys/fs/cgroup/cpu.max", "200000 50000\n"}},
       4.0},
      {"v2, a mount of a sub-tree",
       "0::/docker/abc/sub\n",
       "40 30 0:26 /docker/abc /sys/fs/cgroup rw - cgroup2 cgroup2 rw\n",
       {{"sys/fs/cgroup/sub/cpu.max", "250000 100000\n"},
        {"sys/fs/cgroup/docker/abc/sub/cpu.max", "50000 100000\n"}},
       2.5},
      {"v2, a cgroup outside what is mounted",
       "0::/elsewhere\n",
       "40 30 0:26 /docker/abc /sys/fs/cgroup rw - cgroup2 cgroup2 rw\n",
       {{"sys/fs/cgroup/cpu.max", "100000 100000\n"}},
       std::nullopt},
      {"v2, a mount point with a space",
       "0::/j\n",
       "30 23 0:26 / /sys/fs/my\\040cgroup rw - cgroup2 cgroup2 rw\n",
       {{"sys/fs/my cgroup/j/cpu.max", "120000 100000\n"}},
       1.2},
      {"v1, cpu and cpuacct together",
       "5:cpu,cpuacct:/slurm/job7\n3:cpuset:/slurm/job7\n",
       autres + v1_cpuset + v1_cpu,
       {{"sys/fs/cgroup/cpu,cpuacct/slurm/job7/cpu.cfs_quota_us", "400000\n"},
        {"sys/fs/cgroup/cpu,cpuacct/slurm/job7/cpu.cfs_period_us", "100000\n"},
        {"sys/fs/cgroup/cpu,cpuacct/slurm/cpu.cfs_quota_us", "-1\n"},
        {"sys/fs/cgroup/cpu,cpuacct/slurm/cpu.cfs_period_us", "100000\n"}},
       4.0},
      {"v1, no quota",
       "5:cpu,cpuacct:/\n",
       v1_cpu,
       {{"sys/fs/cgroup/cpu,cpuacct/cpu.cfs_quota_us", "-1\n"},
        {"sys/fs/cgroup/cpu,cpuacct/cpu.cfs_period_us", "100000\n"}},
       std::nullopt},
      {"hybrid: the smaller of v1's and v2's",
       "5:cpu,cpuacct:/g\n0::/g\n",
       v1_cpu + v2_racine,
       {{"sys/fs/cgroup/cpu,cpuacct/g/cpu.cfs_quota_us", "600000\n"},
        {"sys/fs/cgroup/cpu,cpuacct/g/cpu.cfs_period_us", "100000\n"},
        {"sys/fs/cgroup/g/cpu.max", "200000 100000\n"}},
       2.0},
      {"cpuset alone is no quota",
       "3:cpuset:/g\n",
       v1_cpuset,
       {{"sys/fs/cgroup/cpuset/g/cpu.cfs_quota_us", "100000\n"},
        {"sys/fs/cgroup/cpuset/g/cpu.cfs_period_us", "100000\n"}},
       std::nullopt},
      {"files that do not read as numbers",
       "0::/g\n",
       v2_racine,
       {{"sys/fs/cgroup/g/cpu.max", "lots 100000\n"}, {"sys/fs/cgroup/cpu.max", "100000 0\n"}},
       std::nullopt},
      {"a cgroup path going up is not followed",
       "0::/g/../..\n",
       v2_racine,
       {{"sys/fs/cgroup/g/cpu.max", "100000 100000\n"}},
       1.0},
      {"nothing to read", "", "", {}, std::nullopt},
  };
  for (const Cas& c : cas) {
    SCOPED_TRACE(c.nom);
    // A new tree for each case, so that no quota file of one case is seen by the next.
    Soutien::RepertoireTemporaire d;
    d.ecrit("proc/self/cgroup", c.cgroup);
    d.ecrit("proc/self/mountinfo", c.mountinfo);
    for (const auto& [chemin, contenu] : c.fichiers) d.ecrit(chemin, contenu);
    // The temporary folder stands for "/": the proc files and the mount points are both looked up
    // below it.
    const std::optional<double> q = Plateforme::quota_cgroup(d.chemin());
    // An assertion, since the values are dereferenced below; it ends the whole test, later cases
    // included. The -1 only shows that no quota was read.
    ASSERT_EQ(q.has_value(), c.quota.has_value()) << (q ? *q : -1);
    if (q) {
      EXPECT_DOUBLE_EQ(*q, *c.quota);
    }
  }
}

TEST(Processeurs, TheAffinitysCpusFewerWhenTheQuotaRoundedUpIsSmaller) {
  // A quota of 2.5 needs 3 CPUs, while 2.0 stays at 2. A quota of 8 does not raise a mask of 3,
  // and the result never falls below 1, be it for a quota of 0.2 or an empty mask.
  const std::pair<Plateforme::Processeurs, int> cas[] = {
      {{15, 15, std::nullopt}, 15}, {{15, 3, std::nullopt}, 3}, {{15, 15, 2.5}, 3},
      {{15, 15, 2.0}, 2},           {{15, 3, 8.0}, 3},          {{15, 15, 0.2}, 1},
      {{4, 0, std::nullopt}, 1},
  };
  for (const auto& [p, attendu] : cas) EXPECT_EQ(p.utilisables(), attendu) << p.affinite;
}

// The calling thread's own mask is the one read: two CPUs give two.
TEST(Processeurs, TheAffinityMaskOfTheThreadIsCounted) {
  // Kept to restore the thread's mask afterwards, and to choose from.
  cpu_set_t avant;
  ASSERT_EQ(::sched_getaffinity(0, sizeof avant, &avant), 0);
  if (CPU_COUNT(&avant) < 2) GTEST_SKIP() << "fewer than 2 CPUs in this process's mask";
  cpu_set_t deux;
  CPU_ZERO(&deux);
  // Takes the first two CPUs already allowed rather than 0 and 1, which the process may not have:
  // a mask of {4, 6, 7} gives {4, 6}.
  for (int i = 0, pris = 0; i < CPU_SETSIZE && pris < 2; ++i)
    if (CPU_ISSET(i, &avant)) {
      CPU_SET(i, &deux);
      ++pris;
    }
  ASSERT_EQ(::sched_setaffinity(0, sizeof deux, &deux), 0);
  const Plateforme::Processeurs p = Plateforme::processeurs();
  // Restored before the checks on p, so that a failure there cannot leave the tests that follow on
  // two CPUs.
  ASSERT_EQ(::sched_setaffinity(0, sizeof avant, &avant), 0);
  EXPECT_EQ(p.affinite, 2);
  // Compared with the mask from before the narrowing: the online count must not shrink with the
  // affinity. It may exceed that mask when the process was started on a part of the machine.
  EXPECT_GE(p.en_ligne, CPU_COUNT(&avant));
}

}  // namespace
