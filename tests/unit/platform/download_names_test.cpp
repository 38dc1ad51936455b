// The names downloads are saved under: what a page suggests cut down to one safe file name,
// and the numbered variants taken when a name exists.
#include <gtest/gtest.h>

#include <string>

#include "platform/download_names.hpp"

namespace orlith {
namespace {

struct NameCase {
  std::string suggested;
  std::string saved;
};

TEST(DownloadNames, SuggestedNamesBecomeOnePlainFileName) {
  const NameCase cases[] = {
      {"report.csv", "report.csv"},
      {"quarterly report (final).pdf", "quarterly report (final).pdf"},
      {"naïve café.txt", "naïve café.txt"},
      // Only the last component of a path: nothing leaves the download folder.
      {"../../.bashrc", "bashrc"},
      {"/etc/passwd", "passwd"},
      {"..\\..\\windows\\win.ini", "win.ini"},
      {"dir/", "download"},
      // Hidden files and names of dots alone do not come of it.
      {".profile", "profile"},
      {"..", "download"},
      {".", "download"},
      {"", "download"},
      {" . . ", "download"},
      {"trailing dots...", "trailing dots"},
      // Control characters and broken UTF-8 are replaced, not passed on.
      {std::string("a\nb\tc\x7f.txt"), "a_b_c_.txt"},
      {std::string("bad\xff\xfe.csv"), "bad__.csv"},
      {std::string("nul\0byte.csv", 12), "nul_byte.csv"},
  };
  for (const NameCase& c : cases) EXPECT_EQ(safe_download_name(c.suggested), c.saved) << c.suggested;
}

TEST(DownloadNames, LongNamesAreCutOnACharacterKeepingTheExtension) {
  const std::string long_ascii = std::string(300, 'a') + ".csv";
  const std::string cut = safe_download_name(long_ascii);
  EXPECT_EQ(cut.size(), kDownloadNameLimit);
  EXPECT_TRUE(cut.ends_with("a.csv")) << cut;

  // Two-byte letters: the cut never splits one.
  std::string letters;
  for (int i = 0; i < 200; ++i) letters += "é";
  const std::string cut_letters = safe_download_name(letters + ".txt");
  EXPECT_LE(cut_letters.size(), kDownloadNameLimit);
  EXPECT_TRUE(cut_letters.ends_with("é.txt")) << cut_letters;
  EXPECT_EQ(safe_download_name(cut_letters), cut_letters) << "not valid UTF-8 any more";

  // An extension too long to keep is cut with the rest.
  const std::string long_extension = "x." + std::string(300, 'e');
  EXPECT_EQ(safe_download_name(long_extension).size(), kDownloadNameLimit);
}

TEST(DownloadNames, VariantsNumberTheNameBeforeItsExtension) {
  struct VariantCase {
    std::string name;
    unsigned variant;
    std::string expected;
  };
  const VariantCase cases[] = {
      {"report.csv", 0, "report.csv"},
      {"report.csv", 1, "report (1).csv"},
      {"report.csv", 12, "report (12).csv"},
      {"archive.tar.gz", 1, "archive.tar (1).gz"},
      {"notes", 2, "notes (2)"},
      {".profile", 1, ".profile (1)"},
  };
  for (const VariantCase& c : cases) EXPECT_EQ(numbered_download_name(c.name, c.variant), c.expected) << c.name;
  // The longest safe name with the largest variant stays within what file systems take.
  const std::string longest = safe_download_name(std::string(400, 'r') + ".csv");
  EXPECT_LE(numbered_download_name(longest, kDownloadVariants).size(), 255u);
}

}  // namespace
}  // namespace orlith
