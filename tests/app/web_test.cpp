// SPDX-License-Identifier: Apache-2.0
// What the web pages take from a request and put into their markup: the
// parts of a multipart/form-data body byte for byte, the boundary of its
// Content-Type, a form's page range, and text escaped as valid UTF-8.
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "app/form_data.h"
#include "app/html.h"

namespace kanaprint::app {
namespace {

// Runs tables of request bodies, content types, page ranges and texts through the form and markup
// helpers and compares the results. Bodies are put together from part() and the closing delimiter,
// turned into bytes and parsed into fields that point back into those bytes, so a body has to live
// as long as its fields are read. The string constants are built at start-up in the order they
// stand, and each must precede the tables that use it.
std::vector<std::uint8_t> bytes_of(const std::string& text) { return {text.begin(), text.end()}; }

std::string text_of(const FormField& field) {
  // The length is passed along so that a NUL inside a value does not end the text.
  return {reinterpret_cast<const char*>(field.value.data()), field.value.size()};
}

// A part as a browser writes it.
std::string part(const std::string& boundary, const std::string& disposition, const std::string& value) {
  // The CR LF after the value belongs to the delimiter that follows, so a parsed value comes back
  // without it.
  return "--" + boundary + "\r\nContent-Disposition: form-data; " + disposition + "\r\n\r\n" + value + "\r\n";
}

// An absent filename marks an ordinary field. An empty one marks a file input sent with no file
// chosen, and the two must stay distinct.
struct Expected {
  std::string name;
  std::optional<std::string> filename;
  std::string value;
};

// The fields are compared only when parses is true, so refused bodies leave them empty.
struct FormCase {
  const char* name;
  std::string body;  // with the boundary B
  bool parses;
  std::vector<Expected> fields;
};

// GoogleTest finds this by argument lookup and shows the case's name in place of a dump of the
// struct.
void PrintTo(const FormCase& c, std::ostream* os) { *os << c.name; }

const std::string kB = "----WebKitFormBoundaryQ7";
const std::string kEnd = "--" + kB + "--\r\n";
// The explicit length 4 keeps the NUL and what follows it. The z stands directly before the
// dashes, so the boundary text there has no line break in front and must not end the part.
const std::string kBytes = std::string("x\0\r\n", 4) + "z--" + kB + "\r\n\xFF";

const FormCase kFormCases[] = {
    {"FieldsAndAFile",
     part(kB, "name=\"session\"", "abc") + "--" + kB +
         "\r\nContent-Disposition: form-data; name=\"file\"; filename=\"\xE8\xAB\x8B.txt\"\r\n"
         "Content-Type: text/plain\r\n\r\nline 1\r\nline 2\r\n" +
         part(kB, "name=\"action\"", "preview") + kEnd,
     true,
     {{"session", std::nullopt, "abc"},
      {"file", "\xE8\xAB\x8B.txt", "line 1\r\nline 2"},
      {"action", std::nullopt, "preview"}}},
    // NUL, CR LF, and the boundary itself without the line break before it
    // are ordinary bytes of a file.
    {"FileOfAnyBytes", part(kB, "name=\"file\"; filename=\"a\"", kBytes) + kEnd, true, {{"file", "a", kBytes}}},
    {"NoFileChosen", part(kB, "name=\"file\"; filename=\"\"", "") + kEnd, true, {{"file", "", ""}}},
    {"EmptyBody", kEnd, true, {}},
    {"PreambleBeforeTheFirstPart", "ignored\r\n" + part(kB, "name=\"a\"", "1") + kEnd, true,
     {{"a", std::nullopt, "1"}}},
    {"QuotedNameWithSemicolon", part(kB, "name=\"a;b\"", "1") + kEnd, true, {{"a;b", std::nullopt, "1"}}},
    {"HeaderNamesInAnyCase", "--" + kB + "\r\ncontent-disposition: Form-Data; NAME=x\r\n\r\n1\r\n" + kEnd, true,
     {{"x", std::nullopt, "1"}}},
    {"NoClosingDelimiter", part(kB, "name=\"a\"", "1"), false, {}},
    {"PartWithoutName", part(kB, "filename=\"a\"", "1") + kEnd, false, {}},
    {"PartWithoutHeaders", "--" + kB + "\r\n\r\n1\r\n" + kEnd, false, {}},
    {"HeadersNeverEnd", "--" + kB + "\r\nContent-Disposition: form-data; name=\"a\"\r\n", false, {}},
    {"UnclosedQuote", part(kB, "name=\"a", "1") + kEnd, false, {}},
    {"NotFormData", "--" + kB + "\r\nContent-Disposition: attachment; name=\"a\"\r\n\r\n1\r\n" + kEnd, false, {}},
    {"OtherBoundary", part("other", "name=\"a\"", "1") + "--other--\r\n", false, {}},
};

// The parameterized runs are registered under Bodies/Form, apart from the plain Form tests below,
// which do not use this fixture.
class Form : public ::testing::TestWithParam<FormCase> {};

TEST_P(Form, PartsByteForByte) {
  const FormCase& c = GetParam();
  const std::vector<std::uint8_t> body = bytes_of(c.body);
  std::vector<FormField> fields;
  ASSERT_EQ(parse_form(body, kB, fields), c.parses);
  if (!c.parses) return;
  // A wrong count has to stop the test here, since the loop indexes the expected fields by the
  // same i.
  ASSERT_EQ(fields.size(), c.fields.size());
  for (std::size_t i = 0; i < fields.size(); ++i) {
    EXPECT_EQ(fields[i].name, c.fields[i].name);
    EXPECT_EQ(fields[i].filename, c.fields[i].filename);
    EXPECT_EQ(text_of(fields[i]), c.fields[i].value);
    // The values are views into the body.
    const std::uint8_t* begin = fields[i].value.data();
    // Pointers within the body show that nothing was copied. An empty value is let through because
    // its pointer need not lie there.
    EXPECT_TRUE(fields[i].value.empty() ||
                (begin >= body.data() && begin + fields[i].value.size() <= body.data() + body.size()));
  }
}

// The case name becomes part of the test name, so it must be unique in the table and made of
// letters and digits.
INSTANTIATE_TEST_SUITE_P(Bodies, Form, ::testing::ValuesIn(kFormCases),
                         [](const auto& row) { return std::string(row.param.name); });

TEST(Form, PartsAreBounded) {
  std::string body;
  // The <= makes one part more than kMaxFormFields. Repeating the name is not what gets the body
  // refused, as the next test parses two fields of one name.
  for (std::size_t i = 0; i <= kMaxFormFields; ++i) body += part(kB, "name=\"f\"", "1");
  body += kEnd;
  std::vector<FormField> fields;
  // The body is a temporary here, so the fields must not be read after this statement.
  EXPECT_FALSE(parse_form(bytes_of(body), kB, fields));
}

TEST(Form, FindsTheFirstFieldOfAName) {
  const std::vector<std::uint8_t> body = bytes_of(part(kB, "name=\"a\"", "1") + part(kB, "name=\"a\"", "2") + kEnd);
  std::vector<FormField> fields;
  ASSERT_TRUE(parse_form(body, kB, fields));
  // Fatal on null, because the next line dereferences the result.
  ASSERT_NE(find_field(fields, "a"), nullptr);
  EXPECT_EQ(text_of(*find_field(fields, "a")), "1");
  EXPECT_EQ(find_field(fields, "b"), nullptr);
}

struct BoundaryCase {
  const char* content_type;
  const char* boundary;
};

TEST(Form, BoundaryOfTheContentType) {
  // A quoted boundary loses its quotes and may hold a space or a semicolon: "a b;c" comes back
  // whole.
  const BoundaryCase cases[] = {
      {"multipart/form-data; boundary=----WebKitFormBoundaryQ7", "----WebKitFormBoundaryQ7"},
      {"Multipart/Form-Data; charset=utf-8; boundary=\"a b;c\"", "a b;c"},
      {"multipart/form-data;boundary=x", "x"},
      {"multipart/form-data", ""},
      {"multipart/form-data; boundary=", ""},
      {"multipart/mixed; boundary=x", ""},
      {"application/x-www-form-urlencoded", ""},
      {"", ""},
  };
  for (const BoundaryCase& c : cases) EXPECT_EQ(form_boundary(c.content_type), c.boundary) << c.content_type;
  EXPECT_EQ(form_boundary("multipart/form-data; boundary=" + std::string(71, 'x')), "") << "longer than RFC 2046's 70";
}

struct RangeCase {
  const char* text;
  bool parses;
  unsigned first;
  unsigned last;
};

TEST(Form, PageRanges) {
  // Blank text means all pages, and an open end such as "4-" runs to INT_MAX. A reversed range is
  // refused, not swapped. 999999 is the largest number tried that passes; 1000000 is refused.
  const RangeCase cases[] = {
      {"", true, 1, INT_MAX},      {"  ", true, 1, INT_MAX}, {"3", true, 3, 3},       {" 2-5 ", true, 2, 5},
      {"4-", true, 4, INT_MAX},    {"5-2", false, 0, 0},     {"0", false, 0, 0},      {"0-3", false, 0, 0},
      {"-3", false, 0, 0},         {"2-5-7", false, 0, 0},   {"2,5", false, 0, 0},    {"a", false, 0, 0},
      {"999999", true, 999999, 999999}, {"1000000", false, 0, 0},
  };
  for (const RangeCase& c : cases) {
    // Reset for each case, so that values left by the one before cannot satisfy the checks.
    unsigned first = 0, last = 0;
    ASSERT_EQ(parse_page_range(c.text, first, last), c.parses) << '"' << c.text << '"';
    if (!c.parses) continue;
    EXPECT_EQ(first, c.first) << c.text;
    EXPECT_EQ(last, c.last) << c.text;
  }
}

struct HtmlCase {
  const char* name;
  std::string text;
  std::string html;
};

void PrintTo(const HtmlCase& c, std::ostream* os) { *os << c.name; }

// U+FFFD, the replacement character, as its three UTF-8 bytes.
const std::string kFffd = "\xEF\xBF\xBD";

// Malformed bytes are replaced one by one: the three bytes of the surrogate give three
// replacements. C2 85 is a well-formed character, though a control, so it gives just one. An
// ampersand is escaped even where it already begins an entity, turning &amp; into &amp;amp;.
const HtmlCase kHtmlCases[] = {
    {"Markup", "<a href=\"x\" title='y'>&amp;</a>",
     "&lt;a href=&quot;x&quot; title=&#39;y&#39;&gt;&amp;amp;&lt;/a&gt;"},
    {"JapaneseAndFourByteCharacters", "請求書 \xF0\x9F\x93\x84 ¥", "請求書 \xF0\x9F\x93\x84 ¥"},
    {"TabAndLineFeedStay", "a\tb\nc", "a\tb\nc"},
    {"CrLfBecomesLf", "a\r\nb", "a\nb"},
    {"LoneCr", "a\rb", "a" + kFffd + "b"},
    {"Controls", std::string("a\0b\x01\x7F", 5), "a" + kFffd + "b" + kFffd + kFffd},
    {"C1Control", "a\xC2\x85", "a" + kFffd},
    {"ShiftJisBytes", "\x90\xBF\x8B\x81", kFffd + kFffd + kFffd + kFffd},
    {"Overlong", "\xC0\xAF", kFffd + kFffd},
    {"Surrogate", "\xED\xA0\x80", kFffd + kFffd + kFffd},
    {"AboveUnicode", "\xF4\x90\x80\x80", kFffd + kFffd + kFffd + kFffd},
    {"CutCharacter", "\xE8\xAB", kFffd + kFffd},
};

class Html : public ::testing::TestWithParam<HtmlCase> {};

TEST_P(Html, EscapedAsValidUtf8) { EXPECT_EQ(html(GetParam().text), GetParam().html); }

INSTANTIATE_TEST_SUITE_P(Texts, Html, ::testing::ValuesIn(kHtmlCases),
                         [](const auto& row) { return std::string(row.param.name); });

TEST(Html, ValidTextForNames) {
  EXPECT_EQ(valid_text("請求書.txt", 100), "請求書.txt");
  // Each of these characters takes three bytes, so two fill 6 of the 8 and the third would need 9.
  EXPECT_EQ(valid_text("請求書", 8), "請求") << "cut before the character that does not fit";
  // Tab and line feed are replaced here, whereas html() keeps them.
  EXPECT_EQ(valid_text("a\tb\nc\x80", 100), "a" + kFffd + "b" + kFffd + "c" + kFffd);
}

}  // namespace
}  // namespace kanaprint::app
