/*
 * Starts a component in its own folder, waits for it within a limit and kills it when the limit
 * runs out.
 */
#include "foundation/Debug.h"
#include "foundation/UtilityProcess.h"
#include "platform/os/ChildProcess.h"
#include "platform/os/Shell.h"
#include "platform/registry/Settings.h"
#include "platform/rtl/FileName.h"
#include "updater/ComponentRun_p.h"

namespace vantu {

std::chrono::seconds ComponentRunTimeout() {
    return std::chrono::seconds(ReadKolvaCount(QStringLiteral("ComponentRunTimeout"), 1800));
}

bool RunComponentBounded(const String& fileName, const String& params, std::chrono::seconds limit) {
    os::ChildProcess process;
    const quintptr started =
        os::ShellExecuteEx(QStringLiteral("open"), fileName, params, rtl::ExtractFilePath(fileName),
                           SW_SHOWNORMAL, process);
    // Results up to 32 are error codes in the ShellExecute convention, so there is no process to
    // wait for.
    if (started <= 32) {
        TDebug::log(QStringLiteral("Vantu kan niet gestart worden: resultaat %d"), {int(started)},
                    String());
        return false;
    }
    if (process.wait(std::chrono::milliseconds(limit).count()))
        return true;
    // The second wait, after the kill, keeps this function from returning while the process is
    // still ending.
    process.kill();
    process.wait(-1);
    TDebug::log(QStringLiteral("Vantu draaide na %d seconden nog en is gestopt"),
                {int(limit.count())}, String());
    return false;
}

} // namespace vantu
