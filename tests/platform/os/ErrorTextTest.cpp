// What the log and the tools say of a failed file operation: Dutch, whatever words Qt and the C
// library use, on real failures in a temporary folder (root included: none depends on rights).

#include "platform/os/ErrorText.h"

#include "support/TestEnvironment.h"

#include <QFile>
#include <QTemporaryDir>
#include <cerrno>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>

namespace {

using kolva::test::WriteFile;

struct FileFailure {
    const char* name;
    // Makes `file` (named in the folder given) fail; false when the failure could not be made.
    std::function<bool(const QString& folder, QFile& file)> fail;
    const char* expected;
};

class FileErrorTextCase : public ::testing::TestWithParam<FileFailure> {};

TEST_P(FileErrorTextCase, SaysInDutchWhatWentWrong) {
    QTemporaryDir dir;
    WriteFile(dir.filePath("present"), "x");
    QFile file;
    ASSERT_FALSE(GetParam().fail(dir.path(), file)) << "the operation did not fail";
    // "@" stands for the temporary folder.
    EXPECT_EQ(os::FileErrorText(file),
              QString::fromUtf8(GetParam().expected).replace('@', dir.path()))
        << "Qt said: " << file.errorString().toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Failures, FileErrorTextCase,
    ::testing::Values(FileFailure{"Missing",
                                  [](const QString& folder, QFile& file) {
                                      file.setFileName(folder + "/absent");
                                      return file.open(QIODevice::ReadOnly);
                                  },
                                  "het bestand of de map bestaat niet"},
                      FileFailure{"FolderOpenedForWriting",
                                  [](const QString& folder, QFile& file) {
                                      file.setFileName(folder);
                                      return file.open(QIODevice::WriteOnly);
                                  },
                                  "het is een map"},
                      FileFailure{"PathThroughAFile",
                                  [](const QString& folder, QFile& file) {
                                      file.setFileName(folder + "/present/below");
                                      return file.open(QIODevice::WriteOnly);
                                  },
                                  "een deel van het pad is geen map"},
                      FileFailure{"CreatedAfreshOverAFile",
                                  [](const QString& folder, QFile& file) {
                                      file.setFileName(folder + "/present");
                                      return file.open(QIODevice::WriteOnly | QIODevice::NewOnly);
                                  },
                                  "het bestand bestaat al"},
                      FileFailure{"CopiedOntoAFile",
                                  [](const QString& folder, QFile& file) {
                                      WriteFile(folder + "/other", "y");
                                      file.setFileName(folder + "/present");
                                      return file.copy(folder + "/other");
                                  },
                                  "het doelbestand bestaat al"},
                      FileFailure{"CopiedFromNowhere",
                                  [](const QString& folder, QFile& file) {
                                      file.setFileName(folder + "/absent");
                                      return file.copy(folder + "/copy");
                                  },
                                  "@/absent kan niet worden geopend om te lezen"},
                      FileFailure{"FullDisk",
                                  [](const QString&, QFile& file) {
                                      file.setFileName("/dev/full");
                                      if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
                                          return true;
                                      return file.write("x", 1) == 1;
                                  },
                                  "de schijf is vol"}),
    [](const ::testing::TestParamInfo<FileFailure>& failure) {
        return std::string(failure.param.name);
    });

TEST(FileErrorText, NoErrorIsNoText) {
    QFile file;
    EXPECT_EQ(os::FileErrorText(file), QString());
}

TEST(ErrnoText, ReadsInDutchAndUnknownNumbersKeepTheSystemsText) {
    EXPECT_EQ(os::ErrnoText(ENOSPC), QStringLiteral("de schijf is vol"));
    EXPECT_EQ(os::ErrnoText(EACCES), QStringLiteral("geen toegang"));
    EXPECT_EQ(os::ErrnoText(ECONNREFUSED), QStringLiteral("verbinding geweigerd"));
    EXPECT_EQ(os::ErrnoText(ENOTSOCK),
              QStringLiteral("systeemfout %1 (%2)").arg(ENOTSOCK).arg(std::strerror(ENOTSOCK)));
}

} // namespace
