#include "foundation/Debug.h"
#include "foundation/u_Utility.h"
#include "platform/gui/MessageBox.h"
#include "platform/rtl/Exception.h"
#include "support/TestEnvironment.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

class ExceptionReport : public ::testing::Test {
protected:
    void SetUp() override {
        previous_ = TDebug::LogFolder();
        TDebug::setLogFolder(dir_.path());
        kolva::test::WriteFile(TDebug::LogFileName(), QByteArray());
        handler_ = gui::SetMessageBoxHandler([this](const QString&, const QString&, unsigned) {
            ++boxes_;
            return IDOK;
        });
    }
    void TearDown() override {
        gui::SetMessageBoxHandler(handler_);
        TDebug::setLogFolder(previous_);
    }
    // The lines of the log without their CR LF.
    QList<QByteArray> lines() const {
        QList<QByteArray> result = kolva::test::ReadFile(TDebug::LogFileName()).split('\n');
        result.removeLast();
        for (QByteArray& line : result)
            line.chop(1);
        return result;
    }
    // The five lines of a report as they follow the 79-character prefix, location included.
    static QList<QByteArray> block(const QByteArray& location) {
        const QByteArray field = "[" + location.leftJustified(25, ' ') + "] ";
        return {field + "====[ Exception report ]" + QByteArray(32, '='),
                field + "Environment details:", field + "Exception details:",
                field + QByteArray(56, '='), field};
    }
    static QList<QByteArray> tails(const QList<QByteArray>& lines) {
        QList<QByteArray> result;
        for (const QByteArray& line : lines)
            result.append(line.mid(51));
        return result;
    }

    QTemporaryDir dir_;
    QString previous_;
    gui::TMessageBoxHandler handler_;
    int boxes_ = 0;
};

TEST_F(ExceptionReport, FiveFramedLinesWhateverTheSenderAndException) {
    QObject sender;
    const EConvertError error(u"'x' is not a valid integer value"_s);
    struct ReportCase {
        TSender sender;
        const Exception* exception;
        QString location;
    };
    const ReportCase cases[] = {
        {nullptr, nullptr, QString()},
        {&sender, &error, u"u_Orders.Save"_s},
        {&error, nullptr, u"a location longer than twenty-five"_s},
    };
    for (const ReportCase& c : cases) {
        kolva::test::WriteFile(TDebug::LogFileName(), QByteArray());
        TDebug::log(c.sender, c.exception, c.location);
        const QList<QByteArray> l = lines();
        ASSERT_EQ(l.size(), 5) << c.location.toStdString();
        EXPECT_EQ(tails(l), block(c.location.left(25).toLatin1())) << c.location.toStdString();
        for (const QByteArray& line : l) // module, thread and machine as in the first line
            EXPECT_EQ(line.mid(17, 34), l[0].mid(17, 34));
    }
}

TEST_F(ExceptionReport, UtilityDebugForwardsAndNeverShowsADialog) {
    TUtility::Debug(u"plain"_s);
    TDebug::log(u"plain"_s, QString());
    TUtility::Debug(u"%d items in %s"_s, {3, "Orders"});
    const QList<QByteArray> l = lines();
    ASSERT_EQ(l.size(), 3);
    EXPECT_EQ(l[0].mid(17), l[1].mid(17)); // identical but for the moment
    EXPECT_TRUE(l[2].endsWith("[                         ] 3 items in Orders"));

    kolva::test::WriteFile(TDebug::LogFileName(), QByteArray());
    const EAbort aborted(u"stop"_s);
    TUtility::Debug(nullptr, &aborted, u"Dialog"_s, true);
    TUtility::Debug(nullptr, nullptr, u"Dialog"_s, false);
    EXPECT_EQ(boxes_, 0);
    EXPECT_EQ(tails(lines()), block("Dialog") + block("Dialog"));
}

TEST_F(ExceptionReport, FormatMismatchRaisesAndLogsNothing) {
    EXPECT_THROW(TUtility::Debug(u"%d"_s, {"text"}), EConvertError);
    EXPECT_THROW(TUtility::Debug(u"%s %s"_s, {"one"}), EConvertError);
    EXPECT_TRUE(lines().isEmpty());
}

TEST_F(ExceptionReport, WriteExceptionReportAloneWritesNothing) {
    const Exception failure(u"boom"_s);
    TDebug::writeExceptionReport(nullptr, &failure, u"x"_s);
    EXPECT_TRUE(lines().isEmpty());
}

TEST_F(ExceptionReport, IntlStrToFloatReportsANumberOutOfRange) {
    EXPECT_DOUBLE_EQ(TUtility::IntlStrToFloat(u"1e999"_s, 4.5), 4.5);
    EXPECT_EQ(tails(lines()), block(QByteArray()));
    kolva::test::WriteFile(TDebug::LogFileName(), QByteArray());
    EXPECT_DOUBLE_EQ(TUtility::IntlStrToFloat(u"1,2,3"_s, 4.5), 4.5); // not a number: no report
    EXPECT_TRUE(lines().isEmpty());
}

} // namespace
