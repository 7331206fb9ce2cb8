// The command-line options: seed values, the parser, and what they set.
#include "commun/options.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "experiment/contexte.hpp"
#include "experiment/evolution.hpp"
#include "experiment/options.hpp"
#include "tests/support/exceptions.hpp"

namespace {

// An empty optional stands for a refused text, which keeps a refusal distinct from a valid 0.
// Length alone cannot decide overflow: 18446744073709551615 and 18446744073709551616 both have 20
// digits, and only the first fits. Signs, spaces and trailing characters are refused, not skipped.
TEST(LireEntier64, DecimalAndHexadecimalUpToTwoToThe64) {
  struct Cas {
    const char* texte;
    std::optional<std::uint64_t> valeur;
  };
  const std::vector<Cas> cas = {
      {"0", 0},
      {"101", 101},
      {"18446744073709551615", 18446744073709551615ULL},
      {"0x0", 0},
      {"0xff", 255},
      {"0XfF", 255},
      {"0xFFFFFFFFFFFFFFFF", 18446744073709551615ULL},
      {"007", 7},
      {"18446744073709551616", std::nullopt},  // 2^64
      {"99999999999999999999", std::nullopt},
      {"0x10000000000000000", std::nullopt},
      {"", std::nullopt},
      {"0x", std::nullopt},
      {"-1", std::nullopt},
      {"+1", std::nullopt},
      {" 1", std::nullopt},
      {"1 ", std::nullopt},
      {"12a", std::nullopt},
      {"0xg", std::nullopt},
      {"1e3", std::nullopt},
  };
  for (const Cas& c : cas)
    EXPECT_EQ(Commun::lire_entier_64(c.texte), c.valeur) << '"' << c.texte << '"';
}

// Lets a test write its arguments as a braced list. They start after the executable's name, which
// the parser does not receive.
Experience::OptionsCommande lit(std::vector<std::string> a) {
  return Experience::lire_options(a);
}

TEST(LireOptions, SeedConfigHelpAndNamesInAnyOrder) {
  // 0x10 is read as 16. The name x comes after --help and must still be collected, so asking for
  // help does not stop the parsing.
  const auto o = lit({"test52", "--seed", "0x10", "--config=a b/c", "--help", "x"});
  EXPECT_EQ(o.graine, 16u);
  EXPECT_EQ(o.configuration, "a b/c");
  EXPECT_TRUE(o.aide);
  EXPECT_EQ(o.noms, (std::vector<std::string>{"test52", "x"}));
  // With no arguments the seed and the configuration stay unset instead of taking a default;
  // `applique` then decides what their absence means.
  const auto vide = lit({});
  EXPECT_FALSE(vide.graine);
  EXPECT_FALSE(vide.configuration);
  EXPECT_FALSE(vide.aide);
  EXPECT_TRUE(vide.noms.empty());
  EXPECT_EQ(lit({"--seed=7", "--seed", "8"}).graine, 8u);  // the last one counts
  EXPECT_EQ(lit({"--config", "-"}).configuration, "-");    // a value may look like an option
}

TEST(LireOptions, BadCommandLinesSayWhatIsWrong) {
  struct Cas {
    std::vector<std::string> arguments;
    const char* message;
  };
  // The messages carry no executable name; `prepare_longemur` prints "longemur: " ahead of them. A
  // close misspelling such as --seeds gets a suggestion, while -s gets none.
  const std::vector<Cas> cas = {
      {{"--seed"}, "option --seed needs a value"},
      {{"--config"}, "option --config needs a value"},
      {{"--seed", "-3"}, "--seed expects an unsigned 64-bit integer (decimal or 0x-hex), got '-3'"},
      {{"--seed=abc"}, "--seed expects an unsigned 64-bit integer (decimal or 0x-hex), got 'abc'"},
      {{"--config="}, "--config expects a file path, got an empty one"},
      {{"--jobs"}, "option --jobs needs a value"},
      {{"--seeds", "2"}, "unknown option '--seeds' (did you mean --seed?)"},
      {{"-s"}, "unknown option '-s'"},
      {{"--help=yes"}, "unknown option '--help=yes'"},
  };
  for (const Cas& c : cas) {
    EXPECT_THROW_MSG(Experience::lire_options(c.arguments), Commun::ErreurOptions, c.message)
        << "arguments from " << c.arguments.front();
  }
}

TEST(Applique, SeedSetsTheGeneratorAndTheSeedsThatFollow) {
  Experience::Contexte ctx;
  // Moves the generator to another seed first, so that the comparison below can only succeed if
  // `applique` seeds it again.
  ctx.gen.graine(99);
  Experience::OptionsCommande o;
  o.graine = 0xFFFFFFFFFFFFFFFFULL;
  o.configuration = "ailleurs";
  Experience::applique(o, ctx);
  Plateforme::Generateur attendu(0xFFFFFFFFFFFFFFFFULL);
  EXPECT_EQ(ctx.gen.next(), attendu.next());
  // The first seed handed out is the given one itself, and the following ones count up modulo
  // 2^64: from 2^64 - 1 they go to 0, then 1.
  EXPECT_EQ(ctx.graines(), 0xFFFFFFFFFFFFFFFFULL);
  EXPECT_EQ(ctx.graines(), 0u);
  EXPECT_EQ(ctx.graines(), 1u);
  EXPECT_EQ(ctx.configuration, "ailleurs");
}

TEST(Applique, WithoutSeedTheGeneratorStartsAtSeedZeroAndSeedsVary) {
  Experience::Contexte ctx;
  // Here too the generator is moved away first; otherwise a generator that already started at seed
  // 0 would pass without `applique` doing anything.
  ctx.gen.graine(99);
  Experience::applique(Experience::OptionsCommande{}, ctx);
  Plateforme::Generateur zero(0);
  EXPECT_EQ(ctx.gen.next(), zero.next());
  EXPECT_NE(ctx.graines(), ctx.graines());
  EXPECT_EQ(ctx.configuration, "configuration");
}

// What `prepare_longemur` leaves behind. `fin` holds the exit status when the program must stop at
// once, and is empty when it should go on and run with `ctx`.
struct Preparation {
  std::optional<int> fin;
  std::string out, err;
  Experience::Contexte ctx;
};

// The vector has no closing null pointer, unlike the argv of a real main, so the count passed is
// the only mark of its end.
Preparation prepare(std::vector<const char*> argv) {
  Preparation p;
  std::ostringstream out, err;
  p.fin = Experience::prepare_longemur(static_cast<int>(argv.size()), argv.data(), p.ctx, out, err);
  p.out = out.str();
  p.err = err.str();
  return p;
}

TEST(PrepareLongemur, HelpGoesToStandardOutputWithStatusZero) {
  const auto p = prepare({"longemur", "--help"});
  // This is an optional holding 0, meaning stop with success, which is not the same as the empty
  // optional that lets the program continue.
  EXPECT_EQ(p.fin, 0);
  EXPECT_TRUE(p.out.starts_with(
      "usage: longemur [--seed S] [--config PATH] [--jobs N] [--set KEY=VALUE]... [--log FILE] "
      "[--output FILE] [--replace] [--max-steps N] [--resume LOG] [--[no-]progress] [--help]\n"))
      << p.out;
  EXPECT_EQ(p.err, "");
}

TEST(PrepareLongemur, BadArgumentsGetAUsageLineOnStandardErrorWithStatusTwo) {
  for (const auto& argv : std::vector<std::vector<const char*>>{
           {"longemur", "--bad"}, {"longemur", "extra"}, {"longemur", "--seed", "x"}}) {
    const auto p = prepare(argv);
    EXPECT_EQ(p.fin, 2);
    EXPECT_EQ(p.out, "");
    EXPECT_TRUE(p.err.starts_with("longemur: ")) << p.err;
    // The synopsis is written out here and in the help test above, so a new option of longemur
    // changes both.
    EXPECT_TRUE(p.err.ends_with(
        "\nusage: longemur [--seed S] [--config PATH] [--jobs N] [--set KEY=VALUE]... [--log FILE] "
        "[--output FILE] [--replace] [--max-steps N] [--resume LOG] [--[no-]progress] [--help]\n"))
        << p.err;
  }
}

TEST(PrepareLongemur, OptionsFillTheContext) {
  const auto p = prepare({"longemur", "--config", "c.txt", "--seed", "5"});
  // Checks that there is no exit status at all: an optional holding 0 would count as true and fail
  // here.
  EXPECT_FALSE(p.fin);
  EXPECT_EQ(p.ctx.configuration, "c.txt");
  auto graines = p.ctx.graines;
  EXPECT_EQ(graines(), 5u);
  const auto sans = prepare({"longemur"});
  EXPECT_FALSE(sans.fin);
  EXPECT_EQ(sans.ctx.configuration, "configuration");
}

}  // namespace
