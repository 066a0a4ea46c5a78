// SPDX-License-Identifier: GPL-3.0-or-later
// Faults of the log file while the window records at 100 per second: the folder vanishes, the
// file turns read-only, the disk is full, the file name changes. Measurement reports go
// straight into the link's dispatch with a display tick after every tenth, so that the close
// request comes as in a real run. Each record's value is its own number, so a line that was
// torn, doubled or mixed up with another shows. Recording never stops counting.

#include <fcntl.h>
#include <linux/fs.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QTest>

#include <cerrno>
#include <set>
#include <system_error>

#include "RobustnessSupport.h"
#include "acquisition/ui/AcquisitionGroup.h"
#include "widgets/ui/Colours.h"
#include "window/WindowFixture.h"

namespace kl::robustness {
namespace {

using NumberRun = std::pair<std::int64_t, std::int64_t>;
using RunsOfNumbers = std::vector<NumberRun>;

constexpr int kReportsPerTick = 10;  // 100 reports a second, a display tick every 100 ms

class LogFaults : public kl::testing::WindowTest {
 protected:
  void SetUp() override {
    start();
    form_->DisplayTimer->stop();
    form_->GroupBox8->setClockHook([this] {
      const int ms = reports_ * 10;
      return kl::acquisition::LocalTimestamp{2026,           3,        5, 9, ms / 60000 % 60,
                                             ms / 1000 % 60, ms % 1000};
    });
    form_->session().setDecimalPlaces(0);
  }
  void TearDown() override {
    EXPECT_EQ(form_->GroupBox8->Recording.scheduler().recordCounter(), reports_)
        << "a record was not counted";
    EXPECT_TRUE(messages_.empty());
  }

  void record(const QString& fileName) {
    form_->GroupBox8->Edit_FileName->setText(fileName);
    QTest::mouseClick(form_->GroupBox8->Checkbox_Acquistion, Qt::LeftButton);
  }
  // Reports up to number `last`, each one a record at "100 / s.".
  void feedUpTo(int last) {
    while (reports_ < last) {
      ++reports_;
      form_->session().link().dispatch(MeasurementReport(0x01, float(reports_)));
      if (reports_ % kReportsPerTick == 0) form_->DisplayTimerTimer();
    }
  }
  void setFileName(const QString& fileName) { form_->GroupBox8->Edit_FileName->setText(fileName); }
  // Failing records show as a light red file name with a tool tip, and a dark save lamp.
  bool failureShown() const {
    const bool red =
        form_->GroupBox8->Edit_FileName->palette().color(QPalette::Base) == ui::kColourOffRed;
    EXPECT_EQ(red, !form_->GroupBox8->Edit_FileName->toolTip().isEmpty());
    EXPECT_EQ(red, !form_->GroupBox8->LED_data_save->isActive());
    return red;
  }

  // The runs of record numbers in each file. Every line is a whole record carrying its own
  // number as value, numbers rise within a file, and no number is in two places.
  std::vector<RunsOfNumbers> runsOf(const std::vector<std::string>& files) {
    std::vector<RunsOfNumbers> runs;
    std::set<std::int64_t> seen;
    for (const auto& file : files) {
      const auto records = ParseLogFile(file);
      for (std::size_t i = 0; i < records.size(); ++i) {
        EXPECT_EQ(records[i].value, std::to_string(records[i].number)) << file;
        if (i > 0) {
          EXPECT_GT(records[i].number, records[i - 1].number) << file;
        }
        EXPECT_TRUE(seen.insert(records[i].number).second) << records[i].number << " twice";
      }
      runs.push_back(Runs(records));
    }
    return runs;
  }
  std::string file(const QString& name) const { return path(name).toStdString(); }

