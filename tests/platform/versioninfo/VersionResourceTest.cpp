/*
 * Checks reading, querying and building version information at three levels: blocks in memory, PE
 * images written to a temporary folder, and the test suite's own ELF helper programs. Small
 * builders make known blocks, BuildPeImage wraps them in an image, ReadVersionResource must give
 * the same bytes back, and Query looks strings up in them. Where a file is missing, cut short or
 * damaged, the expected answer is an empty block, not an exception. The damage tests first read
 * the undamaged file, so that an empty result can be put down to the damage. The random ones use
 * fixed seeds, which makes a reported round repeatable.
 */
#include "platform/versioninfo/VersionResource.h"

#include "platform/rtl/Exception.h"
#include "support/TestEnvironment.h"
#include "support/os/PeImage.h"

#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtEndian>
#include <cstring>
#include <gtest/gtest.h>
#include <optional>
#include <sys/stat.h>

using namespace os;
using kolva::test::BuildPeImage;
using kolva::test::PeImageOptions;

namespace {

const QString DutchVersion = QStringLiteral("\\StringFileInfo\\041304E4\\FileVersion");

// The third string has an empty value on purpose: a string that is present but empty must be told
// apart from one that is absent.
VersionStringTable Table(const char* key, const QString& version, const QString& description) {
    return {QString::fromLatin1(key),
            {{QStringLiteral("FileVersion"), version},
             {QStringLiteral("FileDescription"), description},
             {QStringLiteral("Comments"), QString()}}};
}

QByteArray DutchAndEnglish() {
    VersionInfoContents c;
    c.fileVersion = {5, 4, 3, 2};
    c.stringTables = {
        Table("041304E4", QStringLiteral("5.4.3.2"), QStringLiteral("Adviesprogramma é")),
        Table("040904E4", QStringLiteral("5.4.3.2 en"), QStringLiteral("Advice"))};
    return BuildVersionInfo(c);
}

QByteArray EnglishOnly() {
    VersionInfoContents c;
    c.stringTables = {Table("040904E4", QStringLiteral("1.0"), QStringLiteral("Advice"))};
    return BuildVersionInfo(c);
}

// Reads a little-endian word: the bytes BD 04 give 0x04BD. The casts to quint8 are needed where
// char is signed; without them BD would extend to a negative number and the result would be
// 0xFFBD.
quint16 U16(const QByteArray& b, qsizetype at) {
    return quint16(quint8(b[at]) | quint8(b[at + 1]) << 8);
}

// Turns the flag and output parameter into one comparable value. The marker text exposes a query
// that reports success without setting `value`, as no test expects "untouched".
std::optional<QString> Query(const QByteArray& block, const QString& path) {
    QString value = QStringLiteral("untouched");
    if (!QueryVersionValue(block, path, value))
        return std::nullopt;
    return value;
}

// GoogleTest makes a new fixture object for each test, so each has a folder of its own. Within a
// test, writes without a name go to the same image.exe.
class VersionFiles : public ::testing::Test {
protected:
    QString write(const QByteArray& bytes, const QString& name = QStringLiteral("image.exe")) {
        const QString path = dir_.filePath(name);
        kolva::test::WriteFile(path, bytes);
        return path;
    }
    QTemporaryDir dir_;
};

} // namespace

TEST(VersionInfo, BlockFollowsTheLayoutOfVsVersionInfo) {
    VersionInfoContents c;
    c.fileVersion = {1, 2, 3, 4};
    c.productVersion = {5, 6, 7, 8};
    c.stringTables = {{QStringLiteral("041304e4"), {{QStringLiteral("A"), QStringLiteral("b")}}}};
    const QByteArray block = BuildVersionInfo(c);
    // The sum of the parts: 40 bytes for the root's header and padded key, 52 for the fixed info,
    // 76 for StringFileInfo and 68 for VarFileInfo. The root key takes 6 + 32 = 38 bytes, padded
    // to 40.
    ASSERT_EQ(block.size(), 236);
    // Offset, expected 16-bit word: each node's length, value length and type, every node on a
    // 32-bit boundary, padding between key and value, the fixed info's signature and versions.
    const std::pair<int, quint16> words[] = {
        {0, 236}, {2, 52},     {4, 0},        {40, 0x04BD}, {42, 0xFEEF}, {48, 2},
        {50, 1},  {52, 4},     {54, 3},       {56, 6},      {58, 5},      {92, 76},
        {96, 1},  {128, 40},   {134, u'0'},   {148, u'4'},  {152, 16},    {154, 2},
        {156, 1}, {158, u'A'}, {164, u'b'},   {166, 0},     {168, 68},    {200, 36},
        {202, 4}, {204, 0},    {232, 0x0413}, {234, 0x04E4}};
    for (const auto& [offset, word] : words)
        EXPECT_EQ(U16(block, offset), word) << "at offset " << offset;
}

