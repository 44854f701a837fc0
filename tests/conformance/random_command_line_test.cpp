// SPDX-License-Identifier: Apache-2.0
// Random command lines built from the option table, run through the
// executable: right and wrong names, options short of their arguments,
// argument words that look like options, and odd numbers (hex floats, inf,
// nan, huge, negative, empty). Each run must end normally and give exactly
// the job the independent reading of its command line gives: the set-up
// sequence of the reading's canonical command line, the body once per copy,
// the job end, the messages and status.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "tests/conformance/reference.h"
#include "tests/support/process.h"

namespace kanaprint {
namespace {

using tests::difference;
using tests::hex;
using tests::unhex;

struct Option {
  const char* long_name;
  const char* short_name;
  int count;
  enum Words { Number, Paper, Copies, Input, Output, None } words;
};

const Option kOptions[] = {
    {"dpi", "r", 1, Option::Number},        {"papersize", "ps", 1, Option::Paper},
    {"paperori", "po", 1, Option::Number},  {"paperunit", "pu", 1, Option::Number},
    {"margin", "pm", 4, Option::Number},    {"fontkanji", "fk", 1, Option::Number},
    {"fontalpaha", "fa", 1, Option::Number}, {"charset", "cs", 1, Option::Number},
    {"formori", "fo", 1, Option::Number},   {"fontsize", "fs", 2, Option::Number},
    {"linespace", "ls", 1, Option::Number}, {"kanjicode", "fc", 1, Option::Number},
    {"copies", "cp", 1, Option::Copies},    {"fmode", "fm", 1, Option::Number},
    {"special", "sp", 1, Option::Number},   {"newpage", "np", 1, Option::Number},
    {"input", "in", 1, Option::Input},      {"output", "out", 1, Option::Output},
};

const char* const kNumbers[] = {
    "0", "1", "2", "5", "6", "7", "7.2", "8", "10", "11", "12", "-12", "15", "16", "22", "24",
    "48", "100", "127", "200", "255", "256", "-1", "-256", "0.1", "-0.1", "1.7", "5.9",
    "0x1.8p3", "0x10", "0X1P4", "-0x1p-2", "1e9", "-1e9", "1e300", "-1e300", "1e999", "-1e999",
    "inf", "-inf", "INFINITY", "nan", "-nan", "NAN(12)", "2147483647", "2147483648",
    "-2147483649", "4294967298", "99999999999999999999", " 7", "+3", "\t9", "12abc", "abc", "",
    "-", "-0", "1e-320", "0x1p-1074", "0x1.fffffffffffffp1023", "3.999999999999999999"};

const char* const kPapers[] = {
    "A4", "a4", "A2", "A3", "A3+", "a3+", "A5", "A6", "B4", "b5", "LT", "lt", "HLT", "LG",
    "EXE", "GLG", "glt", "B", "F4", "PCARD", "MON", "C10", "dl", "C5", "8.5x11", "8.5X11",
    "10", "x5", ".5x3", "Letter", "210x297", "4x1", "1e300x5", "1e999x5", "1xinf", "1xnan",
    "1x-inf", "0x10", "1x2x3", "1x", "9x0", "3x-5", "0x1p3x2", "", "A4 ", "-1x5"};

// Words whose integer reading is a small number of copies.
const char* const kCopies[] = {"0", "1", "2", "3", "-2", "0x10", "1e3", " 2", "+3", "abc", "",
                               "2.9", "4294967298", "99999999999999999999", "-0"};

const char* const kWrongNames[] = {"--dpi", "-fontalpha", "-R", "-", "-Ps", "-helpme", "-x",
                                   "-in=", "-cp2", "-FS", "-margins", "-H", "-o", "-HELP"};

const char* const kStrayWords[] = {"300", "job.txt", "A4", "", "1e9", "nan", "h", "help"};

// Text lines that each encoding reads differently, a hex line, a raw line,
// and a last line without a line feed.
const std::string kInput = unhex(
    "41 B0 A1 0A  88 9F 0A  1B 28 49 31 0A  2E 68 34 32 34 33 0A  5C 44 0A  45");

std::string body_for(std::int32_t code, std::int32_t filter_mode) {
  const bool lines = filter_mode == 1;
  const std::string hex_and_raw = lines ? "42 43 44 0A " : "2E 68 34 32 34 33 0A 5C 44 0A ";
  switch (code) {
    case 0:
      return unhex(("41 1C 26 30 21 1C 2E 0A 88 9F 0A 1C 2E 31 0A " + hex_and_raw + "45").c_str());
    case 1:
      return unhex(("41 B0 A1 0A 1C 26 30 21 1C 2E 0A 1C 2E 31 0A " + hex_and_raw + "45").c_str());
    case 2:
      return unhex(("41 B0 A1 0A 88 9F 0A 1C 2E B1 0A " + hex_and_raw + "45").c_str());
    default:
      return lines ? unhex("42 43 44 0A") : "";
  }
}

// A number below n.
unsigned below(std::mt19937& random, std::size_t n) {
  return static_cast<unsigned>(random() % n);
}

template <std::size_t N>
const char* pick(std::mt19937& random, const char* const (&words)[N]) {
  return words[below(random, N)];
}

struct Paths {
  std::string input;    // holds kInput
  std::string missing;  // does not exist
  std::string output;   // removed before each run
};

std::vector<std::string> random_command_line(std::mt19937& random, const Paths& paths) {
  std::vector<std::string> words;
  const unsigned items = below(random, 9);
  for (unsigned item = 0; item < items; ++item) {
    const unsigned kind = below(random, 100);
    if (kind < 12) {
      words.push_back(pick(random, kWrongNames));
      if (below(random, 2) != 0) words.push_back(pick(random, kNumbers));
      continue;
    }
    if (kind < 20) {
      words.push_back(pick(random, kStrayWords));
      continue;
    }
    if (kind < 22) {
      words.push_back(below(random, 2) != 0 ? "-h" : "-help");
      continue;
    }
    const Option& option = kOptions[below(random, std::size(kOptions))];
    words.push_back(std::string("-") + (below(random, 2) != 0 ? option.long_name : option.short_name));
    int count = option.count;
    if (below(random, 10) == 0) count = static_cast<int>(below(random, static_cast<std::size_t>(count)));
    for (int i = 0; i < count; ++i) {
      if (below(random, 25) == 0) {  // an option word taken as an argument
        words.push_back(std::string("-") + kOptions[below(random, std::size(kOptions))].short_name);
        continue;
      }
      switch (option.words) {
        case Option::Paper: words.push_back(pick(random, kPapers)); break;
        case Option::Copies: words.push_back(pick(random, kCopies)); break;
        case Option::Input: {
          const unsigned which = below(random, 6);
          words.push_back(which == 0 ? paths.missing : which == 1 ? "" : paths.input);
          break;
        }
        case Option::Output: words.push_back(below(random, 8) == 0 ? "" : paths.output); break;
        default: words.push_back(pick(random, kNumbers)); break;
      }
    }
  }
  return words;
}

std::string shown(const std::vector<std::string>& words) {
  std::string s = "kanaprint";
  for (const auto& w : words) s += " '" + w + "'";
  return s;
}

TEST(RandomCommandLines, GiveTheJobTheirReadingGives) {
  tests::TempDir dir;
  const Paths paths{dir.path("job.txt"), dir.path("missing.txt"), dir.path("job.prn")};
  tests::write_file(paths.input, kInput);
  const std::string usage = tests::run({.args = {"-h"}}).err;
  ASSERT_NE(usage.find("kanaprint Ver 3.0.0"), std::string::npos);

  std::mt19937 random(0x6B616E61);
  int runs = 0, failures = 0;
  while (runs < 2500 && failures < 8) {
    const std::vector<std::string> words = random_command_line(random, paths);
    const reference::Settings s = reference::parse(words);
    // Lines whose copies would make a huge job, or whose output path is not
    // the test's own, are drawn again.
    if (s.copies > 300) continue;
    if (s.out_path && !s.out_path->empty() && *s.out_path != paths.output) continue;
    if (s.in_path && !s.in_path->empty() && *s.in_path != paths.input &&
        *s.in_path != paths.missing)
      continue;
    ++runs;
    std::remove(paths.output.c_str());

    std::string want_out, want_err, want_file;
    int want_status = 0;
    bool file_written = false;
    if (s.help) {
      want_err = usage;
    } else if (s.in_path && *s.in_path != paths.input) {
      want_err = "can't open file : " + *s.in_path + "\n";
      want_status = 1;
    } else if (s.out_path && s.out_path->empty()) {
      want_err = "can't open file : \n";
      want_status = 1;
    } else {
      // The set-up sequence of the canonical command line of the reading.
      std::vector<std::string> canonical = reference::canonical_command_line(s);
      canonical.insert(canonical.end(), {"-cp", "0"});
      std::string job = tests::run({.args = canonical}).out;
      job.resize(job.size() >= 2 ? job.size() - 2 : 0);  // its ESC @
      const std::string body = body_for(s.kanji_code, s.filter_mode);
      for (std::int32_t copy = 0; copy < s.copies; ++copy) {
        job += body;
        if (s.new_page == 0) job += '\x0C';
      }
      job += "\x1B\x40";
      if (s.out_path) {
        want_file = job;
        file_written = true;
      } else {
        want_out = job;
      }
    }

    const auto r = tests::run({.args = words, .input = kInput});
    const std::string got_file = tests::read_file(paths.output);
    const std::string diff_out = difference(want_out, r.out);
    const std::string diff_file = difference(want_file, got_file);
    const bool ok = r.status == want_status && r.err == want_err && diff_out.empty() &&
                    diff_file.empty() && tests::file_exists(paths.output) == file_written;
    if (ok) continue;
    ++failures;
    ADD_FAILURE() << shown(words) << "\n  status " << r.status << ", want " << want_status
                  << "\n  stderr \"" << r.err << "\", want \"" << want_err << "\""
                  << "\n  stdout " << (diff_out.empty() ? "as wanted" : diff_out)
                  << "\n  output file " << (diff_file.empty() ? "as wanted" : diff_file);
  }
  EXPECT_EQ(failures, 0);
  EXPECT_GE(runs, 2500);
}

}  // namespace
}  // namespace kanaprint
