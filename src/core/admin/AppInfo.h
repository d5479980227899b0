#pragma once
// The texts of the info screen.
#include <string>
#include <vector>

class THXVersion;
class TProfile;

// The back-office version that suits the profile's year: the last version whose major version is the
// year, as "major.minor.release.build"; the translated "Profiel jaar niet meer ondersteund!" when there
// is none; empty text without a profile.
std::string hxVersionText(const std::vector<THXVersion>* versions, const TProfile* profile);
