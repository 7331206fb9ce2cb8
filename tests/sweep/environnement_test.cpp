// The sweep's environment: the build's Python and the compiled-in figure
// script, and the programs the build made when none is installed beside the
// running executable (this test's, which has no longemur beside it).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "commun/python.hpp"
#include "sweep/figure.hpp"

TEST(SweepEnvironment, WithNothingBesideItTheBuildsProgramsAndTheCompiledInScript) {
  std::error_code ec;
  const auto soi = std::filesystem::read_symlink("/proc/self/exe", ec);
  ASSERT_FALSE(ec);
  ASSERT_FALSE(std::filesystem::exists(soi.parent_path() / "longemur"));
  ASSERT_FALSE(std::filesystem::exists(soi.parent_path() / "longemur-sweep"));
  const Balayage::Environnement env =
      Balayage::environnement_installe("/build/longemur", "/build/longemur-sweep", "/opt/parallel");
  EXPECT_EQ(env.longemur, "/build/longemur");
  EXPECT_EQ(env.balayage, "/build/longemur-sweep");
  EXPECT_EQ(env.parallel, "/opt/parallel");
  EXPECT_EQ(env.python, Commun::interprete_python());
  EXPECT_TRUE(std::filesystem::path(env.python).is_absolute()) << env.python;
  EXPECT_EQ(env.script, Balayage::script_figure());
  // The figure script's own text, whole.
  std::ifstream source(std::string(LONGEMUR_SOURCE_DIR) + "/sweep/longemur_sweep_plot.py",
                       std::ios::binary);
  ASSERT_TRUE(source);
  const std::string texte{std::istreambuf_iterator<char>(source), {}};
  EXPECT_GT(texte.size(), 1000u);
  EXPECT_EQ(env.script, texte);
}
