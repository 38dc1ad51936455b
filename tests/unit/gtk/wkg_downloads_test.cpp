// Where a download is saved: a name of its own in the folder, made exclusively, so that nothing
// already there (a file, a link pointing elsewhere) is written over.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/gtk/wkg_downloads.hpp"

namespace orlith::gtk {
namespace {

namespace fs = std::filesystem;

// Exercises the reservation of download files against a real directory. Each test gets a fresh
// temporary folder from SetUp, fills it with files or links, asks reserve_download_file for a
// name, and then checks both the returned path and what is left on disk. A success is the path of
// an empty file that already exists; a failure carries an error. TearDown removes the folder with
// everything in it.
class ReserveDownloadFile : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "orlith-downloads-XXXXXX").string();
    // mkdtemp replaces the six X characters in place, so it needs the string's own writable
    // buffer, and folder is set from the changed text only after it succeeds.
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    folder = pattern;
  }
  void TearDown() override { fs::remove_all(folder); }

  static std::string read(const fs::path& path) {
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  // The temporary stream closes at the end of the statement, so the text is on disk before the
  // next call looks at it.
  static void write(const fs::path& path, const std::string& text) { std::ofstream(path) << text; }

  fs::path folder;
};

TEST_F(ReserveDownloadFile, TakenNamesGetTheNextFreeVariantAndStayAsTheyWere) {
  write(folder / "report.csv", "edited by the user");
  write(folder / "report (1).csv", "an older export");
  auto reserved = reserve_download_file(folder.string(), "report.csv");
  ASSERT_TRUE(reserved) << reserved.error().message;
  EXPECT_EQ(*reserved, (folder / "report (2).csv").string());
  EXPECT_TRUE(fs::exists(*reserved));
  EXPECT_EQ(fs::file_size(*reserved), 0u);
  EXPECT_EQ(read(folder / "report.csv"), "edited by the user");
  EXPECT_EQ(read(folder / "report (1).csv"), "an older export");

  // Made already, the reserved name is taken for the next download too.
  auto next = reserve_download_file(folder.string(), "report.csv");
  ASSERT_TRUE(next);
  EXPECT_EQ(*next, (folder / "report (3).csv").string());
}

TEST_F(ReserveDownloadFile, ALinkOfTheNameIsNotFollowed) {
  write(folder / "elsewhere.txt", "not the download's");
  fs::create_symlink(folder / "elsewhere.txt", folder / "notes.txt");
  fs::create_symlink(folder / "missing-target.txt", folder / "dangling.txt");
  auto reserved = reserve_download_file(folder.string(), "notes.txt");
  ASSERT_TRUE(reserved);
  EXPECT_EQ(*reserved, (folder / "notes (1).txt").string());
  auto dangling = reserve_download_file(folder.string(), "dangling.txt");
  ASSERT_TRUE(dangling);
  EXPECT_EQ(*dangling, (folder / "dangling (1).txt").string());
  // A check that follows links sees a dangling link as absent, though its name is taken. Creating
  // the file through it would have made this target.
  EXPECT_FALSE(fs::exists(folder / "missing-target.txt"));
  EXPECT_EQ(read(folder / "elsewhere.txt"), "not the download's");
}

TEST_F(ReserveDownloadFile, AFolderThatIsNoFolderIsAnErrorNotAGuess) {
  write(folder / "a file", "not a folder");
  auto reserved = reserve_download_file((folder / "a file").string(), "report.csv");
  ASSERT_FALSE(reserved);
  // The path exists but is a regular file, so the error must tell this apart from a taken name and
  // leave the file unchanged.
  EXPECT_EQ(reserved.error().message, "Not a directory");
  EXPECT_EQ(read(folder / "a file"), "not a folder");
}

TEST_F(ReserveDownloadFile, AMissingFolderIsAnError) {
  EXPECT_FALSE(reserve_download_file((folder / "gone").string(), "report.csv"));
}

}  // namespace
}  // namespace orlith::gtk
