/*
 * The constructor falls back to the shared queue and centre, and the schedule's action is the only
 * action performed. Each change of the automatic flag rebuilds the timer, and stopping disables
 * both the timer and later updates for good. The data file is read and written through the
 * partly-read record, so an unreadable file is moved aside before the first write instead of being
 * overwritten.
 */
#include "NKDataSourceManager.h"

#include <cmath>
#include <filesystem>

#include "NKTextHelpers.h"

// Only the flag is copied here; no timer exists until setAutomaticUpdates runs, since
// shared_from_this cannot be used inside a constructor.
NKDataSourceManager::NKDataSourceManager(Schedule schedule, LocaleChange localeChange,
                                         std::shared_ptr<MainQueue> queue,
                                         NotificationCenter* center,
                                         std::shared_ptr<const NKDataUpdater> updater)
    : m_queue(queue ? std::move(queue) : MainQueue::shared()),
      m_center(center ? center : &NotificationCenter::defaultCenter()),
      m_updater(std::move(updater)),
      m_schedule(std::move(schedule)),
      m_localeChange(localeChange),
      m_automaticUpdates(m_schedule.automaticAtCreation) {}

void NKDataSourceManager::post(const char* name, std::any object) {
    // The sender is the whole manager, whatever base this part sits at, so that an observer of
    // one manager can name it by its own pointer.
    m_center->post(name, dynamic_cast<const void*>(this), std::move(object));
}

bool NKDataSourceManager::performAction(const std::string& action, const std::shared_ptr<void>&) {
    // Any other action returns false; a stopped manager still claims its own action but starts
    // nothing.
    if (action != m_schedule.action) return false;
    if (!m_stopped) startUpdate();
    return true;
}

void NKDataSourceManager::setAutomaticUpdates(bool automatically) {
    m_automaticUpdates = automatically;
    // The old timer is dropped first, so switching on twice leaves one timer, restarted from the
    // last update date.
    m_updateTimer.reset();
    if (!automatically) return;
    // The weak pointer keeps the timer from holding the manager alive; shared_from_this requires
    // the manager to be owned by a shared_ptr.
    m_updateTimer = std::make_unique<NKRecurringTimer>(
        std::weak_ptr<NKActionTarget>(shared_from_this()), m_schedule.action, m_schedule.interval,
        std::nullopt, m_lastUpdateDate, m_queue);
}

void NKDataSourceManager::updateAskedFor() {
    if (m_stopped) return;
    // With automatic updates off there is no timer, and the update simply starts.
    if (m_updateTimer) m_updateTimer->restartFromNow();
    startUpdate();
}

void NKDataSourceManager::stopSchedule() {
    m_stopped = true;
    m_updateTimer.reset();
}

bool NKDataSourceManager::adoptLocale(NCSimpleLocale locale) {
    const bool decimalPointDiffers = locale.decimalPointChar != m_locale.decimalPointChar;
    const bool groupingDiffers = locale.groupingChar != m_locale.groupingChar;
    // Example: own '.' and ',', new ',' and '.': both characters differ, so both rules take the
    // locale. New '.' and ' ': only the grouping differs, so EitherCharacter takes it and
    // BothCharacters refuses it.
    const bool takes = m_localeChange == LocaleChange::BothCharacters
                           ? decimalPointDiffers && groupingDiffers
                           : decimalPointDiffers || groupingDiffers;
    if (takes) m_locale = locale;
    return takes;
}

std::shared_ptr<const NCPropertyListValue> NKDataSourceManager::readDataFile(
    const std::string& path, bool* missing) {
    std::error_code ignored;
    // The error_code overload makes a filesystem error count as a missing file instead of
    // throwing.
    const bool exists = !path.empty() && std::filesystem::exists(path, ignored);
    if (missing) *missing = !exists;
    if (!exists) return nullptr;
    std::string reason;
    auto root = NCPropertyListValue::readFromFile(path, &reason);
    if (root && root->isDictionary()) return root;
    // An existing file that cannot be read as a dictionary is noted, so the next write moves it
    // aside.
    m_partlyRead.note(path);
    return nullptr;
}

std::optional<NSTimeInterval> NKDataSourceManager::dataSourceDate(const NCPropertyListValue& root) {
    auto date = root.valueForKey(u"NKDataSourceDate");
    if (!date || !date->isDate() || !std::isfinite(date->real())) return std::nullopt;
    return date->real();
}

bool NKDataSourceManager::writeDataFile(const std::string& path, const std::string& key,
                                        PlistPtr data, std::optional<NSTimeInterval> date,
                                        const NKVersionInfo& versionInfo, NSError* error,
                                        const std::string& what) {
    namespace plf = PropertyListFile;
    PlistPtr root = plf::dictionary();
    plf::set(root.get(), key, std::move(data));
    if (date) plf::set(root.get(), "NKDataSourceDate", plf::date(*date));
    plf::set(root.get(), NKVersionInfoKey, NKVersionInfoPlist(versionInfo));
    // The checks run in order: an empty path fails before anything is touched, and if the file
    // cannot be set aside, nothing is written.
    if (path.empty() || !m_partlyRead.setAsideBeforeWriting(path, error) ||
        !plf::writeAtomically(path, root.get(), error)) {
        NKLogLine("Warning: Could not save " + what + " to file '" + path + "'");
        return false;
    }
    return true;
}
