// What the currencies and stocks managers share: their data file (read as a dictionary, written
// atomically with its date and the writer's version, and set aside before the first write when
// it could not be read entirely), the date of the last update, the schedule that refreshes the
// data from the web, the locale the values are shown in, and the queue, notification centre and
// updater they work with.
#ifndef NUMBERA_SERVICES_NK_DATA_SOURCE_MANAGER_H
#define NUMBERA_SERVICES_NK_DATA_SOURCE_MANAGER_H

#include <any>
#include <memory>
#include <optional>
#include <string>

#include "MainQueue.h"
#include "NCPropertyListValue.h"
#include "NCSimpleLocale.h"
#include "NKDataUpdater.h"
#include "NKPersistence.h"
#include "NKTimingHelpers.h"
#include "NSError.h"
#include "NotificationCenter.h"

class NKDataSourceManager : public NKActionTarget,
                            public std::enable_shared_from_this<NKDataSourceManager> {
  public:
    // Which new locale a manager takes: one that differs from its own in either character, or
    // only one that differs in both.
    enum class LocaleChange { EitherCharacter, BothCharacters };

    struct Schedule {
        std::string action;  // the action the timer sends, and the only one performed
        NSTimeInterval interval;
        bool automaticAtCreation;  // the flag only: no timer runs before it is set
    };

    ~NKDataSourceManager() override = default;

    // The schedule's timer while automatic updates are on; null otherwise and once stopped.
    const NKRecurringTimer* updateTimer() const { return m_updateTimer.get(); }
    // The schedule's action starts an update unless the manager was stopped.
    bool performAction(const std::string& action, const std::shared_ptr<void>& argument) override;

  protected:
    // No queue or centre means the shared ones; no updater means nothing is ever fetched.
    NKDataSourceManager(Schedule schedule, LocaleChange localeChange,
                        std::shared_ptr<MainQueue> queue, NotificationCenter* center,
                        std::shared_ptr<const NKDataUpdater> updater);

    // The update itself, on schedule or asked for; never called once stopped.
    virtual void startUpdate() = 0;

    // Stores the flag; on, a new timer runs from the last update (one interval after it, or at
    // once when that has passed); off, the timer is dropped.
    void setAutomaticUpdates(bool automatically);
    bool automaticUpdates() const { return m_automaticUpdates; }
    // An update asked for counts as the schedule's: the next comes one interval later, not at
    // once for data that were old. Nothing once stopped.
    void updateAskedFor();
    // Drops the timer for good: the manager is being dropped.
    void stopSchedule();
    bool stopped() const { return m_stopped; }

    // Takes the locale when the manager's rule lets it; whether it did.
    bool adoptLocale(NCSimpleLocale locale);
    NCSimpleLocale locale() const { return m_locale; }

    // The root dictionary of the data file at `path`. None when there is no file there
    // (`*missing` is set) or when it does not read as a dictionary: that file is noted as
    // partly read, so that the next save moves it aside instead of writing over it.
    std::shared_ptr<const NCPropertyListValue> readDataFile(const std::string& path,
                                                            bool* missing = nullptr);
    // The file's "NKDataSourceDate"; none when it has none.
    static std::optional<NSTimeInterval> dataSourceDate(const NCPropertyListValue& root);
    // Writes `data` under `key` with "NKDataSourceDate" (when given) and "NKVersionInfo",
    // atomically, after moving a partly read file aside. False, with the log line "Warning:
    // Could not save <what> to file '<path>'" and the reason in the error (may be null), when
    // the path is empty or nothing could be written.
    bool writeDataFile(const std::string& path, const std::string& key, PlistPtr data,
                       std::optional<NSTimeInterval> date, const NKVersionInfo& versionInfo,
                       NSError* error, const std::string& what);

    // Posted with the manager (as its own class) as sender.
    void post(const char* name, std::any object);
    // Notifications carry the manager as its own class.
    template <class Manager>
    std::shared_ptr<Manager> sharedAs() {
        return std::static_pointer_cast<Manager>(shared_from_this());
    }

    // Of the last successful update, or of the data file.
    std::optional<NSTimeInterval> m_lastUpdateDate;
    NKPartlyReadFile m_partlyRead;
    std::shared_ptr<MainQueue> m_queue;
    NotificationCenter* m_center;
    std::shared_ptr<const NKDataUpdater> m_updater;

  private:
    Schedule m_schedule;
    LocaleChange m_localeChange;
    NCSimpleLocale m_locale = kNCSimpleLocalDefault;
    bool m_automaticUpdates;
    bool m_stopped = false;
    std::unique_ptr<NKRecurringTimer> m_updateTimer;
};

#endif