TEST(VersionInfo, QueryFindsTextOfItsOwnTranslationOnly) {
    const QByteArray block = DutchAndEnglish();
    // Names match without regard to case, but the translation must match in full: neither another
    // code page nor the bare language is accepted. An empty optional means not found, while the
    // Comments row expects a found, empty string. The Translation value comes back as raw 16-bit
    // words, two for each table in the order they were built.
    const struct {
        const char* path;
        std::optional<QString> value;
    } cases[] = {
        {"\\StringFileInfo\\041304E4\\FileVersion", QStringLiteral("5.4.3.2")},
        {"\\stringfileinfo\\041304e4\\FILEDESCRIPTION", QStringLiteral("Adviesprogramma é")},
        {"\\StringFileInfo\\040904E4\\FileVersion", QStringLiteral("5.4.3.2 en")},
        {"\\StringFileInfo\\041304E4\\Comments", QString()},
        {"\\StringFileInfo\\041304E4\\LegalCopyright", std::nullopt},
        {"\\StringFileInfo\\041304B0\\FileVersion", std::nullopt},
        {"\\StringFileInfo\\0413\\FileVersion", std::nullopt},
        {"\\StringFileInfo\\041304E4\\FileVersion\\More", std::nullopt},
        {"\\VarFileInfo\\Translation", QStringLiteral(u"\u0413\u04E4\u0409\u04E4")},
        {"\\", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Query(block, QString::fromLatin1(c.path)), c.value) << c.path;
    // There is no fallback to another language, even when the block holds only one table.
    EXPECT_EQ(Query(EnglishOnly(), DutchVersion), std::nullopt);
}

TEST(VersionInfo, QueryRejectsMalformedBlocks) {
    const QByteArray good = DutchAndEnglish();
    // Returns a changed copy, with the word stored low byte first, so the damage of one variant
    // does not carry over into the next.
    const auto patched = [&](qsizetype offset, quint16 word) {
        QByteArray b = good;
        b[offset] = char(word & 0xFF);
        b[offset + 1] = char(word >> 8);
        return b;
    };
    const QByteArray longer = patched(0, quint16(good.size() + 4)); // root beyond the data
    const QByteArray tiny = patched(0, 4);                          // shorter than a header
    // Offset 92 is the length word of the first child, right after the root's 40 bytes and the
    // fixed info's 52. The length 0 is a case apart: a walk that steps from child to child by
    // length would never advance.
    const QByteArray childOverrun = patched(92, 0x7FFF);            // StringFileInfo too long
    const QByteArray childTiny = patched(92, 0);                    // StringFileInfo empty
    for (const QByteArray& bad : {QByteArray(), good.left(5), good.left(good.size() - 1), longer,
                                  tiny, childOverrun, childTiny})
        EXPECT_EQ(Query(bad, DutchVersion), std::nullopt);
}

TEST(VersionInfo, BuilderRefusesBadInput) {
    VersionInfoContents c;
    // A table key needs both language and code page, eight hexadecimal digits; this one has four.
    c.stringTables = {{QStringLiteral("0413"), {}}};
    EXPECT_THROW(BuildVersionInfo(c), EConvertError);
    // Node lengths are 16-bit words, and 40000 characters take 80000 bytes, more than the 65535
    // that fit. The builder must throw rather than store a wrapped length.
    c.stringTables = {
        {QStringLiteral("041304E4"), {{QStringLiteral("Big"), QString(40000, u'x')}}}};
    EXPECT_THROW(BuildVersionInfo(c), ERangeError);
}

TEST(VersionInfo, ParseVersionNumber) {
    // Filled with nines so that parts left out of the text are seen to become zero: "7.65535" must
    // give 7, 65535, 0, 0.
    std::array<quint16, 4> v{9, 9, 9, 9};
    EXPECT_TRUE(ParseVersionNumber(QStringLiteral("1.2.3.4"), v));
    EXPECT_EQ(v, (std::array<quint16, 4>{1, 2, 3, 4}));
    EXPECT_TRUE(ParseVersionNumber(QStringLiteral("7.65535"), v));
    EXPECT_EQ(v, (std::array<quint16, 4>{7, 65535, 0, 0}));
    for (const char* bad : {"", "1.", "1.2.3.4.5", "65536", "1.-2", "1.2b", " 1"})
        EXPECT_FALSE(ParseVersionNumber(QString::fromLatin1(bad), v)) << bad;
    // Still the result of the last successful parse: a refused text leaves the array alone, even
    // when its first parts were good, as in "1.2b".
    EXPECT_EQ(v, (std::array<quint16, 4>{7, 65535, 0, 0}));
}

TEST_F(VersionFiles, PeImagesOfBothKindsGiveTheirBlock) {
    for (const bool plus : {false, true}) {
        for (const bool others : {false, true}) {
            const QByteArray block = DutchAndEnglish();
            // Covers both PE kinds, each with the version as the only resource and with others
            // beside it. The block must come back exactly, without bytes of its neighbours or
            // padding.
            const QString file = write(BuildPeImage({plus, block, 0x0413, others}));
            EXPECT_EQ(ReadVersionResource(file), block) << plus << others;
            EXPECT_EQ(Query(ReadVersionResource(file), DutchVersion), QStringLiteral("5.4.3.2"));
        }
    }
}

TEST_F(VersionFiles, PeWithOnlyAnEnglishTableHasNoDutchVersion) {
    const QString file = write(BuildPeImage({true, EnglishOnly(), 0x0409, true}));
    const QByteArray block = ReadVersionResource(file);
    EXPECT_EQ(block, EnglishOnly());
    for (const char* key : {"FileVersion", "LegalCopyright", "FileDescription"})
        EXPECT_EQ(Query(block, "\\StringFileInfo\\041304E4\\" + QString::fromLatin1(key)),
                  std::nullopt);
}

TEST_F(VersionFiles, FilesWithoutVersionGiveEmpty) {
    // This image does have resources, only none of the version type.
    EXPECT_TRUE(ReadVersionResource(write(BuildPeImage({false, {}, 0x0413, true}))).isEmpty());
    EXPECT_TRUE(ReadVersionResource(write(QByteArray(), QStringLiteral("empty"))).isEmpty());
    EXPECT_TRUE(ReadVersionResource(write("MZ", QStringLiteral("mz"))).isEmpty());
    EXPECT_TRUE(ReadVersionResource(write("plain text\n", QStringLiteral("text"))).isEmpty());
    EXPECT_TRUE(ReadVersionResource(dir_.filePath(QStringLiteral("missing.exe"))).isEmpty());
    EXPECT_TRUE(ReadVersionResource(dir_.path()).isEmpty());
    EXPECT_TRUE(ReadVersionResource(QString()).isEmpty());
    // A FIFO must not block the lookup waiting for a writer.
    const QString fifo = dir_.filePath(QStringLiteral("fifo"));
    // Asserted, because a path where nothing exists gives an empty block too, and the check below
    // would then prove nothing.
    ASSERT_EQ(mkfifo(QFile::encodeName(fifo).constData(), 0644), 0);
    EXPECT_TRUE(ReadVersionResource(fifo).isEmpty());
}

TEST_F(VersionFiles, TruncatedPeGivesEmptyUntilTheBlockIsWhole) {
    const QByteArray block = DutchAndEnglish();
    const QByteArray image = BuildPeImage({false, block, 0x0413, true});
    // The offset just past the block. If indexOf found nothing it would return -1, making this one
    // less than the block's size, which the assertion below catches.
    const qsizetype blockEnd = image.indexOf(block) + block.size();
    ASSERT_GT(blockEnd, block.size());
    const QString path = write(image);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    // Shrinks the file by one byte at a time, which leaves the remaining bytes as they were. What
    // follows the block may be missing: at `blockEnd` bytes it is still returned whole, at one
    // byte less the answer is empty, never a partial block.
    for (qsizetype length = image.size(); length >= 0; --length) {
        ASSERT_TRUE(file.resize(length));
        ASSERT_EQ(ReadVersionResource(path), length >= blockEnd ? block : QByteArray())
            << "length " << length;
    }
}

TEST_F(VersionFiles, HostilePeHeadersGiveEmpty) {
    using namespace kolva::test::PeLayout;
    const QByteArray block = DutchAndEnglish();
    const QByteArray image = BuildPeImage({false, block, 0x0413, true});
    // Steps over the 4-byte signature and the 20-byte file header. The data directories start at
    // 96 only in the 32-bit kind of image, so the first option above has to stay false.
    const qsizetype coff = NtHeaderOffset + 4, opt = coff + 20, dirs = opt + 96;
    // The fixture's tree: a root of four entries (the named type, 3, 16, 24), four type and four
    // language directories of one entry each, then the data entries in the same order.
    const qsizetype rsrc = ResourceFileOffset, versionEntry = rsrc + 16 + 8 * 2;
    // A directory has a 16-byte header and 8 bytes per entry: 48 for the root, and 24 for each of
    // the eight below it, 48 * 4 in all. Two 16-byte data entries then precede the version's,
    // which puts it at 272 from the start of the resources.
    const qsizetype versionData = rsrc + 16 + 8 * 4 + 48 * 4 + 16 * 2;
    // Each patch overwrites four bytes, so next to a 16-bit field it also sets the following one:
    // 0x01020008 writes 8 as the optional header's size and 0x0102 behind it. In the second word
    // of a resource entry the high bit marks a subdirectory, so 0x80000000 means the directory at
    // offset 0, the root itself. A directory count of 2 leaves out the resources, which are at
    // index 2.
    const struct {
        const char* what;
        qsizetype offset;
        quint32 value;
    } patches[] = {
        {"NT header beyond the file", 0x3C, 0xFFFFFFF0},
        {"no PE signature", NtHeaderOffset, 0x00004551},
        {"unknown optional header", opt, 0x0999},
        {"optional header too small", coff + 16, 0x01020008},
        {"too few data directories", opt + 92, 2},
        {"resource directory far away", dirs + 16, 0xFFFFFFF0},
        {"sections beyond the file", coff + 2, 0x0000FFFF},
        {"resource section beyond the file", opt + 224 + 40 + 20, 0x7FFFFFF0},
        {"root with a huge entry count", rsrc + 12, 0xFFFFFFFF},
        {"subdirectory far away", versionEntry + 4, 0xFFFFFFFF},
        {"subdirectory loops back to the root", versionEntry + 4, 0x80000000},
        {"type leads to data instead of names", versionEntry + 4, 16 + 8 * 4 + 48 * 4},
        {"data outside every section", versionData, 0x7FFFFFF0},
        {"data larger than its section", versionData + 4, 0xFFFFFFFF},
        {"data shorter than the block", versionData + 4, 10},
    };
    // Without this a fixture that never yields a block would let every patch below pass.
    ASSERT_EQ(ReadVersionResource(write(image)), block);
    for (const auto& p : patches) {
        QByteArray bad = image;
        const quint32 le = qToLittleEndian(p.value);
        // Copied bytewise, since the offset need not be aligned for a 32-bit write.
        std::memcpy(bad.data() + p.offset, &le, 4);
        EXPECT_TRUE(ReadVersionResource(write(bad)).isEmpty()) << p.what;
    }
}

TEST_F(VersionFiles, RandomlyDamagedPeGivesEmptyOrAWholeBlock) {
    const QByteArray image = BuildPeImage({true, DutchAndEnglish(), 0x0413, true});
    const QString path = write(image);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    QRandomGenerator random(20240611);
    for (int round = 0; round < 2000; ++round) {
        QByteArray bad = image;
        // Replaces one to four bytes at random places; a new value may happen to equal the old
        // one.
        for (int flips = 1 + random.bounded(4); flips > 0; --flips)
            bad[random.bounded(int(bad.size()))] = char(random.bounded(256));
        // Overwrites the file in place, which works without a resize because the damaged copy has
        // the same length.
        ASSERT_TRUE(file.seek(0));
        ASSERT_EQ(file.write(bad), bad.size());
        // The reader opens the file by its path, so the bytes must have left this object's buffer
        // first.
        ASSERT_TRUE(file.flush());
        const QByteArray found = ReadVersionResource(path);
        if (!found.isEmpty()) {
            QString ignored;
            // The answer is not checked, as the damage may lie in the block's own text. The call
            // only has to return normally on whatever was found.
            QueryVersionValue(found, DutchVersion, ignored);
            // The first word of a block is its own length, so equality shows that a block was
            // returned whole, even if its contents were damaged.
            ASSERT_EQ(U16(found, 0), found.size()) << "round " << round;
        }
    }
}

TEST(VersionProgram, OurOwnProgramCarriesItsVersion) {
    // Goes through the ELF side of the reader, with a program whose version was put in when it was
    // built.
    const QByteArray block = ReadVersionResource(kolva::test::HelperProgram("os-versioned"));
    ASSERT_FALSE(block.isEmpty());
    const QString table = QStringLiteral("\\StringFileInfo\\041304E4\\");
    EXPECT_EQ(Query(block, table + "FileVersion"), QStringLiteral("1.2.3.4"));
    EXPECT_EQ(Query(block, table + "FileDescription"), QStringLiteral("Testprogramma met versie"));
    EXPECT_EQ(Query(block, table + "LegalCopyright"), QStringLiteral("© 2024 tamsolve B.V."));
    EXPECT_EQ(Query(block, table + "ProductName"), QStringLiteral("Kolva"));
    EXPECT_EQ(Query(block, table + "OriginalFilename"), QStringLiteral("os-versioned"));
    EXPECT_EQ(Query(block, "\\StringFileInfo\\040904E4\\FileVersion"), std::nullopt);
}

TEST(VersionProgram, ProgramWithoutVersionGivesEmpty) {
    EXPECT_TRUE(ReadVersionResource(kolva::test::HelperProgram("os-record")).isEmpty());
}

TEST(VersionProgram, DamagedElfGivesEmptyOrTheBlock) {
    const QByteArray original = kolva::test::ReadFile(kolva::test::HelperProgram("os-versioned"));
    // The 64-byte file header must be there, since its fields are read and damaged below.
    ASSERT_GT(original.size(), 64);
    const QByteArray block = ReadVersionResource(kolva::test::HelperProgram("os-versioned"));
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("copy"));
    kolva::test::WriteFile(path, original);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));

    // Cut short: the section table sits at the end, so every cut loses it.
    for (qint64 length : {qint64(0), qint64(16), qint64(63), qint64(64), original.size() / 2,
                          original.size() - 1}) {
        ASSERT_TRUE(file.resize(length));
        EXPECT_TRUE(ReadVersionResource(path).isEmpty()) << length;
    }
    // Puts the full contents back and confirms that they read as before, because the rounds below
    // change bytes in this same copy.
    ASSERT_TRUE(file.resize(0));
    ASSERT_EQ(file.write(original), original.size());
    file.flush();
    ASSERT_EQ(ReadVersionResource(path), block);

    // Damage the file header and the section table in place, a few bytes at a time.
    quint64 tableOffset = 0;
    // In a 64-bit ELF header, the eight bytes at 0x28 hold the file offset of the section table.
    std::memcpy(&tableOffset, original.constData() + 0x28, 8);
    // Also keeps the size minus this offset above zero, as the random range below requires.
    ASSERT_LT(tableOffset, quint64(original.size()));
    QRandomGenerator random(7);
    for (int round = 0; round < 1500; ++round) {
        QList<QPair<qint64, char>> changes;
        for (int flips = 1 + random.bounded(3); flips > 0; --flips) {
            // Half of the changes hit the 64 bytes of the file header, the others a place between
            // the start of the section table and the end of the file.
            const qint64 at = random.bounded(2) == 0
                                  ? random.bounded(64)
                                  : qint64(tableOffset) +
                                        random.bounded(int(original.size() - qint64(tableOffset)));
            changes.append({at, char(random.bounded(256))});
        }
        for (const auto& [at, byte] : changes) {
            file.seek(at);
            file.putChar(byte);
        }
        file.flush();
        const QByteArray found = ReadVersionResource(path);
        // Stricter than the PE test: the changes are aimed at the headers and not at the block, so
        // whatever is found must equal it exactly.
        ASSERT_TRUE(found.isEmpty() || found == block) << "round " << round;
        // Undoes the round from the untouched bytes in memory, which stays correct when two
        // changes hit the same place. The restored bytes reach the file by the next round's flush
        // at the latest, before it is read again.
        for (const auto& [at, byte] : changes) {
            Q_UNUSED(byte);
            file.seek(at);
            file.putChar(original[at]);
        }
    }
}