  int reports_ = 0;
};

TEST_F(LogFaults, FolderDisappearsAndComesBack) {
  ASSERT_TRUE(QDir(dir_.path()).mkdir("sub"));
  record(path("sub/log.csv"));
  feedUpTo(1);
  // A second name for the file keeps what is written after its folder is gone readable.
  ASSERT_EQ(::link(file("sub/log.csv").c_str(), file("witness.csv").c_str()), 0);
  feedUpTo(300);
  ASSERT_TRUE(QDir(path("sub")).removeRecursively());
  feedUpTo(600);
  ASSERT_TRUE(QDir(dir_.path()).mkdir("sub"));
  feedUpTo(900);
  const auto runs = runsOf({file("witness.csv"), file("sub/log.csv")});
  ASSERT_EQ(runs[0].size(), 1u);
  EXPECT_EQ(runs[0][0].first, 1);
  EXPECT_GE(runs[0][0].second, 300);  // the open file takes records until it is closed
  EXPECT_EQ(runs[1], (RunsOfNumbers{{601, 900}}));
}

// Makes a file unwritable for this process: the permission bits, and for root, which ignores
// them, the immutable attribute. False when neither holds here.
bool SetImmutable(const std::string& name, bool immutable) {
  const int fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  int flags = 0;
  bool ok = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
  flags = immutable ? flags | FS_IMMUTABLE_FL : flags & ~FS_IMMUTABLE_FL;
  ok = ok && ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
  ::close(fd);
  return ok;
}

// Makes a file unwritable for this process: the permission bits, and for root, which ignores
// them, the immutable attribute. False when neither holds here.
bool SetReadOnly(const std::string& name, bool readOnly) {
  const bool root = ::geteuid() == 0;
  if (root && !readOnly && !SetImmutable(name, false)) return false;  // first: it locks chmod
  if (::chmod(name.c_str(), readOnly ? 0444 : 0644) != 0) return false;
  return !root || !readOnly || SetImmutable(name, true);
}

TEST_F(LogFaults, FileTurnsReadOnlyAndWritableAgain) {
  const std::string log = file("log.csv");
  record(path("log.csv"));
  feedUpTo(300);
  if (!SetReadOnly(log, true)) GTEST_SKIP() << "cannot make a file read-only here";
  feedUpTo(600);
  EXPECT_TRUE(failureShown());
  ASSERT_TRUE(SetReadOnly(log, false));
  feedUpTo(900);
  EXPECT_FALSE(failureShown());
  const auto runs = runsOf({log});
  ASSERT_EQ(runs[0].size(), 2u);
  EXPECT_EQ(runs[0][0].first, 1);
  EXPECT_GE(runs[0][0].second, 300);
  EXPECT_EQ(runs[0][1], (NumberRun{601, 900}));
}

TEST_F(LogFaults, ADeviceIsRefusedThenAnotherFile) {
  record("/dev/full");
  feedUpTo(300);
  EXPECT_TRUE(failureShown());
  setFileName(path("log.csv"));
  feedUpTo(600);
  EXPECT_FALSE(failureShown());
  // The device was never opened, so the first record after the change opened the new name.
  EXPECT_EQ(runsOf({file("log.csv")})[0], (RunsOfNumbers{{301, 600}}));
}

// A small file system of its own, in a mount namespace of this thread so that nothing is
// left mounted if the test dies. Needs the right to mount (root, as in CI).
class SmallDisk {
 public:
  SmallDisk(const std::string& where, const char* size) : where_(where) {
    if (::unshare(CLONE_NEWNS) != 0) return;
    if (::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) return;
    const std::string options = std::string("size=") + size;
    mounted_ = ::mkdir(where.c_str(), 0755) == 0 &&
               ::mount("tmpfs", where.c_str(), "tmpfs", 0, options.c_str()) == 0;
  }
  ~SmallDisk() {
    if (mounted_) ::umount2(where_.c_str(), MNT_DETACH);
  }
  bool mounted() const { return mounted_; }

 private:
  std::string where_;
  bool mounted_ = false;
};

TEST_F(LogFaults, SmallDiskFillsUpAndIsFreedAgain) {
  SmallDisk disk(file("disk"), "64k");
  if (!disk.mounted()) GTEST_SKIP() << "cannot mount a small file system here";
  const std::string filler = file("disk/filler");
  {
    std::ofstream out(filler, std::ios::binary);
    out << std::string(32 * 1024, 'x');
    ASSERT_TRUE(out.good());
  }
  record(path("disk/log.csv"));
  feedUpTo(1500);  // about 1,000 records fit
  EXPECT_TRUE(failureShown());
  EXPECT_TRUE(form_->GroupBox8->Edit_FileName->property("hint").toString().endsWith(
      QString::fromLocal8Bit(std::system_category().message(ENOSPC))));
  ASSERT_EQ(::unlink(filler.c_str()), 0);
  feedUpTo(2000);
  EXPECT_FALSE(failureShown());
  const auto runs = runsOf({file("disk/log.csv")});
  ASSERT_EQ(runs[0].size(), 2u);
  EXPECT_EQ(runs[0][0].first, 1);
  EXPECT_GT(runs[0][0].second, 500);
  EXPECT_LT(runs[0][0].second, 1500);
  EXPECT_EQ(runs[0][1], (NumberRun{1501, 2000}));
  struct stat info {};
  ASSERT_EQ(::stat(file("disk/log.csv").c_str(), &info), 0);
  EXPECT_LE(info.st_size, 64 * 1024);
}

// The name changes three times while recording: to a second file, to a file that cannot be
// opened, and back to the first one. Each change takes effect when the open file is next
// closed; nothing is written twice, and only records meant for the unopenable name are lost.
TEST_F(LogFaults, FileNameChangesWhileRecording) {
  record(path("a.csv"));
  feedUpTo(300);
  setFileName(path("b.csv"));
  feedUpTo(1200);
  setFileName(path("missing/c.csv"));
  feedUpTo(2400);
  setFileName(path("a.csv"));
  feedUpTo(3000);
  const auto runs = runsOf({file("a.csv"), file("b.csv")});
  ASSERT_EQ(runs[0].size(), 2u);
  ASSERT_EQ(runs[1].size(), 1u);
  const NumberRun a1 = runs[0][0], a2 = runs[0][1], b = runs[1][0];
  EXPECT_EQ(a1.first, 1);
  EXPECT_GE(a1.second, 300);
  EXPECT_EQ(b.first, a1.second + 1);  // the first record after the close goes to the new name
  EXPECT_GE(b.second, 1200);
  EXPECT_LT(b.second, 2400);
  EXPECT_EQ(a2, (NumberRun{2401, 3000}));
}

}  // namespace
}  // namespace kl::robustness
