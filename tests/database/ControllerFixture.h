#pragma once
// What every controller test stands on: its own registry, its own log folder, a message-box
// handler that records instead of showing, the database folder set in the registry, and no
// prefix or marker file beside the program unless a test writes one.

#include "foundation/Debug.h"
#include "foundation/u_Utility.h"
#include "platform/gui/MessageBox.h"
#include "platform/registry/Registry.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace kolva::test {

class ControllerFixture : public ::testing::Test {
protected:
    void SetUp() override {
        removeProgramFiles();
        previousLogFolder_ = TDebug::LogFolder();
        TDebug::setLogFolder(logs_.path() + u'/');
        previousHandler_ =
            gui::SetMessageBoxHandler([this](const QString& text, const QString&, unsigned) {
                messages_ << text;
                return IDOK;
            });
        folder_ = data_.path() + u'/';
        setMachineValue(QStringLiteral("SOFTWARE\\tamsolve\\kolva"),
                        QStringLiteral("_KolvaDataMap"), folder_);
    }
    void TearDown() override {
        gui::SetMessageBoxHandler(previousHandler_);
        TDebug::setLogFolder(previousLogFolder_);
        removeProgramFiles();
    }

    // A file beside the program (the prefix file, the marker file).
    static QString ProgramFile(const QString& name) { return TUtility::AppRoot() + name; }
    static void removeProgramFiles() {
        QFile::remove(ProgramFile(QStringLiteral("ODBCPrefix.txt")));
        QFile::remove(ProgramFile(QStringLiteral("tallyground.ini")));
    }

    static void setMachineValue(const QString& key, const QString& name, const QString& value) {
        TRegistry registry;
        registry.setRootKey(HKEY_LOCAL_MACHINE);
        ASSERT_TRUE(registry.OpenKey(key, true));
        registry.WriteString(name, value);
    }
    static void setMachineInteger(const QString& key, const QString& name, int value) {
        TRegistry registry;
        registry.setRootKey(HKEY_LOCAL_MACHINE);
        ASSERT_TRUE(registry.OpenKey(key, true));
        registry.WriteInteger(name, value);
    }

    // The messages of the log entries written so far, without their prefixes and without the
    // blank line and rule that open a new log file. A long message is wrapped after a break
    // character; its continuation lines (". ") are joined up again.
    QStringList LogMessages() const {
        QStringList messages;
        const QString text = QString::fromLatin1(ReadFile(TDebug::LogFileName()));
        for (const QString& line : text.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts)) {
            const QString message = line.mid(79);
            if (message.startsWith(QStringLiteral(". ")) && !messages.isEmpty())
                messages.last() += message.mid(2);
            else if (!message.isEmpty() && !message.startsWith(QStringLiteral("-----")))
                messages << message;
        }
        return messages;
    }

    TempRegistry registry_;
    QTemporaryDir logs_;
    QTemporaryDir data_;
    QString folder_; // the database folder, ending in "/"
    QStringList messages_;

private:
    QString previousLogFolder_;
    gui::TMessageBoxHandler previousHandler_;
};

} // namespace kolva::test
