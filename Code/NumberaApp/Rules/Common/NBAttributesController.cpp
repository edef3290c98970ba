/*
 * A single instance holds a map of values of any type behind one mutex. Each accessor holds the
 * lock for its whole call, and dataSource hands back a copy, so callers can iterate without the
 * lock.
 */
#include "NBAttributesController.h"

NBAttributesController& NBAttributesController::sharedInstance() {
    // A function-local static is initialised only once, even when the first calls run
    // concurrently.
    static NBAttributesController instance;
    return instance;
}

std::any NBAttributesController::valueForKey(const std::string& key) const {
    std::lock_guard<std::mutex> lock(m_mutex);
    auto found = m_dataSource.find(key);
    return found == m_dataSource.end() ? std::any() : found->second;
}

void NBAttributesController::setValue(std::any value, const std::string& key) {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (value.has_value())
        m_dataSource[key] = std::move(value);
    else
        m_dataSource.erase(key);
}

std::map<std::string, std::any> NBAttributesController::dataSource() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_dataSource;
}
