#pragma once
// Scopes for the program's global modules (dmData, dmDatabaseConnection, dmLanguage) and the process's time
// zone in tests: each sets the global for its life and puts the earlier value back when it ends, also when a
// test throws between. A fixture that owns the module declares the scope after it, so that the scope ends
// first.
#include "core/language/dm_Language.h"

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>
#include <type_traits>

namespace testing_support {

template <typename T> class GlobalScope {
public:
    // Sets the global to the value.
    GlobalScope(T*& global, std::type_identity_t<T>* value) : m_global(global), m_previous(global)
    {
        m_global = value;
    }
    // Keeps the global as it is until set() changes it.
    explicit GlobalScope(T*& global) : m_global(global), m_previous(global) {}
    ~GlobalScope() { m_global = m_previous; }
    GlobalScope(const GlobalScope&) = delete;
    GlobalScope& operator=(const GlobalScope&) = delete;

    void set(T* value) { m_global = value; }

private:
    T*& m_global;
    T* m_previous;
};

// A language module (or none) in dmLanguage with its list active: the list is dropped and then filled
// from the module (without one it stays empty, so texts stay Dutch). At the end the list is dropped and
// the earlier module is back.
class LanguageScope {
public:
    explicit LanguageScope(TdmLanguage* language) : m_language(dmLanguage, language)
    {
        resettranslationstrings();
        settranslationstrings();
    }
    ~LanguageScope() { resettranslationstrings(); }
    LanguageScope(const LanguageScope&) = delete;
    LanguageScope& operator=(const LanguageScope&) = delete;

private:
    GlobalScope<TdmLanguage> m_language;
};

// The process's local time zone (TZ, for example "Europe/Amsterdam") while it lives.
class TimeZoneScope {
public:
    explicit TimeZoneScope(const std::string& zone)
    {
        if (const char* previous = std::getenv("TZ"))
            m_previous = previous;
        setenv("TZ", zone.c_str(), 1);
        tzset();
    }
    ~TimeZoneScope()
    {
        if (m_previous)
            setenv("TZ", m_previous->c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }
    TimeZoneScope(const TimeZoneScope&) = delete;
    TimeZoneScope& operator=(const TimeZoneScope&) = delete;

private:
    std::optional<std::string> m_previous;
};

} // namespace testing_support
