// korvo's options on the public face, as programs beside korvo read them.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "korvo/options.h"
#include "messages/messages.h"

namespace {

std::string rangeText(char letter, int32_t min, int32_t max) {
  char line[160];
  std::snprintf(line, sizeof line, korvo::msg::driver::outOfRange, letter);
  std::string text = line;
  std::snprintf(line, sizeof line, korvo::msg::driver::range, long(min), long(max));
  return text + line;
}

// A member that is not the setting of its letter shows as a refusal that
// names another letter, or as none.
TEST(PublicOptions, EachMemberIsTheSettingItsLetterSets) {
  std::size_t count = 0;
  const korvo::OptionField* fields = korvo::optionFields(count);
  std::string carried;
  for (std::size_t i = 0; i < count; ++i) {
    const korvo::OptionField& f = fields[i];
    EXPECT_EQ(korvo::optionField(f.letter), &f);
    if (f.member == nullptr) continue;
    SCOPED_TRACE(f.letter);
    carried += f.letter;
    korvo::Settings settings;
    settings.*f.member = f.max < INT32_MAX ? f.max + 1 : f.min - 1;
    const korvo::Error error = korvo::checkSettings(settings);
    EXPECT_EQ(error.status, korvo::STATUS_SETTINGS);
    EXPECT_EQ(error.text, rangeText(f.letter, f.min, f.max));
  }
  EXPECT_EQ(carried, "rscpl8dfFxSj");
  EXPECT_EQ(korvo::optionField('Q')->member, nullptr);
  EXPECT_EQ(korvo::optionField('@'), nullptr);
}

std::vector<std::string> wordsOf(korvo::OptionWords& words, std::FILE* source) {
  std::vector<std::string> out;
  std::string word;
  while (words.next(source, word) != 0) out.push_back(word);
  return out;
}

TEST(PublicOptions, WordsAreReadAsKorvoReadsThem) {
  char arg0[] = "hill", arg1[] = "-r", arg2[] = "5", arg3[] = "$", arg4[] = "after";
  char* argv[] = {arg0, arg1, arg2, arg3, arg4};
  korvo::OptionWords words(5, argv);
  EXPECT_EQ(wordsOf(words, nullptr), (std::vector<std::string>{"-r", "5"}));

  std::FILE* file = std::tmpfile();
  ASSERT_NE(file, nullptr);
  std::fputs("; a comment line\n-s 80 \"two words\" $ -c 9\n", file);
  std::rewind(file);
  const std::size_t outer = words.enterFile();
  EXPECT_EQ(wordsOf(words, file), (std::vector<std::string>{"-s", "80", " two words"}));
  EXPECT_FALSE(words.leaveFile(outer));
  std::fclose(file);

  // A file past korvo's limit reads as ended, and leaving it says so once.
  file = std::tmpfile();
  ASSERT_NE(file, nullptr);
  const std::string line(1023, 'x');
  for (int k = 0; k < 1025; ++k) std::fprintf(file, "%s\n", line.c_str());
  std::rewind(file);
  const std::size_t outerAgain = words.enterFile();
  EXPECT_EQ(wordsOf(words, file).size(), 1024u);
  EXPECT_TRUE(words.leaveFile(outerAgain));
  std::fclose(file);
  // What follows "$" is left for whoever reads on.
  EXPECT_EQ(wordsOf(words, nullptr), std::vector<std::string>{"after"});
}

}  // namespace
