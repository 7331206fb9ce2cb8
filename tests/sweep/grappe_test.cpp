// The jobs shared out among array tasks, and --sbatch options written as
// #SBATCH lines that sbatch reads back unchanged.
#include "sweep/grappe.hpp"

#include <gtest/gtest.h>

#include <numeric>
#include <set>

#include "commun/options.hpp"
#include "tests/support/exceptions.hpp"

namespace {

// Checks, without a Slurm cluster, the pieces that build an array script. repartition deals a list
// of jobs out to tasks in turn. An option is first vetted by exige_option_sbatch, then quoted by
// directive_sbatch, and lit_directive_sbatch reads the line back to prove that nothing changed.
// fixe_memoire tells whether the given options already ask for memory.
TEST(Repartition, EveryJobOnceTaskTRunningTTPlusNAndSoOn) {
  std::vector<int> a_faire(2500);
  std::iota(a_faire.begin(), a_faire.end(), 0);
  const auto taches = Balayage::repartition(a_faire, 1000);
  ASSERT_EQ(taches.size(), 1000u);
  std::multiset<int> vues;
  for (std::size_t t = 0; t < taches.size(); ++t) {
    ASSERT_EQ(taches[t].size(), t < 500 ? 3u : 2u) << t;
    for (std::size_t k = 0; k < taches[t].size(); ++k)
      EXPECT_EQ(taches[t][k], static_cast<int>(t + 1000 * k));
    vues.insert(taches[t].begin(), taches[t].end());
  }
  EXPECT_EQ(vues, std::multiset<int>(a_faire.begin(), a_faire.end()));
  // Fewer jobs left than tasks: one task each, in the order given.
  const std::vector<int> reste = {3, 17, 40};
  EXPECT_EQ(Balayage::repartition(reste, 1000), (std::vector<std::vector<int>>{{3}, {17}, {40}}));
  EXPECT_EQ(Balayage::repartition(reste, 2), (std::vector<std::vector<int>>{{3, 40}, {17}}));
  EXPECT_EQ(Balayage::repartition(reste, 1), (std::vector<std::vector<int>>{{3, 17, 40}}));
}

TEST(DirectiveSbatch, ReadBackAsSbatchReadsItEveryValueIsUnchanged) {
  // Plain values stay bare; a space, quote, dollar, hash, backslash, tab or accented letter puts
  // the whole option in double quotes. Inside them only the double quote and the backslash are
  // escaped: $HOME stays as it is, since no shell expands a #SBATCH line.
  const struct {
    std::string option;
    std::string ligne;
  } cas[] = {
      {"--partition=short", "#SBATCH --partition=short"},
      {"--time=00:30:00", "#SBATCH --time=00:30:00"},
      {"--output=/scratch/x/%A_%a.txt", "#SBATCH --output=/scratch/x/%A_%a.txt"},
      {"--comment=two words", "#SBATCH \"--comment=two words\""},
      {"--comment=it's \"quoted\"", "#SBATCH \"--comment=it's \\\"quoted\\\"\""},
      {"--comment=$HOME ${X} `id` $(id)", "#SBATCH \"--comment=$HOME ${X} `id` $(id)\""},
      {"--comment=a#b # c", "#SBATCH \"--comment=a#b # c\""},
      {"--comment=back\\slash\\", "#SBATCH \"--comment=back\\\\slash\\\\\""},
      {"--comment=tab\there", "#SBATCH \"--comment=tab\there\""},
      {"--job-name=été", "#SBATCH \"--job-name=été\""},
  };
  for (const auto& c : cas) {
    SCOPED_TRACE(c.option);
    const std::string l = Balayage::directive_sbatch(c.option);
    EXPECT_EQ(l, c.ligne) << c.option;
    ASSERT_TRUE(l.starts_with("#SBATCH "));
    // The 8 characters dropped are "#SBATCH ". A single word must come back: an option split at a
    // space would give two.
    EXPECT_EQ(Balayage::lit_directive_sbatch(l.substr(8)), std::vector<std::string>{c.option}) << l;
  }
  // sbatch's reading itself: words, quotes of both kinds, escapes, comments.
  EXPECT_EQ(Balayage::lit_directive_sbatch("  -p short  'a b'\"c\"d\\ e # x y"),
            (std::vector<std::string>{"-p", "short", "a bcd e"}));
  // Outside quotes a hash starts a comment even in the middle of a word, which is why a value such
  // as a#b has to be quoted.
  EXPECT_EQ(Balayage::lit_directive_sbatch("--x=1#comment"), std::vector<std::string>{"--x=1"});
  EXPECT_THROW(Balayage::lit_directive_sbatch("\"--comment=open"), Balayage::ErreurBalayage);
}

TEST(DirectiveSbatch, RefusesWhatWouldBreakTheScriptOrItsArray) {
  // A line feed would end the #SBATCH line and leave "sleep 100" as a command of the script. The
  // array options, in long, shortened and one-letter form, would compete with the array the script
  // sets itself.
  const std::vector<std::string> refusees = {"--comment=a\nsleep 100",
                                             "--comment=a\rb",
                                             "--comment=\x1b[2J",
                                             "partition=short",
                                             "-",
                                             "--",
                                             "",
                                             "--time 00:30:00",
                                             "--array=0-3",
                                             "--arr=0-3",
                                             "-a0-3"};
  for (const std::string& o : refusees)
    EXPECT_THROW(Balayage::exige_option_sbatch(o), Commun::ErreurOptions) << o;
  // The line feed is shown as \x0a, so the message itself stays on one line.
  EXPECT_THROW_MSG(Balayage::exige_option_sbatch("--comment=a\nb"), Commun::ErreurOptions,
                   "--sbatch '--comment=a\\x0ab': a control character (a line feed, say) would "
                   "break the script");
  // A tab is accepted although it is a control character: it does not end the line, and quoting
  // preserves it.
  for (const char* o : {"--partition=short", "-pshort", "--comment=a b \"c\" $d", "--account=x",
                        "--mem=4G", "--comment=tab\there"})
    EXPECT_NO_THROW(Balayage::exige_option_sbatch(o)) << o;
  // --membre begins with the letters of --mem without being a memory option, so a bare prefix
  // match would wrongly count it.
  const std::vector<std::string> sans = {"--partition=short", "--membre=x"};
  const std::vector<std::string> avec = {"--partition=short", "--mem-per-cpu=2G"};
  EXPECT_FALSE(Balayage::fixe_memoire(sans));
  EXPECT_TRUE(Balayage::fixe_memoire(avec));
  EXPECT_TRUE(Balayage::fixe_memoire(std::vector<std::string>{"--mem=100"}));
  EXPECT_GE(Balayage::memoire_tache_mio(), 3072);
}

}  // namespace
