#pragma once
// Scopes for the program's global modules (dmData, dmDatabaseConnection, dmLanguage), the process's time
// zone and the C library's locale in tests: each sets the global for its life and puts the earlier value back
// when it ends, also when a test throws between. A fixture that owns the module declares the scope after it,
// so that the scope ends first.
#include "core/language/dm_Language.h"

#include <clocale>
#include <cstdlib>
#include <ctime>
#include <gtest/gtest.h>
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

// The C library's locale (for example "nl_NL.UTF-8") in every category while it lives, as Qt sets it from
// the environment when the program starts. When the system lacks the locale nothing changes and
// installed() is false: the test then ends with missingLocale.
class LocaleScope {
public:
    explicit LocaleScope(const std::string& name)
    {
        if (const char* previous = std::setlocale(LC_ALL, nullptr))
            m_previous = previous;
        m_installed = std::setlocale(LC_ALL, name.c_str()) != nullptr;
    }
    ~LocaleScope() { std::setlocale(LC_ALL, m_previous.c_str()); }
    LocaleScope(const LocaleScope&) = delete;
    LocaleScope& operator=(const LocaleScope&) = delete;

    bool installed() const { return m_installed; }

private:
    std::string m_previous = "C";
    bool m_installed = false;
};

// The locales whose numbers differ from the C locale's ("21,5") under which tests of numbers run, beside
// the C locale. scripts/test makes them when they are missing.
inline const char* const kCommaLocales[] = {"nl_NL.UTF-8", "fr_FR.UTF-8"};

// Ends a test whose locale the system lacks, as
//     if (!scope.installed())
//         return missingLocale(name);
// Under scripts/test, which made every locale of the tests and says so with FIELD_REQUIRE_LOCALES=1, the
// test fails: a skip would let the run pass without testing what it says. Elsewhere (a bare ctest on a
// machine without the locale) it skips.
inline void missingLocale(const std::string& name)
{
    const char* required = std::getenv("FIELD_REQUIRE_LOCALES");
    if (required && *required && std::string(required) != "0")
        ADD_FAILURE() << name << " is not installed, though scripts/test made it (FIELD_REQUIRE_LOCALES)";
    else
        GTEST_SKIP() << name << " is not installed (scripts/test makes it)";
}

} // namespace testing_support
