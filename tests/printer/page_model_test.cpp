// SPDX-License-Identifier: Apache-2.0
// The page model driven one event at a time: where characters land, when
// pages end, and the quick placing of characters that fit the line, which
// must give the pages that placing them one by one gives.
#include "printer/page_model.h"

#include <gtest/gtest.h>

#include <ostream>
#include <random>
#include <string>

#include "printer/page_layout.h"

namespace kanaprint::printer {
namespace {

// Ten columns at 10 cpi, three lines of 1/6 inch to the page.
constexpr Paper kSmall = {360, 180};

// Runs `events` on `model`: a is a character one column wide, K a kanji of
// two, g graphics of three columns, and the control codes as themselves.
// Returns where the last character landed (its baseline), or the last
// graphics (their top).
Placement run(PageModel& model, const std::string& events) {
  Placement last{-1, -1};
  for (const char e : events) {
    switch (e) {
      case 'a': last = model.put(model.column()); break;
      case 'K': last = model.put(2 * model.column()); break;
      case 'g': {
        const GraphicsPlacement at = model.graphics(3 * model.column());
        last = {at.x, at.top};
        break;
      }
      case '\n': model.control(Action::kLineFeed); break;
      case '\f': model.control(Action::kFormFeed); break;
      case '\r': model.control(Action::kCarriageReturn); break;
      case '\t': model.control(Action::kTab); break;
      default: ADD_FAILURE() << "no event " << e;
    }
  }
  return last;
}

struct Case {
  const char* name;
  const char* events;
  std::size_t pages;  // after the end of the stream
  std::int64_t x, y;  // of the last character (baseline) or graphics (top)
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

const Case kCases[] = {
    {"NothingIsNoPage", "", 0, -1, -1},
    {"OneCharacterIsOnePage", "a", 1, 0, 60},
    {"LinesPastThePageLengthEndIt", "\n\n\n", 1, -1, -1},  // no page left open after them
    {"CharacterAfterThemIsOnTheNextPage", "\n\n\na", 2, 0, 60},
    {"FullLineDoesNotWrap", "KKKKK", 1, 288, 60},
    {"CharacterPastTheRightMarginWraps", "KKKKKa", 1, 0, 120},
    {"WrapOnTheLastLineEndsThePage", "\n\nKKKKKa", 2, 0, 60},
    {"FormFeedEndsThePage", "a\f", 1, 0, 60},
    {"FormFeedOnAnEmptyPageCounts", "\f\fa", 3, 0, 60},
    {"CarriageReturnGoesToTheMargin", "aaa\ra", 1, 0, 60},
    {"TabToTheNextStop", "a\ta", 1, 288, 60},  // stops every 8 columns
    {"GraphicsNeverWrap", "KKKKg", 1, 288, 0},  // the top of the dots is the print position
    {"GraphicsMarkThePage", "\fg", 2, 0, 0},
    {"GraphicsOnTheSecondLine", "a\ng", 1, 0, 60},
};

class PageModelTest : public ::testing::TestWithParam<Case> {};

TEST_P(PageModelTest, PlacesAndEndsPages) {
  const Case& c = GetParam();
  PageModel model(kSmall);
  const Placement last = run(model, c.events);
  model.finish();
  EXPECT_EQ(model.pages(), c.pages);
  EXPECT_EQ(last.x, c.x);
  EXPECT_EQ(last.baseline, c.y);
}

INSTANTIATE_TEST_SUITE_P(Cases, PageModelTest, ::testing::ValuesIn(kCases),
                         [](const auto& p) { return std::string(p.param.name); });

// The page format of a stream reaches the model as the stream sets it: the
// set-up of a narrow right margin and a page of two lines.
TEST(PageModel, FollowsTheCommandsOfAStream) {
  const std::uint8_t setup[] = {0x1B, 0x4D,        // ESC M  12 cpi
                                0x1B, 0x51, 0x04,  // ESC Q 4  right margin column 4
                                0x1B, 0x43, 0x02}; // ESC C 2  page of two lines
  PageModel model({2976, 4209});
  follow_stream(setup, model);
  EXPECT_EQ(model.column(), 30);
  EXPECT_EQ(model.room(), 120);
  EXPECT_EQ(model.frame().page_length, 120);
  run(model, "aaaaa\naaaaa");  // two lines of four, the fifth characters wrapped
  EXPECT_EQ(model.pages(), 1u);
  EXPECT_TRUE(model.marked());
}

// Whoever places a run of characters at once where room() says they fit,
// and one by one otherwise, follows the same pages as the layout.
TEST(PageModel, PlacingWhatFitsAtOnceGivesTheSamePages) {
  std::mt19937 random(12);
  const char kEvents[] = "aaaaaaKKKK\n\r\t\f";
  std::uniform_int_distribution<std::size_t> pick(0, sizeof kEvents - 2);
  for (int round = 0; round < 500; ++round) {
    std::string events;
    for (int i = 0; i < 200; ++i) events.push_back(kEvents[pick(random)]);
    PageModel one_by_one(kSmall), at_once(kSmall);
    std::int64_t run_width = 0;  // placed at once but not yet told to the model
    for (const char e : events) {
      run(one_by_one, std::string(1, e));
      const std::int64_t width = e == 'a' ? 36 : e == 'K' ? 72 : 0;
      if (width != 0 && width <= at_once.room() - run_width) {
        run_width += width;
        continue;
      }
      if (run_width != 0) at_once.advance(run_width);
      run_width = 0;
      run(at_once, std::string(1, e));
    }
    if (run_width != 0) at_once.advance(run_width);
    run(one_by_one, "a");
    run(at_once, "a");
    ASSERT_EQ(at_once.pages(), one_by_one.pages()) << events;
    ASSERT_EQ(at_once.room(), one_by_one.room()) << events;
  }
}

}  // namespace
}  // namespace kanaprint::printer
