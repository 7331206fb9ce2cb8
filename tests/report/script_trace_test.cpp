// The plot script compiled into longemur-report: the source's text, whole, run
// by the build's absolute python3.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "commun/python.hpp"
#include "report/effort.hpp"

TEST(ScriptTrace, TheCompiledInScriptIsTheSourceWholeRunByTheBuildsPython) {
  // Binary mode reads the bytes as stored, so the comparisons below are byte for byte.
  std::ifstream source(std::string(LONGEMUR_SOURCE_DIR) + "/report/longemur_plot.py",
                       std::ios::binary);
  ASSERT_TRUE(source);
  const std::string texte{std::istreambuf_iterator<char>(source), {}};
  // Two empty texts would also compare equal; the size bound rules that out.
  EXPECT_GT(texte.size(), 1000u);
  EXPECT_EQ(Rapport::script_trace(), texte);
  const Rapport::TraceConfig config;
  EXPECT_EQ(config.script, texte);
  // Fatal on failure, since interpretes[0] is read below.
  ASSERT_EQ(config.interpretes.size(), 1u);
  // -I is Python's isolated mode, which ignores PYTHON* variables.
  const std::vector<std::string> attendu = {std::string(Commun::interprete_python()), "-I"};
  EXPECT_EQ(config.interpretes[0], attendu);
  EXPECT_TRUE(std::filesystem::path(Commun::interprete_python()).is_absolute());
}
